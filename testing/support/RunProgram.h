#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct ProgramResult {
    int exitCode = -1;  // -1 when the program could not be started or was killed
    std::string out;
    std::string err;
};

// Runs a program with an argument vector (no shell; found on PATH when argv[0] has no
// '/'), waits for it and collects what it wrote to standard output and error.
bool RunProgram(const std::vector<std::string>& argv, ProgramResult* result);

// True when the program can be found on PATH.
bool ProgramAvailable(const std::string& name);

// The names a shared library exports (defined dynamic symbols, through nm). False, with the
// reason in `error`, when nm cannot be run or fails.
bool ExportedNames(const std::string& library, std::vector<std::string>* names, std::string* error);

}  // namespace testsupport
