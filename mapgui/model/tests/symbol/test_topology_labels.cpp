// A symbol's new label on a submap of the topology map application goes to
// the graph service: against a running dadi, each kind of part and parent
// is changed where the graph keeps it, and the refusals are shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../GraphService.h"
#include "SymbolWorld.h"
#include "model/Globals.h"

using namespace symtest;
using namespace graphtest;

namespace {

struct TopologyLabels : ::testing::Test {
    World w;
    GraphService dadi;
    void SetUp() override {
        w.open("topology");
        if (HasFatalFailure()) return;
        dadi.start();
        ::atlas = w.m.atlas;
    }
    void TearDown() override {
        ::atlas = nullptr;
        w.close();
    }
};

TEST_F(TopologyLabels, EachPartIsRelabelledWhereItsParentKeepsIt) {
    Parts p = dadi.build();
    ASSERT_FALSE(HasFailure());
    const char* notPermanent = "Database could not be updated.\nLabel change will not be permanent.";
    struct Case {
        const char* what;
        QZwObjectId parent;
        QZwObjectId object;
        const char* label;
        std::function<std::string()> stored;  // what the graph service keeps afterwards
        std::string shown;                    // the error shown, "" for none
    } cases[] = {
        {"a vertex in a graph", p.net, p.alpha, "Alpha 2",
         [] { return GraphService::memberLabel(kNet, "net", "alpha"); }, ""},
        {"a graph in a graph", p.net, p.sub, "Sub 2", [] { return GraphService::memberLabel(kNet, "net", "sub"); },
         ""},
        {"a box in a graph", p.net, p.rack, "Rack 2", [] { return GraphService::memberLabel(kNet, "net", "rack"); },
         ""},
        {"a vertex in a box", p.rack, p.beta, "Beta 2",
         [] { return GraphService::memberLabel(kBox, "rack", "beta"); }, ""},
        {"the root graph", p.net, p.net, "Net 2", [] { return GraphService::rootLabel(kNet, "net"); }, ""},
        // A box holds no graphs: nothing is asked of the service.
        {"a graph in a box", p.rack, p.sub, "Sub 3", [] { return GraphService::memberLabel(kNet, "net", "sub"); },
         std::string("Unexpected Error.\n") + notPermanent},
        // An object that describes no graph part fails before the service.
        {"a parent without a graph", 0, p.alpha, "Alpha 3",
         [] { return GraphService::memberLabel(kNet, "net", "alpha"); },
         std::string("Could not find the selection name.\n") + notPermanent},
    };
    std::vector<std::string> expected = {"Alpha 2", "Sub 2", "Rack 2", "Beta 2", "Net 2", "Sub 2", "Alpha 2"};
    unsigned id = 10;
    size_t row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Submap* s = w.submap(++id, nullptr, "XX Map");
        s->record_->parentObjectId = c.parent != 0 ? c.parent : QZwDbCreateObjectBySelectionName(c.what);
        MapObject* o = w.m.object(c.object);
        TestIcon* icon = w.icon(s, o);
        icon->record_->objectId = c.object;
        size_t before = qzfake::callsTo("showErrorDialog").size();
        ASSERT_EQ(icon->setLabel(c.label, true, true), 0);
        EXPECT_STREQ(icon->label(), c.label);
        EXPECT_EQ(c.stored(), expected[row++]);
        std::vector<qzfake::Call> shown = qzfake::callsTo("showErrorDialog");
        if (c.shown.empty()) {
            EXPECT_EQ(shown.size(), before);
        } else {
            ASSERT_EQ(shown.size(), before + 1);
            EXPECT_EQ(shown.back().args[0], "\"" + c.shown + "\"");
        }
    }

    // Without the service the label still changes on the map, and the
    // operator is told it will not last.
    dadi.stop();
    Submap* s = w.submap(++id, nullptr, "XX Map");
    s->record_->parentObjectId = p.net;
    TestIcon* icon = w.icon(s, w.m.object(p.alpha));
    icon->record_->objectId = p.alpha;
    size_t before = qzfake::callsTo("showErrorDialog").size();
    ASSERT_EQ(icon->setLabel("Alpha 4", true, true), 0);
    EXPECT_STREQ(icon->label(), "Alpha 4");
    std::vector<qzfake::Call> shown = qzfake::callsTo("showErrorDialog");
    ASSERT_EQ(shown.size(), before + 1);
    EXPECT_EQ(shown.back().args[0], "\"Could not initialize dadi.\n" + std::string(notPermanent) + "\"");
}

}  // namespace
