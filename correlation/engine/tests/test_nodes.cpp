// The rule node base and the test nodes: ids, kind queries, slots, children
// held by reference, signatures, the tree print, store and load of every
// kind, and the trap-field and attribute tests on events.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "dnode.h"
#include "engine_fixture.h"
#include "eventattrdnode.h"
#include "nodehost.h"
#include "qztest.h"
#include "require.h"
#include "trapdnodes.h"
#include "zrtoken.h"

namespace {

// A node that answers what it is told and counts what it is offered.
class Probe : public Dnode {
public:
    // The node keeps only the address of the counter, so the int must outlive the probe. Without a
    // counter, the destructor's null check leaves the end of the node unrecorded.
    explicit Probe(bool answer, int* deleted = nullptr) : answer_(answer), deleted_(deleted) {}
    ~Probe() override {
        if (deleted_) ++*deleted_;
    }
    // The count goes up before the answer is given, so a refused offer counts as well. That lets a
    // test tell "was not asked" (0) from "was asked and said no" (1).
    bool resolve(EventData*) override {
        ++offered;
        return answer_;
    }
    // A fixed 2 rather than 1 makes a sum over children differ from a count of them: three probes
    // give 6, not 3.
    int processHeartbeat(const char*) override { return 2; }
    int offered = 0;

private:
    bool answer_;
    int* deleted_;
};

using zrtest::Held;

// The id counter is static and shared by the whole process, so the first check holds only while no
// earlier test in the same run has made a node. A test that makes nodes must not be placed ahead
// of this one, nor the order shuffled.
TEST(NodeBase, IdsKindQueriesAndSlots) {
    EXPECT_EQ(0, LabeledObject::globalDnodeID);  // nothing made before this test
    Held<Dnode> first;
    Held<TrapIDDnode> second;
    EXPECT_EQ(1, first->getId());
    EXPECT_EQ(2, second->getId());

    using Query = std::function<bool(Dnode*)>;
    // Each named row is expected to say yes for the node of that same name and no for the other
    // kinds. The last row joins the remaining queries with "or"; as no node in the table below is
    // called "others", one non-null answer from that group fails the test.
    const std::vector<std::pair<const char*, Query>> queries = {
        {"GenericID", [](Dnode* n) { return n->asGenericIDDnode() != nullptr; }},
        {"SpecificID", [](Dnode* n) { return n->asSpecificIDDnode() != nullptr; }},
        {"AgentAddr", [](Dnode* n) { return n->asAgentAddrDnode() != nullptr; }},
        {"Enterprise", [](Dnode* n) { return n->asEnterpriseDnode() != nullptr; }},
        {"TrapID", [](Dnode* n) { return n->asTrapIDDnode() != nullptr; }},
        {"EventAttr", [](Dnode* n) { return n->asEventAttrDnode() != nullptr; }},
        {"others", [](Dnode* n) {
             return n->asActionDnode() || n->asRootDnode() || n->asRuleSet() || n->asAgentJoinDnode() ||
                    n->asPriHalfJoinDnode() || n->asPriHalfDelayDnode() || n->asSecHalfJoinDnode() ||
                    n->asSecHalfDelayDnode() || n->asAgentSecJoinDnode() || n->asAttrJoinDnode() ||
                    n->asAttrDelayDnode() || n->asAttrSecJoinDnode() || n->asEventThreshDnode() ||
                    n->asGVCompareDnode() || n->asSetZRFieldDnode() || n->asSetGlobalDnode() ||
                    n->asZRFldCmpDnode() || n->asForwardCorrDnode() || n->asBlockCorrDnode() ||
                    n->asResolvedCorrDnode() || n->asOverrideCorrDnode() || n->asCauseCorrDnode() ||
                    n->asSetStateDnode() || n->asSetMIBDnode() || n->asCheckRouteDnode() || n->asPageDnode() ||
                    n->asCompareMIBDnode() || n->asUserExitDnode() || n->asZRCollCmpDnode();
         }},
    };
    // The two texts are checked apart because they differ: typeName tells the kinds from each
    // other, while typeLabel is "Dnode" for five of the seven nodes and has its own word only for
    // TrapID and EventAttr.
    struct Kind {
        Dnode* node;
        const char* name;
        const char* typeLabel;
    };
    Held<GenericIDDnode> g;
    Held<SpecificIDDnode> s;
    Held<AgentAddrDnode> a;
    Held<EnterpriseDnode> e;
    Held<EventAttrDnode> ea;
    const Kind kinds[] = {{first.node, "Dnode", "Dnode"},  {g.node, "GenericID", "Dnode"},
                          {s.node, "SpecificID", "Dnode"}, {a.node, "AgentAddr", "Dnode"},
                          {e.node, "Enterprise", "Dnode"}, {second.node, "TrapID", "Trap"},
                          {ea.node, "EventAttr", "Attribute"}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        EXPECT_STREQ(k.name, k.node->typeName().text());
        EXPECT_STREQ(k.typeLabel, k.node->typeLabel());
        // The names are compared as text and the result is the expected answer. The plain node is
        // called "Dnode", which matches no row, so all its queries must give null.
        for (const auto& [kind, query] : queries) EXPECT_EQ(std::string(kind) == k.name, query(k.node)) << kind;
        // A whole node is its own single slot.
        EXPECT_EQ(1, k.node->numSlots());
        // Slots are numbered from 1 for lookup: slot 1 is the node itself and slot 2 gives null.
        // slotNum() is 0 on a whole node, so it can't be passed back to getBySlot() as it stands.
        EXPECT_EQ(k.node, k.node->baseSlotDnode());
        EXPECT_TRUE(k.node->isBaseSlot());
        EXPECT_EQ(k.node, k.node->getBySlot(1));
        EXPECT_EQ(nullptr, k.node->getBySlot(2));
        EXPECT_EQ(0, k.node->slotNum());
    }
}

// Three things are followed here: how the children's answers are combined, how a null child is
// refused, and when a child is destroyed. The counter is declared before the parent, so it is
// still there if the parent is what ends the last child.
TEST(NodeBase, ChildrenAreOfferedEveryEventAndHeldByReference) {
    zrtest::LogCapture log;
    int deleted = 0;
    Held<Dnode> parent;
    Probe* yes = new Probe(true, &deleted);
    Probe* no1 = new Probe(false, &deleted);
    Probe* no2 = new Probe(false, &deleted);
    parent->Append_dnode(yes);
    parent->Append_dnode(no1);
    parent->Append_dnode(no2);
    EXPECT_EQ(nullptr, parent->Append_dnode(nullptr));
    EXPECT_TRUE(log.has("Null pointer parameter to Dnode::Append_dnode"));
    zrtest::Event ev(zrtest::TrapFields{});
    // One yes is enough for a true result, but the loop over the children must not stop there.
    // "yes" comes first in the list, so a short-circuit would leave no2 with 0 offers instead of
    // 1.
    EXPECT_TRUE(parent->resolveChildren(ev.data()));
    EXPECT_EQ(1, no2->offered);  // offered even after the first child took it
    // The parent adds up what its children return, 2 + 2 + 2 = 6. A node without children gives 0,
    // even for a null name.
    EXPECT_EQ(6, parent->processHeartbeat("rules"));
    Held<Dnode> lonely;
    EXPECT_EQ(0, lonely->processHeartbeat(nullptr));
    // The base resolve() is a fallback that logs and answers false, so a node class that forgets
    // to override it lets no event through and leaves a message behind.
    EXPECT_FALSE(lonely->resolve(ev.data()));
    EXPECT_TRUE(log.has("Virtual function Dnode::resolve should never be called"));

    // A child shared by two parents survives the end of one.
    Dnode* other = new Dnode();
    // This node is not in a Held, so the test takes the reference itself, and the ZR_UNREF below
    // is what ends it.
    ZR_REF(other, "test");
    other->Append_dnode(no1);
    // Each parent holds one reference to no1, hence 2. When "other" goes, the count falls to 1 and
    // no1 lives on; yes had a single parent, so its removal destroys it at once.
    EXPECT_EQ(2u, no1->refcount());
    parent->Remove_dnode(yes);
    EXPECT_EQ(1, deleted);
    ZR_UNREF(other, "test");
    EXPECT_EQ(1, deleted);
    EXPECT_EQ(1u, no1->refcount());
    // no1 and no2 now have this parent as their only holder, so both are destroyed here and the
    // counter goes from 1 to 3.
    parent->Remove_all_dnodes();
    EXPECT_EQ(3, deleted);
    EXPECT_EQ(0, parent->childCount());
}

// It overrides nothing. The tests need only its address, and the inherited kind queries, which
// answer null.
class CountingSetup : public DnodeSetup {};

class SetupProbe : public Dnode {
public:
    // An override has to call setupChildren() itself, or the nodes below it would not be reached.
    // The pointer is kept for comparison only: in the test the setup object is destroyed before
    // the tree, so it must not be followed later.
    void setup(DnodeSetup* s) override {
        seen = s;
        setupChildren(s);
    }
    void enableEventExpiry() override { ++expiries; }
    DnodeSetup* seen = nullptr;
    int expiries = 0;
};

TEST(NodeBase, SetupAndExpiryReachEveryChild) {
    Held<Dnode> root;
    SetupProbe* a = new SetupProbe();
    SetupProbe* b = new SetupProbe();
    root->Append_dnode(new GenericIDDnode(1))->Append_dnode(a);
    root->Append_dnode(b);
    CountingSetup setup;
    EXPECT_EQ(nullptr, setup.asCorrDnodeSetup());
    EXPECT_EQ(nullptr, setup.asActionSetup());
    root->setup(&setup);
    EXPECT_EQ(&setup, a->seen);
    EXPECT_EQ(&setup, b->seen);
    root->enableEventExpiry();
    // Exactly 1 is asked for, so a walk that visited a child twice would fail as surely as one
    // that missed it.
    EXPECT_EQ(1, a->expiries);
    EXPECT_EQ(1, b->expiries);

    // The editor's typed name: split at the first dot.
    Held<EventAttrDnode> n;
    // The part behind the dot becomes the word index and argumentText() joins the two again. The
    // second call has no dot and must put the index back to 0; otherwise the 3 would stay and the
    // name would read "Community.3".
    n->setNameAndIndex("VarBind.3");
    EXPECT_STREQ("VarBind", n->getAttributeName());
    EXPECT_EQ(3, n->getWordIndex());
    EXPECT_STREQ("VarBind.3", n->argumentText().text());
    n->setNameAndIndex("Community");
    EXPECT_STREQ("Community", n->getAttributeName());
    EXPECT_EQ(0, n->getWordIndex());
}

// A signature is a run of fields, each closed by a tab, that lets two nodes be compared by
// content. The test covers the edge of the buffer, the fields that count, and those left out.
TEST(NodeBase, SignaturesAndTheirGrowth) {
    zrtest::LogCapture log;
    ObjectSig fits(200);
    // 198 letters and the closing tab make 199 used bytes, which still fits in 200. One letter
    // more makes 200, and the buffer grows to 300 rather than being filled to its last byte.
    EXPECT_EQ(1, fits.add(std::string(198, 'a').c_str()));
    EXPECT_EQ(199, fits.used());
    EXPECT_EQ(200, fits.capacity());
    ObjectSig grows(200);
    EXPECT_EQ(1, grows.add(std::string(199, 'a').c_str()));
    EXPECT_EQ(300, grows.capacity());
    EXPECT_EQ(0, grows.add(static_cast<const char*>(nullptr)));
    EXPECT_EQ(0, grows.add(""));
    // A signature of capacity 0 does not grow like the others: the add is refused with 0.
    ObjectSig none(0);
    EXPECT_EQ(0, none.add("x"));
    ObjectSig e1(10), e2(10);
    // Two signatures with nothing in them are invalid, not equal, so nodes that wrote no signature
    // are not taken for the same.
    EXPECT_FALSE(e1 == e2);
    EXPECT_TRUE(log.has("invalid sig in ObjectSig::=="));
    ObjectSig n(10);
    n.add(42);
    // A number is written with a blank on each side before the tab. The text is built from used()
    // and so does not lean on an end marker in the buffer.
    EXPECT_EQ(std::string(" 42 \t"), std::string(n.buffer(), size_t(n.used())));

    Held<TrapIDDnode> t1, t2;
    for (TrapIDDnode* t : {t1.node, t2.node}) {
        t->setEnterpriseName("acme");
        t->setGenericList("6 ");
        t->setSpecificList("1 ");
    }
    t2->setCompareMode(1);  // not part of the signature
    EXPECT_TRUE(t1->sameSignature(t2.node));
    t2->setSpecificList("2 ");
    EXPECT_FALSE(t1->sameSignature(t2.node));
    Held<EventAttrDnode> a1("Community", "x"), a2("Community", "x");
    // The word index is left out of an attribute node's signature, so "Community" and
    // "Community.2" with the same value count as the same here.
    a2->setWordIndex(2);
    EXPECT_TRUE(a1->sameSignature(a2.node));
    ObjectSig sig(10);
    a1->SetSig(sig);
    // The three fields take 15 + 10 + 2 = 27 bytes in a buffer that began with 10, so this also
    // shows that the content survives growth.
    EXPECT_EQ(std::string("EventAttrDnode\tCommunity\tx\t"), std::string(sig.buffer(), size_t(sig.used())));
    Held<Dnode> plain;
    ObjectSig p(10);
    EXPECT_EQ(0, plain->SetSig(p));
    EXPECT_TRUE(log.has("SetSig is unimplemented for a subclass of Dnode"));
}

TEST(NodeBase, PrintTreeWritesOneLinePerNodeIndented) {
    zrtest::LogCapture log;
    Held<EnterpriseDnode> root("1.3.6.1.4.1.99");
    root->setEnterpriseName("acme");
    root->setLabel(zrcString("top"));
    GenericIDDnode* g = new GenericIDDnode(6);
    root->Append_dnode(g);
    AgentAddrDnode* a = new AgentAddrDnode();
    a->setAddress("10.*.2.*");
    g->Append_dnode(a);
    // Each level below the root adds one "+  " to the front of the line. "Label" is the node's own
    // argument, while "Desc" is the text given to setLabel(). The enterprise node prints its name,
    // not the number it was made with.
    Dnode::printTree(root.node, 0);
    std::vector<std::string> lines = log.lines();
    ASSERT_EQ(3u, lines.size()) << log.text();
    EXPECT_EQ("EnterpriseDnode ID=acme (Label=acme, Desc=top)", lines[0]);
    EXPECT_EQ("+  GenericIDDnode ID=6 (Label=6, Desc=)", lines[1]);
    EXPECT_EQ("+  +  AgentAddrDnode addr=10.*.2.* (Label=10.*.2.*, Desc=)", lines[2]);
}

// store, then load into a fresh node, gives the same data string again.
template <typename N>
std::string reloaded(N* node, N* fresh) {
    zrTokenString out;
    // Both calls answer 0 for success. The first text is returned so that a caller can check its
    // exact form too: equal texts alone would not show a field that store() leaves out both times.
    EXPECT_EQ(0, node->store(out));
    EXPECT_EQ(0, fresh->load(out));
    zrTokenString again;
    fresh->store(again);
    EXPECT_STREQ(out.text(), again.text());
    return out.text();
}

TEST(NodeBase, StoreThenLoadGivesEqualFieldsForEveryKind) {
    Held<EnterpriseDnode> e("1.3.6.1.4.1.99"), e2;
    e->setEnterpriseName("acme corp");
    e->setLabel(zrcString("50% \"sure\""));
    // The percent sign is the escape character: % is stored as %% and a quote as %". A text with
    // blanks is put in quotes, and a plain word such as the OID is not.
    EXPECT_EQ("\"acme corp\" 1.3.6.1.4.1.99 \"50%% %\"sure%\"\"", reloaded(e.node, e2.node));
    EXPECT_STREQ("acme corp", e2->getEnterpriseName());
    EXPECT_STREQ("50% \"sure\"", e2->getLabel());

    Held<AgentAddrDnode> a, a2;
    a->setAddress("10.1.2.3");
    EXPECT_EQ("10.1.2.3 \"\"", reloaded(a.node, a2.node));
    EXPECT_EQ(AgentAddrDnode::ADDRESS, a2->addressType());  // the type comes with the text
    EXPECT_EQ(a->address().value(), a2->address().value());

    Held<GenericIDDnode> g(-3), g2;
    EXPECT_EQ("-3 \"\"", reloaded(g.node, g2.node));
    EXPECT_EQ(-3, g2->getGenericID());
    Held<SpecificIDDnode> s(7), s2;
    EXPECT_EQ("7 \"\"", reloaded(s.node, s2.node));
    EXPECT_EQ(7, s2->getSpecificID());

    Held<TrapIDDnode> t, t2;
    t->setEnterpriseName("acme");
    t->setEnterpriseID("1.3.6.1.4.1.99");
    t->setGenericList("6 ");
    t->setSpecificList("1 2 7 ");
    t->setCompareMode(1);
    t->setEnterpriseEntry("acme 1.3.6.1.4.1.99");
    t->setTrapEntries("one~'two three'");
    t->setAllTraps(0);
    std::string line = reloaded(t.node, t2.node);
    zrcString stored(line.c_str());
    zrTokenizer count(stored);
    // A quoted list such as "1 2 7 " must count as one token although it has blanks inside. Nine
    // is the number of stored fields; a wrong quote in one of them would split or join tokens and
    // change it.
    int tokens = 0;
    for (; count.position() < stored.length(); count.skipToken()) ++tokens;
    EXPECT_EQ(9, tokens);
    // The trailing blank comes back as well: the list is kept as text and is not rebuilt from its
    // numbers.
    EXPECT_STREQ("1 2 7 ", t2->getSpecificList());
    EXPECT_EQ(1, t2->getCompareMode());
    EXPECT_STREQ("one~'two three'", t2->getTrapEntries());

    Held<EventAttrDnode> v("Community", ""), v2;
    v->setCompareOp(4);
    v->setWordIndex(2);
    EXPECT_EQ("Community 4 \"\" \"\" 2", reloaded(v.node, v2.node));
    EXPECT_STREQ("", v2->getValue());
    EXPECT_EQ(2, v2->getWordIndex());
    EXPECT_STREQ("Community.2", v2->argumentText().text());
    // Index 0 stands for the whole attribute, so the ".n" ending disappears from the text.
    v2->setWordIndex(0);
    EXPECT_STREQ("Community", v2->argumentText().text());

    zrtest::LogCapture log;
    Held<Dnode> plain;
    zrTokenString out;
    // The base class reports failure with -1 yet still writes a placeholder token, so a caller
    // must look at the return value and not at whether there is output. load() fails with 1, not
    // -1.
    EXPECT_EQ(-1, plain->store(out));
    EXPECT_STREQ("\"Dnode data\"", out.text());
    EXPECT_EQ(1, plain->load(zrcString("some data")));
    EXPECT_TRUE(log.has("No store function implemented for dnode 0x"));
    EXPECT_TRUE(log.has("No load function implemented for data:some data"));
}

// Offers an event of the trap to the node; true when it reached the child.
bool passes(Dnode* node, const zrtest::TrapFields& fields) {
    // The child says yes to every event, so the node's own test is the only thing that can turn
    // the answer to false.
    Probe* child = new Probe(true);
    node->Append_dnode(child);
    zrtest::Event ev(fields);
    bool answer = node->resolve(ev.data());
    // This is read before the child is removed, because the node holds the only reference and the
    // probe is gone after Remove_dnode(). Exactly one offer counts as reached; two would show up
    // as a mismatch below.
    bool reached = child->offered == 1;
    node->Remove_dnode(child);
    EXPECT_EQ(answer, reached);
    return reached;
}

zrtest::TrapFields trap(const std::string& enterprise, const std::string& agent, int generic, int specific) {
    zrtest::TrapFields s;
    s.enterprise = enterprise;
    s.agent = agent;
    s.generic = generic;
    s.specific = specific;
    return s;
}

TEST(TrapNodes, EnterpriseAgentAndTrapNumbers) {
    // This node compares the complete enterprise text, so a sub-enterprise such as ...4.1.2.6 is
    // refused. The TrapIDDnode further down accepts it.
    Held<EnterpriseDnode> ent("1.3.6.1.4.1.2");
    EXPECT_TRUE(passes(ent.node, trap("1.3.6.1.4.1.2", "10.0.0.1", 6, 1)));
    EXPECT_FALSE(passes(ent.node, trap("1.3.6.1.4.1.2.6", "10.0.0.1", 6, 1)));  // the whole text
    EXPECT_FALSE(passes(ent.node, trap("1.3.6.1.4.1.23", "10.0.0.1", 6, 1)));

    // setAddress() derives the type from the text: an address that can be read, a four-part
    // pattern in which * stands for one whole part, or INVALID. An invalid node keeps its text but
    // matches no agent.
    struct Addr {
        const char* text;
        int type;
        const char* agent;
        bool passes;
    } addrs[] = {
        {"10.1.2.3", AgentAddrDnode::ADDRESS, "10.1.2.3", true},
        {"10.1.2.3", AgentAddrDnode::ADDRESS, "10.1.2.4", false},
        {"010.1.2.3", AgentAddrDnode::ADDRESS, "8.1.2.3", true},  // octal, as the address reader reads it
        {"10.*.2.*", AgentAddrDnode::PATTERN, "10.7.2.200", true},
        {"10.*.2.*", AgentAddrDnode::PATTERN, "11.7.2.200", false},
        {"10.1.2.x", AgentAddrDnode::INVALID, "10.1.2.3", false},
        {"10.*", AgentAddrDnode::INVALID, "10.1.2.3", false},  // a short pattern matches nothing
        {"", AgentAddrDnode::ADDRESS, "0.0.0.0", true},
    };
    for (const Addr& c : addrs) {
        SCOPED_TRACE(std::string(c.text) + " " + c.agent);
        Held<AgentAddrDnode> n;
        n->setAddress(c.text);
        EXPECT_EQ(c.type, n->addressType());
        EXPECT_STREQ(c.text, n->getAddress());
        EXPECT_EQ(c.passes, passes(n.node, trap("1.3.6.1.4.1.2", c.agent, 6, 1)));
    }
    // A text of 100 characters or more is refused whole, not overrun.
    for (const std::string& longText : {std::string(99, '*'), std::string(100, '*'), std::string(300, '1')}) {
        // The 99 stars are below the length limit, so they are refused for their form; the other
        // two are refused for their length.
        Held<AgentAddrDnode> n;
        n->setAddress(longText.c_str());
        EXPECT_EQ(AgentAddrDnode::INVALID, n->addressType()) << longText.size();
        EXPECT_FALSE(passes(n.node, trap("1.3.6.1.4.1.2", "1.1.1.1", 6, 1)));
    }
    // load() has to prepare the address for matching as setAddress() does, not merely keep its
    // text. The word behind it is the label and takes no part in the match.
    Held<AgentAddrDnode> loaded;
    loaded->load(zrcString("10.1.2.3 label"));
    EXPECT_TRUE(passes(loaded.node, trap("1.3.6.1.4.1.2", "10.1.2.3", 6, 1)));

    Held<GenericIDDnode> g(2);
    EXPECT_TRUE(passes(g.node, trap("1.3.6.1.2.1.11", "10.0.0.1", 2, 0)));
    EXPECT_FALSE(passes(g.node, trap("1.3.6.1.2.1.11", "10.0.0.1", 3, 0)));
    Held<SpecificIDDnode> s(-1);  // the unsigned specific 4294967295
    EXPECT_TRUE(passes(s.node, trap("1.3.6.1.4.1.2", "10.0.0.1", 6, -1)));
    EXPECT_FALSE(passes(s.node, trap("1.3.6.1.4.1.2", "10.0.0.1", 6, 1)));
}

TEST(TrapNodes, TrapSettingsWithListsAndCompareModes) {
    // With allTraps set, the enterprise prefix alone decides and the two lists are not looked at.
    // Without it, the enterprise, one word of the generic list and one word of the specific list
    // must all fit.
    struct Case {
        int allTraps;
        const char* generic;
        const char* specific;
        std::string enterprise;
        int g, s;
        bool equal;  // what EQUAL gives; NOT_EQUAL gives the opposite
    } cases[] = {
        {1, "", "", "1.3.6.1.4.1.2", 6, 99, true},
        {1, "", "", "1.3.6.1.4.1.2.6.3", 6, 99, true},  // a sub-enterprise
        {1, "", "", "1.3.6.1.4.1.23", 6, 99, false},
        {0, "6 ", "1 2 7 ", "1.3.6.1.4.1.2", 6, 7, true},
        {0, "6 ", "1 2 7 ", "1.3.6.1.4.1.2", 6, 3, false},
        {0, "6 ", "1 2 7 ", "1.3.6.1.4.1.2", 5, 7, false},
        {0, "6 ", "x ", "1.3.6.1.4.1.2", 6, 0, true},  // a word that is no number reads as 0
        {0, "6 ", "007 ", "1.3.6.1.4.1.2", 6, 7, true},
        {0, "0 6", "1", "1.3.6.1.4.1.2.1", 0, 1, true},
        {0, "6", "1\t 0x11", "1.3.6.1.4.1.2", 6, 17, true},  // any blanks between words, a hexadecimal last word
        {0, "6", "0x11 1", "1.3.6.1.4.1.2", 6, 17, true},     // the number stops at the blank behind it
        {0, "6", "99999999999 ", "1.3.6.1.4.1.2", 6, 2147483647, true},  // saturates at 32 bits
        {0, "16", "7", "1.3.6.1.4.1.2", 6, 7, false},                   // a generic word matches whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.generic) + "/" + c.specific + " " + c.enterprise + " " + std::to_string(c.g) +
                     "/" + std::to_string(c.s));
        // NOT_EQUAL turns round the whole result, not just the lists: a trap of enterprise
        // ...4.1.23 fails in mode 0 and therefore passes in mode 1.
        for (int mode : {0, 1}) {
            Held<TrapIDDnode> t;
            t->setEnterpriseID("1.3.6.1.4.1.2");
            t->setAllTraps(c.allTraps);
            t->setGenericList(c.generic);
            t->setSpecificList(c.specific);
            t->setCompareMode(mode);
            EXPECT_EQ(mode == 0 ? c.equal : !c.equal, passes(t.node, trap(c.enterprise, "10.0.0.1", c.g, c.s)))
                << "mode " << mode;
        }
    }
    zrtest::LogCapture log;
    // The mask turns on the detail messages of the trap settings, which the two log checks below
    // look for.
    zrtest::MaskScope details(AOT_TRAPSETTINGS);
    Held<TrapIDDnode> invalid;
    invalid->setEnterpriseID("1.3.6.1.4.1.2");
    invalid->setAllTraps(1);
    // A mode other than 0 or 1 is refused outright. The enterprise fits and all traps are allowed,
    // so mode 0 would have passed this trap.
    invalid->setCompareMode(2);
    EXPECT_FALSE(passes(invalid.node, trap("1.3.6.1.4.1.2", "10.0.0.1", 6, 1)));
    EXPECT_TRUE(log.has("Trap Settings: invalid compare:2"));
    EXPECT_TRUE(log.has("Trap Settings: TrapIDDnode('1.3.6.1.4.1.2',,, INVALID COMPARE) = FALSE"));

