#pragma once

#include <QString>
#include <cstdint>

// One entry of a picture picker: a preview picture with a caption under it, and two numbers
// the owner gets back when the entry is opened (the video panel keeps the file group's index
// as the value and 0 as the flag).
struct PickerItem {
    QString picture;
    QString caption;
    int32_t value = 0;
    int32_t flag = 0;
};
