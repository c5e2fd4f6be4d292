// zrauth against a real zrsecd: a user logs in with the password on a
// descriptor and out again; wrong passwords, passwords on the command line
// and missing descriptors are refused.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "qztest.h"
#include "secdaemon.h"
#include "secpeer.h"
#include "secprofiles.h"
#include "zrsec.h"

namespace {

std::string hostName() {
    char name[256] = "";
    gethostname(name, sizeof name - 1);
    return name;
}

class Zrauth : public ::testing::Test {
protected:
    void SetUp() override {
        secpeer::installEngine();
        port_ = qztest::freeLoopbackPort();
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrsecd " + std::to_string(port_) + "/tcp\n"));
        ASSERT_EQ(system("install -d -m 0755 /usr/QZ/security /usr/QZ/security/conf && "
                         "install -d -m 0700 /usr/QZ/security/Daemons && "
                         "install -d -m 01733 /usr/QZ/security/cache"),
                  0);
        secpeer::writeSeeds();
        chmod("/usr/QZ/sockets", 0755);
        chmod("/tmp", 01777);
        qztest::writeFile("/tmp/admin.pw", "Adm1nPassw0rd\n", 0600);
        auto init = qztest::runProgram({qztest::binPath("zrsecinit"), "-p", "/tmp/admin.pw"});
        ASSERT_EQ(init.exitCode(), 0) << init.out << init.err;
        ASSERT_TRUE(secpeer::writeUser({"alice", "alice-pw", {"users"}}));
        ASSERT_TRUE(secpeer::writeGroup("users"));
        ASSERT_TRUE(secpeer::startZrsecd(&pid_, {}));
    }
    void TearDown() override { secpeer::stopZrsecd(pid_); }
    // zrauth as the unprivileged user nobody, with the given standard input,
    // in a session of its own: no terminal the test was started from is
    // there to ask on.
    static qztest::RunResult zrauth(const std::vector<std::string>& args, const std::string& input = "",
                                    const std::vector<std::string>& env = {}) {
        std::vector<std::string> argv{"/usr/bin/setsid", "--wait", "/usr/bin/setpriv", "--reuid=65534",
                                      "--regid=65534", "--clear-groups", qztest::binPath("zrauth")};
        argv.insert(argv.end(), args.begin(), args.end());
        return qztest::runProgram(argv, input, env);
    }
    static std::string cacheFile() { return "/usr/QZ/security/cache/U65534." + hostName(); }
    static bool cached() { return !qztest::readFile(cacheFile()).empty(); }

    uint16_t port_ = 0;
    pid_t pid_ = -1;
};

TEST_F(Zrauth, LoginAndLogoutWithThePasswordOnADescriptor) {
    auto in = zrauth({"-login", "-u", "alice,users", "-f", "0"}, "alice-pw\n");
    EXPECT_EQ(in.exitCode(), 0) << in.out << in.err;
    EXPECT_TRUE(cached());
    // The map program's form: the session exists already.
    auto again = zrauth({"-login", "-u", "alice,users", "-f", "0", "qzw_binary"}, "alice-pw\n");
    EXPECT_EQ(again.exitCode(), 0) << again.out << again.err;

    auto out = zrauth({"-logout", "qzw_binary"});
    EXPECT_EQ(out.exitCode(), 0) << out.out << out.err;
    EXPECT_FALSE(cached());
    auto twice = zrauth({"-logout"});
    EXPECT_EQ(twice.exitCode(), 36) << twice.out << twice.err;
    EXPECT_EQ("zrauth: not logged on: there is no session to log off\n", twice.err);
}

// A program started in the background logs on with the login and the
// password its starter put on an inherited descriptor; without them there it
// falls back to the terminal, and a login on the command line keeps the
// descriptor from being read at all.
TEST_F(Zrauth, TheLoginOfABackgroundProgramComesThroughItsDescriptor) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        std::string fd;
        int exit;
    } cases[] = {
        {"login and password on it", {"-login", "qzw_binary"}, "alice,users\nalice-pw\n", "0", 0},
        {"a spent descriptor: no terminal to ask", {"-login", "qzw_binary"}, "", "0", 1},
        {"no password after the login", {"-login", "qzw_binary"}, "alice,users\n", "0", 1},
        {"a descriptor that is not open", {"-login", "qzw_binary"}, "alice,users\nalice-pw\n", "9", 1},
        {"not a number", {"-login", "qzw_binary"}, "alice,users\nalice-pw\n", "0x", 1},
        {"the command line names the login", {"-login", "-u", "alice,users"}, "alice,users\nalice-pw\n", "0", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = zrauth(c.args, c.input, {"ZRAUTH_FD=" + c.fd});
        EXPECT_EQ(r.exitCode(), c.exit) << r.out << r.err;
        EXPECT_EQ(cached(), c.exit == 0);
        if (cached()) {
            auto out = zrauth({"-logout", "qzw_binary"});
            EXPECT_EQ(out.exitCode(), 0) << out.out << out.err;
        }
    }
}

