// A log-on session at a real zrsecd outlives the daemon's restart, whether
// it was stopped or killed: a new process of the session finds it through
// its login cache and is answered without a new log-on. A session whose
// user may no longer be logged on is not taken again, and its cache goes.
// The saved sessions are root's alone and hold no passkey; a file that
// could be another's, or a link in its place, is not believed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>

#include "qztest.h"
#include "secclient.h"
#include "secdaemon.h"
#include "secpeer.h"
#include "secprofiles.h"
#include "zrgss/zelta_fcc.h"
#include "zrsdaemon.h"

namespace {

const char* kConf = "/usr/QZ/security/conf/sec.conf";
const char* kSessions = "/usr/QZ/security/conf/sessions";
const char* kPassword = "alice-pw";

// Outside zrsecd's process: what a new process of the session is answered
// for a target its group may read (0 granted, else the failing status; 99
// when no session is found through the login cache).
int readViewer() {
    return secpeer::inSession([] {
        int authorized = 0, status = 0;
        zrs_isClientAuthorized("viewer", "r", &authorized, &status);
        return status ? status : authorized == 1 ? 0 : 98;
    });
}

class SessionRestart : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(secpeer::prepareDaemon(&port_));
        ASSERT_EQ(system("mkdir -p /usr/QZ/security/C/Users /usr/QZ/security/C/Groups /usr/QZ/security/C/Domains && "
                         "install -d -m 1733 /usr/QZ/security/cache && chmod 0755 /usr/QZ/security/conf"),
                  0);
        ASSERT_TRUE(secpeer::writeGroup("ops"));
        ASSERT_TRUE(secpeer::writeDomain("ops", "app", {{"viewer", "r"}}));
        ASSERT_TRUE(writeAlice("00:00", "24:00"));
        secpeer::seedCache("alice@SEKVO", secpeer::passkeyOf(kPassword), ZELTA_FCC_CREATE | ZELTA_FCC_USER_DEFAULT);
        chmod("/usr/QZ/sockets", 0755);
        qztest::writeFile(kConf, "SECURITY_LEVEL_FLAG = ON\n", 0644);
    }
    void TearDown() override { secpeer::stopZrsecd(pid_); }

    static ::testing::AssertionResult writeAlice(const std::string& start, const std::string& end) {
        secpeer::UserProfile alice{"alice", kPassword, {"ops"}};
        alice.start = start;
        alice.end = end;
        return secpeer::writeUser(alice);
    }
    void start() { ASSERT_TRUE(secpeer::startZrsecd(&pid_)); }
    void restart(int signal) {
        if (signal == SIGTERM) {
            secpeer::stopZrsecd(pid_);
        } else {
            ASSERT_EQ(0, kill(pid_, signal));
            ASSERT_NE(-1, qztest::waitExit(pid_, 20000));
        }
        pid_ = -1;
        ASSERT_NO_FATAL_FAILURE(start());
    }
    void logOn() {
        ASSERT_EQ(0, secpeer::loginFromOwnProcess("alice", "ops", secpeer::passkeyOf(kPassword)));
        ASSERT_EQ(0, readViewer());
    }
    static std::string daemonErr() { return qztest::readFile("/tmp/zrsecd.err"); }

    uint16_t port_ = 0;
    pid_t pid_ = -1;
};

