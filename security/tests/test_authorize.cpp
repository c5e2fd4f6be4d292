// Client authorization, permission values, the passkey change and the login
// of the command-line tools, against the scripted daemon.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "clientfixture.h"
#include "qztest.h"
#include "secpeer.h"
#include "zrstransport.h"

namespace {

using namespace secpeer;
using clientfx::aliceRecord;
using clientfx::requests;

const char* const kAuthRequest = "alice|users|root|station1|zrsec_admin|x|";

class Authorize : public PeerTest {
protected:
    void SetUp() override { installAliceAndDaemon(); }
};

// ---- security off ------------------------------------------------------------------------------------

TEST_F(Authorize, SecurityOffGrantsAtOnceWithoutAskingAgain) {
    peer_ = startLevelPeer(ZRS_SEC_OFF, 0);
    ASSERT_GT(peer_, 0);
    int authorized = 0, status = -1;
    zrs_isClientAuthorized("zrsec_admin", "x", &authorized, &status);
    EXPECT_EQ(authorized, 1);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(isSecurityOFF, 1);
    // Were the level asked again, it would now say on, and with no login
    // record the answer would be 36.
    ASSERT_NE(sec_context, nullptr);
    sec_context->set_sec_level(ZRS_SEC_ON);
    authorized = 0;
    status = -1;
    zrs_isClientAuthorized("anything", "rwx", &authorized, &status);
    EXPECT_EQ(authorized, 1);
    EXPECT_EQ(status, 0);
    int perms = 0;
    status = -1;
    zrs_getClientPerms("anything", &perms, &status);
    EXPECT_EQ(perms, -1);
    EXPECT_EQ(status, 0);
}

// ---- the request ---------------------------------------------------------------------------------------

TEST_F(Authorize, OneRequestPerCallAfterTheContext) {
    startPeer(clientfx::answering(ZRS_MSG_SEC_IS_CLIENT_AUTHORIZED, std::string("1", 2)));
    ASSERT_EQ(clientfx::logOn(aliceRecord()), ZRS_SEC_ON);
    int authorized = 0, status = -1;
    zrs_isClientAuthorized("zrsec_admin", "x", &authorized, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(authorized, 1);
    EXPECT_EQ(isConnected, 1);
    EXPECT_EQ(isExecChecked, 1);
    zrs_isClientAuthorized("zrsec_admin", "x", &authorized, &status);
    EXPECT_EQ(status, 0);

    const std::vector<std::string> log = peerLog();
    ASSERT_EQ(log.size(), 4u) << qztest::readFile(kPeerLog);
    EXPECT_EQ(log[0], "context");
    EXPECT_EQ(log[1].rfind("2320 conf=0 alice|root|station1|", 0), 0u) << log[1];
    // Encrypted, the six fields each with its NUL.
    EXPECT_EQ(log[2], std::string("2313 conf=1 ") + kAuthRequest);
    EXPECT_EQ(log[3], log[2]);
}

TEST_F(Authorize, TheDaemonsDecisionAndUnreadableAnswers) {
    struct Case {
        std::string reply;
        int authorized, status;
    } cases[] = {
        {std::string("1", 2), 1, 0},
        {std::string("0", 2), 0, 0},
        {"1", 1, 0},                          // without its NUL
        {std::string("28", 3), 0, 28},        // a refusal's status is no grant
        {std::string("yes", 4), 0, 33},      // not a number grants nothing
        {"", 0, 33},
    };
    size_t next = 0;
    Script s;
    s.answer = [&cases, &next](const Request& r, std::string* out, int*) {
        if (r.type != ZRS_MSG_SEC_IS_CLIENT_AUTHORIZED) return false;
        *out = cases[next++ % (sizeof cases / sizeof cases[0])].reply;
        return true;
    };
    startPeer(s);
    ASSERT_EQ(clientfx::logOn(aliceRecord()), ZRS_SEC_ON);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        int authorized = 7, status = -1;
        zrs_isClientAuthorized("zrsec_admin", "x", &authorized, &status);
        EXPECT_EQ(authorized, c.authorized);
        EXPECT_EQ(status, c.status);
    }
}

TEST_F(Authorize, FieldLimitsAreCheckedBeforeSending) {
    startPeer(clientfx::answering(ZRS_MSG_SEC_IS_CLIENT_AUTHORIZED, std::string("1", 2)));
    const ZRSLogInfo good = aliceRecord();
    ASSERT_EQ(clientfx::logOn(good), ZRS_SEC_ON);
    int authorized = 0, status = -1;
    zrs_isClientAuthorized("zrsec_admin", "x", &authorized, &status);
    ASSERT_EQ(status, 0);

    const std::string target255(255, 't'), target256(256, 't');
    struct Case {
        const char* what;
        void (*spoil)(ZRSLogInfo&);
        std::string target, perms;
        int status;
    } cases[] = {
        {"login of 9", [](ZRSLogInfo& r) { memset(r.zrlogin, 'l', 9); }, "zrsec_admin", "x", 30},
        {"empty login", [](ZRSLogInfo& r) { r.zrlogin[0] = 0; }, "zrsec_admin", "x", 30},
        {"group of 9", [](ZRSLogInfo& r) { memset(r.zrgroup, 'g', 9); }, "zrsec_admin", "x", 28},
        {"client id of 9", [](ZRSLogInfo& r) { memset(r.client_id, 'c', 9); }, "zrsec_admin", "x", 28},
        {"empty client id", [](ZRSLogInfo& r) { r.client_id[0] = 0; }, "zrsec_admin", "x", 28},
        {"host of 256", [](ZRSLogInfo& r) { memset(r.client_host, 'h', 256); }, "zrsec_admin", "x", 29},
        {"empty target", [](ZRSLogInfo&) {}, "", "x", 48},
        {"target of 256", [](ZRSLogInfo&) {}, target256, "x", 48},
        {"empty permission", [](ZRSLogInfo&) {}, "zrsec_admin", "", 49},
        {"permission of 9", [](ZRSLogInfo&) {}, "zrsec_admin", "rwxcidtab", 49},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *sec_loginfo = good;
        c.spoil(*sec_loginfo);
        authorized = 1;
        status = -1;
        zrs_isClientAuthorized(c.target.c_str(), c.perms.c_str(), &authorized, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(authorized, 0);
    }
    // Null texts are refused too, not read.
    *sec_loginfo = good;
    zrs_isClientAuthorized(nullptr, "x", &authorized, &status);
    EXPECT_EQ(status, 48);
    zrs_isClientAuthorized("zrsec_admin", nullptr, &authorized, &status);
    EXPECT_EQ(status, 49);
    EXPECT_EQ(requests(ZRS_MSG_SEC_IS_CLIENT_AUTHORIZED).size(), 1u);

    // The longest of each is sent.
    ZRSLogInfo longest = good;
    strcpy(longest.zrlogin, "llllllll");
    strcpy(longest.zrgroup, "gggggggg");
    strcpy(longest.client_id, "cccccccc");
    memset(longest.client_host, 'h', 255);
    longest.client_host[255] = 0;
    *sec_loginfo = longest;
    zrs_isClientAuthorized(target255.c_str(), "rwxcidta", &authorized, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(authorized, 1);
    const std::vector<std::string> sent = requests(ZRS_MSG_SEC_IS_CLIENT_AUTHORIZED);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], "llllllll|gggggggg|cccccccc|" + std::string(255, 'h') + "|" + target255 +
                           "|rwxcidta|");
}

TEST_F(Authorize, WithoutLoginRecordNothingIsSent) {
    startPeer(Script());
    ASSERT_EQ(zrs_isSecOn(), ZRS_SEC_ON);
    ASSERT_EQ(sec_loginfo, nullptr);
    int authorized = 1, status = -1;
    zrs_isClientAuthorized("zrsec_admin", "x", &authorized, &status);
    EXPECT_EQ(status, 36);
    EXPECT_EQ(authorized, 0);
    EXPECT_TRUE(clientfx::allRequests().empty()) << qztest::readFile(kPeerLog);
}

TEST(AuthorizeWithoutDaemon, NoServiceGives6AndIsTriedAgain) {
    int authorized = 1, status = -1;
    zrs_isClientAuthorized("zrsec_admin", "x", &authorized, &status);
    EXPECT_EQ(status, 6);
    EXPECT_EQ(authorized, 0);
    EXPECT_EQ(isConnected, 0);
    EXPECT_EQ(isSecurityOFF, 0);
}

TEST(AuthorizeWithoutDaemon, PermissionsBeforeAuthorizationGive5) {
    int perms = 77, status = -1;
    zrs_getClientPerms("zrsec_admin", &perms, &status);
    EXPECT_EQ(status, 5);
    EXPECT_EQ(perms, 77);
}

TEST(AuthorizeWithoutDaemon, MapSessionFlagComesFromTheEnvironment) {
    struct Case {
        const char* underscore;
        const char* session;
        int expected;
    } cases[] = {
        {"/usr/QZ/bin/zrtool", "/tmp/session", 1},
        {"/usr/QZ/bin/zrtool", "", 0},
        {"/usr/QZ/bin/zrtool", nullptr, 0},
        {"/usr/QZ/bin/qzw", "/tmp/session", 0},
        {"qzw", "/tmp/session", 0},
        {nullptr, "/tmp/session", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.underscore ? c.underscore : "(unset)") + " " +
                     (c.session ? c.session : "(unset)"));
        // Only the first call of a process decides; the level is asked of a
        // record that says on, without a daemon behind it.
        int flag = inClient([&c] {
            if (c.underscore) setenv("_", c.underscore, 1);
            else unsetenv("_");
            if (c.session) setenv("QZwSessionLoc", c.session, 1);
            else unsetenv("QZwSessionLoc");
            sec_context = new ZRSContext(PROCESS_t);
            sec_context->set_sec_level(ZRS_SEC_ON);
            sec_loginfo = new ZRSLogInfo(aliceRecord());
            int authorized = 0, status = 0;
            zrs_isClientAuthorized("zrsec_admin", "x", &authorized, &status);
            return connectedToQzw;
        });
        EXPECT_EQ(flag, c.expected);
    }
}