TEST_F(Zrauth, RefusedLogins) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        int exit;   // -1: refused, whatever the status
    } cases[] = {
        {"wrong password", {"-login", "-u", "alice,users", "-f", "0"}, "not-her-pw\n", -1},
        {"empty password", {"-login", "-u", "alice,users", "-f", "0"}, "\n", 1},
        {"password on the command line", {"-login", "-u", "alice,users", "alice-pw"}, "", 1},
        {"descriptor not open", {"-login", "-u", "alice,users", "-f", "9"}, "alice-pw\n", 1},
        {"no terminal to ask", {"-login", "-u", "alice,users"}, "alice-pw\n", 1},
        {"no action", {"-u", "alice"}, "", 1},
        {"logout takes no password", {"-logout", "-f", "0"}, "alice-pw\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = zrauth(c.args, c.input);
        if (c.exit == -1) {
            EXPECT_GT(r.exitCode(), 0) << r.out << r.err;
        } else {
            EXPECT_EQ(r.exitCode(), c.exit) << r.out << r.err;
        }
        EXPECT_FALSE(cached());
    }
}

// A refusal tells the operator what to do: name a group of the user's, or
// wait out the lock that follows the wrong passwords.
TEST_F(Zrauth, RefusalsSayHowToGoOn) {
    auto group = zrauth({"-login", "-u", "alice", "-f", "0"}, "alice-pw\n");
    EXPECT_EQ(28, group.exitCode()) << group.out << group.err;
    EXPECT_NE(std::string::npos, group.err.find("Group name 'Oper', not valid.\n")) << group.err;
    EXPECT_NE(std::string::npos, group.err.find("as in -u alice,group")) << group.err;

    ZRSContext settings(SERVER_t);
    const int limit = settings.get_login_retry_limit();
    ASSERT_GT(limit, 0);
    // zrauth runs as nobody, a user of the station, whom the daemon tells
    // the limit its log-ons are under.
    const std::string hint = "after " + std::to_string(limit) +
                             " wrong passwords in a row alice is locked for 15 "
                             "minutes, and until then even the right password is refused\n";
    for (int i = 0; i < limit; ++i) {
        // Refused while the security context is made, and told as the
        // wrong password it is, with the lock it leads to.
        auto wrong = zrauth({"-login", "-u", "alice,users", "-f", "0"}, "not-her-pw\n");
        EXPECT_EQ(37, wrong.exitCode()) << wrong.err;
        EXPECT_NE(std::string::npos, wrong.err.find("Password was not valid.\n")) << wrong.err;
        EXPECT_NE(std::string::npos, wrong.err.find(hint)) << wrong.err;
    }
    auto locked = zrauth({"-login", "-u", "alice,users", "-f", "0"}, "alice-pw\n");
    EXPECT_EQ(37, locked.exitCode()) << locked.out << locked.err;
    EXPECT_NE(std::string::npos, locked.err.find(hint)) << locked.err;
    EXPECT_FALSE(cached());
}

