// Selection rules over a real object database and a real collection daemon:
// every object stays in the result once, the failing ones marked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objdb_setup.h"
#include "qztest.h"
#include "qzwdb.h"
#include "zrcollection.h"
#include "zrdbdevelopmentfunctions.h"
#include "zrdbselect.h"

namespace {

// Four nodes and the definition of the collection, which is an object too.
const int kObjects = 5;

// Fixture that builds the database and brings up the collection daemon for each test in this
// group, in a fixed order: fields, objects, daemon, then the collection. The expected id lists in
// the tests depend on that order, so a new object has to go after the present ones or the lists
// must change with it.
class Select : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = qztest::serveZrcoldOnLoopback();
        ASSERT_NE(0, port_);
        ASSERT_TRUE(qztest::openObjectDatabase());
        QZwFieldId host = QZwDbCreateField("IP Hostname", qzwStringField, 0);
        QZwFieldId router = QZwDbCreateField("isRouter", qzwBooleanField, QZW_CAPABILITY_FIELD);
        QZwFieldId count = QZwDbCreateField("ifcount", qzwIntField, 0);
        QZwFieldId status = QZwDbCreateField("IP Status", qzwEnumField, 0);
        QZwFieldId parent = QZwDbCreateField("Parent Object", qzwIntField, 0);
        ASSERT_TRUE(host && router && count && status && parent);
        // No object gets a value for this field. It exists so that a rule written "Foo!=bar" can
        // be read in two ways, and the test below settles which one counts.
        ASSERT_NE(0u, QZwDbCreateField("Foo!", qzwStringField, 0));
        // Names follow the numbers 0, 1 and 2, so status 1 in the table below is Normal: "IP
        // Status=Normal" then selects r1 and s1, ids 1 and 3.
        ASSERT_TRUE(qztest::nameEnumValues(status, {"Unknown", "Normal", "Critical"}));
        struct Obj {
            const char* name;
            const char* host;
            int router, count, status;
        };
        // ids 1 to 4
        const Obj objs[] = {{"r1", "core-router.example", 1, 4, 1},
                            {"r2", "a:b=c", 1, 2, 2},
                            {"s1", "server.example", 0, 1, 1},
                            {"s2", "printer", 0, 1, 0}};
        // Ids come from the order of creation. The parent links further down and the expected
        // lists use them as plain numbers.
        for (const Obj& o : objs) {
            QZwObjectId id = QZwDbCreateObjectBySelectionName(o.name);
            ASSERT_NE(0u, id);
            ASSERT_EQ(0, QZwDbSetFieldStringValue(id, host, o.host));
            ASSERT_EQ(0, QZwDbSetFieldBooleanValue(id, router, o.router));
            ASSERT_EQ(0, QZwDbSetFieldIntegerValue(id, count, o.count));
            ASSERT_EQ(0, QZwDbSetFieldEnumByValue(id, status, o.status));
        }
        // s1's parent is r1, s2's parent is r2; the routers have none (0).
        ASSERT_EQ(0, QZwDbSetFieldIntegerValue(3, parent, 1));
        ASSERT_EQ(0, QZwDbSetFieldIntegerValue(4, parent, 2));
        // r1 gets an explicit 0 while r2 is left unset, so both forms of "no parent" are present
        // for the rules that go through this field.
        ASSERT_EQ(0, QZwDbSetFieldIntegerValue(1, parent, 0));
        pid_ = qztest::startProgram({qztest::binPath("zrcold"), "-i", "1"});
        ASSERT_GT(pid_, 0);
        // A started process may not be listening yet. Without this wait the open below could come
        // too early and fail.
        ASSERT_TRUE(qztest::waitForTcpPort(port_, 20000));
        ASSERT_GE(zrCollectionOpen(), 0) << zrCollectionErrorMsg(zrCollectionError());
        // Adding the collection creates the fifth object, which has none of the field values set
        // above. That is why id 5 turns up in the results of "!" and "^" rules.
        ASSERT_EQ(0, zrCollectionAdd("Routers", "", "isRouter = true", 0));
    }
    // gtest calls this even when SetUp stopped at a failed assertion, so the pid is tested first:
    // it stays -1 until the daemon has been started. The client side is closed before the daemon
    // goes away.
    void TearDown() override {
        zrCollectionDone();
        if (pid_ > 0) qztest::stopProgram(pid_);
        QZwDone();
    }
    // The selected ids, after checking that the result holds every object.
    std::vector<QZwObjectId> select(const std::vector<std::string>& lines) {
        std::vector<SelectRule> rules(lines.size());
        for (size_t i = 0; i < lines.size(); ++i) ParseSelectRule(&rules[i], lines[i].c_str());
        // With no lines the rule count is 0, and the first case expects the whole database back.
        QZwObjectIdList* l = SelectObjects(rules.data(), static_cast<int>(rules.size()));
        std::vector<QZwObjectId> kept;
        // A null result counts as 0 here and fails the expectation, while the loop's own check on
        // the pointer keeps it from being read.
        EXPECT_EQ(kObjects, l ? l->count : 0);
        for (int i = 0; l && i < l->count; ++i)
            if (l->object_ids[i] != EXCLUDED_ID) kept.push_back(l->object_ids[i]);
        // Kept and failed entries must add up to kObjects. For "IP Status=Normal" two ids are
        // kept, so CountMatched has to give 2 and CountFailed 3.
        EXPECT_EQ(static_cast<int>(kept.size()), CountMatched(l));
        EXPECT_EQ(kObjects - static_cast<int>(kept.size()), CountFailed(l));
        if (l) QZwDbFreeObjectIdList(l);
        return kept;
    }
    uint16_t port_ = 0;
    pid_t pid_ = -1;
};

