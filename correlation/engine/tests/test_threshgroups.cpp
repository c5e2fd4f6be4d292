// The threshold's table of groups by key, against a plain map: runs of
// colliding hashes that wrap round the end of the table, entries taken out
// of the middle of a run (each later one must still be found), growth and
// shrinking while groups come and go; and the orders the node keeps.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "threshgroups.h"

namespace {

class Table : public ::testing::Test {
protected:
    ThreshGroup* add(const std::string& key, size_t hash) {
        auto g = std::make_unique<ThreshGroup>();
        g->key = key;
        g->hash = hash;
        ThreshGroup* p = g.get();
        table.insert(p);
        model[key] = std::move(g);
        return p;
    }
    void drop(const std::string& key) {
        auto it = model.find(key);
        ASSERT_NE(it, model.end());
        table.erase(it->second.get());
        model.erase(it);
    }
    // Every group of the model is found under its own key and hash, and a
    // key that was taken out is not.
    void expectAgrees(const std::vector<std::string>& gone = {}) {
        EXPECT_EQ(model.size(), table.size());
        for (const auto& [key, g] : model) EXPECT_EQ(g.get(), table.find(key, g->hash)) << key;
        for (const std::string& key : gone) {
            for (size_t h : {size_t(0), size_t(15), ThreshGroupTable::hashOf(key)})
                EXPECT_EQ(nullptr, table.find(key, h)) << key;
        }
    }
    ThreshGroupTable table;
    std::map<std::string, std::unique_ptr<ThreshGroup>> model;
};

// Sixteen slots at first: hashes 14 and 15 sit at the end, and a run that
// starts there wraps round into the first slots, where groups of homes 0
// and 1 also live. Taking out any one of them leaves every other findable.
TEST_F(Table, RunsThatWrapRoundSurviveEveryRemoval) {
    const std::vector<std::pair<std::string, size_t>> groups = {
        {"a", 14}, {"b", 15}, {"c", 14}, {"d", 0}, {"e", 15}, {"f", 1}, {"g", 14},
    };
    for (size_t out = 0; out < groups.size(); ++out) {
        SCOPED_TRACE(groups[out].first);
        for (const auto& [key, hash] : groups) add(key, hash);
        ASSERT_EQ(16u, table.slotCount());
        drop(groups[out].first);
        expectAgrees({groups[out].first});
        // And the rest, one by one from the other end.
        for (size_t i = groups.size(); i-- > 0;) {
            if (i == out) continue;
            drop(groups[i].first);
            expectAgrees({groups[i].first});
        }
        EXPECT_EQ(0u, table.slotCount()) << "an empty table keeps no slots";
    }
}

// Equal hashes with other keys: the key decides.
TEST_F(Table, EqualHashesAreToldApartByTheKey) {
    add("1:a", 7);
    add("1:b", 7);
    EXPECT_EQ(nullptr, table.find("1:c", 7));
    drop("1:a");
    expectAgrees({"1:a"});
}

// Tens of thousands of groups coming and going at random, most hashes
// crowded into few homes so that runs are long: the table grows past them
// and shrinks again, and agrees with the map at every step it is checked.
TEST_F(Table, GrowsAndShrinksWithTheGroups) {
    std::mt19937 rnd(7);
    std::vector<std::string> keys;
    size_t most = 0;
    for (int i = 0; i < 40000; ++i) {
        const bool adding = keys.empty() || (i < 25000 ? rnd() % 4 != 0 : rnd() % 4 == 0);
        if (adding) {
            keys.push_back(std::to_string(i));
            const size_t hash = rnd() % 20 == 0 ? size_t(rnd() % 64) : ThreshGroupTable::hashOf(keys.back());
            add(keys.back(), hash);
        } else {
            const size_t at = rnd() % keys.size();
            std::swap(keys[at], keys.back());
            const std::string key = keys.back();
            keys.pop_back();
            drop(key);
        }
        most = std::max(most, table.slotCount());
        EXPECT_LE(table.size() * 2, table.slotCount());
        if (i % 997 == 0) expectAgrees();
    }
    expectAgrees();
    EXPECT_GE(most, 16384u);
    while (!keys.empty()) {
        drop(keys.back());
        keys.pop_back();
        if (keys.size() % 1000 == 0) expectAgrees();
    }
    EXPECT_EQ(0u, table.slotCount());
}

TEST(ThreshOrders, MoveToBackKeepsTheRestInOrder) {
    ThreshGroup g[4];
    ThreshOrder<&ThreshGroup::used> order;
    for (ThreshGroup& x : g) order.pushBack(&x);
    auto walk = [&] {
        std::vector<ThreshGroup*> out;
        for (ThreshGroup* x = order.front(); x; x = order.next(x)) out.push_back(x);
        return out;
    };
    order.moveToBack(&g[0]);
    order.moveToBack(&g[2]);
    order.moveToBack(&g[2]);  // already last
    EXPECT_EQ((std::vector<ThreshGroup*>{&g[1], &g[3], &g[0], &g[2]}), walk());
    order.erase(&g[1]);
    order.erase(&g[2]);
    EXPECT_EQ((std::vector<ThreshGroup*>{&g[3], &g[0]}), walk());
    EXPECT_EQ(2u, order.size());
    order.erase(&g[3]);
    order.erase(&g[0]);
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(nullptr, order.front());
}

}  // namespace