// A log-on from an account that holds a session gives that session's user
// and group or nothing: another user, or the same user in another group, is
// refused with the session named, and the session (its credential too, which
// the daemon binds later programs by) stays as it was.
TEST_F(Zrauth, ALogOnThatDoesNotGiveWhatWasAskedForFailsAndKeepsTheSessionHeld) {
    ASSERT_TRUE(secpeer::writeGroup("ops"));
    ASSERT_TRUE(secpeer::writeUser({"carol", "carol-pw", {"users", "ops"}}));
    auto in = zrauth({"-login", "-u", "carol,users", "-f", "0"}, "carol-pw\n");
    ASSERT_EQ(0, in.exitCode()) << in.err;
    struct Case {
        const char* what;
        const char* login;
        const char* password;
    } cases[] = {
        {"another user", "alice,users", "alice-pw\n"},
        {"the same user in another group", "carol,ops", "carol-pw\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto again = zrauth({"-login", "-u", c.login, "-f", "0"}, c.password);
        EXPECT_EQ(34, again.exitCode()) << again.err;
        EXPECT_NE(std::string::npos,
                  again.err.find("This account holds the session of carol (group users) on this host; log off "
                                 "first to log on as " +
                                 std::string(c.login) + "."))
            << again.err;
        EXPECT_NE(std::string::npos, again.err.find("the session this account held stays as it was")) << again.err;
        // The daemon still binds the account to carol's session.
        auto map = zrauth({"-login", "qzw_binary"});
        EXPECT_EQ(0, map.exitCode()) << map.err;
        EXPECT_EQ("zrauth: the map program runs under the session of carol (group users)\n", map.err);
    }
    auto out = zrauth({"-logout"});
    EXPECT_EQ(0, out.exitCode()) << out.err;
    EXPECT_FALSE(cached());
}

// What the user typed wrong is said in words, whether the daemon or zrauth
// found it.
TEST_F(Zrauth, AMistakeInTheNamesIsSaidInWords) {
    struct Case {
        const char* login;
        int exit;
        const char* text;
    } cases[] = {
        {"nosuchus,users", 30, "User name 'nosuchus', not valid.\n"},
        {"alice,nosuchgr", 28, "Group name 'nosuchgr', not valid.\n"},
        {"alice,toolonggroup", 28, "Group name 'toolonggroup' is longer than 8 characters.\n"},
        {"aliceandmore,users", 30, "User name 'aliceandmore' is longer than 8 characters.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login);
        auto r = zrauth({"-login", "-u", c.login, "-f", "0"}, "alice-pw\n");
        EXPECT_EQ(c.exit, r.exitCode()) << r.err;
        EXPECT_NE(std::string::npos, r.err.find(c.text)) << r.err;
        EXPECT_FALSE(cached());
    }
}

// The map program started where nothing can ask for a login (qzw from a
// script right after the log-on in the same shell) runs under the session
// opened before, and leaves it open; with no session it says what to do.
TEST_F(Zrauth, TheMapProgramWithoutATerminalRunsUnderTheSessionOpenedBefore) {
    auto none = zrauth({"-login", "qzw_binary"});
    EXPECT_EQ(1, none.exitCode()) << none.err;
    EXPECT_NE(std::string::npos, none.err.find("no session to run under: log on first")) << none.err;
    EXPECT_FALSE(cached());

    auto in = zrauth({"-login", "-u", "alice,users", "-f", "0"}, "alice-pw\n");
    ASSERT_EQ(0, in.exitCode()) << in.err;
    auto map = zrauth({"-login", "qzw_binary"});
    EXPECT_EQ(0, map.exitCode()) << map.err;
    EXPECT_EQ("zrauth: the map program runs under the session of alice (group users)\n", map.err);
    EXPECT_TRUE(cached());
    auto out = zrauth({"-logout"});
    EXPECT_EQ(0, out.exitCode()) << out.err;
    EXPECT_FALSE(cached());
}

// The login cache is nobody's own file, which nobody may write as it likes:
// the map program runs under no session the security daemon does not bind
// it to. Neither one the daemon has ended (a cache kept past its log-off)
// nor one of another user (bob, logged on from root's account) that the
// cache names.
TEST_F(Zrauth, TheMapProgramWithoutATerminalTakesNoSessionOnTheCachesWordAlone) {
    ASSERT_TRUE(secpeer::writeUser({"bob", "bob-pw", {"users"}}));
    auto bob = qztest::runProgram({qztest::binPath("zrauth"), "-login", "-u", "bob,users", "-f", "0"}, "bob-pw\n");
    ASSERT_EQ(0, bob.exitCode()) << bob.err;
    auto in = zrauth({"-login", "-u", "alice,users", "-f", "0"}, "alice-pw\n");
    ASSERT_EQ(0, in.exitCode()) << in.err;
    const std::string alices = qztest::readFile(cacheFile());
    ASSERT_EQ(size_t(ZRS_LOGINFO_SIZE), alices.size());
    auto plant = [&](const std::string& bytes) {
        qztest::writeFile(cacheFile(), bytes, 0600);
        ASSERT_EQ(0, chown(cacheFile().c_str(), 65534, 65534));
    };
    ZRSLogInfo record;
    ASSERT_EQ(0, zrs_unpackLogInfo(reinterpret_cast<const unsigned char*>(alices.data()), record));
    snprintf(record.zrlogin, sizeof record.zrlogin, "bob");
    unsigned char bobs[ZRS_LOGINFO_SIZE];
    zrs_packLogInfo(record, bobs);
    ASSERT_NO_FATAL_FAILURE(plant(std::string(reinterpret_cast<const char*>(bobs), sizeof bobs)));
    auto asBob = zrauth({"-login", "qzw_binary"});
    EXPECT_EQ(36, asBob.exitCode()) << asBob.err;
    EXPECT_EQ(std::string::npos, asBob.err.find("runs under the session")) << asBob.err;
    EXPECT_NE(std::string::npos, asBob.err.find("knows no session of bob for this account")) << asBob.err;

    ASSERT_NO_FATAL_FAILURE(plant(alices));
    auto out = zrauth({"-logout"});
    ASSERT_EQ(0, out.exitCode()) << out.err;
    ASSERT_NO_FATAL_FAILURE(plant(alices));
    auto ended = zrauth({"-login", "qzw_binary"});
    EXPECT_EQ(36, ended.exitCode()) << ended.err;
    EXPECT_EQ(std::string::npos, ended.err.find("runs under the session")) << ended.err;
    EXPECT_NE(std::string::npos, ended.err.find("knows no session of alice for this account")) << ended.err;
    // A log-off on the cache of a session that has ended says so too.
    ASSERT_NO_FATAL_FAILURE(plant(alices));
    auto stale = zrauth({"-logout"});
    EXPECT_EQ(36, stale.exitCode()) << stale.err;
    EXPECT_EQ("zrauth: not logged on: the security daemon holds no session of this account to log off\n", stale.err);
}

}  // namespace
