// Every fuzz target on its kept inputs (testing/fuzz-regressions/<target>/, each a fault a
// fuzzer once found) and on its seeds. A fault that comes back crashes this program or trips
// a sanitizer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DirList.h"
#include "FileUtil.h"
#include "FuzzRegistry.h"
#include "TestSupport.h"

namespace {

// This builds the parameter list, with one test per registered target, taken when the suite is
// instantiated.
std::vector<std::string> TargetNames() {
    std::vector<std::string> names;
    for (const auto& [name, entry] : FuzzRegistry::Instance().Targets())
        names.push_back(name);
    return names;
}

class FuzzReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(FuzzReplay, KeptInputsRunClean) {
    const std::string& name = GetParam();
    FuzzEntry entry = FuzzRegistry::Instance().Targets().at(name);
    std::string root = testsupport::SourceDir() + "testing/fuzz-regressions/";
    // A missing regressions root fails the test instead of letting every target pass with nothing
    // replayed.
    ASSERT_TRUE(FolderExists(root)) << root;
    std::string folder = root + name + "/";
    std::vector<DirEntry> files;
    ListDirectory(folder, "*.*", &files);
    for (const DirEntry& f : files) {
        // Subfolders are skipped. Every other file is one input, replayed whole, and the target
        // must return 0 for it.
        if (f.isFolder)
            continue;
        SCOPED_TRACE(f.name);
        std::vector<uint8_t> bytes = testsupport::ReadFileBytes(folder + f.name);
        EXPECT_EQ(entry(bytes.data(), bytes.size()), 0);
    }
}

TEST_P(FuzzReplay, SeedsRunClean) {
    const std::string& name = GetParam();
    FuzzEntry entry = FuzzRegistry::Instance().Targets().at(name);
    const auto& makers = FuzzRegistry::Instance().SeedMakers();
    auto maker = makers.find(name);
    ASSERT_NE(maker, makers.end()) << "no seeds for " << name;
    std::vector<FuzzSeed> seeds = maker->second();
    // An empty seed list fails here, and any empty seed fails below, so a writer that silently
    // produces nothing shows up.
    ASSERT_FALSE(seeds.empty()) << "the writers made no seed for " << name;
    for (const FuzzSeed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        EXPECT_FALSE(seed.bytes.empty());
        EXPECT_EQ(entry(seed.bytes.data(), seed.bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(TargetNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
