#pragma once

// The window-count choices of the video view (CDlgVideo), as the configuration dialog applies
// them at once: each stores [VIDEO] WNDNUM (1, 2, 3) and lays out one, four or nine windows
// (layout modes 10, 20, 30).
class IVideoWindowCount {
public:
    virtual ~IVideoWindowCount() = default;
    virtual void SetOneWindow() = 0;
    virtual void SetFourWindows() = 0;
    virtual void SetNineWindows() = 0;
};
