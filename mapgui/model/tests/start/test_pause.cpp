// The map daemon's conversation with the process manager, played here by the
// test on the manager's socket in the private installation, and the pause
// marker check in both modes.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "model/Globals.h"
#include "model/Pause.h"
#include "model/Startup.h"
#include "qzbytes.h"
#include "qzfdio.h"
#include "qzguitest_fakes.h"
#include "qzs.h"
#include "qztest.h"
#include "start_support.h"
#include "widgets/Dialogs.h"

using starttest::stderrOf;

namespace {

// Only the existence of this path counts: the tests create it empty, and a check pauses while it
// is there and resumes once it is gone.
const char* const marker = "/usr/QZ/conf/.ZRpause";
const char* const explore = "/usr/QZ/tmp/zrd_explore";

// A read that times out or breaks off gives a default Report, so a missing answer shows up as code
// 0, pid 0 and empty text.
struct Report {
    int code = 0;
    int pid = 0;
    std::string text;
};

// The manager's end of the link.
class Manager {
public:
    // The destructor closes the descriptors but leaves the socket's path behind, and bind fails on
    // a path that exists, hence the unlink first. The outcome is kept in ok_ because a constructor
    // cannot hold a fatal assertion; a test must assert ok() before it connects.
    Manager() {
        mkdir("/usr/QZ/sockets", 0755);
        unlink(QZS_PMD_MGMT_SOCKET);
        listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        strncpy(addr.sun_path, QZS_PMD_MGMT_SOCKET, sizeof addr.sun_path - 1);
        ok_ = listener_ >= 0 && bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
              listen(listener_, 4) == 0;
    }
    ~Manager() {
        if (peer_ >= 0) close(peer_);
        if (listener_ >= 0) close(listener_);
    }
    bool ok() const { return ok_; }
    // Blocks until a client has connected. One thread can play both ends because a connect to a
    // listening Unix socket completes through the backlog, before accept is called.
    bool accept() {
        peer_ = ::accept(listener_, nullptr, nullptr);
        return peer_ >= 0;
    }
    // Frame towards the daemon: total length, code, then the text with its final NUL. The length
    // counts all of it, so "status?" makes 8 + 7 + 1 = 16 bytes and an empty text 9.
    void send(int code, const std::string& text) {
        std::string msg(8 + text.size() + 1, '\0');
        QZputHost32(&msg[0], static_cast<int32_t>(msg.size()));
        QZputHost32(&msg[4], code);
        memcpy(&msg[8], text.data(), text.size());
        ASSERT_EQ(static_cast<ssize_t>(msg.size()), write(peer_, msg.data(), msg.size()));
    }
    bool readable(int ms = 0) {
        pollfd p{peer_, POLLIN, 0};
        return poll(&p, 1, ms) == 1;
    }
    // The daemon's frames have a header of 12 bytes, with its pid after length and code. The
    // length includes the header, so a frame of 23 leaves 11 bytes of text to read. The text is
    // cut at its first NUL. The wait of five seconds keeps a daemon that sends nothing from
    // hanging the test.
    Report read() {
        Report r;
        char head[12];
        if (!readable(5000) || !QZreadFull(peer_, head, 12)) return r;
        int length = QZgetHost32(head);
        r.code = QZgetHost32(head + 4);
        r.pid = QZgetHost32(head + 8);
        std::string rest(static_cast<size_t>(length - 12), '\0');
        if (!QZreadFull(peer_, &rest[0], rest.size())) return Report{};
        r.text = rest.c_str();
        return r;
    }
    void hangUp() {
        close(peer_);
        // Keeps the destructor from closing the same descriptor number a second time.
        peer_ = -1;
    }

private:
    int listener_ = -1;
    int peer_ = -1;
    bool ok_ = false;
};

class ProcessManagerLink : public testing::Test {
protected:
    void SetUp() override {
        qzfake::clear();
        ASSERT_TRUE(manager.ok());
        int fd = -1;
        // The manager member already listens by now, since members are built before SetUp runs.
        ASSERT_EQ(0, QZsInit(&fd));
        ASSERT_TRUE(manager.accept());
        pmdSocket = fd;
        daemonMode = 1;
        pauseState = 0;
        mkdir("/usr/QZ/tmp", 0755);
        // Put there so that the exit tests can see it removed.
        qztest::writeFile(explore, "1\n");
    }
    // Runs the input handler; the name of the exit it ended in, if any.
    std::string input() {
        try {
            // Called as Xt would call it for a readable source, with the address of the global, so
            // the handler's changes to pmdSocket can be checked afterwards.
            processManagerInput(nullptr, &pmdSocket, nullptr);
        } catch (const qzfake::NoReturn& end) {
            return end.name;
        }
        return "";
    }
    std::string exitStatus() {
        auto calls = qzfake::callsTo("exitMapGui");
        // Anything but a single exit with a single argument yields the whole call log in
        // parentheses, which matches no status and shows in the failure what happened.
        return calls.size() == 1 && calls[0].args.size() == 1 ? calls[0].args[0] : "(" + qzfake::log() + ")";
    }
    Manager manager;
};

TEST_F(ProcessManagerLink, PauseIsAnsweredBeforeTheDialogAndResumeLikewise) {
    bool answeredFirst = false;
    qzfake::onCall<int>("showHotBackupWait", [&](const void*) {
        // Runs inside the handler at the moment the dialog is asked for. The poll does not wait,
        // so it is true only if the answer has already been written.
        answeredFirst = manager.readable();
        return 0;
    });
    manager.send(PAUSE, "");
    EXPECT_EQ("", input());
    Report r = manager.read();
    EXPECT_EQ(PAUSE_DONE, r.code);
    EXPECT_EQ("Pause done", r.text);
    EXPECT_EQ(static_cast<int>(getpid()), r.pid);
    EXPECT_TRUE(answeredFirst);
    EXPECT_EQ(1, pauseState);

    manager.send(RESUME, "");
    EXPECT_EQ("", input());
    r = manager.read();
    EXPECT_EQ(SUCCESS, r.code);
    EXPECT_EQ("Resume done", r.text);
    EXPECT_EQ(1u, qzfake::callsTo("closeHotBackupWait").size());
    EXPECT_EQ(0, pauseState);
}

TEST_F(ProcessManagerLink, OtherCommandsAreIgnoredAndTheLinkStays) {
    int link = pmdSocket;
    manager.send(STATUS_REQUEST, "status?");
    EXPECT_EQ("", input());
    // Waits 100 ms, so that an answer arriving slightly late would still be caught.
    EXPECT_FALSE(manager.readable(100));
    EXPECT_EQ(link, pmdSocket);
    EXPECT_EQ(0, pauseState);
    EXPECT_TRUE(qzfake::callsTo("exitMapGui").empty());
}

// A stop the manager asked for and whose final message went out is no
// failure: status 0.
TEST_F(ProcessManagerLink, ExitCommandSaysGoodbyeRemovesTheFileAndEndsWithZero) {
    manager.send(EXIT, "");
    EXPECT_EQ("exitMapGui", input());
    // The farewell can still be read after the daemon has dropped its end, as the bytes stay
    // buffered in the socket.
    Report r = manager.read();
    EXPECT_EQ(DONE, r.code);
    EXPECT_EQ("Normal termination", r.text);
    EXPECT_EQ("0", exitStatus());
    EXPECT_EQ(0, pmdSocket);
    EXPECT_NE(0, access(explore, F_OK));
}

TEST_F(ProcessManagerLink, AManagerThatHangsUpStopsTheDaemonWithMinusOne) {
    manager.hangUp();
    std::string end;
    std::string err = stderrOf([&] { end = input(); });
    EXPECT_EQ("exitMapGui", end);
    EXPECT_EQ("qzw daemon: QZsReceive command failed\nqzw daemon: Unsuccessful disconnect from QZspmd\n", err);
    EXPECT_EQ("-1", exitStatus());
    EXPECT_NE(0, access(explore, F_OK));
}

TEST(DaemonOption, ConnectsWhenTheProcessManagerIsTheParent) {
    Manager manager;
    ASSERT_TRUE(manager.ok());
    mkdir("/usr/QZ/pids", 0755);
    // Names the test's own parent as the process manager, which is the condition for the daemon
    // option to connect.
    qztest::writeFile("/usr/QZ/pids/qzspmd.pid", std::to_string(getppid()) + "\n");
    pmdSocket = 0;
    starttest::Args a({"zorvaned", "-spmd", "5"});
    int result = -1;
    std::string err = stderrOf([&] { result = parseDaemonOption(a.argc(), a.argv()); });
    EXPECT_EQ(1, result);
    EXPECT_GT(pmdSocket, 0);
    EXPECT_EQ(std::string::npos, err.find("qzspmd")) << err;
    EXPECT_EQ("-display", a.now()[1]);
}

// The marker check runs on an Xt timer of the program's context.
class PauseMarker : public testing::Test {
protected:
    void SetUp() override {
        qzfake::clear();
        XtToolkitInitialize();
        // Each test has a context of its own, so a timer left armed by an earlier test cannot fire
        // in this one.
        app_c = XtCreateApplicationContext();
        mkdir("/usr/QZ/conf", 0755);
        unlink(marker);
        pauseState = 0;
        pauseCheckInterval = 10;
    }
    void TearDown() override { unlink(marker); }
    std::string check() {
        return stderrOf([] { CheckPause(nullptr, nullptr); });
    }
    // Lets the re-armed check run once.
    void nextCheck() {
        // A timer counts as pending only when it is due. Waiting for that with a limit makes a
        // check that was not re-armed fail here instead of blocking in XtAppProcessEvent.
        ASSERT_TRUE(qztest::eventually([] { return (XtAppPending(app_c) & XtIMTimer) != 0; }, 5000));
        stderrOf([] { XtAppProcessEvent(app_c, XtIMTimer); });
    }
};

TEST_F(PauseMarker, TheDaemonPausesWhileTheFileExistsWithoutADialog) {
    daemonMode = 1;
    EXPECT_EQ("", check());
    EXPECT_EQ(0, pauseState);
    qztest::writeFile(marker, "");
    EXPECT_EQ("\nqzw : About to pause.  \n", check());
    EXPECT_EQ(1, pauseState);
    EXPECT_EQ("", check()) << "paused already: nothing more";
    unlink(marker);
    EXPECT_EQ("qzw : About to resume.  \n", check());
    EXPECT_EQ(0, pauseState);
    EXPECT_TRUE(qzfake::callsTo("showHotBackupWait").empty());
    EXPECT_TRUE(qzfake::callsTo("closeHotBackupWait").empty());
}

TEST_F(PauseMarker, AnOperatorPausesOnlyOnceTheDialogIsShown) {
    daemonMode = 0;
    qztest::writeFile(marker, "");
    // Holds for one call: the first check is refused and pauseState stays 0, and the second gets
    // the default 0 and pauses, which makes the two calls counted below.
    qzfake::returns<int>("showHotBackupWait", 1);  // no submap window yet
    check();
    EXPECT_EQ(0, pauseState);
    nextCheck();  // the re-armed check tries again
    EXPECT_EQ(1, pauseState);
    EXPECT_EQ(2u, qzfake::callsTo("showHotBackupWait").size());
    unlink(marker);
    nextCheck();
    EXPECT_EQ(0, pauseState);
    EXPECT_EQ(1u, qzfake::callsTo("closeHotBackupWait").size());
}

// Both ways set one flag: a pause by the manager is resumed by the next check
// when no marker exists.
TEST_F(PauseMarker, ACheckWithoutMarkerResumesAPauseOfTheManager) {
    daemonMode = 1;
    // The state a PAUSE command leaves behind, here with no marker file.
    pauseState = 1;
    EXPECT_EQ("qzw : About to resume.  \n", check());
    EXPECT_EQ(0, pauseState);
}

}  // namespace
