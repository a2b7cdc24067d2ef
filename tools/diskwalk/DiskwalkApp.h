#pragma once

// The program: "diskwalk [IMAGE]" shows the window on that disk image (or none) and ends
// with it.
class CDiskwalkApp {
public:
    int Run(int argc, char** argv);
};
