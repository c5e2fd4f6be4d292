// Correlation actions and their merges, the action processor and its list,
// the correlation nodes, and the root and rule-set nodes on events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actionprocessor.h"
#include "corraction.h"
#include "corrdnode.h"
#include "engine_fixture.h"
#include "rulesetdnode.h"
#include "zrtoken.h"

namespace {

using zrtest::Held;

// A processor that keeps what it is given and names its rule set. It holds
// a reference on itself, so the nodes' drops never delete it.
class Recorder : public ActionProcessor {
public:
    // Setting the processor active and taking one reference here means every Recorder starts at a
    // count of 1, which the refcount checks below build on.
    explicit Recorder(const char* name = "test.rs") : name_(name) {
        setActive();
        ZR_REF(this, "test");
    }
    // Inside a destructor the virtual call lands on this class's own override, so the queue is
    // emptied while the Recorder part still exists.
    ~Recorder() override { releaseResources(); }
    zrcString correlationDefName() override { return zrcString(name_); }
    // Only counts the call and leaves the queue as it is, so a test can still look at what the
    // nodes added.
    void processActions() override { ++processed; }
    void releaseResources() override {
        ++released;
        ActionProcessor::releaseResources();
    }
    // Walks the queue in list order until the iterator yields null. The caller of
    // newActionIterator must delete the iterator. The returned pointers carry no reference of
    // their own, so use them only while something else holds the actions.
    std::vector<Action*> queued() {
        std::vector<Action*> out;
        _ListIter* it = newActionIterator();
        for (void* p = (*it)(); p; ++*it, p = (*it)()) out.push_back(static_cast<Action*>(p));
        delete it;
        return out;
    }
    int processed = 0;
    int released = 0;

private:
    // The pointer is kept, not the text, so the name must outlive the Recorder; the tests pass
    // string literals.
    const char* name_;
};

TEST(CorrActions, MergeRules) {
    // A forward probe offered CIDs 4, 6, 4 takes the first, merges the third
    // and refuses the second.
    ForwardCorrAction probe;
    ForwardCorrAction a4, b6, c4;
    a4.setCid(4);
    b6.setCid(6);
    c4.setCid(4);
    EXPECT_TRUE(probe.combineWith(&a4));
    EXPECT_FALSE(probe.combineWith(&b6));
    EXPECT_TRUE(probe.combineWith(&c4));
    EXPECT_EQ(4, probe.cid());

    struct Case {
        int sev, status;      // the override offered
        int wantSev, wantSt;  // the forward afterwards
    };
    // In turn on one forward: an override; one that leaves both unset, which
    // lifts the status to unset and keeps the severity; then a lower one,
    // whose status replaces the unset one while the higher severity stays.
    const Case steps[] = {{3, 2, 3, 2}, {99, 99, 3, 99}, {1, 1, 3, 1}};
    for (const Case& c : steps) {
        OverrideCorrAction o(4L, c.sev, c.status);
        EXPECT_TRUE(probe.combineWith(&o)) << c.sev << "/" << c.status;
        EXPECT_EQ(c.wantSev, probe.severity());
        EXPECT_EQ(c.wantSt, probe.status());
    }
    // The settings repeat the last accepted step, so the CID, 5 against the probe's 4, is what
    // gets this one refused.
    OverrideCorrAction other(5L, 1, 1);
    EXPECT_FALSE(probe.combineWith(&other));

    OverrideCorrAction oprobe, o1(5L, 3, 2), o2(5L, 4, 1);
    EXPECT_TRUE(oprobe.combineWith(&o1));
    EXPECT_EQ(3, oprobe.severity());
    EXPECT_EQ(2, oprobe.status());
    // Severity and status merge separately, each keeping the higher value: 3/2 combined with 4/1
    // gives 4/2, a pair that neither override had.
    EXPECT_TRUE(oprobe.combineWith(&o2));
    EXPECT_EQ(4, oprobe.severity());
    EXPECT_EQ(2, oprobe.status());

    // A CID of 0 is taken and leaves the probe empty; a cause never merges;
    // null is refused with its line.
    ForwardCorrAction empty, noInst(nullptr);
    // True here means only that the offer was not refused; the probe still has no CID afterwards.
    EXPECT_TRUE(empty.combineWith(&noInst));
    EXPECT_FALSE(empty.hasCid());
    CauseCorrAction cause(nullptr, nullptr);
    ResolvedCorrAction rprobe;
    // The list includes a probe without a CID, which would take a forward, to show that a cause is
    // refused for its kind and not for its CID.
    for (Action* p : std::vector<Action*>{&empty, &oprobe, &rprobe}) EXPECT_FALSE(p->combineWith(&cause));
    zrtest::LogCapture log;
    EXPECT_FALSE(rprobe.combineWith(nullptr));
    EXPECT_TRUE(log.has("action is NULL"));
    // A cause reports the general name "Action", so the name cannot tell the kinds apart; kindOf
    // below uses the as...() casts for that.
    EXPECT_EQ(zrcString("Action"), cause.typeName());
}

TEST(ActionProcessor, CollectionReferencesAndOrder) {
    Recorder p;
    EXPECT_EQ(1, p.state());
    // Each Held keeps one reference, so the counts below are 1 plus the number of times the action
    // is in the collection.
    Held<ForwardCorrAction> a, b, c;
    p.addAction(a.node);
    p.addAction(a.node);
    // Adding the same action twice is not folded into one entry: 1 held + 2 added = 3.
    EXPECT_EQ(3u, a.node->refcount());
    // Takes out one entry and its reference, so the count goes from 3 to 2 and one entry of a
    // stays queued.
    p.removeAction(a.node);
    EXPECT_EQ(2u, a.node->refcount());
    p.removeAction(b.node);  // not in it: left alone
    EXPECT_EQ(1u, b.node->refcount());
    p.addAction(b.node);
    p.addAction(c.node);
    EXPECT_EQ((std::vector<Action*>{a.node, b.node, c.node}), p.queued());
    p.releaseResources();
    EXPECT_TRUE(p.queued().empty());
    EXPECT_EQ(1u, a.node->refcount());

    // A plain processor that nobody activated shows the defaults: state 0 and a placeholder name,
    // against state 1 for the Recorder above.
    ActionProcessor base;
    EXPECT_EQ(0, base.state());
    EXPECT_EQ(zrcString("NONE"), base.correlationDefName());
    EXPECT_EQ(zrcString("Inactive"), base.statusText());
}

TEST(ActionProcessor, ListReleasesFailedProcessors) {
    auto* failed = new Recorder;
    auto* healthy = new Recorder;
    failed->setFailed();
    ActionProcessorList list;
    list.add(failed);
    list.add(healthy);
    zrtest::LogCapture log;
    list.processAll();
    EXPECT_TRUE(log.has("has failed"));
    EXPECT_EQ(1, list.size());
    EXPECT_EQ(1, healthy->processed);
    // The counter can still be read after the list has let the processor go because the Recorder
    // holds a reference on itself. The ZR_UNREF calls that give it up must therefore come after
    // the checks.
    EXPECT_EQ(1, failed->released);
    ZR_UNREF(failed, "test");
    ZR_UNREF(healthy, "test");
}

// One node set up with a processor, and the events sent through it.
struct NodeCase {
    const char* name;
    Dnode* (*make)();
    const char* action;   // kind of the queued action, or "" for none
    bool firstHandled;    // of an event of two instances
    bool lastHandled;
};

// Each cast gives null for an action of another kind. The "?" matches no expected kind, so an
// unknown action fails the comparison instead of passing unnoticed.
std::string kindOf(Action* a) {
    if (a->asForwardCorrAction()) return "forward";
    if (a->asOverrideCorrAction()) return "override";
    if (a->asResolvedCorrAction()) return "resolved";
    if (a->asCauseCorrAction()) return "cause";
    return "?";
}

TEST(CorrNodes, ActionsAndHandledFlags) {
    const NodeCase cases[] = {
        {"forward", [] { return static_cast<Dnode*>(new ForwardCorrDnode); }, "forward", true, false},
        {"block", [] { return static_cast<Dnode*>(new BlockCorrDnode); }, "", true, false},
        {"resolved", [] { return static_cast<Dnode*>(new ResolvedCorrDnode); }, "resolved", false, true},
        {"override", [] { return static_cast<Dnode*>(new OverrideCorrDnode); }, "override", true, false},
        {"cause", [] { return static_cast<Dnode*>(new CauseCorrDnode); }, "cause", true, false},
    };
    for (const NodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder p;
        Dnode* node = c.make();
        // The node comes from a bare new, so the test takes a reference for the loop body and
        // drops it with ZR_UNREF at the end.
        ZR_REF(node, "test");
        CorrDnodeSetup setup(&p);
        node->setup(&setup);
        zrtest::Event ev(zrtest::TrapFields{});
        // A second instance is needed to see where the handled mark goes: with only one, first and
        // last would be the same instance.
        EventInst* second = new EventInst(zrtest::makePdu(zrtest::TrapFields{}));
        *ev.data() += second;
        // The result does not tell whether an action was queued: it is false for all five nodes,
        // four of which queue one.
        EXPECT_FALSE(node->resolve(ev.data()));  // no children
        std::vector<Action*> q = p.queued();
        if (*c.action) {
            // This must stop the test on a mismatch, since the next lines read q[0].
            ASSERT_EQ(1u, q.size());
            EXPECT_EQ(c.action, kindOf(q[0]));
            // The action carries the CID of the first instance for every kind, even for the
            // resolved node, which marks the last instance as handled.
            EXPECT_EQ(long(ev.inst()->cid()), q[0]->asCorrAction()->cid());
        } else {
            EXPECT_TRUE(q.empty());
        }
        EXPECT_EQ(c.firstHandled, ev.data()->eventInst(0)->isHandled() != 0);
        EXPECT_EQ(c.lastHandled, ev.data()->eventInst(1)->isHandled() != 0);
        ZR_UNREF(node, "test");
        p.releaseResources();
    }
}

TEST(CorrNodes, ProcessorMissingOrInactive) {
    zrtest::MaskScope mask(AOT_RESOLVE);
    zrtest::LogCapture log;
    Held<ForwardCorrDnode> unarmed;
    zrtest::Event ev(zrtest::TrapFields{});
    unarmed->resolve(ev.data());
    EXPECT_TRUE(log.has("actionProcessor is NULL"));
    // The event is marked as handled even though there was no processor to give an action to.
    EXPECT_EQ(1, ev.inst()->isHandled());

    Recorder p;
    Held<ForwardCorrDnode> node;
    CorrDnodeSetup setup(&p);
    node->setup(&setup);
    EXPECT_EQ(2u, p.refcount());  // the test's none; the setup takes none; the node one
    // The processor goes inactive only after the set-up, so the node already holds it. The next
    // resolve notices, queues nothing and lets go of the processor, which is why actionProcessor()
    // is null afterwards.
    p.setInactive();
    node->resolve(ev.data());
    EXPECT_TRUE(log.has("action processor is inactive "));
    EXPECT_EQ(nullptr, node->actionProcessor());
    EXPECT_TRUE(p.queued().empty());
}

TEST(CorrNodes, OverrideSettingsAndTexts) {
    Recorder p;
    Held<OverrideCorrDnode> node;
    node->setSeverity(3);
    node->setStatus(2);
    CorrDnodeSetup setup(&p);
    node->setup(&setup);
    zrtest::Event ev(zrtest::TrapFields{});
    // The event starts with severity 1, so finding 3 after the resolve proves that the node
    // rewrites the event itself as well as queuing an action with the same settings.
    ev.inst()->addAttribute(EventInst::eventSeverity, 1u);
    node->resolve(ev.data());
    EXPECT_TRUE(ev.inst()->attributeEquals(EventInst::eventSeverity, 3u));
    ASSERT_EQ(1u, p.queued().size());
    OverrideCorrAction* o = p.queued()[0]->asOverrideCorrAction();
    EXPECT_EQ(3, o->severity());
    EXPECT_EQ(2, o->status());

    struct Text {
        int sev, status;
        const char* want;
    };
    // Severity and status have separate name tables: 5 is "Invalid" as a severity but "Critical"
    // as a status. In both, 99 reads "None".
    for (const Text& t : {Text{99, 99, "None None"}, Text{4, 5, "Marginal Critical"}, Text{5, 9, "Invalid Major"}}) {
        node->setSeverity(t.sev);
        node->setStatus(t.status);
        EXPECT_EQ(zrcString(t.want), node->argumentText());
    }

    struct Data {
        const char* text;
        int sev, status;
        const char* label;
    };
    // The rows load into the same node, so the empty string also shows that absent fields are
    // reset to 0 and an empty label, not left at the 3, 2 and "lab" of the row before. Numbers may
    // be written in hex, and a quoted label may contain a space.
    for (const Data& d : {Data{"3 2 lab", 3, 2, "lab"}, Data{"", 0, 0, ""}, Data{"0x4 07 \"a b\"", 4, 7, "a b"}}) {
        EXPECT_EQ(0, node->load(zrString(d.text)));
        EXPECT_EQ(d.sev, node->getSeverity()) << d.text;
        EXPECT_EQ(d.status, node->getStatus());
        EXPECT_STREQ(d.label, node->getLabel());
    }
    Held<ForwardCorrDnode> fwd;
    fwd->setLabel(zrString("my rule"));
    zrTokenString out;
    fwd->store(out);
    EXPECT_STREQ("\"my rule\"", out.c_str());
    // The temporary Held lives until the end of the full expression, so the node still exists
    // while its label is compared.
    EXPECT_STREQ("Correlate", Held<CauseCorrDnode>()->typeLabel());
}

// A rule set set up with a processor and one child.
struct RuleSetRig {
    explicit RuleSetRig(int pass, Dnode* child = nullptr, const char* name = "test.rs") : p(name) {
        rs->setPassEvents(pass);
        // The child must be attached before the set-up, because the rule set hands the processor
        // on to the children it has at that moment.
        if (child) rs->Append_dnode(child);
        CorrDnodeSetup setup(&p);
        rs->setup(&setup);
    }
    // Declared before rs so that it is built first and destroyed last; the rule set can then drop
    // its reference on a processor that still exists.
    Recorder p;
    Held<RuleSet> rs;
};

TEST(RuleSetNode, DefaultPassOrBlock) {
    struct Case {
        const char* name;
        int pass;
        Dnode* (*child)();
        size_t forwards;
    };
    const Case cases[] = {
        {"block, nobody takes it", 0, [] { return static_cast<Dnode*>(nullptr); }, 0},
        {"pass, nobody takes it", 1, [] { return static_cast<Dnode*>(nullptr); }, 1},
        {"pass, a block node took it", 1, [] { return static_cast<Dnode*>(new BlockCorrDnode); }, 0},
        {"pass, a forward node took it", 1, [] { return static_cast<Dnode*>(new ForwardCorrDnode); }, 1},
    };
    // In the last row the single queued action is the child's own: a forward node that took the
    // event keeps the default from adding a second one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleSetRig rig(c.pass, c.child());
        zrtest::Event ev(zrtest::TrapFields{});
        EXPECT_FALSE(rig.rs->resolve(ev.data()));
        EXPECT_EQ(c.forwards, rig.p.queued().size());
        // The child's handled mark does not outlast the call: block and forward nodes set it, yet
        // the event leaves the rule set unmarked.
        EXPECT_EQ(0, ev.inst()->isHandled());
        EXPECT_EQ(zrcString("test.rs"), rig.rs->ruleSetName());
    }
}

