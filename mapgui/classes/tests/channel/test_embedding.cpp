// The channel inside the real display shell, with the real application shells
// and desks: a map program whose queue could not be made still embeds the
// windows that applications hand over, with their properties only.
#include "../display/DisplayFixture.h"

#include "ApplPeer.h"
#include "QueueExhaustion.h"

#include "classes/ApplShell.h"
#include "classes/Communicator.h"
#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"

#include <X11/Xlib.h>

#include <memory>
#include <string>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

class EmbeddingTest : public DisplayShellTest {
protected:
    // Both applications are stopped before the base fixture takes down what they are connected to.
    void TearDown() override {
        registered_.stop();
        peer_.stop();
        DisplayShellTest::TearDown();
    }

    // Asks the server for the window's current parent, so a reparenting done by another client
    // shows too. 0 means the query failed; the child list is allocated by Xlib and must be freed
    // here.
    Window parentOf(Window w) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(display(), w, &root, &parent, &children, &n)) return 0;
        if (children) XFree(children);
        return parent;
    }

    ApplPeer peer_;
    ApplPeer registered_;
};

TEST_F(EmbeddingTest, WindowsAreEmbeddedWithoutAQueue) {
    // Must come before buildShell, which makes the channel and tries to create its queue. Held by
    // pointer so that the limit can be given back in mid-test.
    auto used = std::make_unique<QueueExhaustion>();
    openProgram("defaults");
    int error = -1;
    CaptureStderr();
    DisplayShell* ds = buildShell(&error);
    std::string said = GetCapturedStderr();
    // From here queues can be created again, but the channel already built keeps its negative id.
    used.reset();
    ASSERT_EQ(0, error);
    ASSERT_NE(nullptr, ds->communicator());
    EXPECT_LT(ds->communicator()->queueId(), 0);
    // 28 is ENOSPC on Linux, the error msgget gives when no further queue is allowed.
    EXPECT_NE(std::string::npos, said.find("Communicator: Couldn't create SERVER's XZR QUEUE, errno=28\n")) << said;

    peer_.attach(app(), server().display());
    std::string why;
    ASSERT_TRUE(peer_.start({"--standalone", "--title", "Queueless", "--resource", "0:width=300"}, &why)) << why;
    ASSERT_TRUE(pumpUntil([&] { return peer_.window() != 0; }));
    EXPECT_TRUE(peer_.hasLine("error no queue")) << "the application finds no queue either";
    const Window root = DefaultRootWindow(display());
    // An ordinary top-level window has the root as its parent, so any other parent shows the
    // embedding. 0 is a failed query and must not pass as one.
    EXPECT_TRUE(pumpUntil([&] {
        Window p = parentOf(peer_.window());
        return p != 0 && p != root;
    })) << "the window was taken into a shell of the map program";
    EXPECT_TRUE(pumpUntil([&] { return peer_.hasLine("reparented"); }));

    // A change finds nothing to apply and breaks nothing.
    peer_.command("change");
    peer_.command("title Still Here");
    EXPECT_TRUE(pumpUntil([&] { return peer_.hasLine("mapped"); }));

    // A process started from a main window still lands in that window's desk.
    registered_.attach(app(), server().display());
    ASSERT_TRUE(registered_.start({"--no-announce", "--title", "Queueless too"}, &why)) << why;
    // The order matters: the pid has to be known to register the process, and the registration has
    // to stand before the announcement, so that the window is matched to this main window when its
    // notice arrives.
    ASSERT_TRUE(pumpUntil([&] { return registered_.pid() != 0; }));
    MainWindow* main = ds->mainWindow();
    ds->registerProcess(registered_.pid(), main, 0, 0);
    registered_.command("announce");
    ApplShell* appl = nullptr;
    // The lambda stores the shell it finds, so appl is not null once the assertion has passed.
    ASSERT_TRUE(pumpUntil([&] { return (appl = ds->findApplShell(registered_.window())) != nullptr; }));
    ControlDesk* desk = main->findControlDesk();
    ASSERT_NE(nullptr, desk) << "made on demand";
    EXPECT_TRUE(appl->isEmbedded());
    // Being embedded is not enough: the form's parent widget must be the work area of this main
    // window's own desk.
    EXPECT_EQ(desk->workArea(), XtParent(appl->form));
    EXPECT_TRUE(pumpUntil([&] { return registered_.hasLine("reparented"); }));
    screenshot();
}

}  // namespace