    // An empty enterprise pattern (a node of the editor's making, or a file's
    // "" token) covers no enterprise and does not stop the engine: the
    // sanitizer build ended at its first trap.
    for (const char* data : {"", "\"\" \"\" \"\" \"\" 0 \"\" \"\" \"\" 1"}) {
        SCOPED_TRACE(data);
        Held<TrapIDDnode> empty;
        empty->load(zrcString(data));
        empty->setAllTraps(1);
        EXPECT_FALSE(passes(empty.node, trap("1.3.6.1.4.1.2", "10.0.0.1", 6, 1)));
        empty->setCompareMode(1);
        EXPECT_TRUE(passes(empty.node, trap("1.3.6.1.4.1.2", "10.0.0.1", 6, 1)));
    }
}

// The node decides the enterprise on the trap's OID without writing its
// text: each decision is the one the written text gives, and the text still
// reads whole afterwards.
TEST(TrapNodes, TheEnterpriseDecisionIsTheWrittenTextsPrefix) {
    std::string longOid = "1.3.6.1.4.1.2";
    for (int i = 0; i < 20; ++i) longOid += ".4000000000";  // parts past 2^31 print negative
    // The event is a temporary that ends with this statement, so its text is copied into a string
    // of our own. The table below keeps longText.c_str(), so longText must stay unchanged for as
    // long as the cases are used.
    const std::string longText = zrtest::Event(trap(longOid, "10.0.0.1", 6, 1))
                                     .inst()
                                     ->getAttribute(EventInst::enterpriseIndex)
                                     .asString()
                                     .text();
    // There is no expected answer in the table: it is worked out from the event's text in the
    // loop. A part of 4000000000 prints as 4000000000 - 4294967296 = -294967296, so the pattern
    // with the negative number fits longOid and the one with the positive number does not.
    struct Case {
        const char* pattern;
        std::string enterprise;
    } cases[] = {
        {"1.3.6.1.4.1.2", "1.3.6.1.4.1.2"},   {"1.3.6.1.4.1.2", "1.3.6.1.4.1.23"},
        {"1.3.6.1.4.1.2", "1.3.6.1.4.1.2.5"}, {"1.3.6.1.4.1.2", "1.3.6.1.4.1"},
        {"1.3.6.1.4.1.", "1.3.6.1.4.1.2"},    {"1.3.6.1.4.1.-1", "1.3.6.1.4.1.4294967295"},
        {"1.3.6.1.4.1.4294967295", "1.3.6.1.4.1.4294967295"},
        {"1.3", "1.3.6.1.4.1.2"},             {"1", "13.6"},
        {"2", "1.3.6"},                       {"1.3.6.1.4.1.2.", "1.3.6.1.4.1.2"},
        {"1.3.6.1.4.1.2.4000000000", longOid}, {"1.3.6.1.4.1.2.-294967296", longOid},
        {longText.c_str(), longOid},          {"1.3.6.1.4.1.2.5", "1.3.6.1.4.1.2.5.6.7.8.9.10.11.12.13.14.15.16"},
        {"1.3.06", "1.3.6.1"},                {"1.3.6.1.4.1.02", "1.3.6.1.4.1.2"},
        {"+1.3", "1.3.6"},                    {"1..3", "1.3"},
        {"1.3.6.1.4.1.99999999999", "1.3.6.1.4.1.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.enterprise);
        Held<TrapIDDnode> t;
        t->setEnterpriseID(c.pattern);
        t->setAllTraps(1);
        // passes() is not used here because its event is gone when it returns, and the text has to
        // be read from the same event after the decision.
        Probe* child = new Probe(true);
        t->Append_dnode(child);
        zrtest::Event ev(trap(c.enterprise, "10.0.0.1", 6, 1));
        // This must come before asString() below. Reading the attribute first would have the text
        // written already, and the case of deciding from the OID alone would not be tested.
        const bool answer = t->resolve(ev.data());
        t->Remove_dnode(child);
        const zrcString text = ev.inst()->getAttribute(EventInst::enterpriseIndex).asString();
        EXPECT_EQ(isDottedPrefix(zrcString(c.pattern), text), answer) << text.text();
        // Parts above 2^31 print as negative numbers, so for those traps the text differs from the
        // OID that was put in and can't be compared with it.
        if (c.enterprise.find("4294967295") == std::string::npos && c.enterprise != longOid) {
            EXPECT_EQ(c.enterprise, text.text());
        }
    }
}

TEST(AttributeNode, TheSixCodesOnTheAttributesOwnType) {
    zrtest::TrapFields fields;
    fields.generic = 6;
    fields.specific = 7;
    fields.community = "first Second third";
    // The attribute stands on the left: 0 is equal, 1 not equal, 2 greater, 3 less, 4 greater or
    // equal, 5 less or equal. With Specific at 7, code 2 against 5 asks 7 > 5. Other codes, such
    // as 6 and -1, fail. Specific compares as a number, so "0x7" equals 7; Community compares as
    // text with its case. Words count from 1, and 0 takes the whole text.
    struct Case {
        const char* name;
        int op;
        const char* value;
        int word;
        bool passes;
    } cases[] = {
        {"Specific", 2, "5", 0, true},   {"Specific", 2, "7", 0, false}, {"Specific", 4, "7", 0, true},
        {"Specific", 4, "5", 0, true},   {"Specific", 4, "8", 0, false}, {"Specific", 3, "8", 0, true},
        {"Specific", 5, "7", 0, true},   {"Specific", 1, "7", 0, false}, {"Specific", 0, "0x7", 0, true},
        {"Specific", 6, "7", 0, false},  {"Specific", -1, "7", 0, false},
        {"Community", 0, "first Second third", 0, true}, {"Community", 0, "first second third", 0, false},
        {"Community", 0, "Second", 2, true}, {"Community", 0, "second", 2, false},
        {"Community", 0, "", 4, true},   // fewer words: the empty text
        {"Missing", 0, "", 0, false},    // NULL equals nothing
        {"Missing", 1, "", 0, true},
        {"EnterpriseID", 0, "1.3.6.1.4.1.99", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + EventAttrDnode::compareWord(c.op) + c.value + " word " +
                     std::to_string(c.word));
        Held<EventAttrDnode> n(c.name, c.value);
        n->setCompareOp(c.op);
        n->setWordIndex(c.word);
        EXPECT_EQ(c.passes, passes(n.node, fields));
    }
    zrtest::LogCapture log;
    {
        // The mask is set before the nodes are made because the first two messages come from the
        // constructor.
        zrtest::MaskScope names(AOT_RESOLVE);
        Held<EventAttrDnode> unnamed(nullptr, nullptr);
        EXPECT_TRUE(log.has("attribute name is null"));
        EXPECT_TRUE(log.has("attribute value is null"));
        Held<EventAttrDnode> n("Specific", "5");
        n->setCompareOp(2);
        // The answer is of no interest here; the call is made for the line that resolve() logs.
        passes(n.node, fields);
        EXPECT_TRUE(log.has("EventAttributes::resolve(EventAttrDnode(Attr:Specific gt 5)) = TRUE "));
        n->printAddress();
        EXPECT_TRUE(log.has("EventAttributes (Attr='Specific'  gt  Value='5')"));
    }
}

TEST(AttributeNode, OriginIsTheAgentsHostName) {
    // The agent's own address resolves to its name; its bytes read the other
    // way round resolve to another host, which must not be taken for it.
    ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n10.1.2.3 agenthost\n3.2.1.10 wronghost\n"));
    struct Case {
        const char* agent;
        const char* value;
        bool passes;
    } cases[] = {
        {"10.1.2.3", "agenthost", true},
        {"10.1.2.3", "wronghost", false},
        {"10.1.2.3", "10.1.2.3", false},  // it resolves: the name stands
        {"10.9.9.9", "10.9.9.9", true},   // no name: the dotted address
        {"10.9.9.9", "agenthost", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.agent) + " " + c.value);
        Held<EventAttrDnode> n(EventInst::agentIndex, c.value);
        // "agenthost" has one word, so applying index 2 would compare an empty text and fail the
        // rows that should pass.
        n->setWordIndex(2);  // not applied to the origin
        zrtest::TrapFields fields;
        fields.agent = c.agent;
        EXPECT_EQ(c.passes, passes(n.node, fields));
    }
    EXPECT_STREQ("agenthost", EventAttrDnode::originName(zrcString("10.1.2.3")).text());
    // A text that can't be read as an address comes back unchanged.
    EXPECT_STREQ("not an address", EventAttrDnode::originName(zrcString("not an address")).text());

    // An origin held as a dotted text is the address it writes.
    EventInst* e = new EventInst(zrtest::makePdu({}));
    // The agent is added as text to an event made from a PDU, so the node has to read the address
    // from the characters before it can look up the name.
    e->addAttribute(EventInst::agentIndex, "10.1.2.3");
    EventData* d = new EventData(e);
    // This reference keeps the event data alive through resolve(); the matching ZR_UNREF lets it
    // go. The probe is left to the node, which holds it until the end of the test.
    ZR_REF(d, "test");
    Held<EventAttrDnode> n(EventInst::agentIndex, "agenthost");
    Probe* child = new Probe(true);
    n->Append_dnode(child);
    EXPECT_TRUE(n->resolve(d));
    ZR_UNREF(d, "test");
}

