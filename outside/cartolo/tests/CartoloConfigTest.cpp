// cartolo.ini: where it is found and how its tile sources and network keys are read.

#include <gtest/gtest.h>

#include <ostream>

#include <QDir>
#include <cstdio>

#include "CartoloConfig.h"
#include "FileUtil.h"
#include "PathUtil.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;

// Each test gets its own TempDir. Load writes the text there as cartolo.ini and reads it back with
// LoadFile, so relative TILES folders resolve inside that directory. The write is checked with
// EXPECT, so a failed write is reported but the load still runs.
class Config : public ::testing::Test {
protected:
    CartoloConfig Load(const std::string& text) {
        EXPECT_TRUE(testsupport::WriteFileText(m_dir.file("cartolo.ini"), text));
        return CartoloConfig::LoadFile(m_dir.file("cartolo.ini"));
    }
    TempDir m_dir;
};

// A missing file is no error: the defaults apply and no source is set. A caption with no NAME
// falls back to "Map" and the section number, as "Map 3" here.
TEST_F(Config, MissingFileGivesDefaultsAndNoSource) {
    const CartoloConfig config = CartoloConfig::LoadFile(m_dir.file("none.ini"));
    EXPECT_EQ(config.CacheMegabytes(), CartoloConfig::kDefaultCacheMegabytes);
    EXPECT_EQ(config.TimeoutSeconds(), CartoloConfig::kDefaultTimeoutSeconds);
    EXPECT_EQ(config.Source(0).kind, TileSource::Kind::None);
    EXPECT_EQ(config.Caption(3), QStringLiteral("Map 3"));
}

TEST_F(Config, FolderSourceIsResolvedBesideTheFile) {
    // The folder has to exist before loading, because a folder source is expected as its canonical
    // path, which turns "tiles/./streets" into the plain absolute path.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(m_dir.file("tiles/streets"))));
    // The section is written in lower case here and as MAP_0 below, and both are read, so section
    // names match whatever their case.
    const CartoloConfig config = Load("[map_2]\nNAME=Streets\nTILES=tiles/./streets\nMAXZOOM=12\n");
    const TileSource source = config.Source(2);
    EXPECT_EQ(source.kind, TileSource::Kind::Folder);
    EXPECT_EQ(source.folder,
              QDir(QString::fromStdString(m_dir.file("tiles/streets"))).canonicalPath());
    EXPECT_EQ(source.maxZoom, 12);
    EXPECT_EQ(config.Caption(2), QStringLiteral("Streets"));
}

struct TilesCase {
    const char* name;
    const char* tiles;
    TileSource::Kind kind;
};

// Lets gtest print a failing row by its name instead of its raw bytes.
void PrintTo(const TilesCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfigTiles : public Config, public ::testing::WithParamInterface<TilesCase> {};

// Only "here" is created, so "nowhere" stays a missing folder. The table asks an address for an
// http or https scheme in any case, a host, and all three placeholders. File and ftp addresses are
// refused.
TEST_P(ConfigTiles, OnlyFoldersThatExistAndHttpAddressesWithPlaceholdersServe) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(m_dir.file("here"))));
    const CartoloConfig config = Load(std::string("[MAP_0]\nTILES=") + GetParam().tiles + "\n");
    EXPECT_EQ(config.Source(0).kind, GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConfigTiles,
    ::testing::Values(
        TilesCase{"folder", "here", TileSource::Kind::Folder},
        TilesCase{"missing folder", "nowhere", TileSource::Kind::None},
        TilesCase{"https address", "https://tiles.example.org/{z}/{x}/{y}.png",
                  TileSource::Kind::Network},
        TilesCase{"http address in capitals", "HTTP://127.0.0.1:8080/t/{z}/{x}/{y}",
                  TileSource::Kind::Network},
        TilesCase{"address without y", "https://tiles.example.org/{z}/{x}.png",
                  TileSource::Kind::None},
        TilesCase{"address without host", "https:///{z}/{x}/{y}.png", TileSource::Kind::None},
        TilesCase{"file address", "file:///tmp/{z}/{x}/{y}.png", TileSource::Kind::None},
        TilesCase{"ftp address", "ftp://example.org/{z}/{x}/{y}.png", TileSource::Kind::None}),
    [](const auto& info) { return testsupport::CaseName(info.param.name); });

// MAXZOOM 25 drops to 19 and -4 rises to 0, and a section with no MAXZOOM also gets 19. CACHEMB -5
// becomes 0 and TIMEOUT 0 becomes 1.
TEST_F(Config, NumbersAreKeptWithinTheirRanges) {
    const CartoloConfig deep = Load(
        "[MAP_1]\nMAXZOOM=25\n[MAP_2]\nMAXZOOM=-4\n[MAP_3]\nNAME=x\n"
        "[NETWORK]\nCACHEMB=-5\nTIMEOUT=0\n");
    EXPECT_EQ(deep.Source(1).maxZoom, 19);
    EXPECT_EQ(deep.Source(2).maxZoom, 0);
    EXPECT_EQ(deep.Source(3).maxZoom, 19);
    EXPECT_EQ(deep.CacheMegabytes(), 0);
    EXPECT_EQ(deep.TimeoutSeconds(), 1);
}

// A suffix that is empty, not a number, or too large for an int names no section, while MAP_-1 is
// read as section -1. None of them is taken as section 0.
TEST_F(Config, SectionsThatNameNoTypeAreIgnored) {
    const CartoloConfig config =
        Load("[MAP_]\nNAME=a\n[MAP_x]\nNAME=b\n[MAP_-1]\nNAME=minus\n[MAP_99999999999]\nNAME=c\n");
    EXPECT_EQ(config.Caption(-1), QStringLiteral("minus"));
    EXPECT_EQ(config.Caption(0), QStringLiteral("Map 0"));
}

// Uses the user's real config folder, so the own file is removed before and after; std::remove's
// result is ignored because the file may not be there. With no own file, FindFile gives another
// path ending in cartolo.ini. Once the own file exists, FindFile and Load both use it.
TEST(ConfigFile, TheUsersOwnFileComesBeforeTheOneBesideTheLibrary) {
    const std::string own = XdgConfigFolder() + "cartolo.ini";
    ASSERT_TRUE(CreateFolderPath(XdgConfigFolder()));
    std::remove(own.c_str());
    const std::string beside = CartoloConfig::FindFile();
    EXPECT_NE(beside, own);
    EXPECT_EQ(PathFileName(beside), "cartolo.ini");
    ASSERT_TRUE(testsupport::WriteFileText(own, "[NETWORK]\nTIMEOUT=7\n"));
    EXPECT_EQ(CartoloConfig::FindFile(), own);
    EXPECT_EQ(CartoloConfig::Load().TimeoutSeconds(), 7);
    std::remove(own.c_str());
}

TEST(ConfigFile, TheShippedFileNamesNoSource) {
    const CartoloConfig shipped =
        CartoloConfig::LoadFile(testsupport::SourceDir() + "outside/cartolo/cartolo.ini");
    // The streamed value names the section in a failure message.
    for (int value = -1; value < 10; ++value)
        EXPECT_EQ(shipped.Source(value).kind, TileSource::Kind::None) << value;
    EXPECT_EQ(shipped.CacheMegabytes(), 100);
}

}  // namespace
