// Asking for the exit, ending the program once, fatal errors, debug output
// and the application name. The neighbours are the recording fakes; the
// security library's logout hook and login record are this test's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "appmgr/AppManager.h"
#include "classes/DisplayShell.h"
#include "model/Atlas.h"
#include "model/Exit.h"
#include "model/Globals.h"
#include "model/Xbase.h"
#include "qzguitest_fakes.h"
#include "registration/XTimer.h"
#include "widgets/MainWin.h"
#include "security_standin.h"

namespace {

// The fixture runs the exit code without a display: the base record gets no application context,
// and the main window and atlas are mere addresses of a long each. Nothing may read a member
// through those two pointers, so calls on them have to end in the recording fakes. Each answer a
// test needs from the user comes from the handlers set here, and the texts shown are collected in
// questions and errors.
class ExitTest : public ::testing::Test {
protected:
    void SetUp() override {
        qzfake::clear();
        base = new Xbase(nullptr, 0, nullptr);
        // The resource record is filled by hand and marked as loaded, so the close timeout is
        // known without reading a resource database.
        base->resources_ = new XbaseResources;
        base->resources_->closeTimeout = 60;
        base->resourcesLoaded = true;
        window = reinterpret_cast<Main_win*>(&windowStorage);
        atlas = reinterpret_cast<Atlas*>(&atlasStorage);
        // The handler captures the fixture and reads answer at the time of the call, so a test can
        // change the reply after SetUp. It returns 2 by default, which the exit takes as Cancel; 1
        // is OK.
        qzfake::onCall<int, const char*>("Main_win::showWarning", [this](const void*, const char* text) {
            questions.push_back(text);
            return answer;
        });
        qzfake::onCall<int, const char*>("Main_win::showError", [this](const void*, const char* text) {
            errors.push_back(text);
            return 1;
        });
    }
    // The record is freed before the base because it is reached through it. The globals are then
    // set back to null and the login cleared, so that the next test in this process does not meet
    // freed objects or an old login.
    void TearDown() override {
        delete base->resources_;
        delete base;
        xbase = nullptr;
        atlas = nullptr;
        _displayShellPtr = nullptr;
        delete shell;
        clearLogin();
        qzfake::clear();
    }
    // The login counts as the program's own only when its pid equals that of the running process,
    // so it must be set inside the child process when a test forks one.
    void logInHere() {
        setLogin(getpid());
    }
    // The exit's display shell and event loop as fakes: the loop's fake
    // throws, so the test sees an exit that would have gone on.
    void withDisplayShell() {
        // The fake's constructor builds nothing but a whole object, whose
        // exit interval the exit reads.
        int error = 0;
        shell = new DisplayShell(&error);
        _displayShellPtr = shell;
        base->appContext = XtCreateApplicationContext();
        // The real loop does not come back to its caller; the exception takes its place and
        // unwinds through the exit to the test. Reaching it shows that the exit chose to wait for
        // events and not to end the process at once.
        qzfake::onCall<void>("MainLoop", [](const void*) { throw qzfake::NoReturn{"MainLoop"}; });
    }

