/*
 * Tests CEngineHandles, a table that hands out non-zero ids for shared objects, each tagged with a
 * Kind. Get and Remove return null unless both the id and the kind match. Remove hands the stored
 * shared_ptr back, so an object outlives its entry for as long as a caller holds it. RemoveAll
 * takes every entry of one kind and leaves the other kinds in place.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "EngineHandles.h"

namespace {

using Kind = CEngineHandles::Kind;

struct Thing {
    explicit Thing(int v) : value(v) {}
    int value;
};

// Fifty adds; the set rejects a repeated id, so every id must be new as well as non-zero.
TEST(EngineHandles, HandsOutDistinctNonZeroIdsAndFindsEachObject) {
    CEngineHandles table;
    std::set<uint32_t> ids;
    for (int i = 0; i < 50; ++i) {
        const uint32_t id = table.Add(Kind::kPlayer, std::make_shared<Thing>(i));
        EXPECT_NE(id, 0u);
        EXPECT_TRUE(ids.insert(id).second);
        ASSERT_NE(table.Get<Thing>(id, Kind::kPlayer), nullptr);
        EXPECT_EQ(table.Get<Thing>(id, Kind::kPlayer)->value, i);
    }
}

TEST(EngineHandles, UnknownClosedAndWrongKindIdsGiveNothing) {
    CEngineHandles table;
    const uint32_t player = table.Add(Kind::kPlayer, std::make_shared<Thing>(1));
    const uint32_t converter = table.Add(Kind::kConverter, std::make_shared<Thing>(2));
    EXPECT_EQ(table.Get<Thing>(0, Kind::kPlayer), nullptr);
    EXPECT_EQ(table.Get<Thing>(0xDEADBEEF, Kind::kPlayer), nullptr);
    EXPECT_EQ(table.Get<Thing>(player, Kind::kConverter), nullptr);
    // Removing with the wrong kind returns null and leaves the entry in place, as the next check
    // shows.
    EXPECT_EQ(table.Remove<Thing>(converter, Kind::kPlayer), nullptr);
    EXPECT_NE(table.Get<Thing>(converter, Kind::kConverter), nullptr);

    EXPECT_NE(table.Remove<Thing>(player, Kind::kPlayer), nullptr);
    EXPECT_EQ(table.Get<Thing>(player, Kind::kPlayer), nullptr);
    // A second Remove of the same id finds nothing.
    EXPECT_EQ(table.Remove<Thing>(player, Kind::kPlayer), nullptr);
}

TEST(EngineHandles, ARemovedObjectLivesOnWhileACallerHoldsIt) {
    CEngineHandles table;
    const uint32_t id = table.Add(Kind::kPlayer, std::make_shared<Thing>(7));
    std::shared_ptr<Thing> inUse = table.Get<Thing>(id, Kind::kPlayer);
    std::weak_ptr<Thing> watch = inUse;
    // Dropping the table's reference leaves inUse as the only owner, so the object lives until
    // inUse is reset.
    table.Remove<Thing>(id, Kind::kPlayer).reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(inUse->value, 7);
    inUse.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(EngineHandles, RemoveAllTakesOnlyObjectsOfOneKind) {
    CEngineHandles table;
    const uint32_t a = table.Add(Kind::kPlayer, std::make_shared<Thing>(1));
    const uint32_t b = table.Add(Kind::kPlayer, std::make_shared<Thing>(2));
    const uint32_t c = table.Add(Kind::kSeparation, std::make_shared<Thing>(3));
    // RemoveAll returns the removed objects: the two players, not the separation entry.
    EXPECT_EQ(table.RemoveAll<Thing>(Kind::kPlayer).size(), 2u);
    EXPECT_EQ(table.Get<Thing>(a, Kind::kPlayer), nullptr);
    EXPECT_EQ(table.Get<Thing>(b, Kind::kPlayer), nullptr);
    EXPECT_NE(table.Get<Thing>(c, Kind::kSeparation), nullptr);
}

}  // namespace
