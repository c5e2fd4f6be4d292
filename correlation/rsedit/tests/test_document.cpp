// The rule-set document over a real graph widget: opening, building the
// graph, the file commands and above all what Save may and may not do to
// the rule set on disk.
#include "document_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <Xm/PushB.h>

#include <algorithm>
#include <fstream>

#include "actiondnode.h"
#include "corrdnode.h"
#include "joindnodes.h"
#include "rulesetdnode.h"
#include "trapdnodes.h"

namespace {

using rseditdoc::Box;
using rseditdoc::Document;

const std::string kDir = "/usr/QZ/conf/rulesets/";

// root -> Action("run it") -> Forward; root -> Block; the Forward is also
// a child of the Block (a shared child).
std::string fixtureText() {
    CorrelationDef def;
    auto* rs = new RuleSet();
    def.addDnode(rs);
    auto* action = new ActionDnode("run it");
    auto* fwd = new ForwardCorrDnode();
    auto* block = new BlockCorrDnode();
    rs->Append_dnode(action);
    action->Append_dnode(fwd);
    rs->Append_dnode(block);
    block->Append_dnode(fwd);
    return Document::textOf(def);
}

bool hasBox(const std::vector<Box>& boxes, const std::string& part) {
    for (const Box& b : boxes)
        if (b.text.find(part) != std::string::npos) return true;
    return false;
}

std::string modeOf(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return "none";
    char buf[8];
    std::snprintf(buf, sizeof buf, "%o", st.st_mode & 07777);
    return buf;
}

TEST_F(Document, AFileTheEngineWroteOpensAsOneNodePerRuleNodeAndSavesBackByteIdentical) {
    const std::string path = kDir + "shared.rs", text = fixtureText();
    qztest::writeFile(path, text, 0640);
    open(path);
    EXPECT_TRUE(boxes().empty());
    // Root, Action, Block and the Forward once: two lines end at it.
    ASSERT_EQ(4u, nodes().size());
    int forwardIn = 0;
    for (rsGuiNode* n : nodes())
        if (n->GetDnode()->asForwardCorrDnode()) forwardIn = int(n->IncomingLines().size());
    EXPECT_EQ(2, forwardIn);
    EXPECT_EQ(4u, arcNames().size());
    EXPECT_EQ(0, doc_->isModified());
    // The working copy in the user's own working directory, away from the
    // rule sets the correlation daemon loads, no wider than the file; the
    // backup made.
    const std::string work = "/usr/QZ/tmp/zrrsEdit." + std::to_string(geteuid()) + "/shared.rs.";
    EXPECT_EQ(0u, doc_->workingCopy().find(work)) << doc_->workingCopy();
    EXPECT_EQ("600", modeOf(doc_->workingCopy()));
    EXPECT_EQ("700", modeOf(work.substr(0, work.rfind('/'))));
    EXPECT_EQ(text, qztest::readFile(path + ".BAK"));
    EXPECT_EQ("640", modeOf(path + ".BAK"));

    doc_->setModified();
    ASSERT_TRUE(doc_->fileSave());
    EXPECT_EQ(renumbered(text), renumbered(qztest::readFile(path)));
    EXPECT_EQ("640", modeOf(path));
    EXPECT_EQ(0, doc_->isModified());

    // And the engine reads what was saved with the same nodes.
    CorrelationDef back;
    ASSERT_EQ(0, back.load(path.c_str()));
    EXPECT_EQ(renumbered(text), renumbered(textOf(back)));
}

TEST_F(Document, EdgeCasesOfOpeningAndSaving) {
    struct Case {
        const char* what;
        std::function<std::string()> prepare;   // the path to open
        std::vector<std::string> openBoxes;      // texts shown at open
        size_t boxCount;
        size_t nodesShown;                       // in the graph after the open
        bool saved;                              // whether Save wrote the file
        std::vector<std::string> saveBoxes;
    };
    const std::string text = fixtureText();
    std::vector<Case> cases = {
        // A name the operator chose for a new rule set: nothing was there
        // to miss, so the editor opens an empty rule set under that name
        // without a word, and Save writes it.
        {"missing file", [] { return kDir + "missing.rs"; }, {}, 0, 1, true, {}},
        {"new rule set", [] { return std::string(rsDomain::kUntitled); }, {}, 0, 1, true, {}},
        {"read-only file",
         [text] {
             // Root may write any file a mode forbids; a read-only mount
             // of the file alone is one no one may write.
             const std::string p = kDir + "locked.rs";
             qztest::writeFile(p, text, 0644);
             system(("mount --bind " + p + " " + p + " && mount -o remount,bind,ro " + p).c_str());
             return p;
         },
         {"You do not have authority to update '/usr/QZ/conf/rulesets/locked.rs'"},
         1,
         4,
         false,
         {"The rule set was not saved: you may not write the file or its directory.",
          "/usr/QZ/conf/rulesets/locked.rs keeps what it held before; your changes are still here."}},
        {"unwritable directory",
         [text] {
             const std::string p = "/tmp/rodir/rules.rs";
             system("mkdir -p /tmp/rodir && mount -t tmpfs tmpfs /tmp/rodir");
             qztest::writeFile(p, text, 0644);
             system("mount -o remount,ro /tmp/rodir");
             return p;
         },
         // The working copy is made elsewhere: the rule set opens whole,
         // and only saving is refused.
         {"You do not have authority to update '/tmp/rodir/rules.rs'"},
         1,
         4,
         false,
         {"The rule set was not saved: you may not write the file or its directory.",
          "/tmp/rodir/rules.rs keeps what it held before"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = c.prepare();
        const std::string before = qztest::readFile(path);
        open(path);
        std::vector<Box> shown = boxes();
        std::string all;
        for (const Box& b : shown) all += "[" + b.text + "]";
        EXPECT_EQ(c.boxCount, shown.size()) << all;
        for (const std::string& t : c.openBoxes) EXPECT_TRUE(hasBox(shown, t)) << t << " in " << all;
        EXPECT_EQ(c.nodesShown, nodes().size());
        ASSERT_GE(nodes().size(), 1u);
        doc_->setModified();
        // A file that was there and could not be read whole is not
        // replaced unasked: the question is answered Yes here.
        answers({true});
        EXPECT_EQ(c.saved, doc_->fileSave());
        shown = boxes();
        for (const std::string& t : c.saveBoxes) EXPECT_TRUE(hasBox(shown, t)) << t;
        // The copy command and its status are the program's, not the
        // operator's: the log has them, the box does not.
        EXPECT_FALSE(hasBox(shown, "rc = "));
        EXPECT_EQ(c.saved, doc_->savedNote().rfind("Saved " + path + " at ", 0) == 0) << doc_->savedNote();
        if (c.saved) {
            CorrelationDef back;
            ASSERT_EQ(0, back.load(path.c_str()));
            ASSERT_NE(nullptr, back.getRuleSet());
            EXPECT_EQ(nullptr, back.getRuleSet()->children()()) << "a bare root";
            EXPECT_EQ(0, doc_->isModified());
            // No file was there to be replaced: Save asks nothing.
            EXPECT_TRUE(shown.empty()) << shown.front().text;
            // Nothing was there before it to keep a copy of.
            EXPECT_EQ("none", modeOf(path + ".BAK"));
        } else {
            EXPECT_EQ(before, qztest::readFile(path));
            EXPECT_EQ(1, doc_->isModified());
        }
    }
}

// A working directory someone put there as a link (to the rule sets, say)
// is not written through: no working copy lands where zrcorrd loads.
TEST_F(Document, AWorkingDirectoryThatIsALinkIsNotUsed) {
    const std::string path = kDir + "linked.rs";
    qztest::writeFile(path, fixtureText(), 0644);
    const std::string work = "/usr/QZ/tmp/zrrsEdit." + std::to_string(geteuid());
    ASSERT_EQ(0, system(("mkdir -p /usr/QZ/tmp && rm -rf " + work).c_str()));
    ASSERT_EQ(0, symlink(kDir.c_str(), work.c_str()));
    open(path);
    EXPECT_EQ("", doc_->workingCopy());
    const qztest::RunResult ls = qztest::runProgram({"/bin/ls", kDir});
    EXPECT_EQ(std::string::npos, ls.out.find("linked.rs.\n")) << ls.out;
    for (size_t at = ls.out.find("linked.rs."); at != std::string::npos; at = ls.out.find("linked.rs.", at + 1))
        EXPECT_EQ(0, ls.out.compare(at, 14, "linked.rs.BAK\n")) << ls.out;
    unlink(work.c_str());
}

TEST_F(Document, AStoreThatFailsOnAFullDiskLeavesTheFileByteIdenticalAndTheDocumentModified) {
    ASSERT_EQ(0, system("mkdir -p /tmp/full && mount -t tmpfs -o size=64k tmpfs /tmp/full"));
    const std::string path = "/tmp/full/big.rs";
    const std::string text = fixtureText();
    qztest::writeFile(path, text, 0644);
    open(path);
    ASSERT_TRUE(boxes().empty());
    // A comment long enough that the new rule set does not fit the disk.
    for (rsGuiNode* n : nodes())
        if (n->GetDnode()->asActionDnode()) n->GetDnode()->setLabel(zrcString(std::string(80000, 'x').c_str()));
    doc_->setModified();
    EXPECT_FALSE(doc_->fileSave());
    EXPECT_TRUE(hasBox(boxes(), "The rule set was not saved: the disk is full."));
    EXPECT_EQ(text, qztest::readFile(path));
    EXPECT_EQ(1, doc_->isModified());
}

TEST_F(Document, APartlyReadRuleSetIsSavedOnlyWhenTheOperatorSaysSo) {
    const std::string path = kDir + "cut.rs";
    const std::string text = fixtureText();
    // The file ends in the middle of its records.
    const std::string cut = text.substr(0, text.size() * 2 / 3);
    qztest::writeFile(path, cut, 0644);
    open(path);
    EXPECT_TRUE(hasBox(boxes(), "Some nodes missing."));
    ASSERT_TRUE(doc_->partialLoad());
    doc_->setModified();
    answers({false});
    EXPECT_FALSE(doc_->fileSave());
    EXPECT_TRUE(hasBox(boxes(), "was not read whole"));
    EXPECT_EQ(cut, qztest::readFile(path));
    answers({true});
    EXPECT_TRUE(doc_->fileSave());
    EXPECT_NE(cut, qztest::readFile(path));
}

TEST_F(Document, NewNodesNotJoinedToTheRootAreNamedBeforeSave) {
    const std::string path = kDir + "loose.rs";
    qztest::writeFile(path, fixtureText(), 0644);
    open(path);
    boxes();
    Widget w = XtVaCreateManagedWidget("Node 99", xmPushButtonWidgetClass, graph_, nullptr);
    rsDomain::aoNewDnode(w, 4, doc_.get());
    // The forward node's dialog opened; it is closed unanswered.
    for (rsGuiNode* n : nodes())
        if (n && n->GetWidget() == w && n->Dialog()) XtDestroyWidget(n->Dialog()->GetShell());
    pumpPending();
    EXPECT_EQ(1, doc_->isModified());
    const std::string before = qztest::readFile(path);
    answers({false});
    EXPECT_FALSE(doc_->fileSave());
    std::vector<Box> shown = boxes();
    ASSERT_EQ(1u, shown.size());
    EXPECT_NE(std::string::npos, shown[0].text.find("Node 99 (Forward to event display)")) << shown[0].text;
    EXPECT_EQ(before, qztest::readFile(path));
    answers({true});
    EXPECT_TRUE(doc_->fileSave());
}

TEST_F(Document, InsertDeleteAndTheProgramWideCounters) {
    const std::string path = kDir + "base.rs", other = kDir + "other.rs";
    qztest::writeFile(path, fixtureText(), 0644);
    {
        CorrelationDef def;
        auto* rs = new RuleSet();
        def.addDnode(rs);
        rs->Append_dnode(new ResolvedCorrDnode());
        qztest::writeFile(other, textOf(def), 0644);
    }
    const int nodesBefore = rsDomain::nodeCounter, arcsBefore = rsDomain::arcCounter;
    open(path);
    EXPECT_EQ(nodesBefore + 4, rsDomain::nodeCounter);
    EXPECT_EQ(arcsBefore + 4, rsDomain::arcCounter);

    // Under the Block: the inserted root's child hangs from it.
    rsGuiNode* block = nullptr;
    for (rsGuiNode* n : nodes())
        if (n->GetDnode()->asBlockCorrDnode()) block = n;
    ASSERT_NE(nullptr, block);
    doc_->fileInsert(block, other.c_str());
    EXPECT_EQ(5u, nodes().size());
    EXPECT_EQ(1, doc_->isModified());
    bool under = false;
    for (rsGuiLine* l : block->OutgoingLines()) under |= l->To()->GetDnode()->asResolvedCorrDnode() != nullptr;
    EXPECT_TRUE(under);

    // A file that cannot be read inserts nothing and changes nothing.
    doc_->setModified(0);
    doc_->fileInsert(nullptr, (kDir + "nothing.rs").c_str());
    EXPECT_EQ(5u, nodes().size());
    EXPECT_EQ(0, doc_->isModified());

    // Deleting the open file leaves the document open; the next save
    // writes it again.
    doc_->fileDelete(path.c_str());
    EXPECT_TRUE(boxes().empty());
    EXPECT_FALSE(qztest::readFile(path).size());
    EXPECT_EQ(5u, nodes().size());
    EXPECT_TRUE(doc_->fileSave());
    EXPECT_FALSE(qztest::readFile(path).empty());

    // Opening again numbers on from where the counters stood.
    const int nodesNow = rsDomain::nodeCounter;
    doc_->fileOpen(other.c_str());
    EXPECT_EQ(nodesNow + 2, rsDomain::nodeCounter);
    doc_->fileDelete((kDir + "nothing.rs").c_str());
    EXPECT_TRUE(hasBox(boxes(), "Return code 2 from attempting to delete file /usr/QZ/conf/rulesets/nothing.rs"));
}

TEST_F(Document, EveryKindOfTheTemplatesMakesItsOwnRuleNode) {
    qztest::writeFile(kDir + "kinds.rs", fixtureText(), 0644);
    open(kDir + "kinds.rs");
    for (int kind = 1; kind <= 21; ++kind) {
        SCOPED_TRACE(kind);
        doc_->setModified(0);
        Widget w = XtVaCreateManagedWidget(("Node new " + std::to_string(kind)).c_str(), xmPushButtonWidgetClass,
                                           doc_->graph(), nullptr);
        rsDomain::aoNewDnode(w, kind, doc_.get());
        XtPointer made = nullptr;
        XtVaGetValues(w, XmNuserData, &made, nullptr);
        auto* n = static_cast<rsGuiNode*>(made);
        ASSERT_NE(nullptr, n);
        ASSERT_NE(nullptr, n->GetDnode());
        // The picture's kind read back from the rule node is the one asked for.
        EXPECT_EQ(kind, n->Kind());
        EXPECT_EQ(1, doc_->isModified());
    }
}

TEST_F(Document, AJoinPairIsOneNodeWhoseTwoInputLinesAreNamedByTheirHalfAndSavesBack) {
    // root -> join (first input); root -> Action -> join (second input);
    // join -> Forward.
    CorrelationDef def;
    auto* rs = new RuleSet();
    def.addDnode(rs);
    auto* join = new AttrJoinDnode();
    join->addPair("Origin", "Origin", 0);
    auto* action = new ActionDnode("run it");
    rs->Append_dnode(join);
    rs->Append_dnode(action);
    action->Append_dnode(join->getBySlot(2));
    join->Append_dnode(new ForwardCorrDnode());
    const std::string path = kDir + "pair.rs", text = Document::textOf(def);
    qztest::writeFile(path, text, 0644);
    open(path);
    EXPECT_TRUE(boxes().empty());
    ASSERT_EQ(4u, nodes().size());
    std::vector<std::string> arcs = arcNames();
    std::sort(arcs.begin(), arcs.end());
    ASSERT_EQ(4u, arcs.size());
    EXPECT_EQ("Input 1", arcs[2]);
    EXPECT_EQ("Input 2", arcs[3]);
    for (rsGuiNode* n : nodes())
        if (n->GetDnode()->asAttrJoinDnode()) {
            EXPECT_EQ(2, n->SlotCount());
            EXPECT_EQ(2u, n->IncomingLines().size());
        }

    doc_->setModified();
    ASSERT_TRUE(doc_->fileSave());
    EXPECT_EQ(renumbered(text), renumbered(qztest::readFile(path)));
}

// A join fed through its second input alone (root -> Action -> the join's
// second input; join -> Forward) opens whole, counts as joined to the root,
// and saves back the same with no question and the note that it saved.
TEST_F(Document, AJoinFedOnlyThroughItsSecondInputOpensJoinedAndSavesBack) {
    const std::string path = kDir + "second.rs";
    {
        CorrelationDef def;
        auto* rs = new RuleSet();
        def.addDnode(rs);
        auto* join = new AttrJoinDnode();
        ZR_REF(join, "test");
        join->addPair("Origin", "Origin", 0);
        auto* action = new ActionDnode("run it");
        rs->Append_dnode(action);
        action->Append_dnode(join->getBySlot(2));
        join->Append_dnode(new ForwardCorrDnode());
        qztest::writeFile(path, Document::textOf(def), 0644);
        rs->Remove_all_dnodes();
        ZR_UNREF(join, "test");
    }
    const std::string text = qztest::readFile(path);
    ASSERT_NE(std::string::npos, text.find(".2\n")) << text;
    open(path);
    EXPECT_TRUE(boxes().empty());
    ASSERT_EQ(4u, nodes().size());
    std::vector<std::string> arcs = arcNames();
    std::sort(arcs.begin(), arcs.end());
    ASSERT_EQ(3u, arcs.size());
    EXPECT_EQ("Input 2", arcs[2]);
    EXPECT_TRUE(doc_->unjoinedNodes().empty());
    doc_->setModified();
    ASSERT_TRUE(doc_->fileSave());
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(0u, doc_->savedNote().rfind("Saved " + path + " at ", 0)) << doc_->savedNote();
    EXPECT_EQ(renumbered(text), renumbered(qztest::readFile(path)));
}

// A trap settings node's label names the trap it was set to under its
// enterprise, and the enterprise alone when any trap of it matches.
TEST_F(Document, ATrapSettingsLabelShowsItsChoice) {
    struct Case {
        const char* what;
        const char* items;
        int any;
        const char* label;  // its lines' texts, run together
        int lines;
    };
    const Case cases[] = {
        {"one trap", "'linkDown                enterpriseSpecific     '", 0, "snmpTrapslinkDown", 2},
        {"three traps", "'linkDown  x'~'linkUp  y'~'coldStart  z'", 0, "snmpTrapslinkDown +2", 2},
        {"any trap", "", 1, "snmpTraps ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CorrelationDef def;
        auto* rs = new RuleSet();
        def.addDnode(rs);
        auto* trap = new TrapIDDnode();
        trap->setEnterpriseName("snmpTraps");
        trap->setTrapEntries(c.items);
        trap->setAllTraps(c.any);
        rs->Append_dnode(trap);
        const std::string path = kDir + "label.rs";
        qztest::writeFile(path, Document::textOf(def), 0644);
        open(path);
        std::string label;
        int lines = 0;
        for (rsGuiNode* n : nodes()) {
            if (!n->GetDnode()->asTrapIDDnode()) continue;
            XmString s = nullptr;
            XtVaGetValues(n->GetWidget(), XmNlabelString, &s, nullptr);
            char* t = s ? static_cast<char*>(XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0,
                                                             XmOUTPUT_ALL))
                        : nullptr;
            if (t) label = t;
            XtFree(t);
            if (s) lines = XmStringLineCount(s);
            if (s) XmStringFree(s);
        }
        EXPECT_EQ(c.label, label);
        EXPECT_EQ(c.lines, lines);
    }
}

}  // namespace
