// The background of a submap of the topology map application goes to the
// graph service with it: against a running dadi, the graph or box that the
// submap's parent object stands for keeps the new picture; other submaps
// leave the service alone.
#include <gtest/gtest.h>

#include "../GraphService.h"
#include "SubmapModel.h"

using namespace submaptest;
using namespace graphtest;

namespace {

class SubmapTopology : public SubmapTest {
protected:
    void SetUp() override {
        SubmapTest::SetUp();
        if (HasFatalFailure()) return;
        dadi.start();
    }
    GraphService dadi;
};

TEST_F(SubmapTopology, TheGraphOrBoxOfTheParentKeepsTheBackground) {
    Parts p = dadi.build();
    ASSERT_FALSE(HasFailure());
    struct Case {
        const char* what;
        const char* app;
        QZwObjectId parent;
        const char* file;
        const char* protocol;  // where the service keeps it
        const char* name;
        const char* kept;
    } cases[] = {
        {"a graph", "XX Map", p.net, "floor.gif", kNet, "net", "floor.gif"},
        {"a box", "XX Map", p.rack, "rack.gif", kBox, "rack", "rack.gif"},
        {"another application's submap", "Other", p.net, "other.gif", kNet, "net", "floor.gif"},
        {"a graph whose picture is taken away", "XX Map", p.net, "", kNet, "net", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string key = std::string(c.app) + std::to_string(c.parent);
        Submap* s = m.submap(key.c_str());
        ASSERT_NE(s, nullptr);
        free(s->record_->creatingApp);
        s->record_->creatingApp = strdup(c.app);
        s->record_->parentObjectId = c.parent;
        m.window(s);
        ASSERT_EQ(s->setBackgroundGraphics(c.file, true), 0);
        EXPECT_EQ(GraphService::background(c.protocol, c.name), c.kept);
    }

    // Without the service the submap still takes the picture.
    dadi.stop();
    Submap* s = m.submap("alone");
    free(s->record_->creatingApp);
    s->record_->creatingApp = strdup("XX Map");
    s->record_->parentObjectId = p.net;
    m.window(s);
    ASSERT_EQ(s->setBackgroundGraphics("late.gif", true), 0);
    EXPECT_STREQ(stored(s->submapId())->backgroundFile, "late.gif");
}

}  // namespace
