// The collection natives' work without a VM, against a real zrcold: members
// with their node fields, the collections of an object, a collection's
// description and rule, and the API's codes when there is nothing to give.
#include <algorithm>
#include <string>
#include <vector>

#include "collection_calls.h"
#include "sets_fixture.h"

using namespace jnisets;

namespace {

class CollectionCalls : public setstest::Collections {};

// Covers the four outcomes of resolveMembers: members with fields, members without, an empty
// collection, and an error.
TEST_F(CollectionCalls, MembersComeWithTheirNodeFieldsInListOrder) {
    startZrcold();
    ASSERT_GE(zrCollectionOpen(), 0);
    ASSERT_EQ(0, zrCollectionAdd("routers", "the routers", "isRouter = true", 0));
    // The rule contradicts itself, so the collection exists but can have no member.
    ASSERT_EQ(0, zrCollectionAdd("none", "", "isRouter = true && isRouter = false", 0));
    // The daemon's list order is not assumed. It is read first, and the expected lines are built
    // from it.
    const std::vector<QZwObjectId> order = members("routers");
    ASSERT_EQ(2u, order.size());
    const NodeFields fields = lookUpNodeFields();
    std::vector<int> counts;
    std::vector<std::string> got;
    auto count = [&](int n) { counts.push_back(n); };
    auto each = [&](const Member& m) {
        got.push_back(std::to_string(m.index) + " " + std::to_string(m.id) + " " + std::to_string(m.status) + " " +
                      m.address + " " + m.host);
    };
    EXPECT_EQ(0, resolveMembers("routers", &fields, count, each));
    auto line = [&](int i, QZwObjectId id) {
        return std::to_string(i) + " " + std::to_string(id) + " " +
               (id == r1_ ? "2 10.1.0.1 r1.example.net" : "4 10.1.0.2 r2.example.net");
    };
    EXPECT_EQ((std::vector<int>{2}), counts);
    EXPECT_EQ((std::vector<std::string>{line(0, order[0]), line(1, order[1])}), got);

    // Without fields only the ids; an empty collection and an unknown one
    // call nothing and give the API's code.
    counts.clear();
    got.clear();
    EXPECT_EQ(0, resolveMembers("routers", nullptr, count, each));
    // Without fields the status stays 0 and both texts stay empty, so each line ends in "0" and
    // the two separating blanks.
    EXPECT_EQ((std::vector<std::string>{"0 " + std::to_string(order[0]) + " 0  ",
                                        "1 " + std::to_string(order[1]) + " 0  "}),
              got);
    counts.clear();
    got.clear();
    // An empty collection is no error: the result is 0, and only the missing count call tells it
    // from a filled one.
    EXPECT_EQ(0, resolveMembers("none", &fields, count, each));
    const int unknown = resolveMembers("nosuch", &fields, count, each);
    EXPECT_NE(0, unknown);
    // resolveMembers made no API call after the failure, so the code can still be read and must
    // match.
    EXPECT_EQ(unknown, zrCollectionError());
    EXPECT_TRUE(counts.empty());
    EXPECT_TRUE(got.empty());
    ASSERT_EQ(0, zrCollectionDone());
    // Once the connection is closed, the same call that gave two members gives code 4.
    EXPECT_EQ(4, resolveMembers("routers", &fields, count, each));
}

TEST_F(CollectionCalls, TheCollectionsOfAnObjectAndTheirDefinitions) {
    startZrcold();
    ASSERT_GE(zrCollectionOpen(), 0);
    ASSERT_EQ(0, zrCollectionAdd("routers", "the routers", "isRouter = true", 0));
    // The second rule matches only r1_ by hostname, so r1_ is in both collections, r2_ in one and
    // h1_ in none.
    ASSERT_EQ(0, zrCollectionAdd("r1only", "one", "'IP Hostname' = 'r1.example.net'", 0));
    std::vector<std::string> got;
    auto each = [&](const zrCollectionDefn& d) { got.push_back(std::string(d.name) + "|" + d.desc + "|" + d.rule); };
    EXPECT_EQ(0, collectionsOf(r1_, each));
    // Sorted because this test does not depend on the order in which the collections are listed.
    std::sort(got.begin(), got.end());
    EXPECT_EQ((std::vector<std::string>{"r1only|one|'IP Hostname' = 'r1.example.net'",
                                        "routers|the routers|isRouter = true"}),
              got);
    got.clear();
    EXPECT_EQ(zrCollectionError(), collectionsOf(h1_, each));
    EXPECT_TRUE(got.empty());

    std::string desc = "old", rule = "old";
    EXPECT_EQ(0, infoOf("routers", &desc, &rule));
    EXPECT_EQ("the routers", desc);
    EXPECT_EQ("isRouter = true", rule);
    // A marker value: it must survive the failed call, which shows that infoOf writes nothing on
    // failure.
    desc = rule = "kept";
    EXPECT_NE(0, infoOf("nosuch", &desc, &rule));
    EXPECT_EQ("kept", desc);
}

}  // namespace
