// A graph's layout attributes: each number range-checked, each text taken
// over, the creation builder given what INITIALIZE sets, the change builder
// the old and new values of a change (the latest of two), nothing for an
// equal value; a graph held by another graph never made a root, and a
// graph made one carrying its label and icon into its root information.
#include <functional>

#include "gtmmodel.h"
#include "notiffixture.h"

using namespace gtmtest;

namespace {

// The key under which a pending builder is looked up: the row number times four plus the kind of
// notification. Row r thus owns the keys 4r to 4r+3, and keys stay distinct as long as the kinds
// lie between 0 and 3.
constexpr int kOC = NOTIF_GRAPH_ROW * 4 + NOTIF_OC;
constexpr int kAVC = NOTIF_GRAPH_ROW * 4 + NOTIF_AVC;

class GraphLayout : public NotifFixture {
protected:
    void TearDown() override {
        NotifFixture::TearDown();
        _rootName.removeSubtree();
    }
    Graph7603* graph(const char* name) {
        return dynamic_cast<Graph7603*>(make(_rootName, graphDn("1.3.6.1.4.1.9", name)));
    }
    // Copies by length and not up to a terminator. A null pointer gives "(none)", so that an unset
    // text is not mistaken for an empty one.
    static std::string str(const OctetString* s) {
        return s == nullptr ? "(none)" : std::string(s->getStrPtr(), s->getLen());
    }
};

// The field pointer serves three times, for the creation values and for the old and new values of
// a change. The allowed range runs from 1 to highest, both included, and initial is what a new
// graph must give on GET.
struct NumberCase {
    const char* name;
    handlerReturnCode (Graph7603::*handler)(operationType, int&);
    long Graph7603Values::*field;
    uint32_t bit;
    int initial, highest;
};

const NumberCase kNumbers[] = {
    {"layout algorithm", &Graph7603::handleLayoutAlgorithm, &Graph7603Values::layoutAlgorithm, GRAPH_LAYOUT_CHANGED,
     1, 9},
    {"root flag", &Graph7603::handleIsRoot, &Graph7603Values::isRoot, GRAPH_ISROOT_CHANGED, 2, 2},
};

TEST_F(GraphLayout, NumbersAreRangeCheckedAndRecorded) {
    for (const NumberCase& c : kNumbers) {
        SCOPED_TRACE(c.name);
        Graph7603* g = graph(c.name);
        ASSERT_NE(nullptr, g);
        Dn* dn = GetDN(static_cast<Top*>(g));
        auto value = [&] {
            int v = 0;
            EXPECT_EQ(0, (g->*c.handler)(GET, v));
            return v;
        };
        EXPECT_EQ(c.initial, value());
        // Just below, just above and negative: 0, 10 and -1 for the layout algorithm, 0, 3 and -1
        // for the root flag.
        for (int bad : {0, c.highest + 1, -1}) {
            for (operationType op : {INITIALIZE, LOCAL_REPLACE}) {
                // Set anew for each call, since the handler takes its argument by reference and
                // could change it.
                int v = bad;
                EXPECT_EQ(HANDLER_INVALID_VALUE, (g->*c.handler)(op, v)) << bad;
                EXPECT_EQ(c.initial, value());
            }
        }
        int v = c.highest;
        EXPECT_EQ(0, (g->*c.handler)(INITIALIZE, v));
        // The creation entry has not been flushed yet, so INITIALIZE has to reach the builder that
        // is still waiting. For the root flag the initial and highest values are both 2, so only
        // the layout algorithm shows a real change, from 1 to 9.
        EXPECT_EQ(c.highest, static_cast<Graph7603OC*>(GetNotifPtr(kOC, dn))->values.*c.field);
        flush();
        // An equal value records nothing; another one its old and new value.
        EXPECT_EQ(0, (g->*c.handler)(LOCAL_REPLACE, v));
        EXPECT_EQ("", flush());
        v = 1;
        EXPECT_EQ(0, (g->*c.handler)(LOCAL_REPLACE, v));
        // The builder is read before the flush sends it. The layout algorithm goes from 9 to 1 and
        // the root flag from 2 to 1, and the mask must hold this one bit and no other.
        auto* avc = static_cast<Graph7603AVC*>(GetNotifPtr(kAVC, dn));
        EXPECT_EQ(c.bit, avc->mask);
        EXPECT_EQ(c.highest, avc->oldValues.*c.field);
        EXPECT_EQ(1, avc->newValues.*c.field);
        EXPECT_NE(std::string::npos, flush().find("AVC Notification"));
        EXPECT_EQ(1, value());
        EXPECT_EQ(HANDLER_INVALID_OPERATION, (g->*c.handler)(REPLACE, v));
    }
    reports.take();
}

// Like NumberCase, but the fields are pointers and may be null. rowField is the label expected in
// the printed creation entry.
struct TextCase {
    const char* name;
    handlerReturnCode (Graph7603::*handler)(operationType, OctetString&);
    OctetString* Graph7603Values::*field;
    uint32_t bit;
    const char* rowField;
};

const TextCase kTexts[] = {
    {"location", &Graph7603::handleLocation, &Graph7603Values::graphLocation, GRAPH_LOCATION_CHANGED,
     "graphLocation"},
    {"user-defined layout", &Graph7603::handleUserDefinedLayout, &Graph7603Values::userDefinedLayout,
     GRAPH_USER_LAYOUT_CHANGED, "userDefinedLayout"},
    {"background", &Graph7603::handleBackground, &Graph7603Values::backgroundMap, GRAPH_BACKGROUND_CHANGED,
     "backgroundMap"},
};

TEST_F(GraphLayout, TextsAreTakenOverAndRecorded) {
    for (const TextCase& c : kTexts) {
        SCOPED_TRACE(c.name);
        Graph7603* g = graph(c.name);
        ASSERT_NE(nullptr, g);
        Dn* dn = GetDN(static_cast<Top*>(g));
        auto set = [&](operationType op, const char* t) {
            OctetString v = S(t);
            EXPECT_EQ(0, (g->*c.handler)(op, v));
            // The length is checked after both outcomes, a changed text and an equal one, so a
            // caller's string is empty after the call either way.
            EXPECT_EQ(0u, v.getLen()) << "the graph took the bytes, or freed an equal value's";
        };
        auto value = [&] {
            // The bytes are copied into a std::string before the restart, so the result does not
            // depend on the OctetString.
            OctetString v;
            (g->*c.handler)(GET, v);
            std::string s = str(&v);
            v.restart();
            return s;
        };
        // Unset, the creation entry carries no text.
        EXPECT_EQ(nullptr, static_cast<Graph7603OC*>(GetNotifPtr(kOC, dn))->values.*c.field);
        set(INITIALIZE, "first");
        EXPECT_EQ("first", str(static_cast<Graph7603OC*>(GetNotifPtr(kOC, dn))->values.*c.field));
        std::string created = flush();
        EXPECT_NE(std::string::npos, created.find(c.rowField)) << created;
        EXPECT_NE(std::string::npos, created.find("first")) << created;
        set(LOCAL_REPLACE, "first");
        EXPECT_EQ("", flush()) << "an equal text records nothing";
        // Two changes in one request: the builder holds the latest old value
        // and the last new one.
        set(LOCAL_REPLACE, "second");
        set(LOCAL_REPLACE, "third");
        // The texts went from first to second to third. The old value is therefore "second",
        // although the last text sent before this flush was "first".
        auto* avc = static_cast<Graph7603AVC*>(GetNotifPtr(kAVC, dn));
        EXPECT_EQ(c.bit, avc->mask);
        EXPECT_EQ("second", str(avc->oldValues.*c.field));
        EXPECT_EQ("third", str(avc->newValues.*c.field));
        std::string changed = flush();
        EXPECT_NE(std::string::npos, changed.find("third")) << changed;
        EXPECT_EQ("third", value());
    }
    reports.take();
}

TEST_F(GraphLayout, ARootIsNeverHeldAndCarriesItsLabelAndIcon) {
    Graph7603* top = graph("top");
    Graph7603* held = graph("held");
    ASSERT_TRUE(top && held);
    ObjectLstSet member;
    member.append(GetDN(static_cast<Top*>(held)));
    ASSERT_EQ(0, top->handleMember(LOCAL_ADD, member));
    member.clearList();
    // Both graphs get a label and an icon, so that the held one has something it could wrongly
    // carry over when it is refused.
    for (Graph7603* g : {top, held}) {
        OctetString label = S("campus"), icon = S("campus.icon");
        g->handleLabel(INITIALIZE, label);
        g->handleIcon(INITIALIZE, icon);
    }
    flush();
    int root = 1, v = 0;
    // The refusal comes from being a member of top, not from the value: the same 1 is accepted for
    // top below. The flag stays 2 and nothing is recorded.
    EXPECT_EQ(HANDLER_INVALID_VALUE, held->handleIsRoot(LOCAL_REPLACE, root));
    held->handleIsRoot(GET, v);
    EXPECT_EQ(2, v);
    ObjectLstSet info;
    held->handleGraphAddInfo(GET, info);
    EXPECT_EQ(0, info.length()) << "a refused root carries nothing";
    info.restart();
    EXPECT_EQ("", flush());
    reports.take();

    EXPECT_EQ(0, top->handleIsRoot(LOCAL_REPLACE, root));
    top->handleIsRoot(GET, v);
    EXPECT_EQ(1, v);
    // Becoming a root adds one information row to a graph that had none, filled with the label and
    // icon set earlier.
    top->handleGraphAddInfo(GET, info);
    ASSERT_EQ(1, info.length());
    auto* e = static_cast<AddInfoElement*>(info.getFirst());
    EXPECT_EQ("campus", str(&e->rootLabel));
    EXPECT_EQ("campus.icon", str(&e->rootIcon));
    info.restart();
    std::string sent = flush();
    EXPECT_NE(std::string::npos, sent.find("AddGraph")) << sent;
    EXPECT_NE(std::string::npos, sent.find("isRoot: 1")) << sent;
    // Back to an ordinary graph: only the flag changes.
    root = 2;
    EXPECT_EQ(0, top->handleIsRoot(LOCAL_REPLACE, root));
    // The way back must not touch the information row, so no AddGraph entry may be printed.
    EXPECT_EQ(std::string::npos, flush().find("AddGraph"));
    reports.take();
}

}  // namespace
