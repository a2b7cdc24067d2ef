#pragma once

#include "AVFileApi.h"

// The cancel check of the calling thread's searches, set by the engine around each search
// call (AVFILE_SetSearchCancel). The walks ask SearchCancelled before each folder and each
// file; without a check nothing is ever cancelled.
void SetSearchCancel(AVFILE_SearchCancelCallBack check, void* user);
bool SearchCancelled();
