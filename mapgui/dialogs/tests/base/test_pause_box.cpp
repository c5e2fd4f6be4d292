// The HOT BACKUP box driven by the program's own pause check: the pause
// marker file raises it over the active map window, its removal takes it
// down, and a check without a map window yet tries again at the next one.
#include <gtest/gtest.h>

// The framework's headers before XTest's: XInput defines Relative.
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "model/Pause.h"
#include "widgets/MainWin.h"

#include "DialogTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <Xm/Form.h>

#include <memory>

#include "qztest.h"

namespace {

const char* const marker = "/usr/QZ/conf/.ZRpause";

struct PauseBox : dlgtest::DialogGuiTest {
    void SetUp() override {
        DialogGuiTest::SetUp();
        mkdir("/usr/QZ", 0755);
        mkdir("/usr/QZ/conf", 0755);
        unlink(marker);
        pauseState = 0;
        daemonMode = 0;
        pauseCheckInterval = 10;
        int err = 0;
        shell = std::make_unique<DisplayShell>(&err);
        mainWin = std::make_unique<Main_win>("map", 0, 0, 0, 0, nullptr);
        mapWidget = XmCreateForm(topLevel(), const_cast<char*>("mapWidget"), nullptr, 0);
        XtVaSetValues(mapWidget, XmNwidth, 300, XmNheight, 200, nullptr);
        XtManageChild(mapWidget);
        shell->mainWindow_ = reinterpret_cast<MainWindow*>(0x4000);
        _displayShellPtr = shell.get();
        qzfake::onCall<Main_win*, MainWindow*>("MainWindow::activeMainWin", [this](const void*, MainWindow*) {
            return windowUp ? mainWin.get() : nullptr;
        });
        qzfake::onCall<Widget>("Main_win::mapWidget", [this](const void*) { return mapWidget; });
    }
    void TearDown() override {
        unlink(marker);
        closeHotBackupWait();
        _displayShellPtr = nullptr;
        shell->mainWindow_ = nullptr;
        DialogGuiTest::TearDown();
    }
    // One check of the marker (its time-out re-arms itself: not waited for).
    void check() { CheckPause(nullptr, nullptr); }

    std::unique_ptr<DisplayShell> shell;
    std::unique_ptr<Main_win> mainWin;
    Widget mapWidget = nullptr;
    bool windowUp = true;
};

TEST_F(PauseBox, TheMarkerRaisesTheBoxAndItsRemovalTakesItDown) {
    check();
    EXPECT_EQ(nullptr, hotBackupDialog);
    qztest::writeFile(marker, "");
    check();
    EXPECT_EQ(1, pauseState);
    ASSERT_NE(nullptr, hotBackupDialog);
    Widget box = hotBackupDialog;
    EXPECT_EQ(mapWidget, XtParent(XtParent(box)));
    ASSERT_TRUE(waitViewable(box));
    screenshot();
    check();
    EXPECT_EQ(box, hotBackupDialog) << "paused already: the one box stays";
    unlink(marker);
    check();
    EXPECT_EQ(0, pauseState);
    EXPECT_EQ(nullptr, hotBackupDialog);
    pumpPending();
    EXPECT_TRUE(dlgtest::named(topLevel(), "Waiting").empty());
}

TEST_F(PauseBox, WithoutAMapWindowThePauseWaitsForTheNextCheck) {
    windowUp = false;
    qztest::writeFile(marker, "");
    check();
    EXPECT_EQ(0, pauseState);
    EXPECT_EQ(nullptr, hotBackupDialog);
    windowUp = true;
    check();
    EXPECT_EQ(1, pauseState);
    EXPECT_NE(nullptr, hotBackupDialog);
}

TEST_F(PauseBox, UnattendedAPauseAndResumeShowAndCloseNothing) {
    setenv("ZRUNATTENDED", "", 1);
    qztest::writeFile(marker, "");
    check();
    EXPECT_EQ(1, pauseState);
    EXPECT_EQ(nullptr, hotBackupDialog);
    unlink(marker);
    check();
    EXPECT_EQ(0, pauseState);
    EXPECT_TRUE(dlgtest::named(topLevel(), "Waiting").empty());
}

}  // namespace
