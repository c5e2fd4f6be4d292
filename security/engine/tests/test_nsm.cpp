// The security-manager calls against our own authentication server zrauthd
// (started from /usr/QZ/bin for each case): log-on and the cache it writes,
// password and key changes, pass tickets, the token-card PIN, the server's
// faults, and the files kept for the server's information.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "authserver_fixture.h"
#include "enginetest.h"
#include "qztest.h"
#include "zrgss/zelta_crypto.h"
#include "zrgss/zelta_files.h"
#include "zrgss/zelta_gss.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_nsm.h"
#include "zrgss/zelta_session.h"
#include "zrgss/zelta_ticket.h"

namespace {

using authserver::kDaemonKey;
using authserver::kDb;
using authserver::kSocket;
using authserver::keyHex;
using authserver::nameText;

const char* kLog = "/tmp/as/passtickets";

NSM_DATA pw(const char* text) {
    return NSM_DATA{static_cast<uint32_t>(strlen(text)), reinterpret_cast<unsigned char*>(const_cast<char*>(text))};
}

class Server : public authserver::AuthServerTest {
protected:
    void TearDown() override {
        AuthServerTest::TearDown();
        zelta_set_as_wait_limits(0, 0);
    }
    std::vector<std::string> serverArgs() override {
        return {"--passticket-log", kLog, "--files", "/tmp/as"};
    }
};

}  // namespace

TEST_F(Server, LoginWritesTheDefaultCacheThatAcquiringCredentialsAccepts) {
    start();
    uint32_t minor = 99;
    NSM_DATA p = pw("secret1");
    ASSERT_EQ(nsm_login(&minor, "alice", &p, 0), 0u) << minor;
    OM_uint32 gminor = 0, life = 0;
    gss_cred_id_t cred = nullptr;
    ASSERT_EQ(gss_acquire_cred(&gminor, nullptr, 0, nullptr, 0, &cred, nullptr, &life), GSS_S_COMPLETE)
        << gminor;
    // The default lifetime of the configuration (8 hours), counted from now.
    EXPECT_GT(life, 8u * 3600 - 120);
    EXPECT_LE(life, 8u * 3600 + 60);
    gss_release_cred(&gminor, &cred);
    // A wrong password gets nothing; log-off removes the cache.
    NSM_DATA wrong = pw("secret2");
    EXPECT_EQ(nsm_login(&minor, "alice", &wrong, 0), static_cast<nsm_error_code>(NSM_E_AUTH));
    EXPECT_EQ(nsm_logoff(), 0u);
    EXPECT_EQ(nsm_logoff(), static_cast<nsm_error_code>(NSM_E_NO_CACHE));
}

TEST_F(Server, RelayedLoginUsesTheHandleOnce) {
    start();
    uint32_t minor = 0;
    NSM_DATA p = pw("secret1"), request = {0, nullptr}, reply = {0, nullptr};
    NSM_Session_Handle handle = nullptr;
    ASSERT_EQ(nsm_compose_login_request(&minor, "alice", &p, 2, &request, &handle), 0u);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(nsm_forward_to_AS(&minor, &request, &reply), 0u) << minor;
    EXPECT_EQ(request.data, nullptr);
    EXPECT_EQ(nsm_process_login_reply(&minor, &reply, handle), 0u) << minor;
    OM_uint32 gminor = 0, life = 0;
    gss_cred_id_t cred = nullptr;
    EXPECT_EQ(gss_acquire_cred(&gminor, nullptr, 0, nullptr, 0, &cred, nullptr, &life), GSS_S_COMPLETE);
    EXPECT_LE(life, 2u * 3600 + 60);
    gss_release_cred(&gminor, &cred);
}

TEST_F(Server, ForgedServerTokenLeavesNoCache) {
    start({"--fault", "bad-token"});
    uint32_t minor = 0;
    NSM_DATA p = pw("secret1");
    EXPECT_EQ(nsm_login(&minor, "alice", &p, 0), static_cast<nsm_error_code>(NSM_E_AUTH));
    EXPECT_EQ(minor, static_cast<uint32_t>(NSM_M_TOKEN));
    EXPECT_EQ(nsm_logoff(), static_cast<nsm_error_code>(NSM_E_NO_CACHE));
}

