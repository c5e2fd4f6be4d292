// Patterns in rules come from whoever may add a collection: a member of
// group qz who is no administrator, or whoever writes the object database.
// A pattern that would exhaust the compiler is refused at once, and the
// daemon goes on answering everyone else.
#include <chrono>
#include <string>

#include "zrcold_fixture.h"

namespace {

using zrcoldtest::ids;
using zrcoldtest::RawClient;
using Zrcold = zrcoldtest::Zrcold;
using Clock = std::chrono::steady_clock;

constexpr unsigned kQz = 4711;
const char* const kHostile = "vendor ~ 'a++++++++++++++++++++'";

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

TEST_F(Zrcold, AHostilePatternFromAMemberOfQzIsRefusedAtOnceAndRootStaysAnswered) {
    ASSERT_TRUE(qztest::overlayGroup("qz", kQz, "nobody"));
    // Each child answers with the first step that went wrong, 0 when none.
    int status = qztest::asMemberOf(kQz, [] {
        if (zrCollectionOpen() < 0) return 91;
        // The member does change collections: its ordinary patterns are taken.
        if (zrCollectionAdd("ciscos", "", "vendor ~ '^[Cc]isco'", 0) != 0) return 92;
        struct Step {
            int (*call)();
        } steps[] = {
            {[] { return zrCollectionAdd("hostile", "", kHostile, 0); }},
            {[] { return zrCollectionModify("ciscos", "", kHostile); }},
            {[] {
                 QZwObjectIdList* l = zrCollectionEvaluate("vendor ~ '(a*)*b' || vendor ~ 'x'");
                 QZwDbFreeObjectIdList(l);
                 return l ? 0 : -1;
             }},
        };
        int n = 93;
        for (const Step& s : steps) {
            Clock::time_point t0 = Clock::now();
            int rc = s.call();
            // The refusal is the reply this call waited for; it comes at once.
            if (rc != -1 || zrCollectionError() != 19) return n;
            if (secondsSince(t0) > 1.0) return n + 10;
            ++n;
        }
        zrCollectionDone();
        return 0;
    });
    ASSERT_EQ(0, status);

    ASSERT_GE(zrCollectionOpen(), 0);
    Clock::time_point t0 = Clock::now();
    EXPECT_EQ((std::set<QZwObjectId>{a_, d_}), ids(zrCollectionResolve("ciscos")));
    EXPECT_LT(secondsSince(t0), 1.0);
    zrCollectionList* all = zrCollectionListCollections();
    ASSERT_NE(nullptr, all);
    ASSERT_EQ(1, all->count);
    EXPECT_STREQ("ciscos", all->collections[0].name);
    EXPECT_STREQ("vendor ~ '^[Cc]isco'", all->collections[0].rule);
    zrCollectionFreeList(all);
}

// Written into the database past the daemon, the rule is read at the next
// reading of the definitions: the collection is known but has no members,
// and the log names the pattern's fault.
TEST_F(Zrcold, AHostilePatternWrittenIntoTheDatabaseGivesNoMembersAndIsLogged) {
    RawClient watcher(port_);
    ASSERT_TRUE(watcher.ok);
    _APiMsg cb(ZRCOL_MSG_ADDCALLBACK);
    cb.setParameter(zrCollectionAdded, dynamicParm);
    ASSERT_EQ(0, watcher.request(cb));

    QZwFieldId isColl = QZwDbFieldNameToFieldId("isCollection");
    QZwFieldId name = QZwDbFieldNameToFieldId("zrCollectionName");
    QZwFieldId rule = QZwDbFieldNameToFieldId("zrCollectionRule");
    ASSERT_TRUE(isColl && name && rule);
    QZwObjectId o = QZwDbCreateObject(nullptr);
    ASSERT_NE(0u, o);
    ASSERT_EQ(0, QZwDbSetFieldStringValue(o, name, "hostile"));
    ASSERT_EQ(0, QZwDbSetFieldStringValue(o, rule, kHostile));
    ASSERT_EQ(0, QZwDbSetFieldBooleanValue(o, isColl, 1));

    std::string names;
    ASSERT_EQ(zrCollectionAdded, watcher.next(&names));
    EXPECT_EQ("hostile", names);
    EXPECT_NE(std::string::npos,
              qztest::readFile("/usr/QZ/log/zrcold.log")
                  .find("collection hostile: its rule does not parse (code 19): pattern \"a++++++++++++++++++++\": "
                        "a repetition operator applies to another one; it has no members"))
        << qztest::readFile("/usr/QZ/log/zrcold.log");

    ASSERT_GE(zrCollectionOpen(), 0);
    Clock::time_point t0 = Clock::now();
    EXPECT_EQ(std::set<QZwObjectId>{}, ids(zrCollectionResolve("hostile")));
    EXPECT_LT(secondsSince(t0), 1.0);
}

}  // namespace
