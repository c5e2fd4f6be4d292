// Rule-set files: records written and read back for every kind built, the
// link notation, the reader's answers to bad files, names and paths, and
// stores that keep the old file when they cannot write the new one.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "corrdef.h"
#include "corrdnode.h"
#include "corrstore.h"
#include "engine_fixture.h"
#include "delaydnodes.h"
#include "eventattrdnode.h"
#include "joindnodes.h"
#include "leak_checker.h"
#include "qztest.h"
#include "checkroutednode.h"
#include "comparemibdnode.h"
#include "pagednode.h"
#include "setmibdnode.h"
#include "setstatednode.h"
#include "threshdnode.h"
#include "trapdnodes.h"
#include "userexitdnode.h"
#include "zrcollcmpdnode.h"
#include "zrfielddnodes.h"
#include "zrtoken.h"

namespace {

const std::string kDir = "/usr/QZ/conf/rulesets/";

void makeRuleSetDir() {
    for (const char* d : {"/usr/QZ", "/usr/QZ/conf", "/usr/QZ/conf/rulesets"}) mkdir(d, 0755);
}

std::string save(CorrelationDef& def) {
    DnodeTag::resetCounter();
    std::ostringstream out;
    EXPECT_EQ(0, def.store(out));
    return out.str();
}

int loadText(CorrelationDef& def, const std::string& text) {
    std::istringstream in(text);
    return def.load(in);
}

// A rule set holding one node of every kind the reader makes, with texts
// that need quotes and escapes.
void fill(CorrelationDef& def) {
    auto* rs = new RuleSet("my \"rules\" 100% ");
    rs->setPassEvents(1);
    def.addDnode(rs);
    auto* ent = new EnterpriseDnode("1.3.6.1.4.1.99");
    ent->setEnterpriseName("");
    rs->Append_dnode(ent);
    auto* agent = new AgentAddrDnode;
    agent->setAddress("10.*.2.3");
    ent->Append_dnode(agent);
    agent->Append_dnode(new GenericIDDnode(6));
    agent->Append_dnode(new SpecificIDDnode(42));
    auto* trap = new TrapIDDnode;
    trap->setEnterpriseName("a b");
    rs->Append_dnode(trap);
    auto* attr = new EventAttrDnode("Severity", "%\" ");
    trap->Append_dnode(attr);
    auto* fwd = new ForwardCorrDnode;
    fwd->setLabel(zrString(""));
    attr->Append_dnode(fwd);
    attr->Append_dnode(new BlockCorrDnode);
    auto* over = new OverrideCorrDnode;
    over->setSeverity(3);
    over->setStatus(6);
    over->setLabel(zrString("raise it"));
    trap->Append_dnode(over);
    over->Append_dnode(new ResolvedCorrDnode);
    over->Append_dnode(new CauseCorrDnode);
    over->Append_dnode(fwd);  // shared: one record, two links
}

TEST(RuleSetFile, WriteReadWriteSameBytes) {
    CorrelationDef def;
    fill(def);
    const std::string first = save(def);
    ASSERT_FALSE(first.empty());
    // One record per node, the shared forward node once.
    EXPECT_EQ(2u * 12u, size_t(std::count(first.begin(), first.end(), '\n')));
    EXPECT_NE(std::string::npos, first.find("RuleSet1 RuleSet Enterprise2 TrapID6\n"
                                            "\"my %\"rules%\" 100%% \" 1\n"));
    CorrelationDef back;
    EXPECT_EQ(0, loadText(back, first));
    EXPECT_EQ(first, save(back));

    // Without the reset the second save numbers on from the first.
    std::ostringstream a, b;
    DnodeTag::resetCounter();
    def.store(a);
    def.store(b);
    EXPECT_EQ(0u, a.str().find("RuleSet1 "));
    EXPECT_EQ(0u, b.str().find("RuleSet13 "));
}

// A root node read inside a rule set is written under the kind the reader
// knows, so the file reads again.
TEST(RuleSetFile, ARootInsideARuleSetReadsAgain) {
    CorrelationDef def;
    ASSERT_EQ(0, loadText(def, "R RuleSet I\n0\nI Root\nx\n"));
    const std::string first = save(def);
    EXPECT_NE(std::string::npos, first.find(" Root\n")) << first;
    CorrelationDef back;
    EXPECT_EQ(0, loadText(back, first)) << first;
    EXPECT_EQ(first, save(back));
}

TEST(RuleSetFile, LinksPartsOrderAndTags) {
    zrtest::LogCapture log;
    CorrelationDef def;
    // The child record stands before its parent; T is linked as part 0, 1
    // and 2, which a trap node lacks; D is given twice.
    EXPECT_EQ(0, loadText(def, "R RuleSet  \"T\" T.1 T.2 D .x\n"
                               "r 0\n"
                               "T TrapID\n"
                               "\n"
                               "D BlockCorr\nfirst\n"
                               "D BlockCorr\nsecond\n"
                               ".x ForwardCorr\n\n"));
    RuleSet* rs = def.getRuleSet();
    ASSERT_NE(nullptr, rs);
    std::vector<std::string> kids;
    for (DnodeIterator it = rs->children(); it(); ++it) kids.push_back(it()->typeName().c_str());
    EXPECT_EQ((std::vector<std::string>{"TrapID", "TrapID", "BlockCorr", "ForwardCorr"}), kids);
    DnodeIterator it = rs->children();
    ++it;
    ++it;
    EXPECT_STREQ("first", it()->getLabel());
    EXPECT_TRUE(log.has("ERROR: slotnum is 2and getBySlot returned NULL"));

    // A kind not known: logged, its links skipped, the load goes on.
    CorrelationDef unknown;
    EXPECT_EQ(0, loadText(unknown, "R RuleSet U\n0\nU NotAKind\nx\n"));
    EXPECT_TRUE(log.has("unknown class name: 'NotAKind'"));
    EXPECT_TRUE(log.has("Dnode pointer is null for DnodeStore"));
    EXPECT_EQ(0, unknown.getRuleSet()->childCount());
}

TEST(RuleSetFile, ReaderLimitsAndLineEnds) {
    struct Case {
        const char* name;
        std::string text;
        int records;  // nodes under the root: 1 rule set, or none
        size_t label;
    };
    const Case cases[] = {
        {"data line of 9,999", "R RuleSet\n" + std::string(9997, 'x') + " 1\n", 1, 9997},
        {"data line of 10,000", "R RuleSet\n" + std::string(9998, 'x') + " 1\n", 0, 0},
        {"header of 10,000", "R RuleSet " + std::string(9990, 'y') + "\n0\n", 0, 0},
        {"no final line feed", "R RuleSet\nlab 1", 1, 3},
        {"empty file", "", 0, 0},
        {"carriage returns", "R RuleSet\r\nlab 1\r\n", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zrtest::LogCapture log;
        CorrelationDef def;
        EXPECT_EQ(0, loadText(def, c.text));
        EXPECT_EQ(c.records, def.root().childCount());
        if (c.records) {
            EXPECT_EQ(c.label, strlen(def.getRuleSet()->getLabel()));
        }
        if (std::string(c.name) == "carriage returns") {
            EXPECT_TRUE(log.has("unknown class name: 'RuleSet\r'"));
        }
    }
}

TEST(RuleSetFile, MissingTagAndCycleRefused) {
    makeRuleSetDir();
    qztest::writeFile(kDir + "missing.rs", "R RuleSet A\n0\nA BlockCorr B\nx\n");
    qztest::writeFile(kDir + "cycle.rs", "R RuleSet A\n0\nA BlockCorr B\na\nB ForwardCorr A\nb\n");
    zrtest::LogCapture log;
    CorrelationDef missing;
    EXPECT_EQ(-1, missing.load("missing.rs"));
    EXPECT_FALSE(missing.loaded());
    EXPECT_TRUE(log.has("DnodeStore not found for B"));
    EXPECT_TRUE(log.has("addLinks failed with rc=-1 for DnodeStore(A BlockCorr B"));
    EXPECT_TRUE(log.has("Unable to load ruleset name: " + kDir + "missing.rs rc = -1"));

    CorrelationDef cycle;
    EXPECT_EQ(-1, cycle.load("cycle.rs"));
    EXPECT_FALSE(cycle.loaded());
    EXPECT_EQ(nullptr, cycle.getRuleSet());
    zrtest::Event ev(zrtest::TrapFields{});
    EXPECT_FALSE(cycle.resolve(ev.data()));
}

// A cycle built in memory (through whole nodes, or through a join's second
// half) is never written: the stream gets nothing and a file by name keeps
// what it held. A load whose links close a cycle before a missing tag leaves
// no cycle behind, so its store ends and nothing it made is kept.
TEST(RuleSetFile, CycleNeverStored) {
    makeRuleSetDir();
    CorrelationDef good;
    fill(good);
    ASSERT_EQ(0, good.store("kept.rs"));
    const std::string kept = qztest::readFile(kDir + "kept.rs");

    struct Case {
        const char* name;
        bool throughSecondHalf;
    };
    for (const Case& c : {Case{"whole nodes", false}, Case{"second half", true}}) {
        SCOPED_TRACE(c.name);
        zrtest::LogCapture log;
        CorrelationDef def;
        auto* rs = new RuleSet("loop");
        def.addDnode(rs);
        auto* join = new AttrJoinDnode;
        auto* block = new BlockCorrDnode;
        rs->Append_dnode(join);
        join->Append_dnode(block);
        Dnode* back = c.throughSecondHalf ? join->getBySlot(2) : join;
        ASSERT_NE(nullptr, back);
        block->Append_dnode(back);

        std::ostringstream out;
        EXPECT_EQ(-1, def.store(out));
        EXPECT_EQ("", out.str());
        EXPECT_TRUE(log.has("rule set links form a cycle; the rule set is not stored"));
        EXPECT_EQ(-1, def.store("kept.rs"));
        EXPECT_FALSE(def.loaded());
        EXPECT_EQ(kept, qztest::readFile(kDir + "kept.rs"));
        block->Remove_dnode(back);
    }

    zrtest::LogCapture log;
    {
        CorrelationDef def;
        // A and B link each other before B's link to X finds no record.
        EXPECT_EQ(-1, loadText(def, "R RuleSet A\n0\nA BlockCorr B\na\nB ForwardCorr A X\nb\n"));
        EXPECT_TRUE(log.has("DnodeStore not found for X"));
        EXPECT_TRUE(log.has("rule set links form a cycle; the rule set is not loaded"));
        EXPECT_EQ(nullptr, def.getRuleSet());
        EXPECT_EQ("", save(def));
    }
    EXPECT_FALSE(qztest::leaksFoundNow());
}

TEST(RuleSetFile, NamesAndPaths) {
    makeRuleSetDir();
    const std::string rel77(77, 'r'), rel78(78, 'r');
    qztest::writeFile(kDir + rel77, "R RuleSet\nx 0\n");
    const std::string abs99 = kDir + std::string(99 - kDir.size(), 'a');
    const std::string abs100 = abs99 + "a";
    qztest::writeFile(abs99, "R RuleSet\nx 0\n");
    qztest::writeFile(abs100, "R RuleSet\nx 0\n");
    struct Case {
        const char* name;
        int want;
    };
    const Case cases[] = {
        {rel77.c_str(), 0}, {rel78.c_str(), -2}, {abs99.c_str(), 0}, {abs100.c_str(), -2},
        {nullptr, -3},      {"absent.rs", -1},
    };
    for (const Case& c : cases) {
        CorrelationDef def;
        EXPECT_EQ(c.want, def.load(c.name)) << (c.name ? c.name : "(null)");
        EXPECT_EQ(c.want == 0, def.loaded());
    }
    CorrelationDef none;
    EXPECT_EQ(-3, none.store(nullptr));
    EXPECT_EQ(-2, none.store(abs100.c_str()));
}

TEST(RuleSetFile, StoreReplacesWholeOrKeepsOld) {
    makeRuleSetDir();
    CorrelationDef def;
    fill(def);
    // A planted link is replaced, never written through.
    const std::string victim = qztest::makeTempDir("victim") + "/file";
    qztest::writeFile(victim, "keep\n");
    ASSERT_EQ(0, symlink(victim.c_str(), (kDir + "new.rs").c_str()));
    EXPECT_EQ(0, def.store("new.rs"));
    EXPECT_EQ("keep\n", qztest::readFile(victim));
    struct stat st {};
    ASSERT_EQ(0, lstat((kDir + "new.rs").c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(0644u, st.st_mode & 07777);
    const std::string written = qztest::readFile(kDir + "new.rs");

    // A write cut short fails and leaves the old file as it was.
    CorrelationDef other;
    fill(other);
    other.getRuleSet()->setLabel(zrString(std::string(5000, 'z').c_str()));
    struct rlimit saved {}, small {1000, 1000};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    zrtest::LogCapture log;
    EXPECT_EQ(-1, other.store("new.rs"));
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(other.loaded());
    EXPECT_EQ(written, qztest::readFile(kDir + "new.rs"));
    EXPECT_TRUE(log.has("Open error for ruleset store:"));

    // An empty definition writes an empty file; it reads as loaded.
    CorrelationDef empty;
    EXPECT_EQ(0, empty.store("empty.rs"));
    EXPECT_EQ("", qztest::readFile(kDir + "empty.rs"));
    EXPECT_EQ(0, empty.load("empty.rs"));
    EXPECT_TRUE(empty.loaded());
    EXPECT_EQ(nullptr, empty.getRuleSet());
}

TEST(RuleSetFile, FirstRecordNotARuleSet) {
    zrtest::LogCapture log;
    CorrelationDef def;
    EXPECT_EQ(0, loadText(def, "B BlockCorr\nb\nR RuleSet\n0\n"));
    EXPECT_TRUE(log.has("first node is not a ruleset"));
    EXPECT_EQ(1, def.root().childCount());
    EXPECT_EQ(nullptr, def.getRuleSet());
    EXPECT_EQ("", save(def));
}

// The acting kinds, each with settings that need quotes and escapes, in one
// rule set: read back, they write the same bytes.
TEST(RuleSetFile, ActingKindsWriteReadWriteSameBytes) {
    CorrelationDef def;
    auto* rs = new RuleSet("acting");
    def.addDnode(rs);
    auto* mib = new SetMIBDnode;
    mib->setVarName("sysContact.0");
    mib->setVarType("OctetString");
    mib->setTargetAttr("Origin");
    mib->setSetValue("ops \"desk\" 100%");
    mib->setCommunity("");
    rs->Append_dnode(mib);
    auto* state = new SetStateDnode;
    state->setStateValue("down");
    state->setObjectAttr("Origin");
    mib->Append_dnode(state);
    auto* page = new PageDnode;
    page->setActionText("/usr/QZ/bin/pageAction ops disk full");
    rs->Append_dnode(page);
    auto* cmp = new CompareMIBDnode;
    cmp->setVarName(".1.3.6.1.2.1.1.3.0");
    cmp->setTargetAttr("1");
    cmp->setCompareValue("0x10");
    cmp->setCompareType(2);
    rs->Append_dnode(cmp);
    auto* exit = new UserExitDnode;
    exit->setCommand("logger -t corr \"$ZRC\" 50%");
    exit->setWaitInterval(5);
    exit->setCompareType(1);
    cmp->Append_dnode(exit);
    auto* set = new SetZRFieldDnode("Status", "");
    set->setAttrName("3.2");
    set->setOidFromAgentAddr(true);
    exit->Append_dnode(set);
    auto* fld = new ZRFldCmpDnode("IP Status", "Critical", 4);
    fld->setOidAttr("1");
    rs->Append_dnode(fld);
    fld->Append_dnode(new ZRCollCmpDnode("Origin", "my routers", 0));
    auto* route = new CheckRouteDnode("Origin", "2");
    route->setRemotePort(1161);
    route->setCommunity("a b");
    rs->Append_dnode(route);
    const std::string first = save(def);
    // Ports are written as held, their two bytes swapped: 1161 as 35076.
    EXPECT_NE(std::string::npos, first.find("Origin 2 1 \"a b\" 3 -1 35076 0 \"\"")) << first;
    for (const char* kind : {" SetMIBDnode", " SetState", " Page", " CompareMIBDnode", " UserExit", " SetZRField",
                             " ZRFldCmp", " ZRQryColl", " CheckRoute"})
        EXPECT_NE(std::string::npos, first.find(kind)) << kind;
    CorrelationDef back;
    EXPECT_EQ(0, loadText(back, first));
    EXPECT_EQ(first, save(back));
}

}  // namespace

namespace {

// Two-input nodes reached only through their second input: the store
// finds the whole node from its part, writes its record, its link as part 2
// and what hangs below it; the file reads back to the same tree.
TEST(RuleSetFile, NodeFedOnlyThroughSecondInput) {
    struct Case {
        const char* kind;
        Dnode* (*make)();
    };
    const Case cases[] = {
        {"AttrJoin", [] { return static_cast<Dnode*>(new AttrJoinDnode); }},
        {"AgentJoin", [] { return static_cast<Dnode*>(new AgentJoinDnode); }},
        {"AttrDelay", [] { return static_cast<Dnode*>(new AttrDelayDnode); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        zrtest::LogCapture log;
        auto def = std::make_unique<CorrelationDef>();
        auto* rs = new RuleSet("second only");
        def->addDnode(rs);
        auto* trap = new TrapIDDnode;
        rs->Append_dnode(trap);
        // Only a second input is linked, so nothing in the tree holds the
        // whole node: the test does, as the editor's drawing does.
        Dnode* two = c.make();
        ZR_REF(two, "test");
        ASSERT_NE(nullptr, two->getBySlot(2));
        trap->Append_dnode(two->getBySlot(2));
        auto* below = new ForwardCorrDnode;
        below->setLabel(zrString("below"));
        two->Append_dnode(below);

        const std::string first = save(*def);
        EXPECT_FALSE(log.has("is NULL")) << first;
        EXPECT_NE(std::string::npos, first.find("TrapID2 TrapID " + std::string(c.kind) + "3.2\n")) << first;
        EXPECT_NE(std::string::npos, first.find(std::string(c.kind) + "3 " + c.kind + " ForwardCorr4\n")) << first;

        CorrelationDef back;
        ASSERT_EQ(0, loadText(back, first)) << first;
        RuleSet* brs = back.getRuleSet();
        ASSERT_NE(nullptr, brs);
        Dnode* btrap = brs->children()();
        ASSERT_NE(nullptr, btrap);
        Dnode* part = btrap->children()();
        ASSERT_NE(nullptr, part);
        EXPECT_EQ(2, part->slotNum());
        Dnode* whole = part->baseSlotDnode();
        EXPECT_EQ(c.kind, std::string(whole->typeName().c_str()));
        ASSERT_NE(nullptr, whole->children()());
        EXPECT_STREQ("below", whole->children()()->getLabel());
        EXPECT_EQ(first, save(back));
        def.reset();
        ZR_UNREF(two, "test");
    }
    // The wholes a load holds go with their definitions.
    EXPECT_FALSE(qztest::leaksFoundNow());
}

}  // namespace

namespace {

// The same two-input nodes, held through their first input only by a record
// nothing reaches: that record goes once the file is read, and the whole
// node must stay for the part the tree holds, so the file the definition
// writes reads back again.
TEST(RuleSetFile, WholeHeldOnlyByAnUnreachedRecordStaysWithItsPart) {
    struct Case {
        const char* kind;
        Dnode* (*make)();
    };
    const Case cases[] = {
        {"AttrJoin", [] { return static_cast<Dnode*>(new AttrJoinDnode); }},
        {"AgentJoin", [] { return static_cast<Dnode*>(new AgentJoinDnode); }},
        {"AttrDelay", [] { return static_cast<Dnode*>(new AttrDelayDnode); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        zrtest::LogCapture log;
        std::string text;
        {
            CorrelationDef def;
            auto* rs = new RuleSet("second only");
            def.addDnode(rs);
            auto* trap = new TrapIDDnode;
            rs->Append_dnode(trap);
            Dnode* two = c.make();
            ZR_REF(two, "test");
            trap->Append_dnode(two->getBySlot(2));
            two->Append_dnode(new ForwardCorrDnode);
            text = save(def);
            ZR_UNREF(two, "test");
        }
        const std::string trapLine = "TrapID2 TrapID " + std::string(c.kind) + "3.2\n";
        const size_t at = text.find(trapLine);
        ASSERT_NE(std::string::npos, at) << text;
        const size_t dataEnd = text.find('\n', at + trapLine.size());
        ASSERT_NE(std::string::npos, dataEnd) << text;
        text += "TrapID9 TrapID " + std::string(c.kind) + "3\n" +
                text.substr(at + trapLine.size(), dataEnd + 1 - (at + trapLine.size()));

        CorrelationDef back;
        ASSERT_EQ(0, loadText(back, text)) << text;
        Dnode* part = back.getRuleSet()->children()()->children()();
        ASSERT_NE(nullptr, part);
        EXPECT_EQ(c.kind, std::string(part->baseSlotDnode()->typeName().c_str()));
        const std::string written = save(back);
        EXPECT_NE(std::string::npos, written.find(trapLine)) << written;
        CorrelationDef again;
        EXPECT_EQ(0, loadText(again, written)) << written;
        EXPECT_EQ(written, save(again));
    }
    EXPECT_FALSE(qztest::leaksFoundNow());
}

}  // namespace

namespace {

// A second input whose whole node is gone (the editor let go of it) would be
// written as a plain node, which no reader takes: the writer refuses the rule
// set and writes nothing, so a file already there stays.
TEST(RuleSetFile, ASecondInputWithoutItsWholeIsNotWritten) {
    makeRuleSetDir();
    const std::string name = "orphan_part";
    std::string before;
    {
        CorrelationDef good;
        good.addDnode(new RuleSet(name.c_str()));
        ASSERT_EQ(0, good.store(name.c_str()));
        before = qztest::readFile(kDir + name);
    }
    for (const char* kind : {"AttrJoin", "AgentJoin", "AttrDelay"}) {
        SCOPED_TRACE(kind);
        zrtest::LogCapture log;
        CorrelationDef def;
        auto* rs = new RuleSet(name.c_str());
        def.addDnode(rs);
        auto* trap = new TrapIDDnode;
        rs->Append_dnode(trap);
        Dnode* two = createDnodeOfKind(zrString(kind));
        ASSERT_NE(nullptr, two);
        ZR_REF(two, "test");
        trap->Append_dnode(two->getBySlot(2));
        ZR_UNREF(two, "test");
        std::ostringstream out;
        EXPECT_EQ(-1, def.store(out));
        EXPECT_EQ("", out.str());
        EXPECT_EQ(-1, def.store(name.c_str()));
        EXPECT_EQ(before, qztest::readFile(kDir + name));
    }
}

}  // namespace

namespace {

// Every kind's data string, stored, loaded into a node of its kind and
// stored again, writes the same tokens: a token stored that the next load
// reads as another (a name as the list's end marker, say) shows as a
// difference.
TEST(RuleSetFile, EveryKindsDataStringReadsBackAsStored) {
    struct Case {
        const char* kind;
        const char* data;
    };
    const Case cases[] = {
        {"RuleSet", "\"my %\"set%\" 100%%\" 1"},
        {"Root", "x"},
        {"TrapID", "\"a b\" \"\" \"\" \"\" 0 \"\" \"\" \"\" 0"},
        {"EventAttr", "Severity 0 \"%%%\" \" \"\" 0"},
        {"Enterprise", "\"\" 1.3.6.1.4.1.99 \"\""},
        {"GenericID", "6 \"\""},
        {"SpecificID", "42 \"a b\""},
        {"AgentAddr", "10.*.2.3 \"\""},
        {"Action", "\"/usr/bin/logger -t %\"x%\"\" note"},
        {"ForwardCorr", "\"\""},
        {"BlockCorr", "b"},
        {"ResolvedCorr", "~"},
        {"OverrideCorr", "3 6 \"raise it\""},
        {"CauseCorr", "c"},
        {"UserExit", "\"logger -t corr %\"$ZRC%\" 50%%\" 1 0 5 \"\""},
        {"SetMIBDnode", "sysContact.0 OctetString Origin 0 \"\" \"\" \"ops %\"desk%\" 100%%\" \"\" 0 \"\" \"\""},
        {"SetState", "\"Set Corr State\" \"\" 0 down Origin \"Set Corr State\""},
        {"Page", "\"/usr/QZ/bin/pageAction ops disk full\" pager"},
        {"CompareMIBDnode", ".1.3.6.1.2.1.1.3.0 1 0 0x10 \"\" \"\" \"\" 2 \"\" 0 \"\""},
        {"SetZRField", "Status \"\" 3 0 0 0 1 \"\" \"\" 2"},
        {"ZRFldCmp", "\"IP Status\" Critical \"\" 0 1 1 0 1 4 \"\" 0"},
        {"ZRQryColl", "Origin \"my routers\" 0 \"\""},
        {"CheckRoute", "Origin 2 0 \"a b\" 3 -1 41216 0 path"},
        {"AgentJoin", "300 SameAgent"},
        {"AttrJoin", "\"a b\" 0 c 600 \"\" 1 \"Origin Origin 0~1.2 1.2 0~x~~y z w~\""},
        {"AttrDelay", "Origin 0 Origin 2 \"\" 0 0 0 \"1.2 1.2 3~\""},
        {"SetGlobal", "cnt \"\" \"\" 0 0 0 1 0 \"\" 0"},
        {"GVCompare", "cnt 5 \"\" 4 6 0 1.3.6 enough 2"},
        {"EventThresh", "1 3 60 0 ~ Origin 1.2 .3 a..4 b.x ~ \"at 3\""},
        {"EventThresh", "0 1 5 1 Origin T1"},
        {"EventThresh", "1 3 10 0 ~ ~ T1"},
        // The end marker or an empty text as an attribute's name.
        {"EventThresh", "0 3 60 0 ~ Origin ~.x ~ T1"},
        {"EventThresh", "0 3 60 0 ~ Origin ~.2 Specific ~ T1"},
        {"EventThresh", "0 3 60 0 ~.1 T1"},
    };
    zrtest::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.data);
        ASSERT_TRUE(knownDnodeKind(zrString(c.kind)));
        std::string stored[2];
        std::string from = c.data;
        for (std::string& s : stored) {
            Dnode* node = createDnodeOfKind(zrString(c.kind));
            ASSERT_NE(nullptr, node);
            ZR_REF(node, "test");
            EXPECT_EQ(0, node->load(zrString(from.c_str())));
            zrTokenString out;
            EXPECT_EQ(0, node->store(out));
            s = from = out.text();
            ZR_UNREF(node, "test");
        }
        EXPECT_EQ(stored[0], stored[1]);
    }
    // Such a name is refused, and said so, as an attribute with no name is.
    EXPECT_TRUE(log.has("attribute reference refused: '~.x'"));

    // A row the editor left empty: the attributes after it and the label
    // read back.
    EventThreshDnode made;
    made.setAttributeName(0, "Origin");
    made.setAttributeName(1, "");
    made.setAttributeName(2, "Specific.2");
    made.setLabel(zrString("T2"));
    zrTokenString once;
    made.store(once);
    EventThreshDnode back;
    back.load(once);
    zrTokenString again;
    back.store(again);
    EXPECT_EQ(std::string(once.text()), std::string(again.text()));
    EXPECT_STREQ("T2", back.label().text());
    ASSERT_EQ(2, back.getAttributeCount());
    EXPECT_STREQ("Specific.2", back.attributeName(1));
}

// The rule-set file replaced keeps the mode its owner gave it; a new one is
// made 0664 less the file-creation mask, as a file open(2) makes.
TEST(RuleSetFile, StoredFileKeepsTheModeOfTheOneItReplaces) {
    makeRuleSetDir();
    struct Case {
        mode_t mask;
        int was;  // -1: no file before
        mode_t want;
    };
    const Case cases[] = {
        {022, -1, 0644}, {002, -1, 0664}, {077, -1, 0600}, {0, -1, 0664},
        {022, 0660, 0660}, {0, 0600, 0600}, {077, 0664, 0664},
    };
    CorrelationDef def;
    fill(def);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << c.mask << " was " << c.was);
        const std::string path = kDir + "mode.rs";
        unlink(path.c_str());
        if (c.was >= 0) {
            qztest::writeFile(path, "R RuleSet\nx 0\n");
            ASSERT_EQ(0, chmod(path.c_str(), mode_t(c.was)));
        }
        const mode_t saved = umask(c.mask);
        const int rc = def.store("mode.rs");
        umask(saved);
        ASSERT_EQ(0, rc);
        struct stat st {};
        ASSERT_EQ(0, lstat(path.c_str(), &st));
        EXPECT_EQ(c.want, st.st_mode & 07777) << std::oct << (st.st_mode & 07777);
    }
}

}  // namespace

// What the rule-set editor and the store code read of a store: its records
// in file order, each record's links in order, and a record's tag, class
// name and node compared with what it is asked about.
TEST(RuleSetFile, TheStoresRecordsAndLinksAreReadInOrderAndAskedAbout) {
    CorrelationStore store;
    std::istringstream in("R RuleSet T T.2 D\n\"x\" 0\nT AgentJoin\n600\nD Block\n\n");
    ASSERT_EQ(0, store.read(in));

    struct Row {
        const char* tag;
        const char* kind;
        std::vector<std::pair<std::string, int>> links;
    };
    const Row rows[] = {
        {"R", "RuleSet", {{"T", 0}, {"T", 2}, {"D", 0}}},
        {"T", "AgentJoin", {}},
        {"D", "Block", {}},
    };
    CorrelationStoreIter records(store);
    for (const Row& row : rows) {
        DnodeStore* record = records.current();
        ASSERT_NE(nullptr, record) << row.tag;
        EXPECT_TRUE(record->hasTag(DnodeTag(zrString(row.tag), false))) << row.tag;
        EXPECT_FALSE(record->hasTag(DnodeTag(zrString("Q"), false))) << row.tag;
        EXPECT_TRUE(record->hasClassName(zrString(row.kind))) << row.tag;
        // Same characters but one: not the record's class name.
        std::string longer = std::string(row.kind) + "x";
        EXPECT_FALSE(record->hasClassName(zrString(longer.c_str()))) << row.tag;
        EXPECT_TRUE(record->holdsDnode(nullptr)) << "no node before it is made";
        std::vector<std::pair<std::string, int>> links;
        DnodeStoreIter it(*record);
        for (DnodeLink* link = it.current(); link != nullptr; it.advance(), link = it.current())
            links.emplace_back(link->text().c_str(), link->slot());
        EXPECT_EQ(row.links, links) << row.tag;
        records.advance();
    }
    EXPECT_EQ(nullptr, records.current());

    DnodeStore* join = store.findByTag(DnodeTag(zrString("T"), false));
    ASSERT_NE(nullptr, join);
    Dnode* node = join->createDnode();
    ASSERT_NE(nullptr, node);
    join->setDnode(node);
    EXPECT_TRUE(join->holdsDnode(node));
    EXPECT_FALSE(store.first()->holdsDnode(node));

    // A record taken out is no longer walked, and stays the caller's.
    store.remove(join);
    std::vector<std::string> left;
    CorrelationStoreIter after(store);
    for (DnodeStore* r = after.current(); r != nullptr; after.advance(), r = after.current())
        left.emplace_back(r->tag().text().c_str());
    EXPECT_EQ((std::vector<std::string>{"R", "D"}), left);
    delete join;
}

TEST(RuleSetFile, AStoreIsTracedWhenMadeAndTheRootsNodesAreWalkedInOrder) {
    {
        zrtest::LogCapture log;
        zrtest::MaskScope lifecycle(AOT_LIFECYCLE);
        CorrelationStore store;
        std::ostringstream address;
        address << static_cast<const void*>(&store);
        EXPECT_TRUE(log.has("creating CorrelationStore " + address.str())) << log.text();
    }
    {
        zrtest::LogCapture log;
        zrtest::MaskScope quiet(0);
        CorrelationStore store;
        EXPECT_FALSE(log.has("creating CorrelationStore")) << log.text();
    }

    CorrelationDef def;
    auto* first = new RuleSet("one");
    auto* second = new RuleSet("two");
    def.addDnode(first);
    def.addDnode(second);
    std::vector<Dnode*> walked;
    DnodeIterator it = def.rootNodeIterator();
    for (Dnode* n = it(); n != nullptr; ++it, n = it()) walked.push_back(n);
    EXPECT_EQ((std::vector<Dnode*>{first, second}), walked);
}
