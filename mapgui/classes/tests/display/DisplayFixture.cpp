/*
 * Runs the program's side of a display-shell test on its own server connection. openProgram must
 * come first: it opens the connection and makes the application object that buildShell and
 * loadedResources rely on. TearDown undoes this through the globals xbase, disp and
 * _displayShellPtr, so each test starts without the last one's objects.
 */
#include "DisplayFixture.h"

#include <X11/Shell.h>

#include <cstdlib>
#include <cstring>

#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "model/Globals.h"
#include "model/Xbase.h"

void DisplayShellTest::SetUp() {
    GuiTest::SetUp();
    qzfake::clear();
}

void DisplayShellTest::TearDown() {
    // The shell goes before xbase and its resource records, and argv_ is freed only after the
    // Xbase that was given it.
    delete shell_;
    shell_ = nullptr;
    _displayShellPtr = nullptr;
    if (xbase) {
        delete xbase->resources_;
        delete xbase->euiResources_;
        delete xbase;
        xbase = nullptr;
    }
    disp = nullptr;
    for (char* a : argv_) free(a);
    argv_.clear();
    qzfake::clear();
    GuiTest::TearDown();
}

void DisplayShellTest::openProgram(const std::string& appDefaults, const char* argv0) {
    // Only the test's own file: no user or system defaults interfere.
    std::string path = std::string(DISPLAY_TEST_DIR) + "/appdefaults/" + appDefaults + "/%N";
    // Set before XtOpenDisplay, which loads the app-defaults; Xt puts the class for %N, so
    // "defaults" gives appdefaults/defaults/QZw.
    setenv("XFILESEARCHPATH", path.c_str(), 1);
    setenv("XUSERFILESEARCHPATH", path.c_str(), 1);
    unsetenv("XENVIRONMENT");
    argv_ = {strdup(argv0), nullptr};
    argc_ = 1;
    programDisplay_ = XtOpenDisplay(app(), server().display().c_str(), "qzw", "QZw", nullptr, 0, &argc_, argv_.data());
    ASSERT_NE(nullptr, programDisplay_);
    disp = programDisplay_;
    new Xbase(app(), argc_, argv_.data());
}

DisplayShell* DisplayShellTest::buildShell(int* error) {
    // Starts at -1, so a constructor that leaves the status unwritten does not look like success.
    int status = -1;
    shell_ = new DisplayShell(&status);
    if (error) *error = status;
    return shell_;
}

EuiResources DisplayShellTest::loadedResources() {
    EuiResources record;
    // Same class as the program, so the same app-defaults entries match; it is never realized.
    Widget probe = XtVaAppCreateShell("qzw_binary", "QZw", applicationShellWidgetClass, programDisplay_, nullptr);
    XtGetApplicationResources(probe, &record, euiResources, eui_resource_num, nullptr, 0);
    XtDestroyWidget(probe);
    return record;
}

std::vector<std::string> callTexts(const std::string& name) {
    std::vector<std::string> out;
    for (const qzfake::Call& c : qzfake::callsTo(name)) out.push_back(c.text());
    return out;
}