    Xbase* base = nullptr;
    Main_win* window = nullptr;
    long windowStorage = 0;
    DisplayShell* shell = nullptr;
    long atlasStorage = 0;
    int answer = 2;
    std::vector<std::string> questions;
    std::vector<std::string> errors;
};

TEST_F(ExitTest, QuestionGivesTheCloseTimeoutInWholeMinutesRoundedUp) {
    // A minute that has begun counts in full: 61 seconds give 2, while 120 fill two minutes
    // exactly and stay 2. Zero gives 0, so there is no minimum of one minute.
    struct Case {
        int seconds;
        int minutes;
    } cases[] = {{60, 1}, {61, 2}, {1, 1}, {120, 2}, {121, 3}, {0, 0}};
    for (const Case& c : cases) {
        base->resources_->closeTimeout = c.seconds;
        // Emptied on each pass, so the size check counts this pass's question alone and index 0 is
        // the text for this timeout.
        questions.clear();
        confirmExit(nullptr, 0, window);
        ASSERT_EQ(1u, questions.size());
        EXPECT_EQ("About to exit the QZ map.\nPress OK to exit, Cancel to abort.\n\nPossible delay of " +
                      std::to_string(c.minutes) + " minute(s).",
                  questions[0])
            << c.seconds;
    }
    // Cancelled each time: nothing ended, the timers were held and released.
    EXPECT_TRUE(qzfake::callsTo("Atlas::close").empty());
}

TEST_F(ExitTest, QuestionWarnsOfTheLogoutWhenThisProcessLoggedIn) {
    logInHere();
    confirmExit(nullptr, 0, window);
    ASSERT_EQ(1u, questions.size());
    EXPECT_EQ("About to exit the QZ map.\nA QZ logout will also occur\n closing all QZ "
              "processes.\nPress OK to exit, Cancel to abort.\n\nPossible delay of 1 minute(s).",
              questions[0]);
    // Another process's login is not this one's.
    setLogin(getpid() + 1);
    confirmExit(nullptr, 0, window);
    // The second question stands at index 1 because the list is not cleared in between. With at()
    // a question that was not asked raises an exception instead of reading past the end.
    EXPECT_EQ(std::string::npos, questions.at(1).find("logout"));
}

TEST_F(ExitTest, SecondRequestWhileAskingIsIgnoredAndOneAfterOkIsRefused) {
    withDisplayShell();
    // This replaces the fixture's handler: it asks for the exit again before the first call has
    // its answer, then replies OK. If the nested request were not ignored, it would come back into
    // this handler and add a second question.
    qzfake::onCall<int, const char*>("Main_win::showWarning", [this](const void*, const char* text) {
        questions.push_back(text);
        confirmExit(nullptr, 0, window);  // while the question is up
        return 1;
    });
    EXPECT_THROW(confirmExit(nullptr, 4, window), qzfake::NoReturn);
    EXPECT_EQ(1u, questions.size());
    EXPECT_EQ(1u, qzfake::callsTo("Atlas::close").size());
    // The exit has begun by now, so this request is answered with the error text; the number of
    // questions stays at 1.
    confirmExit(nullptr, 0, window);
    EXPECT_EQ(1u, questions.size());
    EXPECT_EQ((std::vector<std::string>{"Exit already in progress.\nPress OK to continue."}), errors);
}

TEST_F(ExitTest, ExitRunsOnceInOrderAndLogsOutOnlyTheLoginOfThisProcess) {
    struct Case {
        int daemon;
        bool loggedIn;
        bool logout;
    } cases[] = {{0, true, true}, {0, false, false}, {1, true, false}};
    for (const Case& c : cases) {
        // Each case runs in a child process of its own, because the exit remembers that it has run
        // and the daemon mode is a global. The child reports its checks through its status: 7 when
        // all hold, 8 otherwise.
        ASSERT_EXIT(
            {
                daemonMode = c.daemon;
                if (c.loggedIn) logInHere();
                withDisplayShell();
                long managerStorage[64] = {};
                appmgr = reinterpret_cast<AppManager*>(managerStorage);
                appmgr->flags = appmgrRunning;
                try {
                    // The manager's flags were set to running just before; the exit has to bring
                    // them to 0, between one enterCritical and one leaveCritical.
                    exitMapGui(0);
                } catch (const qzfake::NoReturn&) {
                }
                bool ok = securityActions() == (c.logout ? std::vector<std::string>{"logout"}
                                                        : std::vector<std::string>{});
                ok = ok && appmgr->flags == 0 && qzfake::callsTo("Atlas::close").size() == 1;
                ok = ok && qzfake::callsTo("AppManager::enterCritical").size() == 1 &&
                     qzfake::callsTo("AppManager::leaveCritical").size() == 1;
                // The applications' windows are let go before the exit timer waits for them.
                ok = ok && qzfake::callsTo("DisplayShell::releaseApplShells").size() == 1;
                // A second exit does nothing again: it waits in the event loop.
                try {
                    // The second call carries another status, 1, and must still end in the event
                    // loop. The counts taken after it show that the atlas was not closed again and
                    // no second logout was recorded.
                    exitMapGui(1);
                } catch (const qzfake::NoReturn&) {
                }
                ok = ok && qzfake::callsTo("Atlas::close").size() == 1 && securityActions().size() <= 1;
                appmgr = nullptr;
                _exit(ok ? 7 : 8);
            },
            ::testing::ExitedWithCode(7), "")
            << c.daemon << c.loggedIn;
    }
}

// With no display shell there is no event loop to wait in, so both functions end the process
// directly with the status they were given.
TEST_F(ExitTest, WithoutDisplayShellTheExitEndsWithItsStatus) {
    EXPECT_EXIT(exitMapGui(3), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(exitMapGuiKeepAtlas(0), ::testing::ExitedWithCode(0), "");
}

TEST_F(ExitTest, KeepingTheAtlasLeavesTheMapOpen) {
    withDisplayShell();
    EXPECT_THROW(exitMapGuiKeepAtlas(0), qzfake::NoReturn);
    EXPECT_TRUE(qzfake::callsTo("Atlas::close").empty());
}

TEST_F(ExitTest, FatalErrorsPrintTheirRoutineAndEndWithStatusOne) {
    EXPECT_EXIT(fatalError("Map::open", "bad record"), ::testing::ExitedWithCode(1), "Map::open: bad record\n");
    // Without a routine name the message takes the program's name, qzw, as its prefix.
    EXPECT_EXIT(fatalError(nullptr, "bad record"), ::testing::ExitedWithCode(1), "qzw: bad record\n");
    EXPECT_EXIT(outOfMemory("allocObjectList"), ::testing::ExitedWithCode(1), "allocObjectList: Out of memory.\n");
}

TEST_F(ExitTest, DebugMessagesOnlyWhenSwitchedOn) {
    // The whole of stderr is compared, so the first message would show up as extra text if it got
    // through. The switch is a global and is set back to 0 for later tests.
    testing::internal::CaptureStderr();
    debugMessage("lost %d", 5);
    qzw_debug = 1;
    debugMessage("kept %s %d", "x", 6);
    qzw_debug = 0;
    EXPECT_EQ("DEBUG: kept x 6\n", testing::internal::GetCapturedStderr());
}

TEST(AppName, FromTheEnvironmentOnceAndKept) {
    // The last argument, 1, makes setenv replace a value that is already there, so the caller's
    // environment does not matter.
    setenv("QZwAppName", "Sky Map", 1);
    EXPECT_STREQ("Sky Map", getAppName());
    setenv("QZwAppName", "Other", 1);
    EXPECT_STREQ("Sky Map", getAppName());
    unsetenv("QZwAppName");
}

TEST(AppName, CatalogueDefaultWithoutTheVariable) {
    unsetenv("QZwAppName");
    EXPECT_STREQ("Ruzedev_Evivodi_z", getAppName());
}

}  // namespace
