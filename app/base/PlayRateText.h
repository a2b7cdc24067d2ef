#pragma once

#include <QString>

// The label of an engine rate code, made from the engine's rate table (AVPlayRates.h): "1X"
// at normal speed, "nX" for n times faster, "-nX" for one n-th of normal speed, and "1.5X"
// for the tenths codes 11 to 19.
QString PlayRateText(int rateCode);
