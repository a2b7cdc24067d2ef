#pragma once

// IClipMarks: the marks of the clips chosen for conversion along a play-position bar. The
// control bar shows them; the batch conversion list, which knows the clips, keeps them in
// step with its entries without knowing the bar.

class IClipMarks {
public:
    virtual ~IClipMarks() = default;
    // A clip from `start` to `end` (seconds from the recording's start) is marked.
    virtual void AddClipMark(int start, int end) = 0;
    // The mark of clip `index` (in the order they were added) goes.
    virtual void RemoveClipMark(int index) = 0;
    virtual void ClearClipMarks() = 0;
};
