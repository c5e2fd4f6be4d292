// The first start-up step on a real X server: the dialog shell every later
// dialog is parented to.
#include <gtest/gtest.h>

#include "qzguitest.h"
#include "qzguitest_fakes.h"

#include "model/Globals.h"
#include "model/Startup.h"
#include "model/Xbase.h"
#include "widgets/Dialogs.h"

namespace {

class DialogShell : public qzgui::GuiTest {
protected:
    void SetUp() override {
        qzgui::GuiTest::SetUp();
        qzfake::clear();
        disp = display();
        app_c = app();
        new Xbase(app(), 1, argv);
    }
    char name[16] = "qzw_binary";
    char* argv[2] = {name, nullptr};
};

TEST_F(DialogShell, StepOneMakesTheProgramsApplicationShellForDialogs) {
    EXPECT_FALSE(startupWorkProc(nullptr));
    ASSERT_NE(nullptr, dialogShell);
    EXPECT_TRUE(XtIsApplicationShell(dialogShell));
    EXPECT_EQ(XtDisplay(dialogShell), display());
    // The shell reads the program's resources for the later steps.
    ASSERT_NE(nullptr, getResources());
    EXPECT_EQ(60, getResources()->closeTimeout);
    EXPECT_TRUE(treeMatchesGolden(std::string(START_TEST_DIR) + "/golden/dialog_shell.txt", dialogShell));
    XtSetMappedWhenManaged(dialogShell, False);
    XtRealizeWidget(dialogShell);
    pumpPending();
    EXPECT_NE("", screenshot("start-after-step-1"));
}

}  // namespace
