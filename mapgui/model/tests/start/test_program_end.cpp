// The program's entry when its display shell cannot make its windows: the
// start-up ends there with the message that says so and status 1. The entry
// and the display shell are the program's own, on a private X server; the
// framework's windows are recording fakes, one of which refuses to be made,
// so the display shell fails as it would with a real window that does.
#include <gtest/gtest.h>

// The harness brings GoogleTest, which must come before X's macros.
#include "qzguitest.h"
#include "qzguitest_fakes.h"

#include <string>
#include <vector>

#include "classes/MainWindow.h"
#include "classes/Shell.h"
#include "classes/ZrInterface.h"

// The entry under a name of its own: the test program has its own main.
#define main qzwProgramMain
#include "../../src/main.cpp"
#undef main

namespace {

class ProgramEnd : public qzgui::GuiTest {
protected:
    void SetUp() override {
        qzgui::GuiTest::SetUp();
        qzfake::clear();
    }

    // Runs the entry on the test's X server; it never returns. At the end of
    // the process (after the entry's own exit handlers) it tells whether the
    // entry went past the display shell: the next thing it does is to take
    // the shell's widget as the program's top level.
    [[noreturn]] void runEntry() {
        atexit([] {
            if (toplevel == nullptr) fputs("the entry went no further\n", stderr);
        });
        std::vector<std::string> words = {"qzw_binary", "-display", server().display(), "-map", "m"};
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(&w[0]);
        argv.push_back(nullptr);
        qzwProgramMain(static_cast<int>(words.size()), argv.data());
        // Running on past a failed display shell is the fault itself.
        fprintf(stderr, "the entry returned\n");
        _exit(99);
    }
};

void refuseShell(int code) {
    static int refusal = 0;
    refusal = code;
    qzfake::onCall<void, ZrInterface*, ShellGeometry, const char*, const char*, Pixmap, bool, bool, bool, bool,
                   Background*, int*>("Shell::Shell", [](const void*, ZrInterface*, ShellGeometry, const char*,
                                                         const char*, Pixmap, bool, bool, bool, bool, Background*,
                                                         int* status) { *status = refusal; });
}

void refuseMainWindow(int code) {
    static int refusal = 0;
    refusal = code;
    qzfake::onCall<void, ZrInterface*, MainWindowOptions, Cursor, const char*, int, int, WindowGeometry, Background,
                   ColourCode, int*>("MainWindow::MainWindow",
                                     [](const void*, ZrInterface*, MainWindowOptions, Cursor, const char*, int, int,
                                        WindowGeometry, Background, ColourCode, int* status) { *status = refusal; });
}

// The message carries the refusing window's own code, and nothing of the
// start-up follows it.
TEST_F(ProgramEnd, AFailingDisplayShellEndsTheStartUpWithItsMessageAndStatusOne) {
    struct Case {
        const char* what;
        void (*refuse)(int);
        int code;
        const char* message;
    } cases[] = {
        {"the main shell refused", refuseShell, fwRefused,
         "qzw: the windows could not be created \\(error 2\\)\\. Exiting\\.\n.*the entry went no further"},
        {"the main window without a pane", refuseMainWindow, fwNoPane,
         "qzw: the windows could not be created \\(error 13\\)\\. Exiting\\.\n.*the entry went no further"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qzfake::clear();
        c.refuse(c.code);
        EXPECT_EXIT(runEntry(), ::testing::ExitedWithCode(1), c.message);
    }
}

}  // namespace
