#pragma once

// A fuzz target is one function over the input bytes:
//
//     KORVANE_FUZZ_TARGET(aspen_avi) { ...use data and size...; return 0; }
//
// Built for libFuzzer (KORVANE_LIBFUZZER) it becomes the program's LLVMFuzzerTestOneInput.
// Otherwise it registers itself by name, so that one test program replays the kept inputs
// and the seeds of every target.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using FuzzEntry = int (*)(const uint8_t* data, size_t size);

// A starting input of a target, made by the test recording writers.
struct FuzzSeed {
    std::string name;
    std::vector<uint8_t> bytes;
};
using FuzzSeedMaker = std::vector<FuzzSeed> (*)();

bool RegisterFuzzTarget(const char* name, FuzzEntry entry);

#ifdef KORVANE_LIBFUZZER
#define KORVANE_FUZZ_TARGET(name)                                             \
    static int FuzzOne_##name(const uint8_t* data, size_t size);              \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
        return FuzzOne_##name(data, size);                                    \
    }                                                                         \
    static int FuzzOne_##name(const uint8_t* data, size_t size)
#else
#define KORVANE_FUZZ_TARGET(name)                                \
    static int FuzzOne_##name(const uint8_t* data, size_t size); \
    [[maybe_unused]] static const bool g_fuzzTarget_##name =     \
        RegisterFuzzTarget(#name, &FuzzOne_##name);              \
    static int FuzzOne_##name(const uint8_t* data, size_t size)
#endif

// Seeds register themselves by target name in every build (the seed program and the
// replay test both list them).
bool RegisterFuzzSeeds(const char* name, FuzzSeedMaker maker);
#define KORVANE_FUZZ_SEEDS(name)                            \
    static std::vector<FuzzSeed> FuzzSeeds_##name();        \
    [[maybe_unused]] static const bool g_fuzzSeeds_##name = \
        RegisterFuzzSeeds(#name, &FuzzSeeds_##name);        \
    static std::vector<FuzzSeed> FuzzSeeds_##name()