// A server whose clock is ahead answers with its time; the client corrects
// its clock once and tries again, but only within the configured bound.
TEST_F(Server, ClockErrorRetriesOnceWithABoundedCorrection) {
    start({"--clock-offset", "600", "--tolerance", "30"});
    struct Case {
        int32_t bound;
        nsm_error_code major;
        uint32_t minor;
        int32_t skew;
    } cases[] = {
        {300, NSM_E_AUTH, NSM_M_SERVER_CLOCK, 0},
        {3600, 0, 0, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        nsm_set_max_clock_correction(c.bound);
        uint32_t minor = 0;
        NSM_DATA p = pw("secret1");
        EXPECT_EQ(nsm_login(&minor, "alice", &p, 0), c.major);
        EXPECT_EQ(minor, c.minor);
        EXPECT_NEAR(get_clock_skew(), c.skew, 3);
    }
}

TEST_F(Server, PasswordChangeDirectAndRelayedWithItsRepeat) {
    start();
    uint32_t minor = 0;
    EXPECT_EQ(nsm_change_pw(&minor, "alice", "secret1", "secret1"), static_cast<nsm_error_code>(NSM_E_PASSWORD));
    ASSERT_EQ(nsm_change_pw(&minor, "alice", "secret1", "newpw1"), 0u) << minor;
    NSM_DATA oldP = pw("secret1"), newP = pw("newpw1");
    EXPECT_EQ(nsm_login(&minor, "alice", &oldP, 0), static_cast<nsm_error_code>(NSM_E_AUTH));
    EXPECT_EQ(nsm_login(&minor, "alice", &newP, 0), 0u) << minor;
    // The database stays private after the server rewrote it.
    struct stat st;
    ASSERT_EQ(stat(kDb, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Relayed: the same request sent twice; the second answer says the
    // change was already made, which counts as success.
    NSM_DATA request = {0, nullptr};
    NSM_Session_Handle h1 = nullptr, h2 = nullptr;
    ASSERT_EQ(nsm_compose_cpw_request(&minor, "alice", "newpw1", "third3", &request, &h1), 0u);
    std::string bytes(reinterpret_cast<char*>(request.data), request.length);
    NSM_DATA again = {request.length, static_cast<unsigned char*>(malloc(request.length))};
    memcpy(again.data, bytes.data(), bytes.size());
    // The second handle expects the tokens of the first request.
    h2 = calloc(1, sizeof(zelta_req_NSM_info));
    auto* i1 = static_cast<zelta_req_NSM_info*>(h1);
    auto* i2 = static_cast<zelta_req_NSM_info*>(h2);
    zelta_copy_data_contents(&i1->zdNSMReq, &i2->zdNSMReq);
    zelta_copy_data_contents(&i1->zdNSMEncReq, &i2->zdNSMEncReq);
    NSM_DATA reply = {0, nullptr}, reply2 = {0, nullptr};
    ASSERT_EQ(nsm_forward_to_AS(&minor, &request, &reply), 0u);
    EXPECT_EQ(nsm_process_cpw_reply(&minor, &reply, h1), 0u);
    ASSERT_EQ(nsm_forward_to_AS(&minor, &again, &reply2), 0u);
    EXPECT_EQ(nsm_process_cpw_reply(&minor, &reply2, h2), 0u);
    NSM_DATA third = pw("third3");
    EXPECT_EQ(nsm_login(&minor, "alice", &third, 0), 0u);
}

TEST_F(Server, InstalledDaemonKeyIsCheckedAndRekeyedAtTheServer) {
    start();
    uint32_t minor = 0;
    NSM_DATA seven = {7, reinterpret_cast<unsigned char*>(const_cast<char*>(kDaemonKey.data()))};
    NSM_DATA nine = pw("123456789");
    EXPECT_EQ(nsm_install_key(&minor, 1, "zrsecd", 2, &seven, nullptr), static_cast<nsm_error_code>(NSM_E_RAW_KEY));
    EXPECT_EQ(nsm_install_key(&minor, 1, "zrsecd", 1, &nine, nullptr), static_cast<nsm_error_code>(NSM_E_ARGUMENT));
    NSM_DATA key = {8, reinterpret_cast<unsigned char*>(const_cast<char*>(kDaemonKey.data()))};
    ASSERT_EQ(nsm_install_key(&minor, 1, "zrsecd", 2, &key, nullptr), 0u) << minor;
    EXPECT_EQ(nsm_server_check(&minor, "zrsecd"), 0u) << minor;
    // The same raw key again is refused before anything is sent.
    EXPECT_EQ(nsm_server_rekey(&minor, "zrsecd", nullptr, 2, &key), static_cast<nsm_error_code>(NSM_E_RAW_KEY));
    NSM_DATA fresh = {0, nullptr};
    ASSERT_EQ(nsm_server_rekey(&minor, "zrsecd", nullptr, 2, &fresh), 0u) << minor;
    // Cache and server now share a new key: the check succeeds again and the
    // server's database no longer holds the installed one.
    EXPECT_EQ(nsm_server_check(&minor, "zrsecd"), 0u) << minor;
    EXPECT_EQ(qztest::readFile(kDb).find(enginetest::hex(
                  reinterpret_cast<const unsigned char*>(kDaemonKey.data()), 8)),
              std::string::npos);
}

TEST_F(Server, PassTicketIsTheOneTheServerIssued) {
    start();
    uint32_t minor = 0;
    NSM_DATA p = pw("secret1"), ticket = {0, nullptr};
    EXPECT_EQ(nsm_get_passticket(&minor, nullptr, "USER12345", "APPL", "SYS1", &ticket),
              static_cast<nsm_error_code>(NSM_E_ARGUMENT));
    EXPECT_EQ(minor, static_cast<uint32_t>(NSM_M_DLOK_USER));
    ASSERT_EQ(nsm_login(&minor, "alice", &p, 0), 0u);
    ASSERT_EQ(nsm_get_passticket(&minor, nullptr, "USER1234", "APPL", "SYS1", &ticket), 0u) << minor;
    ASSERT_EQ(ticket.length, 8u);
    EXPECT_EQ(ticket.data[8], 0);
    const std::string issued = reinterpret_cast<char*>(ticket.data);
    const std::string log = qztest::readFile(kLog);
    EXPECT_NE(log.find("USER1234 " + nameText("APPL/SYS1") + " " + issued + " " + nameText("alice")),
              std::string::npos)
        << log;
    EXPECT_EQ(nsm_free_data(&minor, &ticket), 0u);
    EXPECT_EQ(ticket.data, nullptr);
    // A user name with a line end in it stays on its own line of the log.
    ASSERT_EQ(nsm_get_passticket(&minor, nullptr, "US\nER", "APPL", "SYS1", &ticket), 0u) << minor;
    EXPECT_EQ(nsm_free_data(&minor, &ticket), 0u);
    const std::string after = qztest::readFile(kLog);
    EXPECT_NE(after.find("\nUS\\nER " + nameText("APPL/SYS1") + " "), std::string::npos) << after;
    EXPECT_EQ(after.find("\nER "), std::string::npos) << after;
}

TEST_F(Server, SilentServerAndOverLongRequestFailAsCommunication) {
    start({"--fault", "silent"});
    zelta_set_as_wait_limits(200, 600);
    uint32_t minor = 0;
    NSM_DATA p = pw("secret1");
    EXPECT_EQ(nsm_login(&minor, "alice", &p, 0), static_cast<nsm_error_code>(NSM_E_COMM));
    EXPECT_EQ(minor, static_cast<uint32_t>(GXQ_E_AS_NO_ANSWER));
    NSM_DATA big = {ZELTA_AS_MAX_REQUEST + 1, static_cast<unsigned char*>(calloc(ZELTA_AS_MAX_REQUEST + 1, 1))};
    NSM_DATA reply = {0, nullptr};
    EXPECT_EQ(nsm_forward_to_AS(&minor, &big, &reply), static_cast<nsm_error_code>(NSM_E_COMM));
    EXPECT_EQ(minor, static_cast<uint32_t>(GXQ_E_AS_TOO_LONG));
    EXPECT_EQ(big.data, nullptr);
}

TEST_F(Server, TokenCardPinFromTheAnswerMustFitItsField) {
    struct Case {
        std::vector<std::string> args;
        nsm_error_code major;
        const char* pin;
    } cases[] = {
        {{}, 0, "123"},
        {{"--fault", "long-pin"}, NSM_E_PIN, "old"},
    };
    for (const auto& c : cases) {
        start(c.args);
        sdi_pin_data data;
        memset(&data, 0, sizeof data);
        strcpy(data.acUserName, "alice");
        strcpy(data.acNewPin, "123");
        uint32_t minor = 0;
        sdi_pin_data before = data;
        if (c.major) strcpy(data.acNewPin, "old");
        EXPECT_EQ(nsm_sdi_setpin(&minor, &data), c.major);
        EXPECT_STREQ(data.acNewPin, c.pin);
        EXPECT_EQ(memcmp(data.acUserName, before.acUserName, sizeof data.acUserName), 0);
        qztest::stopProgram(server_);
        server_ = -1;
    }
}

TEST_F(Server, AccountInformationSplitsApplicationsFromUsers) {
    qztest::writeFile("/tmp/as/ACCOUNTS", "APP1/K1 ABC 01\nAPP2/K2 ABD 02\n~~LAST~~\nuser1\n");
    start();
    uint32_t minor = 0;
    NSM_DATA p = pw("secret1");
    ASSERT_EQ(nsm_login(&minor, "alice", &p, 0), 0u) << minor;
    NSM_BUFFER_U b;
    memset(&b, 0, sizeof b);
    EXPECT_EQ(nsm_get_info(&minor, "alice", 2, nullptr, 1, &b), static_cast<nsm_error_code>(NSM_E_FILE_VERSION));
    ASSERT_EQ(nsm_get_info(&minor, "alice", 2, nullptr, 0, &b), 0u) << minor;
    ASSERT_EQ(b.dlok_info.usrapps_counter, 2);
    ASSERT_EQ(b.dlok_info.usrusers_counter, 1);
    EXPECT_STREQ(b.dlok_info.pprusers_record[0], "user1");
    EXPECT_EQ(nsm_free_buffer(&minor, &b), 0u);
    EXPECT_EQ(nsm_free_buffer(nullptr, nullptr), static_cast<nsm_error_code>(NSM_E_NO_BUFFER));
}

// The information request carries no ticket: the server hands a file only to
// a sender whose own cache holds the server's ticket for the principal it
// names, and never the principal database, which shares the directory here.
TEST_F(Server, FilesGoOnlyToASenderThatProvesItsPrincipal) {
    qztest::writeFile("/tmp/as/ACCOUNTS", "APP1/K1 ABC 01\n~~LAST~~\nuser1\n");
    qztest::writeFile("/tmp/as/USFILE1", "VERSION 5\nREALM R\nserver copy\n");
    start();
    const nsm_error_code refused = static_cast<nsm_error_code>(GXQ_E_TKT_TOKEN);
    // Asks as the given user (root: as this process) and answers the major code.
    auto ask = [](uid_t uid, const char* principal, uint32_t type, const char* name) {
        enginetest::ChildResult r = enginetest::inChild([&] {
            if (uid != 0 && (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 ||
                             setresuid(uid, uid, uid) != 0))
                return std::string("setuid");
            uint32_t minor = 0;
            NSM_BUFFER_U b;
            memset(&b, 0, sizeof b);
            const nsm_error_code rc = nsm_get_info(&minor, principal, type, name, 0, &b);
            if (rc == 0) nsm_free_buffer(&minor, &b);
            return std::to_string(rc);
        });
        return static_cast<nsm_error_code>(atoi(r.value.c_str()));
    };
    // Nobody has logged on yet: every file is refused.
    EXPECT_EQ(ask(0, "alice", 2, nullptr), refused);
    EXPECT_EQ(ask(0, "alice", 3, "USFILE1"), refused);
    uint32_t minor = 0;
    NSM_DATA p = pw("secret1");
    ASSERT_EQ(nsm_login(&minor, "alice", &p, 0), 0u) << minor;
    EXPECT_EQ(ask(0, "alice", 2, nullptr), 0u);
    EXPECT_EQ(ask(0, "alice", 3, "USFILE1"), 0u);
    // Another local user naming alice holds no ticket of hers.
    chmod("/tmp/tkt", 01777);
    EXPECT_EQ(ask(65534, "alice", 2, nullptr), refused);
    // A principal this sender has no ticket for, even one the server knows.
    EXPECT_EQ(ask(0, "zrsecd", 2, nullptr), refused);
    // The database itself, by its name in the files directory.
    EXPECT_EQ(ask(0, "alice", 3, "principals"), static_cast<nsm_error_code>(NSM_E_FILE_NAME));
    // After log-off the ticket is gone and so is the access.
    EXPECT_EQ(nsm_logoff(), 0u);
    EXPECT_EQ(ask(0, "alice", 2, nullptr), refused);
}

// What the server refuses is logged as every daemon logs: each line stamped
// and named, a burst of a kind and then one count, however often a sender
// asks. Every kind a sender can make the server refuse again and again.
TEST_F(Server, RefusalsAreLoggedInBoundedStampedLines) {
    qztest::writeFile("/tmp/as/ACCOUNTS", "APP1/K1 ABC 01\n~~LAST~~\nuser1\n");
    auto login = [] {
        uint32_t minor = 0;
        NSM_DATA p = pw("secret1");
        return nsm_login(&minor, "alice", &p, 0) == 0;
    };
    auto lanPassword = [](const char* user) {
        uint32_t minor = 0;
        NSM_DATA password = {0, nullptr}, exitName = {0, nullptr};
        const nsm_error_code rc = nsm_get_lanpwd(&minor, user, "SRV1", 2, &password, &exitName);
        nsm_free_data(&minor, &password);
        nsm_free_data(&minor, &exitName);
        return rc;
    };
    struct Kind {
        const char* what;
        mode_t lanpwdMode;
        bool loggedOn;
        std::function<nsm_error_code()> ask;
        nsm_error_code answer;
        std::string line;  // what follows "zrauthd[pid]: ", or its beginning
    } kinds[] = {
        {"account information to a request that proves no principal", 0600, false,
         [] {
             uint32_t minor = 0;
             NSM_BUFFER_U b;
             memset(&b, 0, sizeof b);
             return nsm_get_info(&minor, "alice", 2, nullptr, 0, &b);
         },
         static_cast<nsm_error_code>(GXQ_E_TKT_TOKEN),
         "account information refused to a request that proves no principal (alice"},
        {"another user's LAN password", 0600, true, [&] { return lanPassword("bob"); },
         static_cast<nsm_error_code>(NSM_E_LAN_RETRIEVE),
         "a LAN password refused to a principal asking for another user's (" + nameText("alice") + " for bob)"},
        {"a LAN password from a table others may read", 0640, true, [&] { return lanPassword("alice"); },
         static_cast<nsm_error_code>(NSM_E_LAN_RETRIEVE),
         "/tmp/as/lanpwd must be a file of mode 0600 owned by the server; no LAN password is served"},
    };
    int n = 0;
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.what);
        qztest::writeFile("/tmp/as/lanpwd", "alice SRV1 2 pw123 exit1\nbob SRV1 2 bobpw bobexit\n", k.lanpwdMode);
        ASSERT_EQ(0, chmod("/tmp/as/lanpwd", k.lanpwdMode));
        const std::string err = "/tmp/zrauthd." + std::to_string(n++) + ".err";
        if (server_ > 0) qztest::stopProgram(server_);
        server_ = -1;
        ASSERT_NO_FATAL_FAILURE(start({}, err));
        if (k.loggedOn) {
            ASSERT_TRUE(login());
        }
        for (int i = 0; i < 100; ++i) {
            ASSERT_EQ(k.ask(), k.answer) << i;
        }
        ASSERT_TRUE(qztest::eventually(
            [&] { return qztest::readFile(err).find("60 more lines like") != std::string::npos; }, 30000))
            << qztest::readFile(err);
        const std::string refusal = "zrauthd[" + std::to_string(server_) + "]: " + k.line;
        std::istringstream in(qztest::readFile(err));
        int refusals = 0;
        for (std::string line; std::getline(in, line);) {
            if (line.find(" more lines like") != std::string::npos) continue;
            if (line.find(k.line) == std::string::npos) continue;
            ++refusals;
            // "YYYY-mm-dd HH:MM:SS zrauthd[pid]: ..."
            EXPECT_EQ(20u, line.find(refusal)) << line;
        }
        EXPECT_EQ(40, refusals) << qztest::readFile(err);
        nsm_logoff();
    }
}

// A sender's cache that cannot be read (its owner holds the lock) holds up
// only that sender's requests: the server answers others meanwhile, refuses
// a sender's requests beyond a few under way at once (each costs a process),
// and serves the waiting ones once the cache can be read.
TEST_F(Server, ASenderWhoseCacheIsLockedHoldsOnlyItsOwnRequests) {
    qztest::writeFile("/tmp/as/ACCOUNTS", "APP1/K1 ABC 01\n~~LAST~~\nuser1\n");
    start();
    // Each process asks on a reply channel of its own: nothing here opens
    // one before the askers are made.
    EXPECT_EQ(enginetest::inChild([] {
                  uint32_t m = 0;
                  NSM_DATA p = pw("secret1");
                  return std::to_string(nsm_login(&m, "alice", &p, 0));
              }).value,
              "0");
    std::vector<std::string> caches;
    if (DIR* d = opendir("/tmp/tkt/service")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') caches.push_back(std::string("/tmp/tkt/service/") + e->d_name);
        closedir(d);
    }
    ASSERT_EQ(caches.size(), 1u);
    const int lock = open(caches[0].c_str(), O_RDONLY);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);

    // Requests from processes of their own, each answering on a pipe.
    struct Asker {
        pid_t pid = -1;
        int fd = -1;
        std::string result;
        bool done = false;
        void poll() {
            char c;
            ssize_t n;
            while (!done && (n = read(fd, &c, 1)) >= 0) {
                if (n == 0) {
                    done = true;
                    break;
                }
                result += c;
            }
        }
    };
    std::vector<Asker> askers(6);
    const std::string children = "/proc/" + std::to_string(server_) + "/task/" + std::to_string(server_) + "/children";
    for (size_t i = 0; i < askers.size(); ++i) {
        int result[2];
        ASSERT_EQ(pipe(result), 0);
        fflush(stdout);
        askers[i].pid = fork();
        ASSERT_GE(askers[i].pid, 0);
        if (askers[i].pid == 0) {
            close(result[0]);
            close(lock);   // the lock is the test's, not this process's
            uint32_t m = 0;
            NSM_BUFFER_U b;
            memset(&b, 0, sizeof b);
            const std::string rc = std::to_string(nsm_get_info(&m, "alice", 2, nullptr, 0, &b));
            ssize_t ignored = write(result[1], rc.data(), rc.size());
            (void)ignored;
            _exit(0);
        }
        close(result[1]);
        fcntl(result[0], F_SETFL, O_NONBLOCK);
        askers[i].fd = result[0];
        // The first four are being checked, each in a child of the server's.
        if (i == 0) {
            ASSERT_TRUE(qztest::eventually([&] { return !qztest::readFile(children).empty(); }, 5000));
        }
    }
    // Beyond four under way for one user, refused at once.
    auto finished = [&] {
        int n = 0;
        for (Asker& a : askers) {
            a.poll();
            n += a.done;
        }
        return n;
    };
    ASSERT_TRUE(qztest::eventually([&] { return finished() >= 2; }, 4000));
    EXPECT_EQ(finished(), 2);
    // Meanwhile another request is answered.
    uint32_t minor = 0;
    NSM_BUFFER_U b;
    memset(&b, 0, sizeof b);
    EXPECT_EQ(nsm_get_info(&minor, "bob", 2, nullptr, 0, &b), static_cast<nsm_error_code>(GXQ_E_TKT_TOKEN));
    std::vector<std::string> early;
    for (Asker& a : askers)
        if (a.done) early.push_back(a.result);
    close(lock);
    EXPECT_TRUE(qztest::eventually([&] { return finished() == 6; }, 10000));
    for (Asker& a : askers) {
        close(a.fd);
        waitpid(a.pid, nullptr, 0);
    }
    int served = 0, refused = 0;
    for (Asker& a : askers) {
        served += a.result == "0";
        refused += a.result == std::to_string(GXQ_E_TKT_TOKEN);
    }
    EXPECT_EQ(early, (std::vector<std::string>(2, std::to_string(GXQ_E_TKT_TOKEN))));
    EXPECT_EQ(served, 4);
    EXPECT_EQ(refused, 2);
}