TEST(AttributeNode, OriginNeverWaitsForAResolverThatNeverAnswers) {
    std::string why;
    const int silent = qztest::silentResolver("127.0.0.1 localhost\n10.1.2.3 agenthost\n", &why);
    QZTEST_REQUIRE(silent >= 0, "a resolver that never answers", why);
    // 200 agents without a name, each named per event by every form the
    // rules use: each lookup would wait for the resolver's time-out (seconds)
    // were it made on the rules' thread.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= 200; ++i) {
        const std::string dotted = "10.55." + std::to_string(i / 100) + "." + std::to_string(i % 100 + 1);
        in_addr a{};
        // inet_pton() leaves the address in network byte order, and s_addr is handed on in that
        // form. Converting it would name another host.
        inet_pton(AF_INET, dotted.c_str(), &a);
        SCOPED_TRACE(dotted);
        EXPECT_STREQ(dotted.c_str(), EventAttrDnode::originName(zrcString(dotted.c_str())).text());
        EXPECT_STREQ(dotted.c_str(), EventAttrDnode::originName(zrcString(a.s_addr)).text());
        EXPECT_EQ(dotted, nodehost::nameOfAddress(a.s_addr));
        EXPECT_EQ(dotted, nodehost::hostOfText(dotted));
        Held<EventAttrDnode> n(EventInst::agentIndex, dotted.c_str());
        zrtest::TrapFields fields;
        fields.agent = dotted;
        EXPECT_TRUE(passes(n.node, fields));
    }
    // A name the hosts file holds is there at once all the same.
    EXPECT_STREQ("agenthost", EventAttrDnode::originName(zrcString("10.1.2.3")).text());
    const auto took = std::chrono::steady_clock::now() - start;
    // Each agent is looked up five times, four directly and once through the node, which makes
    // about 1000 lookups. A single wait of a second or more on this thread is enough to break the
    // limit.
    EXPECT_LT(took, std::chrono::seconds(1))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    // The silent resolver is closed only after the time is taken, so that it stays in place for
    // every lookup above.
    close(silent);
}

}  // namespace