using Ids = std::vector<QZwObjectId>;

TEST_F(Select, RulesCombineByAnd) {
    struct Case {
        std::vector<std::string> rules;
        Ids kept;
    };
    // An object without a value passes the negative rules: "ifcount!1" keeps 1 (4 interfaces), 2
    // (2 interfaces) and 5 (no value). Adding "IP Status!Critical" then drops 2 and leaves {1, 5}.
    // Two rules on the same field must both hold, so ifcount=1 with ifcount=2 keeps nothing.
    const std::vector<Case> cases = {
        {{}, {1, 2, 3, 4, 5}},
        {{"SELECTRULE:IP Status=Normal"}, {1, 3}},
        {{"SELECTRULE:IP Status=Normal", "SELECTRULE:isRouter=TRUE"}, {1}},
        {{"SELECTRULE:ifcount=1"}, {3, 4}},
        {{"SELECTRULE:ifcount!1"}, {1, 2, 5}},
        {{"SELECTRULE:ifcount!1", "SELECTRULE:IP Status!Critical"}, {1, 5}},
        {{"SELECTRULE:IP Hostname~example"}, {1, 3}},
        {{"SELECTRULE:IP Hostname^example"}, {2, 4, 5}},  // no text reads as empty
        {{"SELECTRULE:IP Hostname=a:b=c"}, {2}},
        {{"SELECTRULE:IP Hostname"}, {}},  // "^" with an empty value
        {{"SELECTRULE:ifcount=1", "SELECTRULE:ifcount=2"}, {}},
        {{"SELECTRULE:object id=3"}, {3}},
        {{"SELECTRULE:OBJECT ID!3"}, {1, 2, 4, 5}},
        {{"SELECTRULE:Kohort=Routers"}, {1, 2}},
        {{"SELECTRULE:Collection!Routers"}, {3, 4, 5}},
        {{"SELECTRULE:Parent Object:Selection Name~r1"}, {3}},
        {{"SELECTRULE:Parent Object:isRouter=TRUE"}, {3, 4}},
        // "=" is preferred: a rule on the field "Foo!", which no object has.
        {{"SELECTRULE:Foo!=bar"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rules.empty() ? "none" : c.rules.back());
        EXPECT_EQ(c.kept, select(c.rules));
    }
    // Membership is of the entries themselves; the through field only fails
    // the entries that name no object (the routers' parent is 0 or unset).
    EXPECT_EQ((Ids{}), select({"SELECTRULE:Parent Object:Kohort=Routers"}));
    // Object 3 leads to r1 with ifcount 4 and object 4 to r2 with ifcount 2, so both pass. Objects
    // 1, 2 and 5 lead nowhere and fail, although a missing value would satisfy "!0" in a rule
    // without a through field.
    EXPECT_EQ((Ids{3, 4}), select({"SELECTRULE:Parent Object:ifcount!0"}));
}

TEST_F(Select, ParsedRules) {
    SelectRule r;
    // The value starts after the first "=", so the later ":" and "=" stay in it and are not taken
    // for separators.
    ParseSelectRule(&r, "SELECTRULE:Parent Object:IP Hostname=a:b=c");
    EXPECT_EQ(QZwDbFieldNameToFieldId("Parent Object"), r.throughFieldId);
    EXPECT_STREQ("IP Hostname", r.fieldName);
    EXPECT_STREQ("a:b=c", r.value);
    EXPECT_EQ(kRuleEqual, r.op);
    EXPECT_EQ(qzwStringField, r.fieldType);
    // The same variable is parsed into again, so what is checked next must come from this line. A
    // collection rule carries a marker in fieldId instead of the id of a database field.
    ParseSelectRule(&r, "SELECTRULE:Kohort=Routers");
    EXPECT_EQ(kCollectionFieldType, r.fieldId);
    // Without an operator the whole rest is the field name and the rule becomes "does not contain"
    // the empty text. Every text contains the empty text, which is why this rule keeps nothing in
    // the test above.
    ParseSelectRule(&r, "SELECTRULE:IP Status");
    EXPECT_EQ(kRuleNotContains, r.op);
    EXPECT_STREQ("IP Status", r.fieldName);
    EXPECT_STREQ("", r.value);
}

// Rules that end the tool: checked in children that open the database as a
// tool does.
TEST_F(Select, BadRulesEndTheTool) {
    // Both connections of the parent are closed before the children are made, as each child opens
    // its own.
    QZwDone();
    zrCollectionDone();
    // Collection names can be tested with "=" or "!" but not with "~" or "^". The word Kohort is
    // matched with its capital, unlike "object id", which is accepted above in either case.
    const std::vector<std::vector<std::string>> cases = {
        {"SELECTRULE:nosuch=1"},
        {"SELECTRULE:kohort=Routers"},
        {"SELECTRULE:Kohort~Rout"},
        {"SELECTRULE:Kohort^Rout"},
        {"SELECTRULE:Kohort=NoSuchCollection"},
    };
    for (const auto& rules : cases) {
        SCOPED_TRACE(rules[0]);
        // The status tells where a child ended: 1 is the tool's own exit on a bad rule, 8 means
        // the database or the daemon could not be opened, and 9 means the rule was accepted.
        EXPECT_EQ(1, qztest::inChild([&] {
                      if (QZwDbInit() != 0 || zrCollectionOpen() < 0) return 8;
                      std::vector<SelectRule> r(rules.size());
                      for (size_t k = 0; k < rules.size(); ++k) ParseSelectRule(&r[k], rules[k].c_str());
                      SelectObjects(r.data(), static_cast<int>(r.size()));
                      return 9;
                  }));
    }
}

}  // namespace