TEST(RuleSetNode, DebugRuleSetTracesOneCall) {
    zrtest::MaskScope mask(0);
    {
        RuleSetRig rig(0, nullptr, "zrcdebug.rs");
        EXPECT_TRUE(rig.rs->isDebugRuleSet());
        zrtest::LogCapture log;
        zrtest::Event ev(zrtest::TrapFields{});
        rig.rs->resolve(ev.data());
        EXPECT_TRUE(log.has("RESOLVE ------------ ZRCDEBUG.RS ---------------"));
        EXPECT_TRUE(log.has("EVENT: "));
        EXPECT_TRUE(log.has("RuleSet::resolve()   RuleSetName =zrcdebug.rs"));
        // The rule set switches tracing on for its own resolve only; the mask is back at 0 once
        // the call returns.
        EXPECT_EQ(0, AotDebug.value());
    }
    RuleSetRig other(0, nullptr, "ZRCDEBUG.RS");
    // The debug name is matched with case, so the upper-case spelling is an ordinary rule set,
    // although the trace heading above prints the name in capitals.
    EXPECT_FALSE(other.rs->isDebugRuleSet());

    // No processor in the set-up: the name stays, with its line.
    zrtest::LogCapture log;
    CorrDnodeSetup none(nullptr);
    other.rs->setup(&none);
    EXPECT_TRUE(log.has("tried to put rule set name into Dnode but actionProcessor is NULL"));
    EXPECT_EQ(zrcString("ZRCDEBUG.RS"), other.rs->ruleSetName());
}

