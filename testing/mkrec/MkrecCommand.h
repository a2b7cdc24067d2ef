#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "RecorderTree.h"

// The command line of mkrec, apart from main() so tests can run it in process.
class MkrecCommand {
public:
    struct Options {
        bool help = false;
        bool listFormats = false;
        bool verbose = false;
        std::string out;
        TreeSpec tree;
    };

    // Reads the arguments (without the program name). False with a message for anything
    // unknown, missing or out of range.
    static bool Parse(const std::vector<std::string>& args, Options* options, std::string* error);
    // Runs the command; returns the exit code (0 done, 1 failed, 2 bad arguments).
    static int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
    static std::string Usage();
    // Every format with its audio codings (the default marked), video codings and names.
    static std::string Formats();
};