// ---- permission values -----------------------------------------------------------------------------------

TEST_F(Authorize, PermissionValueOfTheGroup) {
    Script s;
    s.answer = [](const Request& r, std::string* out, int*) {
        if (r.type == ZRS_MSG_SEC_IS_CLIENT_AUTHORIZED) *out = std::string("1", 2);
        else if (r.type == ZRS_MSG_SEC_GET_CLIENT_PERMS) *out = std::string("493", 4);
        else return false;
        return true;
    };
    startPeer(s);
    ASSERT_EQ(clientfx::logOn(aliceRecord()), ZRS_SEC_ON);
    int authorized = 0, status = -1, perms = 0;
    zrs_isClientAuthorized("zrsec_admin", "x", &authorized, &status);
    ASSERT_EQ(status, 0);
    zrs_getClientPerms("zrsec_admin", &perms, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(perms, 493);
    const std::vector<std::string> sent = requests(ZRS_MSG_SEC_GET_CLIENT_PERMS);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "alice|users|root|station1|zrsec_admin|");

    // Limits: the value is left alone on failure.
    struct Case {
        const char* what;
        void (*spoil)(ZRSLogInfo&);
        std::string target;
        int status;
    } cases[] = {
        {"login of 9", [](ZRSLogInfo& r) { memset(r.zrlogin, 'l', 9); }, "t", 30},
        {"group of 9", [](ZRSLogInfo& r) { memset(r.zrgroup, 'g', 9); }, "t", 28},
        {"client id of 9", [](ZRSLogInfo& r) { memset(r.client_id, 'c', 9); }, "t", 30},
        {"host of 256", [](ZRSLogInfo& r) { memset(r.client_host, 'h', 256); }, "t", 29},
        {"empty target", [](ZRSLogInfo&) {}, "", 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *sec_loginfo = aliceRecord();
        c.spoil(*sec_loginfo);
        perms = 77;
        zrs_getClientPerms(c.target.c_str(), &perms, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(perms, 77);
    }
    EXPECT_EQ(requests(ZRS_MSG_SEC_GET_CLIENT_PERMS).size(), 1u);
}

// ---- passkey change --------------------------------------------------------------------------------------

TEST_F(Authorize, PasskeyChangeSendsTheRecordAndReturnsTheStatus) {
    Script s;
    int answers = 0;
    s.answer = [&answers](const Request& r, std::string* out, int*) {
        if (r.type != ZRS_MSG_SEC_CHGPW) return false;
        *out = ++answers == 1 ? std::string("0", 2) : std::string("46", 3);
        return true;
    };
    startPeer(s);
    ZRSLogInfo r = aliceRecord();
    memcpy(r.passkey, "NEWKEY\0!", 8);
    ASSERT_EQ(clientfx::logOn(r), ZRS_SEC_ON);
    ASSERT_EQ(zrs_initSecContext(), 0);
    EXPECT_EQ(zrs_chgpw(&r), 0);
    EXPECT_EQ(zrs_chgpw(&r), 46);
    const std::vector<std::string> sent = requests(ZRS_MSG_SEC_CHGPW);
    ASSERT_EQ(sent.size(), 2u);
    unsigned char packed[ZRS_LOGINFO_SIZE];
    zrs_packLogInfo(r, packed);
    EXPECT_EQ(sent[0], printable(std::string(reinterpret_cast<char*>(packed), sizeof packed)));
    EXPECT_EQ(zrs_chgpw(nullptr), 36);
}

TEST(PasskeyChangeWithoutDaemon, TransportCodeIsReturned) {
    ZRSLogInfo r = aliceRecord();
    EXPECT_EQ(zrs_chgpw(&r), 5);
}

// ---- the login of the command-line tools ------------------------------------------------------------------

struct LoginRun {
    int result = -1;
    std::string out, err;
    std::vector<std::string> logins;   // the 2308 requests the peer got
};

// Runs authenticate_Zorvane in a process of its own against a peer that
// answers the login with status.
LoginRun runLogin(const char* login, const char* password, int status) {
    // The daemon knows the users' keys as the password digests.
    for (const char* user : {"joe"}) {
        unsigned char digest[16];
        zrs_secmd5_digest(reinterpret_cast<const unsigned char*>(password),
                          static_cast<unsigned>(strlen(password)), digest);
        writePasskeyFile("/usr/QZ/security/C/Users", user,
                         std::string(reinterpret_cast<char*>(digest), 8));
    }
    unlink(kPeerLog);
    Script s;
    s.answer = [status](const Request& r, std::string* out, int*) {
        if (r.type != ZRS_MSG_SEC_USER_LOGIN) return false;
        *out = std::to_string(status) + std::string(1, '\0');
        if (status == 0) *out += std::string("12345", 6) + std::string("77", 3);
        return true;
    };
    LoginRun run;
    pid_t peer = startDaemon(s);
    EXPECT_GT(peer, 0);
    if (peer <= 0) return run;
    run.result = inClient([login, password] {
        int out = open("/tmp/login.out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open("/tmp/login.err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        const int rc = authenticate_Zorvane(login, password);
        if (_sec) _sec->ch.shutdown();
        return rc;
    });
    EXPECT_EQ(reap(peer), 0);
    run.out = qztest::readFile("/tmp/login.out");
    run.err = qztest::readFile("/tmp/login.err");
    run.logins = requests(ZRS_MSG_SEC_USER_LOGIN);
    return run;
}

TEST_F(Authorize, LoginTextNamesTheGroup) {
    struct Case {
        const char* login;
        const char* user;
        const char* group;
    } cases[] = {
        {"joe,admins", "joe", "admins"},
        {"joe", "joe", "Oper"},
        {"joe,admins,extra", "joe", "admins"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login);
        LoginRun run = runLogin(c.login, "s3cret", 0);
        EXPECT_EQ(run.result, 0) << run.err;
        ASSERT_EQ(run.logins.size(), 1u) << qztest::readFile(kPeerLog);
        const std::vector<std::string> f = clientfx::split(run.logins[0]);
        ASSERT_GE(f.size(), 2u);
        EXPECT_EQ(f[0], c.user);
        EXPECT_EQ(f[1], c.group);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(Authorize, LoginPasskeyIsThePasswordDigest) {
    LoginRun run = runLogin("joe", "s3cret", 0);
    ASSERT_EQ(run.logins.size(), 1u);
    unsigned char digest[16];
    zrs_secmd5_digest(reinterpret_cast<const unsigned char*>("s3cret"), 6, digest);
    const std::string shown = run.logins[0];
    EXPECT_EQ(shown.substr(shown.size() - 8), printable(std::string(reinterpret_cast<char*>(digest), 8)));
}

TEST_F(Authorize, LoginFailuresAreExplainedOnStandardError) {
    struct Case {
        int status;
        int result;
        const char* text;
    } cases[] = {
        // The account holds a session, and not the one asked for (the
        // process holds no login record of it).
        {34, 34,
         "Login Authentication failed: \nThis account holds a session of another user or group on this host; "
         "log off first.\n"},
        {28, 28, "Login Authentication failed: \nGroup name 'admins', not valid.\n"},
        {29, 29, "Login Authentication failed: \nLogin from this client machine not allowed.\n"},
        {30, 30, "Login Authentication failed: \nUser name 'joe', not valid.\n"},
        {31, 31, "Login Authentication failed: \nGSS unseal error on Login.\n"},
        {37, 37, "Login Authentication failed: \nPassword was not valid.\n"},
        {64, 64, "Login Authentication failed: \nLogin not permitted. Server being updated.\n"},
        {71, 71, "Login Authentication failed: \nPermissible Login verification failed.\n"},
        {99, 99, "Login Authentication failed: \nUnknown Login error: 99 from server.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        LoginRun run = runLogin("joe,admins", "s3cret", c.status);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.err, c.text);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.logins.size(), 1u);
    }
}

TEST(LoginWithoutDaemon, NoContextIsReportedAndNothingElseTried) {
    installAliceAndDaemon();
    int result = inClient([] {
        int err = open("/tmp/login.err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        return authenticate_Zorvane("joe", "pw");
    });
    EXPECT_EQ(result, 1);
    EXPECT_NE(qztest::readFile("/tmp/login.err").find("A Security Context could not be established"),
              std::string::npos);
    EXPECT_EQ(inClient([] { return authenticate_Zorvane(nullptr, "pw"); }), 30);
}

}  // namespace

namespace {

TEST(LoginWithoutDaemon, KeyThatCannotBeInstalledIsReportedNotFatal) {
    installAliceAndDaemon();
    ASSERT_EQ(zrs_retrieveAuthProtocol(), TWOPP) << "keys are installed only with two parties";
    // An empty login name cannot carry a key.
    int result = inClient([] {
        int err = open("/tmp/login.err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        const int rc = authenticate_Zorvane(",admins", "pw");
        return rc == 1 ? 7 : 100 + rc;   // the process goes on after the failure
    });
    EXPECT_EQ(result, 7);
    EXPECT_EQ(qztest::readFile("/tmp/login.err").find("nsm_install_key error, could not create credentials (error=-1)."),
              0u);
}

}  // namespace