// Reports the name the heartbeat brings.
class NameProbe : public Dnode {
public:
    int processHeartbeat(const char* name) override {
        // A null name is recorded as text, since building a std::string from null is undefined.
        seen = name ? name : "(null)";
        return 1;
    }
    std::string seen;
};

TEST(RuleSetNode, HeartbeatNameAndDataString) {
    auto* probe = new NameProbe;
    RuleSetRig rig(0, probe);
    rig.rs->processHeartbeat("other");
    // The rule set passes its own name down in place of the one it was called with, so children
    // see "test.rs" and not "other".
    EXPECT_EQ("test.rs", probe->seen);

    rig.rs->setLabel(zrString("my set"));
    rig.rs->setPassEvents(1);
    zrTokenString out;
    EXPECT_EQ(0, rig.rs->store(out));
    EXPECT_STREQ("\"my set\" 1", out.c_str());
    Held<RuleSet> back;
    EXPECT_EQ(0, back->load(out));
    EXPECT_STREQ("my set", back->getLabel());
    EXPECT_EQ(1, back->getPassEvents());
    // A word that is not a number reads as 0 and the load still reports success, so the flag falls
    // from 1 to 0 without an error.
    EXPECT_EQ(0, back->load(zrString("x junk")));
    EXPECT_EQ(0, back->getPassEvents());

    zrtest::MaskScope mask(AOT_RESOLVE);
    zrtest::LogCapture log;
    Held<RootDnode> root;
    root->Append_dnode(new BlockCorrDnode);
    zrtest::Event ev(zrtest::TrapFields{});
    EXPECT_FALSE(root->resolve(ev.data()));
    EXPECT_TRUE(log.has("RootDnode::resolveRootDnode() = TRUE "));
}

}  // namespace
