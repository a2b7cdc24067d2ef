#include "MapCentreSaver.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class MapCentreSaverTest : public ::testing::Test {
protected:
    CMapCentreSaver m_saver{[this](const QString& lon, const QString& lat) {
                                m_written.emplace_back(lon, lat);
                                return m_writes;
                            },
                            5000, [this] { return m_now; }};
    std::vector<std::pair<QString, QString>> m_written;
    int64_t m_now = 100000;
    bool m_writes = true;
};

TEST_F(MapCentreSaverTest, WritesAChangeAtMostOncePerIntervalAndTheLastAtFlush) {
    m_saver.Update(QStringLiteral("1.0"), QStringLiteral("2.0"));
    ASSERT_EQ(m_written.size(), 1u);  // the first centre at once
    // Fixes every second: nothing more until five seconds have passed.
    for (int i = 1; i <= 4; ++i) {
        m_now += 1000;
        m_saver.Update(QStringLiteral("1.%1").arg(i), QStringLiteral("2.0"));
    }
    EXPECT_EQ(m_written.size(), 1u);
    EXPECT_TRUE(m_saver.HasPending());
    m_now += 1000;
    m_saver.Update(QStringLiteral("1.5"), QStringLiteral("2.0"));
    ASSERT_EQ(m_written.size(), 2u);
    EXPECT_EQ(m_written.back().first, QStringLiteral("1.5"));
    // The same centre again is never written, whatever the time.
    m_now += 60000;
    m_saver.Update(QStringLiteral("1.5"), QStringLiteral("2.0"));
    EXPECT_EQ(m_written.size(), 2u);
    EXPECT_FALSE(m_saver.HasPending());
    m_saver.Flush();
    EXPECT_EQ(m_written.size(), 2u);
    // After a long quiet time a change goes at once; the next one inside the interval waits
    // for the end.
    m_now += 10;
    m_saver.Update(QStringLiteral("1.5"), QStringLiteral("2.5"));
    EXPECT_EQ(m_written.size(), 3u);
    m_now += 10;
    m_saver.Update(QStringLiteral("1.5"), QStringLiteral("2.6"));
    EXPECT_EQ(m_written.size(), 3u);
    m_saver.Flush();
    ASSERT_EQ(m_written.size(), 4u);
    EXPECT_EQ(m_written.back().second, QStringLiteral("2.6"));
}

TEST_F(MapCentreSaverTest, FailedWriteStaysPendingForTheEnd) {
    m_writes = false;
    m_saver.Update(QStringLiteral("1.0"), QStringLiteral("2.0"));
    EXPECT_TRUE(m_saver.HasPending());
    m_writes = true;
    m_saver.Flush();
    EXPECT_FALSE(m_saver.HasPending());
    ASSERT_EQ(m_written.size(), 2u);
    EXPECT_EQ(m_written.back(), std::make_pair(QStringLiteral("1.0"), QStringLiteral("2.0")));
}

}  // namespace
