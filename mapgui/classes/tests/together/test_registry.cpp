// The display shell's registries of application windows and started
// processes, its desks made on demand and its exit timer, on the real
// application shells and desks with the test application as the peer.
#include "ApplStage.h"

#include <Xm/Xm.h>

#include "classes/ApplShell.h"
#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"

using applstage::ApplStage;

namespace {

class Registry : public ApplStage {};

TEST_F(Registry, ARegisteredProcessLandsInItsMainWindowsDeskMadeOnDemand) {
    ApplPeer* peer = startPeer({"--no-announce", "--title", "Embedded"});
    MainWindow* main = ds->mainWindow();
    ds->registerProcess(peer->pid(), main, 0, 0);
    ASSERT_EQ(nullptr, deskOf(main));
    peer->command("announce");
    ApplShell* appl = waitShell(peer);
    ASSERT_NE(nullptr, appl);
    ControlDesk* desk = deskOf(main);
    ASSERT_NE(nullptr, desk);
    EXPECT_TRUE(appl->isEmbedded());
    EXPECT_EQ(desk->workArea(), XtParent(appl->form));
    EXPECT_TRUE(pumpUntil([&] { return mapState(appl->form) == IsViewable; }));
    screenshot();
}

}  // namespace