TEST_F(SessionRestart, ASessionIsKeptWhenTheDaemonIsStoppedOrKilled) {
    start();
    ASSERT_NO_FATAL_FAILURE(logOn());
    for (int signal : {SIGTERM, SIGKILL, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        // Written when the session began: a kill leaves it as it was.
        struct stat st;
        ASSERT_EQ(0, lstat(kSessions, &st));
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(0u, st.st_uid);
        EXPECT_EQ(0600u, st.st_mode & 07777);
        const std::string saved = qztest::readFile(kSessions);
        EXPECT_NE(std::string::npos, saved.find("\nalice ops root ")) << saved;
        EXPECT_EQ(std::string::npos, saved.find(secpeer::passkeyOf(kPassword))) << saved;
        ASSERT_NO_FATAL_FAILURE(restart(signal));
        EXPECT_EQ(0, readViewer()) << daemonErr();
    }
    // A logout ends it for good: the next run knows none.
    EXPECT_EQ(0, secpeer::logoutFromOwnProcess("alice"));
    EXPECT_EQ(std::string::npos, qztest::readFile(kSessions).find("alice"));
    ASSERT_NO_FATAL_FAILURE(restart(SIGTERM));
    EXPECT_EQ(99, readViewer());
}

TEST_F(SessionRestart, ASessionThatEndedWhileTheDaemonWasDownIsNotTakenAgain) {
    struct Ending {
        const char* name;
        std::function<void()> meanwhile;
    } cases[] = {
        // The administrator narrowed alice's hours to a window that is not now.
        {"past its permitted time",
         [] {
             const time_t now = time(nullptr);
             struct tm t;
             localtime_r(&now, &t);
             ASSERT_TRUE(t.tm_hour < 20 ? writeAlice("22:00", "23:00") : writeAlice("01:00", "02:00"));
         }},
        // The map program that logged it on ended meanwhile (its log-off
        // could not reach the daemon): its pid in the record names nobody.
        {"its map program gone",
         [] {
             const pid_t gone = qztest::startProgram({"/bin/true"});
             ASSERT_NE(-1, qztest::waitExit(gone, 20000));
             const std::string path = "/usr/QZ/security/cache/U0." + zrsd_stationName();
             std::string record = qztest::readFile(path);
             ASSERT_EQ(824u, record.size());
             const int32_t pid = gone;
             memcpy(&record[300], &pid, sizeof pid);
             qztest::writeFile(path, record, 0600);
         }},
        // No process of hers could find it any more.
        {"its login cache gone", [] { ASSERT_EQ(0, system("rm -f /usr/QZ/security/cache/U0.*")); }},
    };
    start();
    for (const Ending& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(logOn());
        secpeer::stopZrsecd(pid_);
        pid_ = -1;
        ASSERT_NO_FATAL_FAILURE(c.meanwhile());
        ASSERT_NO_FATAL_FAILURE(start());
        // Its cache is gone with it: no process finds the session.
        EXPECT_EQ(99, readViewer()) << daemonErr();
        EXPECT_EQ(std::string::npos, qztest::readFile(kSessions).find("alice"));
        EXPECT_NE(std::string::npos, daemonErr().find("Session of alice at root@")) << daemonErr();
        // Within her hours again, she logs on anew: nothing holds her client.
        ASSERT_TRUE(writeAlice("00:00", "24:00"));
        ASSERT_NO_FATAL_FAILURE(logOn());
        ASSERT_EQ(0, secpeer::logoutFromOwnProcess("alice"));
    }
}

TEST_F(SessionRestart, SavedSessionsThatAreNotRootsAloneAreNotBelieved) {
    struct Tampering {
        const char* name;
        const char* command;   // run on the saved file while the daemon is down
    } cases[] = {
        {"a link to root's copy", "cp -p $F /tmp/sessions.copy && rm $F && ln -s /tmp/sessions.copy $F"},
        {"writable by the group", "chmod 0660 $F"},
        {"another's file", "chown 1:1 $F"},
        {"no run named", "sed -i 1d $F"},
    };
    start();
    for (const Tampering& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(logOn());
        secpeer::stopZrsecd(pid_);
        pid_ = -1;
        const std::string command = std::string("F=") + kSessions + "; " + c.command;
        ASSERT_EQ(0, system(command.c_str()));
        ASSERT_NO_FATAL_FAILURE(start());
        // A new run: the cache names the old one and is discarded, or,
        // begun within the same second, finds no session at the daemon.
        const int rc = readViewer();
        EXPECT_TRUE(rc == 99 || rc == 36) << rc << "\n" << daemonErr();
        // The file in the place is root's own again; a link's target is
        // never written through.
        struct stat st;
        ASSERT_EQ(0, lstat(kSessions, &st));
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(0u, st.st_uid);
        EXPECT_EQ(0600u, st.st_mode & 07777);
        if (!strncmp(c.name, "a link", 6)) {
            EXPECT_NE(std::string::npos, qztest::readFile("/tmp/sessions.copy").find("\nalice ops root "));
        }
    }
}

}  // namespace