// Names from the server never leave the private directory, which is made
// when missing, and files are never written through a link.
TEST_F(Server, SignonFilesStayInsideTheirPrivateDirectory) {
    char rec[] = "VERSION 3\n";
    char* records[] = {rec};
    NSM_BUFFER_U b;
    memset(&b, 0, sizeof b);
    b.lsf_info.uslsf_counter = 1;
    b.lsf_info.pplsf_record = records;
    ASSERT_EQ(mkdir("/tmp/files", 0755), 0);
    for (const char* bad : {"../evil", "/etc/passwd", ".hidden", "a b"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(create_signon_file(bad, &b, 3), GXQ_E_FILE_NAME);
    }
    ASSERT_EQ(create_signon_file("USFILE1", &b, 3), 0);
    struct stat st;
    ASSERT_EQ(stat("/tmp/files/us", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat("/tmp/files/us/USFILE1", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(qztest::readFile("/tmp/files/us/USFILE1"), "VERSION 3\n");
    ASSERT_EQ(symlink("/tmp/as/target", "/tmp/files/us/LINKED"), 0);
    EXPECT_NE(create_signon_file("LINKED", &b, 3), 0);
    EXPECT_NE(access("/tmp/as/target", F_OK), 0);
    // A second name of another file is not emptied through the new one.
    qztest::writeFile("/tmp/as/kept", "other file\n", 0600);
    ASSERT_EQ(link("/tmp/as/kept", "/tmp/files/us/HARD"), 0);
    EXPECT_NE(create_signon_file("HARD", &b, 3), 0);
    EXPECT_EQ(qztest::readFile("/tmp/as/kept"), "other file\n");
    int version = 0;
    EXPECT_EQ(parse_file_version("version 12", &version), 0);
    EXPECT_EQ(version, 12);
    EXPECT_EQ(parse_file_version("VERSION 10000", &version), GXQ_E_VERSION_RANGE);
}

TEST(ConfigurationTool, ReadsChangesAndWritesOrLeavesTheFileAlone) {
    const std::string dir = qztest::makeTempDir("cfgtool");
    const std::string cfg = dir + "/gxqcfg";
    const std::string msg = dir + "/qxsmsg.txt";
    qztest::writeFile(msg, enginetest::shippedMessages());
    const std::string original = "# engine configuration\nqxsmsg " + msg + "\nrealm Sekvo\ntcpport=2000\ntcpport=2001\n";
    qztest::writeFile(cfg, original);
    const std::vector<std::string> env = {"ZELTA=" + cfg};
    const std::string tool = qztest::binPath("gxqconfig");

    auto listed = qztest::runProgram({tool, "tcpport"}, "", env);
    EXPECT_EQ(listed.exitCode(), 0) << listed.err;
    EXPECT_EQ(listed.out, "tcpport=2001\n");   // the last line of a keyword counts

    struct Refused {
        std::vector<std::string> args;
        int status;
    } refused[] = {
        {{"tcpport", "70000"}, 2},
        {{"tcpport", "12a"}, 2},
        {{"asnamequalifier", "A1"}, 2},
        {{"nosuchkey", "1"}, 1},
    };
    for (const auto& r : refused) {
        std::vector<std::string> argv = {tool};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        auto run = qztest::runProgram(argv, "", env);
        EXPECT_EQ(run.exitCode(), r.status) << r.args[0] << " " << r.args[1];
        EXPECT_FALSE(run.err.empty());
        EXPECT_EQ(qztest::readFile(cfg), original);
    }

    auto set = qztest::runProgram({tool, "TCPPORT", "3000"}, "", env);
    EXPECT_EQ(set.exitCode(), 0) << set.err;
    auto qual = qztest::runProgram({tool, "asnamequalifier", "ab"}, "", env);
    EXPECT_EQ(qual.exitCode(), 0) << qual.err;
    EXPECT_EQ(qztest::readFile(cfg), "# engine configuration\nqxsmsg=" + msg +
                                         "\nrealm=Sekvo\ntcpport=3000\nasnamequalifier=AB\n");

    // A line the tool cannot take whole: nothing is rewritten.
    const std::string malformed = "realm " + std::string(400, 'x') + "\ntcpport=2000\n";
    qztest::writeFile(cfg, malformed);
    auto bad = qztest::runProgram({tool, "tcpport", "3000"}, "", env);
    EXPECT_NE(bad.exitCode(), 0);
    EXPECT_EQ(qztest::readFile(cfg), malformed);
}

// Options are no keywords: help prints the usage, anything else is refused
// with it, and neither touches the file.
TEST(ConfigurationTool, HelpAndBadCommandLinesGetTheUsage) {
    const std::string dir = qztest::makeTempDir("cfgusage");
    const std::string cfg = dir + "/gxqcfg";
    const std::string msg = dir + "/qxsmsg.txt";
    qztest::writeFile(msg, enginetest::shippedMessages());
    const std::string original = "qxsmsg=" + msg + "\nrealm=Sekvo\n";
    qztest::writeFile(cfg, original);
    const std::vector<std::string> env = {"ZELTA=" + cfg};
    const std::string tool = qztest::binPath("gxqconfig");
    const struct {
        std::vector<std::string> args;
        int status;
        bool onStdout;
    } cases[] = {
        {{"--help"}, 0, true},
        {{"-h"}, 0, true},
        {{"-x"}, 1, false},
        {{"-h", "realm"}, 1, false},
        {{"realm", "a", "b"}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<std::string> argv = {tool};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = qztest::runProgram(argv, "", env);
        EXPECT_EQ(c.status, r.exitCode());
        const std::string& text = c.onStdout ? r.out : r.err;
        EXPECT_EQ(0u, text.find("usage: gxqconfig [KEYWORD [VALUE]]\n")) << text;
        EXPECT_NE(std::string::npos, text.find("Exit status: 0 done")) << text;
        EXPECT_EQ(original, qztest::readFile(cfg));
    }
    auto unknown = qztest::runProgram({tool, "nosuchkey"}, "", env);
    EXPECT_EQ(1, unknown.exitCode());
    EXPECT_EQ("gxqconfig: unknown keyword nosuchkey (gxqconfig alone lists them)\n", unknown.err);
}
