// Global variables and their nodes: the pool, the sources of the set-global
// node in their order (a literal that wins, words, increment of a text,
// "Origin" through a private /etc/hosts), the compare node's text
// comparisons ("10" below "9"), a variable never set, the trap-field tests
// from a data string, two rule sets sharing one variable, and the data
// strings.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "corrdef.h"
#include "engine_fixture.h"
#include "globaldnodes.h"
#include "globalvars.h"
#include "qzsnmp_pdu.h"
#include "qztest.h"
#include "zrtoken.h"

namespace {

using zrtest::Held;

// A child that counts its offers and answers true to each, so what a node above it returns depends
// on that node's own decision and not on the child.
class Counter : public Dnode {
public:
    bool resolve(EventData*) override { return ++got, true; }
    int got = 0;
};

// One trap with its event. The texts become bindings in their order, so attribute "1" in a data
// string reads the first text and "2" would read the second. Specific is 7 throughout and generic
// is 6 unless given, which the trap-field rows rely on.
struct Ev {
    explicit Ev(const std::string& agent = "10.0.0.1", const std::vector<std::string>& texts = {}, int generic = 6)
        : pdu(nullptr) {
        zrtest::TrapFields f;
        f.agent = agent;
        f.generic = generic;
        f.specific = 7;
        pdu = zrtest::makePdu(f);
        for (const std::string& s : texts) zrtest::addBinding(pdu, 0x04, s);
        // The event is built only after the last binding is added, so it never sees a half-filled
        // pdu.
        e = std::make_unique<zrtest::Event>(pdu);
    }
    EventData* d() const { return e->data(); }
    QZsnmpPdu* pdu;
    std::unique_ptr<zrtest::Event> e;
};

class Globals : public ::testing::Test {
protected:
    void SetUp() override {
        // The pool outlives a single test, so a name left by an earlier one would spoil the checks
        // for missing variables and for counts that start at zero. Removing a name that is not
        // there just answers false.
        for (const char* n : {"state", "cnt", "x", "v", "count", "shared"}) zrGV->remove(n);
    }
    // Gives a missing variable a text of its own, since a variable may exist with an empty value
    // and the two must not be confused.
    std::string value(const char* name) {
        Variable* v = zrGV->find(name);
        return v ? v->value().text() : "<none>";
    }
    zrtest::LogCapture log;
};

TEST_F(Globals, Pool) {
    ASSERT_EQ(&Global_Pool, zrGV);
    EXPECT_EQ(nullptr, zrGV->find("count"));
    zrGV->set("count", 5);
    EXPECT_EQ("5", value("count"));
    EXPECT_EQ(5, zrGV->find("count")->intValue());
    // Taken after "count" is created, so the later checks count only "x" and "v". Setting "x"
    // twice adds one entry, and the null text set for "v" adds another with an empty value: before
    // + 2.
    const int before = zrGV->size();
    zrGV->set("x", "abc");
    zrGV->set("x", "abc");
    EXPECT_EQ(before + 1, zrGV->size());
    zrGV->set("v", static_cast<const char*>(nullptr));
    EXPECT_EQ("", value("v"));
    EXPECT_FALSE(zrGV->remove("nothing"));
    EXPECT_EQ(before + 2, zrGV->size());
    std::ostringstream os;
    os << *zrGV->find("x");
    EXPECT_EQ("Variable(x='(char,abc)')", os.str());
}

TEST_F(Globals, SetGlobalSources) {
    // The tokens are the variable, the literal, the attribute, five flags (enterprise, generic,
    // specific, increment, decrement), the label and the word number.
    struct Row {
        const char* what;
        const char* data;  // the ten tokens
        std::vector<std::string> bindings;
        int events;
        const char* expect;
    };
    // Words count from 1, and 0 takes the whole text: of "link 7 down", word 2 is "7". Word 5
    // gives an empty value but still creates the variable, unlike the last row, where no source is
    // named and the variable stays missing.
    const Row rows[] = {
        {"literal", "state up \"\" 0 0 0 0 0 L 0", {}, 1, "up"},
        {"a literal wins over an attribute", "state up 1 0 0 0 0 0 L 0", {"down"}, 1, "up"},
        {"word 2 of an attribute", "state \"\" 1 0 0 0 0 0 L 2", {"link 7 down"}, 1, "7"},
        {"a word past the last", "state \"\" 1 0 0 0 0 0 L 5", {"link 7 down"}, 1, ""},
        {"an attribute", "state \"\" 1 0 0 0 0 0 L 0", {"link down"}, 1, "link down"},
        {"enterprise", "state \"\" \"\" 1 0 0 0 0 L 0", {}, 1, "1.3.6.1.4.1.99"},
        {"generic", "state \"\" \"\" 0 1 0 0 0 L 0", {}, 1, "6"},
        {"specific", "state \"\" \"\" 0 0 1 0 0 L 0", {}, 1, "7"},
        {"increment, twice", "cnt \"\" \"\" 0 0 0 1 0 L 0", {}, 2, "2"},
        {"decrement of a new variable", "cnt \"\" \"\" 0 0 0 0 1 L 0", {}, 1, "-1"},
        {"NONE is a literal too", "state NONE \"\" 0 0 0 0 0 L 0", {}, 1, "NONE"},
        {"no source: nothing is created", "state \"\" \"\" 0 0 0 0 0 L 0", {}, 1, "<none>"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Both names go before each row: the decrement must start from nothing to reach -1, and
        // the last row would otherwise find the "NONE" of the row before it.
        zrGV->remove("state");
        zrGV->remove("cnt");
        Held<SetGlobalDnode> n;
        n->load(zrString(r.data));
        for (int i = 0; i < r.events; ++i) {
            Ev e("10.0.0.1", r.bindings);
            EXPECT_TRUE(n->resolve(e.d()));  // true without children
        }
        // The variable to look up is the first token of the data string: "cnt" for a string that
        // begins with cnt and a space.
        EXPECT_EQ(r.expect, value(std::string(r.data).substr(0, std::string(r.data).find(' ')).c_str()));
    }
    // Increment of a text counts it as 0; a hexadecimal text as its number.
    Held<SetGlobalDnode> inc;
    inc->setVariableName("cnt");
    inc->setIncrement(true);
    Ev e;
    zrGV->set("cnt", "abc");
    inc->resolve(e.d());
    EXPECT_EQ("1", value("cnt"));
    // 0x10 is 16, so one increment stores the decimal text 17.
    zrGV->set("cnt", "0x10");
    inc->resolve(e.d());
    EXPECT_EQ("17", value("cnt"));
}

TEST_F(Globals, OriginIsTheHostNameOrTheDottedAddress) {
    ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n10.1.2.3 agenthost\n"));
    Held<SetGlobalDnode> set;
    set->load(zrString("x \"\" Origin 0 0 0 0 0 L 0"));
    Held<GVCompareDnode> cmp;
    cmp->load(zrString("x \"\" Origin 0 0 0 \"\" C 0"));
    cmp->Append_dnode(new Counter);
    Ev known("10.1.2.3"), unknown("10.9.9.9");
    set->resolve(known.d());
    EXPECT_EQ("agenthost", value("x"));
    EXPECT_TRUE(cmp->resolve(known.d()));
    // The variable still holds "agenthost" here, so the nameless agent must differ; it matches
    // only once its own address has been stored below.
    EXPECT_FALSE(cmp->resolve(unknown.d()));
    set->resolve(unknown.d());
    EXPECT_EQ("10.9.9.9", value("x"));
    EXPECT_TRUE(cmp->resolve(unknown.d()));
}

TEST_F(Globals, CompareNode) {
    // The tokens are the variable, the literal, the attribute, the comparison, the generic,
    // specific and enterprise fields, the label and the word number. The rows use 0 for eq, 1 for
    // ne, 2 for gt, 3 for lt and 4 for ge.
    struct Row {
        const char* what;
        const char* variable;  // null: never set
        const char* data;      // the nine tokens
        std::vector<std::string> bindings;
        bool holds;
    };
    // With a trap field, the result is 1 on a match and 0 otherwise, and the code is applied to
    // that: specific 7 matches, so gt would hold and eq does not. In the last row the enterprise
    // differs and gives 0, so gt fails although generic 6 matches. A variable never set fails even
    // under ne.
    const Row rows[] = {
        {"eq up", "up", "v up \"\" 0 0 0 \"\" C 0", {}, true},
        {"ne up", "up", "v up \"\" 1 0 0 \"\" C 0", {}, false},
        {"10 gt 9 is false: the texts compare", "10", "v 9 \"\" 2 0 0 \"\" C 0", {}, false},
        {"10 lt 9", "10", "v 9 \"\" 3 0 0 \"\" C 0", {}, true},
        {"007 ne 7", "007", "v 7 \"\" 1 0 0 \"\" C 0", {}, true},
        {"never set, ne", nullptr, "v up \"\" 1 0 0 \"\" C 0", {}, false},
        {"word 3 of an attribute", "c", "v \"\" 1 0 0 0 \"\" C 3", {"a b c d"}, true},
        {"an attribute", "a b", "v \"\" 1 0 0 0 \"\" C 0", {"a b"}, true},
        {"no source counts as equal: eq", "x", "v \"\" \"\" 0 0 0 \"\" C 0", {}, true},
        {"no source: ge", "x", "v \"\" \"\" 4 0 0 \"\" C 0", {}, true},
        {"no source: lt", "x", "v \"\" \"\" 3 0 0 \"\" C 0", {}, false},
        {"an empty literal is not used", "", "v \"\" \"\" 5 0 0 \"\" C 0", {}, true},
        {"code 7 never holds", "x", "v x \"\" 7 0 0 \"\" C 0", {}, false},
        // The trap-field tests: 1 (greater) when the field equals.
        {"generic 6 equal: gt", "", "v \"\" \"\" 2 6 0 \"\" C 0", {}, true},
        {"generic 5 differs: eq", "", "v \"\" \"\" 0 5 0 \"\" C 0", {}, true},
        {"specific 7 equal: eq is false", "", "v \"\" \"\" 0 0 7 \"\" C 0", {}, false},
        {"enterprise equal", "", "v \"\" \"\" 2 0 0 1.3.6.1.4.1.99 C 0", {}, true},
        {"enterprise first, before generic", "", "v \"\" \"\" 2 6 0 1.3.6.1.4.1.98 C 0", {}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        zrGV->remove("v");
        // A null leaves the variable missing. Passing it on to set would create an empty variable
        // instead, as the pool test shows, and that is another case.
        if (r.variable) zrGV->set("v", r.variable);
        Held<GVCompareDnode> n;
        n->load(zrString(r.data));
        auto* c = new Counter;
        n->Append_dnode(c);
        Ev e("10.0.0.1", r.bindings);
        EXPECT_EQ(r.holds, n->resolve(e.d()));
        // The child must be offered the event exactly when the comparison holds, so a node that
        // answered rightly but still passed the event on would be caught.
        EXPECT_EQ(r.holds ? 1 : 0, c->got);
    }
    Held<GVCompareDnode> bad;
    bad->load(zrString("v x \"\" 7 0 0 \"\" C 0"));
    std::ostringstream os;
    os << *bad.node;
    EXPECT_EQ("GVCompareDnode(Attr:v INVALID COMPARE x)", os.str());
}

TEST_F(Globals, TwoRuleSetsShareOneVariable) {
    // Each rule set counts its events into "shared"; a compare in the
    // second sees the first one's count.
    const char first[] = "R RuleSet S\nrs1 0\nS SetGlobal\nshared \"\" \"\" 0 0 0 1 0 inc 0\n";
    const char second[] =
        "R RuleSet S\nrs2 0\nS SetGlobal G\nshared \"\" \"\" 0 0 0 1 0 inc 0\nG GVCompare\nshared 3 \"\" 0 0 0 \"\" three 0\n";
    CorrelationDef a, b;
    std::istringstream ia(first), ib(second);
    ASSERT_EQ(0, a.load(ia));
    ASSERT_EQ(0, b.load(ib));
    Ev e;
    a.resolve(e.d());
    a.resolve(e.d());
    b.resolve(e.d());
    // The first set resolves the event twice, making 1 and then 2, and the second set resolves it
    // once more, making 3. Separate variables per rule set would leave 2 and 1.
    EXPECT_EQ("3", value("shared"));
}

TEST_F(Globals, DataStrings) {
    Held<SetGlobalDnode> s;
    s->setVariableName("cnt");
    s->setIncrement(true);
    s->setLabel(zrString("count it"));
    zrTokenString out;
    s->store(out);
    // The label holds a space, so it must be stored in quotes to come back from load as one token.
    EXPECT_STREQ("cnt \"\" \"\" 0 0 0 1 0 \"count it\" 0", out.c_str());
    Held<SetGlobalDnode> back;
    back->load(out);
    EXPECT_STREQ("cnt", back->getVariableName());
    EXPECT_TRUE(back->getIncrement());
    EXPECT_STREQ("count it", back->getLabel());
    // Built from a name and a literal, the node also takes the variable's name as its label.
    Held<SetGlobalDnode> named("state", "up");
    EXPECT_STREQ("state", named->getLabel());
    EXPECT_STREQ("up", named->getLiteralValue());
    named->setAttributeName("1");  // the setters clear the other sources
    EXPECT_STREQ("", named->getLiteralValue());

    Held<GVCompareDnode> g;
    g->load(zrString("cnt 5 \"\" 4 0 0 \"\" enough 0"));
    zrTokenString gout;
    g->store(gout);
    EXPECT_STREQ("cnt 5 \"\" 4 0 0 \"\" enough 0", gout.c_str());
    // Tokens missing from the end of a data string read as 0 or as empty text, so a short string
    // still loads.
    Held<GVCompareDnode> short_;
    short_->load(zrString("cnt 5"));
    EXPECT_EQ(0, short_->getCompareOp());
    EXPECT_EQ(0, short_->getGenericValue());
    EXPECT_STREQ("", short_->getEnterpriseValue());
}

}  // namespace
