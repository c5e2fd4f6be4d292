// The engine's installation step (tools/install.d/30-credential-engine.sh)
// run into the test's own /usr/QZ, then used as the station uses it: an
// ordinary local user (the machine's nobody) logs on through the agent socket
// and keeps its cache in the ticket directory, while the service keys that
// root holds, and the private directories, stay closed to it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "authserver_fixture.h"
#include "enginetest.h"
#include "qztest.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_nsm.h"
#include "zrgss/zelta_session.h"

namespace {

const unsigned kQzGid = 4711;
const uid_t kNobody = 65534;
const char* const kEngine = "/usr/QZ/security/engine";
const char* const kAgent = "/usr/QZ/security/engine/agent/.zelta_as_req";
const char* const kDb = "/tmp/as/principals";

std::string engine(const std::string& rel) { return std::string(kEngine) + "/" + rel; }

// Runs body as nobody (no groups) in a child; its text comes back.
std::string asNobody(const std::function<std::string()>& body) {
    return enginetest::inChild([&] {
               if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                   setresuid(kNobody, kNobody, kNobody) != 0)
                   return std::string("cannot become nobody");
               return body();
           })
        .value;
}

// Whether opening the path for reading fails for lack of permission.
std::string unreadable(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd >= 0) {
        close(fd);
        return path + " readable; ";
    }
    return errno == EACCES ? "" : path + ": " + strerror(errno) + "; ";
}

class EngineInstall : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qztest::overlayGroup("qz", kQzGid));
        // An empty configuration is none: the step writes the shipped one.
        qztest::writeFile("/etc/gxqcfg", "");
        auto r = qztest::runProgram(
            {"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/30-credential-engine.sh"}, "",
            {"PREFIX=/usr/QZ"});
        ASSERT_EQ(r.exitCode(), 0) << r.out << r.err;
    }
    void TearDown() override {
        if (server_ > 0) qztest::stopProgram(server_);
    }
    // Our server on the installed agent socket, knowing itself and alice.
    void startServer() {
        ASSERT_EQ(mkdir("/tmp/as", 0700), 0);
        const std::string db = enginetest::inChild([] {
                                   zelta_principal as = nullptr;
                                   if (get_AS_name(&as) != 0) return std::string();
                                   char* text = nullptr;
                                   zelta_unparse_name(as, &text);
                                   xfree_princ(as);
                                   std::string line = std::string(text) + " 0123456789abcdef\n" +
                                                      authserver::nameText("alice") + " " +
                                                      authserver::keyHex("alice", "secret1") + "\n";
                                   free(text);
                                   return line;
                               }).value;
        ASSERT_FALSE(db.empty());
        qztest::writeFile(kDb, db, 0600);
        server_ = qztest::startProgram({qztest::binPath("zrauthd"), "--socket", kAgent, "--db", kDb});
        ASSERT_GT(server_, 0);
        ASSERT_TRUE(qztest::eventually(
            [] {
                struct stat st;
                return lstat(kAgent, &st) == 0 && S_ISSOCK(st.st_mode);
            },
            5000));
    }
    pid_t server_ = -1;
};

}  // namespace

TEST_F(EngineInstall, EveryUserReachesTheTicketsAndTheAgentButNoKey) {
    struct Expect {
        const char* rel;
        unsigned mode;
    };
    // Others may pass through the engine's directory to the ticket root and
    // the agent, and see nothing else.
    for (Expect e : {Expect{"", 0751}, Expect{"tkt", 01777}, Expect{"tkt/service", 0700}, Expect{"agent", 0755},
                     Expect{"lsf", 0770}, Expect{"us", 0770}}) {
        struct stat st;
        ASSERT_EQ(stat(engine(e.rel).c_str(), &st), 0) << e.rel;
        EXPECT_EQ(st.st_mode & 07777, e.mode) << e.rel;
        EXPECT_EQ(st.st_uid, 0u) << e.rel;
    }
    startServer();
    // root holds the daemon's key in its service cache.
    const std::string installed = enginetest::inChild([] {
                                      uint32_t minor = 0;
                                      NSM_DATA key = {8, reinterpret_cast<unsigned char*>(
                                                             const_cast<char*>(authserver::kDaemonKey.data()))};
                                      return std::to_string(nsm_install_key(&minor, 1, "zrsecd", 2, &key, nullptr));
                                  }).value;
    ASSERT_EQ(installed, "0");
    std::vector<std::string> keys;
    DIR* dir = opendir(engine("tkt/service").c_str());
    ASSERT_NE(dir, nullptr);
    while (dirent* e = readdir(dir))
        if (e->d_name[0] != '.') keys.push_back(engine("tkt/service/") + e->d_name);
    closedir(dir);
    ASSERT_FALSE(keys.empty());

    // nobody logs on with its own valid account: through the agent socket,
    // into a cache directory of its own under the ticket root.
    EXPECT_EQ(asNobody([] {
                  uint32_t minor = 0;
                  NSM_DATA pw = {7, reinterpret_cast<unsigned char*>(const_cast<char*>("secret1"))};
                  const nsm_error_code rc = nsm_login(&minor, "alice", &pw, 0);
                  return rc ? "login " + std::to_string(rc) + " minor " + std::to_string(minor) : std::string("ok");
              }),
              "ok");
    struct stat st;
    ASSERT_EQ(stat(engine("tkt/u65534").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // The keys, the private directories and the engine's listing stay closed.
    EXPECT_EQ(asNobody([&] {
                  std::string wrong;
                  for (const std::string& k : keys) wrong += unreadable(k);
                  for (const char* d : {"tkt/service", "lsf", "us", ""})
                      if (DIR* h = opendir(engine(d).c_str())) {
                          closedir(h);
                          wrong += engine(d) + " listable; ";
                      }
                  return wrong;
              }),
              "");
}
