// Login, shift-in and logout against a scripted daemon: the request bytes the
// daemon receives, the login record and cache the client keeps, and the
// statuses it returns.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "qztest.h"
#include "secpeer.h"
#include "zrstransport.h"

namespace {

using secpeer::Reply;
using secpeer::Request;

// The shared peer, answering only what a test scripts (the logout is
// answered in up to three messages).
struct Peer : secpeer::Script {
    Peer() { replySize = -1; }
};

std::string fields(std::initializer_list<std::string> parts) {
    std::string s;
    for (const std::string& p : parts) {
        s += p;
        s += '\0';
    }
    return s;
}

// ---- checks inside the client process ---------------------------------------------------------

const char* const kClientNotes = "/tmp/client.notes";

#define CHECK(cond)                                                                     \
    do {                                                                                \
        if (!(cond)) {                                                                  \
            FILE* f = fopen(kClientNotes, "a");                                         \
            if (f) {                                                                    \
                fprintf(f, "line %d: %s\n", __LINE__, #cond);                           \
                fclose(f);                                                              \
            }                                                                           \
            return 1;                                                                   \
        }                                                                               \
    } while (0)

const std::string kGivenKey = "pk345678";
const std::string kStoredKey = "STOREDKY";
const char* const kCanonicalHost = "station7.example.org";

std::string hostName() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

std::string cacheFile() { return "/usr/QZ/security/cache/U0." + hostName(); }

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> requestsOf(int type) {
    const std::string prefix = std::to_string(type) + " conf=";
    std::vector<std::string> out;
    for (const std::string& line : secpeer::peerLog())
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

// A successful login answer; the stored passkey is appended as an old
// daemon would with prompt-for-login off; the client must not take it.
std::vector<Reply> loginOk(const Request&) {
    return {{ZRS_MSG_SEC_USER_LOGIN, fields({"0", "12345", "4242"}) + kStoredKey}};
}

int login(const char* user = "alice") {
    std::string id = user, group = "users", key = kGivenKey;
    return zrs_userLogin(&id[0], &group[0], reinterpret_cast<unsigned char*>(&key[0]));
}

class Login : public ::testing::Test {
protected:
    void SetUp() override {
        secpeer::installAliceAndDaemon();
        // The station's canonical name comes from the host database.
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "192.0.2.7 " + std::string(kCanonicalHost) + " " +
                                                          hostName() + "\n127.0.0.1 localhost\n"));
        ASSERT_TRUE(qztest::overlayFile("/etc/nsswitch.conf", "passwd: files\ngroup: files\nhosts: files\n"));
        setenv("DISPLAY", "console7:0", 1);
    }
    void TearDown() override {
        if (peer_ > 0) {
            EXPECT_EQ(secpeer::reap(peer_), 0);
        }
    }
    void start(const Peer& p) {
        peer_ = secpeer::startDaemon(p);
        ASSERT_GT(peer_, 0);
    }
    // Runs the body as a client process of its own; true when all its
    // checks held (the failed one is reported).
    bool runClient(const std::function<int()>& body) {
        unlink(kClientNotes);
        const int rc = secpeer::inClient(body);
        if (peer_ > 0) {
            EXPECT_EQ(secpeer::reap(peer_), 0);
            peer_ = -1;
        }
        EXPECT_EQ(rc, 0) << qztest::readFile(kClientNotes);
        return rc == 0;
    }
    pid_t peer_ = -1;
};

// ---- login ---------------------------------------------------------------------------------------

TEST_F(Login, SendsTheRequestKeepsTheGivenPasskeyAndWritesTheCache) {
    Peer p;
    p.promptForLogin = 0;   // even then the answer's passkey is not taken
    p.replies = loginOk;
    start(p);
    runClient([] {
                  cmd_line_flag = 3;
                  CHECK(zrs_isSecOn() == ZRS_SEC_ON);
                  CHECK(login() == 0);
                  CHECK(sec_loginfo != nullptr);
                  const ZRSLogInfo& r = *sec_loginfo;
                  CHECK(!strcmp(r.zrlogin, "alice"));
                  CHECK(!strcmp(r.zrgroup, "users"));
                  CHECK(!strcmp(r.client_id, "root"));
                  CHECK(!strcmp(r.client_host, kCanonicalHost));
                  CHECK(!strcmp(r.servername, hostName().c_str()));
                  CHECK(!strcmp(r.display, "console7:0"));
                  CHECK(r.status == ZRLOGIN);
                  CHECK(r.sync_val == 12345);
                  CHECK(r.qzw_pid == static_cast<int32_t>(getppid()));
                  CHECK(r.zrsecd_pid == 0);
                  CHECK(!memcmp(r.passkey, kGivenKey.data(), 8));
                  ZRSLogInfo cached;
                  memset(&cached, 0, sizeof cached);
                  CHECK(zrs_retrieve_Cache(&cached, hostName().c_str()) == 0);
                  CHECK(!strcmp(cached.zrlogin, "alice"));
                  CHECK(cached.sync_val == 12345);
                  return 0;
              });
    const std::vector<std::string> sent = requestsOf(ZRS_MSG_SEC_USER_LOGIN);
    ASSERT_EQ(sent.size(), 1u) << qztest::readFile(secpeer::kPeerLog);
    EXPECT_EQ(sent[0], "2308 conf=1 alice|users|root|" + std::string(kCanonicalHost) + "|" + kGivenKey);
    struct stat st;
    ASSERT_EQ(lstat(cacheFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_size, ZRS_LOGINFO_SIZE);
}

TEST_F(Login, FieldLengthsAreCheckedBeforeSending) {
    Peer p;
    p.replies = [](const Request&) { return std::vector<Reply>{{ZRS_MSG_SEC_USER_LOGIN, fields({"30"})}}; };
    start(p);
    runClient([] {
                  CHECK(zrs_isSecOn() == ZRS_SEC_ON);
                  struct Case {
                      const char* id;
                      const char* group;
                      bool key;
                      int status;
                  } cases[] = {
                      {"alice1234", "users", true, 26},    // 9 characters
                      {"", "users", true, 26},
                      {nullptr, "users", true, 26},
                      {"alice", "users1234", true, 26},
                      {"alice", "", true, 26},
                      {"alice", nullptr, true, 26},
                      {"alice", "users", false, 26},
                      {"alice123", "users123", true, 30},  // 8 characters: sent, refused by the daemon
                  };
                  for (const Case& c : cases) {
                      std::string id = c.id ? c.id : "", group = c.group ? c.group : "", key = kGivenKey;
                      const int rc = zrs_userLogin(c.id ? &id[0] : nullptr, c.group ? &group[0] : nullptr,
                                                   c.key ? reinterpret_cast<unsigned char*>(&key[0]) : nullptr);
                      CHECK(rc == c.status);
                      CHECK(sec_loginfo == nullptr);
                  }
                  return 0;
              });
    const std::vector<std::string> sent = requestsOf(ZRS_MSG_SEC_USER_LOGIN);
    ASSERT_EQ(sent.size(), 1u) << qztest::readFile(secpeer::kPeerLog);
    EXPECT_EQ(sent[0].rfind("2308 conf=1 alice123|users123|root|", 0), 0u) << sent[0];
    EXPECT_FALSE(exists(cacheFile()));
}

TEST_F(Login, DaemonRefusalsAndBadAnswersLeaveNoSession) {
    struct Case {
        const char* what;
        std::string answer;
        int status;
    } cases[] = {
        {"wrong passkey", fields({"37"}), 37},
        {"already logged in", fields({"34"}), 34},
        {"not a number", fields({"OK"}), 33},
        {"success without start time", fields({"0"}), 33},
        {"success with a bad start time", fields({"0", "soon", "4242"}), 33},
        {"empty answer", "", 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(secpeer::kPeerLog);
        Peer p;
        const std::string answer = c.answer;
        p.replies = [answer](const Request&) { return std::vector<Reply>{{ZRS_MSG_SEC_USER_LOGIN, answer}}; };
        start(p);
        const int status = c.status;
        runClient([status] {
                      CHECK(zrs_isSecOn() == ZRS_SEC_ON);
                      CHECK(login() == status);
                      CHECK(sec_loginfo == nullptr);
                      return 0;
                  });
        EXPECT_EQ(requestsOf(ZRS_MSG_SEC_USER_LOGIN).size(), 1u);
        EXPECT_FALSE(exists(cacheFile()));
    }
}

TEST_F(Login, SecurityLevelDecidesWhetherALoginIsSent) {
    // In test mode the daemon answers on or off per user; the client sees only those.
    struct Case {
        const char* what;
        int level;
        int status;
        size_t requests;
    } cases[] = {
        {"on", ZRS_SEC_ON, 0, 1},
        {"off", ZRS_SEC_OFF, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(secpeer::kPeerLog);
        unlink(cacheFile().c_str());
        Peer p;
        p.level = c.level;
        p.replies = loginOk;
        start(p);
        const int level = c.level, status = c.status;
        runClient([level, status] {
                      CHECK(zrs_isSecOn() == level);
                      CHECK(login() == status);
                      return 0;
                  });
        EXPECT_EQ(requestsOf(ZRS_MSG_SEC_USER_LOGIN).size(), c.requests);
        EXPECT_EQ(exists(cacheFile()), c.status == 0);
    }
}

TEST_F(Login, WithoutADaemonTheConnectionStatusIsReturned) {
    runClient([] {
                  CHECK(login() == 4);
                  CHECK(sec_loginfo == nullptr);
                  return 0;
              });
}

TEST_F(Login, OnAClientStationTheClientDaemonIsStarted) {
    ASSERT_EQ(system("cp " ZRS_STANDIN_PATH " " ZRS_CLIENTD_PROGRAM), 0);
    Peer p;
    p.replies = loginOk;
    start(p);
    runClient([] {
                  CHECK(zrs_isSecOn() == ZRS_SEC_ON);
                  // The server is another host from here on.
                  setenv("ZRSERVER", "otherserver", 1);
                  CHECK(login() == 0);
                  return 0;
              });
    EXPECT_TRUE(qztest::eventually(
        [] { return qztest::readFile("/tmp/standin.log").find("zrsecltd uid=0") != std::string::npos; }, 10000));
}

TEST_F(Login, CachedRecordIsLoadedAtSecurityOnOnlyForTheSameDaemonStart) {
    Peer first;
    first.replies = loginOk;
    start(first);
    ASSERT_TRUE(runClient([] {
                  CHECK(zrs_isSecOn() == ZRS_SEC_ON);
                  CHECK(login() == 0);
                  return 0;
              }));
    ASSERT_TRUE(exists(cacheFile()));

    // A later process of the user, same daemon start: the record is there.
    Peer same;
    start(same);
    runClient([] {
                  CHECK(zrs_isSecOn() == ZRS_SEC_ON);
                  CHECK(sec_loginfo != nullptr);
                  CHECK(!strcmp(sec_loginfo->zrlogin, "alice"));
                  return 0;
              });
    EXPECT_TRUE(exists(cacheFile()));

    // The daemon has restarted since: the cache names a session it does not know.
    Peer restarted;
    restarted.startTime = 99999;
    start(restarted);
    runClient([] {
                  CHECK(zrs_isSecOn() == ZRS_SEC_ON);
                  CHECK(sec_loginfo == nullptr);
                  return 0;
              });
    EXPECT_FALSE(exists(cacheFile()));
}

TEST_F(Login, SessionWithoutCacheIsEndedAtTheDaemon) {
    // The cache directory cannot be made: a file stands in its place.
    qztest::writeFile("/usr/QZ/security/cache", "not a directory\n");
    Peer p;
    p.replies = [](const Request& r) {
        if (r.type == ZRS_MSG_SEC_USER_LOGIN) return loginOk(r);
        return std::vector<Reply>{{ZRS_MSG_SEC_USER_LOGOUT, fields({"0"})}, {ZRS_MSG_SEC_USER_LOGOUT, fields({"0"})}};
    };
    start(p);
    runClient([] {
        CHECK(zrs_isSecOn() == ZRS_SEC_ON);
        CHECK(login() == 35);
        CHECK(sec_loginfo == nullptr);
        return 0;
    });
    EXPECT_EQ(requestsOf(ZRS_MSG_SEC_USER_LOGIN).size(), 1u);
    const std::vector<std::string> logout = requestsOf(ZRS_MSG_SEC_USER_LOGOUT);
    ASSERT_EQ(logout.size(), 1u) << qztest::readFile(secpeer::kPeerLog);
    EXPECT_EQ(logout[0].rfind("2311 conf=1 alice||||users||||root|||||", 0), 0u) << logout[0];
}

// ---- shift-in ---------------------------------------------------------------------------------------

TEST_F(Login, ShiftInHandsTheSessionToAnotherUser) {
    Peer p;
    p.replies = [](const Request& r) {
        if (r.type == ZRS_MSG_SEC_USER_LOGIN) return loginOk(r);
        // The daemon refuses carol's group, accepts bob; it answers a shift-in as a login.
        const bool carol = r.text.rfind("carol", 0) == 0;
        return std::vector<Reply>{{ZRS_MSG_SEC_USER_LOGIN, fields({carol ? "28" : "0"})}};
    };
    start(p);
    runClient([] {
                  CHECK(zrs_isSecOn() == ZRS_SEC_ON);
                  CHECK(login() == 0);
                  // The same user with the same passkey: nothing to ask.
                  std::string alice = "alice", key = kGivenKey;
                  CHECK(zrs_shiftLogin(&alice[0], reinterpret_cast<unsigned char*>(&key[0])) == 0);
                  std::string bob = "bob", bobKey = "bobkey78";
                  CHECK(zrs_shiftLogin(&bob[0], reinterpret_cast<unsigned char*>(&bobKey[0])) == 0);
                  CHECK(!strcmp(sec_loginfo->zrlogin, "bob"));
                  CHECK(!strcmp(sec_loginfo->zrgroup, "users"));
                  CHECK(sec_loginfo->status == ZRSHIFTIN);
                  CHECK(!memcmp(sec_loginfo->passkey, "bobkey78", 8));
                  ZRSLogInfo cached;
                  memset(&cached, 0, sizeof cached);
                  CHECK(zrs_retrieve_Cache(&cached, hostName().c_str()) == 0);
                  CHECK(!strcmp(cached.zrlogin, "bob"));
                  CHECK(cached.status == ZRSHIFTIN);
                  std::string carol = "carol", carolKey = "carolkey";
                  CHECK(zrs_shiftLogin(&carol[0], reinterpret_cast<unsigned char*>(&carolKey[0])) == 28);
                  CHECK(!strcmp(sec_loginfo->zrlogin, "bob"));
                  std::string tooLong = "carol1234";
                  CHECK(zrs_shiftLogin(&tooLong[0], reinterpret_cast<unsigned char*>(&carolKey[0])) == 26);
                  return 0;
              });
    const std::vector<std::string> sent = requestsOf(ZRS_MSG_SEC_USER_SHIFT_IN);
    ASSERT_EQ(sent.size(), 2u) << qztest::readFile(secpeer::kPeerLog);
    const std::string host = kCanonicalHost;
    EXPECT_EQ(sent[0], "2312 conf=1 bob|users|root|" + host + "|bobkey78alice|");
    EXPECT_EQ(sent[1], "2312 conf=1 carol|users|root|" + host + "|carolkeybob|");
}

TEST_F(Login, ShiftInAndLogoutWithoutALoginRecord) {
    Peer p;
    start(p);
    runClient([] {
                  CHECK(zrs_isSecOn() == ZRS_SEC_ON);
                  CHECK(sec_loginfo == nullptr);
                  std::string bob = "bob", key = "bobkey78";
                  CHECK(zrs_shiftLogin(&bob[0], reinterpret_cast<unsigned char*>(&key[0])) == 35);
                  CHECK(zrs_userLogout(nullptr) == 35);
                  return 0;
              });
    EXPECT_TRUE(requestsOf(ZRS_MSG_SEC_USER_SHIFT_IN).empty());
    EXPECT_TRUE(requestsOf(ZRS_MSG_SEC_USER_LOGOUT).empty());
}

// ---- logout ------------------------------------------------------------------------------------------

pid_t startSleeper(const std::string& path) {
    if (system(("cp " ZRS_STANDIN_PATH " " + path).c_str()) != 0) return -1;
    const std::string log = path + ".log";
    const pid_t pid = qztest::startProgram({path}, {"ZRS_STANDIN_SLEEP=1", "ZRS_STANDIN_LOG=" + log});
    if (pid <= 0 || !qztest::eventually([&] { return !qztest::readFile(log).empty(); }, 10000)) return -1;
    return pid;
}

bool alive(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

std::vector<Reply> logoutAnswer(const Request& r, const std::vector<std::string>& messages) {
    if (r.type == ZRS_MSG_SEC_USER_LOGIN) return loginOk(r);
    std::vector<Reply> out;
    for (const std::string& m : messages) out.push_back({ZRS_MSG_SEC_USER_LOGOUT, m});
    return out;
}

TEST_F(Login, LogoutStopsTheListedProcessesAndRemovesTheCache) {
    // A name beginning with digits, which must not run into its process id.
    const pid_t listed = startSleeper("/tmp/7seas");
    const pid_t renamed = startSleeper("/tmp/other");
    ASSERT_GT(listed, 0);
    ASSERT_GT(renamed, 0);
    const std::string list = fields({std::to_string(listed), "7seas", std::to_string(renamed), "zrsnmp", "0", "x"});
    Peer p;
    p.replies = [list](const Request& r) { return logoutAnswer(r, {fields({"0"}), fields({"3"}), list}); };
    start(p);
    runClient([] {
                  CHECK(zrs_isSecOn() == ZRS_SEC_ON);
                  CHECK(login() == 0);
                  CHECK(zrs_userLogout(nullptr) == 0);
                  CHECK(sec_loginfo == nullptr);
                  return 0;
              });
    const int status = qztest::waitExit(listed, 10000);
    EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_TRUE(alive(renamed));
    qztest::stopProgram(renamed);
    EXPECT_FALSE(exists(cacheFile()));
    const std::vector<std::string> sent = requestsOf(ZRS_MSG_SEC_USER_LOGOUT);
    ASSERT_EQ(sent.size(), 1u);
    // The whole record, encrypted: login, group, client id at their places.
    EXPECT_EQ(sent[0].rfind("2311 conf=1 alice||||users||||root|||||" + std::string(kCanonicalHost) + "|", 0), 0u)
        << sent[0];
    EXPECT_EQ(sent[0].size(), std::string("2311 conf=1 ").size() + ZRS_LOGINFO_SIZE);
}

TEST_F(Login, LogoutAnswers) {
    struct Case {
        const char* what;
        std::vector<std::string> messages;
        int status;
        bool cacheKept;
    } cases[] = {
        {"no processes", {fields({"0"}), fields({"0"})}, 0, false},
        {"not logged on", {fields({"36"})}, 36, true},
        {"bad count", {fields({"0"}), fields({"-1"})}, 33, true},
        {"list shorter than its count", {fields({"0"}), fields({"2"}), fields({"12", "abc"})}, 33, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(secpeer::kPeerLog);
        Peer p;
        const std::vector<std::string> messages = c.messages;
        p.replies = [messages](const Request& r) { return logoutAnswer(r, messages); };
        start(p);
        const int status = c.status;
        runClient([status] {
                      CHECK(zrs_isSecOn() == ZRS_SEC_ON);
                      CHECK(login() == 0);
                      CHECK(zrs_userLogout(nullptr) == status);
                      return 0;
                  });
        EXPECT_EQ(exists(cacheFile()), c.cacheKept);
        unlink(cacheFile().c_str());
    }
}

TEST_F(Login, LogoutWhoseListNeverComesKeepsTheCache) {
    Peer p;
    p.replies = [](const Request& r) { return logoutAnswer(r, {fields({"0"}), fields({"1"})}); };
    start(p);
    runClient([] {
                  CHECK(zrs_isSecOn() == ZRS_SEC_ON);
                  CHECK(login() == 0);
                  zrs_setReplyTimeout(1);
                  CHECK(zrs_userLogout(nullptr) == 75);
                  CHECK(sec_loginfo != nullptr);
                  return 0;
              });
    EXPECT_TRUE(exists(cacheFile()));
}

}  // namespace
