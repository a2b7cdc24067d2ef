#pragma once

// Tools of the views' tests that play real recordings: a recorder folder written by mkrec and
// searched as the program does (the plug-in that takes the folder, its first day and that
// day's file groups), and captured pictures read back with ImageMagick. Header-only.

#include <string>
#include <vector>

#include "AVPlay.h"
#include "RunProgram.h"
#include "TestSupport.h"

// Runs mkrec with `arguments` (after "--out folder") and searches what it wrote. Empty on
// success, else what went wrong.
inline std::string WriteAndSearchRecorderFolder(const std::string& folder,
                                                const std::vector<std::string>& arguments,
                                                char* key, std::vector<FileGroupRecord>* groups) {
    std::vector<std::string> command{testsupport::BinDir() + "mkrec", "--out", folder};
    command.insert(command.end(), arguments.begin(), arguments.end());
    testsupport::ProgramResult run;
    if (!testsupport::RunProgram(command, &run) || run.exitCode != 0)
        return "mkrec failed: " + run.err;
    TerminalInfo terminal{};
    AVIOName ioName{};
    if (AVPLAY_CheckFolder(folder.c_str(), nullptr, 0, 1, key, &terminal, &ioName) != AVPLAY_OK)
        return "no plug-in takes the folder";
    std::vector<DayRecord> days;
    AVPLAY_SearchDay(folder.c_str(), key, &days, [](DayRecord* d, void* user) {
        static_cast<std::vector<DayRecord>*>(user)->push_back(*d);
    });
    if (days.empty())
        return "no day found";
    AVPLAY_SearchFile(days[0].path, key, groups, [](FileGroupRecord* g, void* user) {
        static_cast<std::vector<FileGroupRecord>*>(user)->push_back(*g);
    });
    return std::string();
}

// A picture file as ImageMagick reads it: "BMP3 176x144", "JPEG 176x144"; "unreadable".
inline std::string Identify(const std::string& path) {
    testsupport::ProgramResult run;
    if (!testsupport::RunProgram({"identify", "-format", "%m %wx%h", path}, &run) ||
        run.exitCode != 0)
        return "unreadable";
    return run.out;
}
