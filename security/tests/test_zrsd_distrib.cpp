// Distribution of the security files: a distribution server and a target,
// each a forked daemon serving the handler table (the target over TCP, with
// a file tree of its own), an administrator's session on the server, and
// requests sent straight to the target as a distribution server would.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "qztest.h"
#include "secclient.h"
#include "sechandlers.h"
#include "secpeer.h"
#include "secprofiles.h"
#include "zrsdaemon.h"
#include "zrstransport.h"

namespace {

const std::string kUsers = "/usr/QZ/security/C/Users";
const std::string kGroups = "/usr/QZ/security/C/Groups";
const std::string kDomains = "/usr/QZ/security/C/Domains";

uint16_t port = 0;

struct Daemon {
    bool tcp = false;
    bool privateTree = false;       // a file tree of its own under /usr/QZ/security
    bool distributionServer = false;
    int connections = 1;
    const char* peers = nullptr;    // the peers file, when one is wanted
    std::string dumpTo;             // lists its tree there when it ends
    const char* sessionGroup = "admins";   // the group alice's session is logged on with
};

// On this station, as the daemon verifies a local peer.
ZRSLogInfo adminSession() {
    return secpeer::sessionRecord("alice", "admins", "root", zrsd_stationName().c_str());
}

// The files every security server has: the engine's and the daemon's keys,
// alice's passkey and the administrators' group.
void baseTree(const char* level) {
    secpeer::writePasskeyFile("/usr/QZ/security/Daemons", "zrsecd", secpeer::kDaemonPasskey);
    secpeer::writePasskeyFile(kUsers, "alice", secpeer::kAlicePasskey);
    ASSERT_EQ(system("mkdir -p /usr/QZ/security/conf /usr/QZ/security/audit"), 0);
    qztest::writeFile("/usr/QZ/security/conf/sec.conf", level);
    ASSERT_TRUE(secpeer::writeGroup("admins"));
    ASSERT_TRUE(secpeer::writeDomain("admins", "secadm", {{"zrsec_admin", "x"}}, "Administration"));
}

pid_t startDaemon(const Daemon& d, const std::function<void()>& tree) {
    secpeer::HandlerDaemon h;
    ZRSLogInfo session = adminSession();
    strcpy(session.zrgroup, d.sessionGroup);
    h.sessions = {session};
    h.connections = d.connections;
    if (d.tcp) h.port = port;
    h.distributionServer = d.distributionServer;
    h.prepare = [&d, tree] {
        if (d.privateTree) {
            if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", "/usr/QZ/security", "tmpfs", 0, "mode=0755") != 0)
                return false;
        }
        if (tree) tree();
        if (d.peers) qztest::writeFile(ZRS_DISTRIB_PEERS, d.peers, 0644);
        return true;
    };
    const std::string dumpTo = d.dumpTo;
    if (!dumpTo.empty())
        h.finish = [dumpTo] {
            const std::string cmd = "cd /usr/QZ/security && find . ! -name '.*' -printf '%p %m\\n' | sort > " + dumpTo +
                                    " && cp -r /usr/QZ/security/C " + dumpTo +
                                    ".C && cp /usr/QZ/security/audit/security_audit_log " + dumpTo + ".audit";
            return system(cmd.c_str()) != 0 ? 6 : 0;
        };
    return secpeer::startHandlerDaemon(h);
}

// Sends one sealed request on the process's connection; the answer's
// fields joined by '|'.
std::string ask(int type, const std::string& payload, int conf = 0) {
    return secpeer::joinedFields(secpeer::exchange(type, payload, conf));
}

// A client of the target that authenticates as the service principal, as a
// distribution server does (or as the user's own principal).
int toTarget(bool asService, const std::function<int()>& body) {
    return secpeer::asDaemonClient("127.0.0.1", asService, body);
}

std::string prepare(int mask) {
    std::string p = std::to_string(mask) + '\0' + "alice" + '\0' + "root" + '\0' + "srv" + '\0';
    p.resize(32664, '\0');
    return p;
}

std::string file(int kind, const std::string& path, const std::string& bytes) {
    return std::to_string(kind) + path + '\0' + bytes;
}

mode_t modeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class Distribution : public ::testing::Test {
protected:
    void SetUp() override {
        secpeer::installEngine();
        secpeer::seedCache("alice@SEKVO", secpeer::kAlicePasskey, ZELTA_FCC_CREATE | ZELTA_FCC_USER_DEFAULT);
        secpeer::seedCache("zrsecd@SEKVO", secpeer::kDaemonPasskey, ZELTA_FCC_CREATE);
        port = qztest::freeLoopbackPort();
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrsecd " + std::to_string(port) + "/tcp\n"));
        baseTree("SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = CONFIG\n");
    }
};

// The whole run: the administrator asks the distribution server, which
// sends users, groups and registration files to the target. The target's
// earlier files are in its backups, the new ones have their writers' modes.
TEST_F(Distribution, BetweenTwoDaemonsLeavesBackups) {
    // The distribution server's own files.
    ZRUser bob("bob");
    bob.InsertGroup("admins");
    bob.AdminSetPassKey("bobs pass");
    ASSERT_TRUE(bob.SaveUserProfile());
    ASSERT_EQ(system(("mkdir -p " + kDomains + "/registration").c_str()), 0);
    qztest::writeFile(kDomains + "/registration/secadm", "registration of secadm\n", 0664);

    Daemon target;
    target.tcp = true;
    target.privateTree = true;
    target.peers = "# distribution servers\n127.0.0.1 zrsecd\n";
    target.dumpTo = "/tmp/target.tree";
    pid_t t = startDaemon(target, [] {
        baseTree("SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = CONFIG\n");
        qztest::writeFile(kUsers + "/alice", "the target's old alice\n", 0660);
        ASSERT_EQ(system(("mkdir -p " + kDomains + "/registration").c_str()), 0);
        qztest::writeFile(kDomains + "/registration/secadm", "old registration\n", 0664);
        // An old backup, which the prepare request replaces.
        ASSERT_EQ(system(("mkdir -p " + kUsers + ".01Jan200000:00").c_str()), 0);
    });
    ASSERT_GT(t, 0);
    Daemon server;
    server.distributionServer = true;
    pid_t s = startDaemon(server, nullptr);
    ASSERT_GT(s, 0);

    const int rc = secpeer::inClient([] {
        static ZRSLogInfo info = adminSession();
        sec_loginfo = &info;
        if (zrs_isSecOn() != ZRS_SEC_ON || zrs_initSecContext() != 0) return 1;
        std::string request = std::string("14") + '\0' + "alice" + '\0' + "root" + '\0' + "127.0.0.1" + '\0';
        request.resize(1024, '\0');
        const std::string answer = ask(ZRS_MSG_SEC_ADMIN_DISTRIBUTION, request);
        if (answer != "0|14") {
            fprintf(stderr, "answer %s\n", answer.c_str());
            return 2;
        }
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(secpeer::reap(s), 0);
    EXPECT_EQ(secpeer::reap(t), 0);

    const std::string tree = qztest::readFile("/tmp/target.tree");
    const std::string copy = "/tmp/target.tree.C";
    // New files with their writers' modes: root's alone.
    EXPECT_EQ(qztest::readFile(copy + "/Users/bob"), qztest::readFile(kUsers + "/bob"));
    EXPECT_EQ(qztest::readFile(copy + "/Users/alice"), qztest::readFile(kUsers + "/alice"));
    EXPECT_NE(tree.find("./C/Users/alice 600\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("./C/Users/bob 600\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("./C/Groups/admins 600\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("./C/Domains/admins/secadm 600\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("./C/Domains/registration/secadm 600\n"), std::string::npos) << tree;
    EXPECT_EQ(qztest::readFile(copy + "/Domains/registration/secadm"), "registration of secadm\n");
    // The target's earlier alice is in the backup of this run; the old backup is gone.
    EXPECT_EQ(tree.find("01Jan2000"), std::string::npos) << tree;
    const size_t users = tree.find("./C/Users.");
    ASSERT_NE(users, std::string::npos) << tree;
    const std::string ext = tree.substr(users + 10, tree.find(' ', users) - users - 10);
    EXPECT_NE(tree.find("./C/Users." + ext + " 700\n"), std::string::npos) << tree;
    EXPECT_EQ(qztest::readFile(copy + "/Users." + ext + "/alice"), "the target's old alice\n");
    EXPECT_NE(tree.find("./C/Groups." + ext + "/admins"), std::string::npos) << tree;
    EXPECT_NE(tree.find("./C/Domains/Groups." + ext + "/admins/secadm"), std::string::npos) << tree;
    EXPECT_EQ(qztest::readFile(copy + "/Domains." + ext + "/secadm"), "old registration\n");
    EXPECT_NE(tree.find("./conf/distrib.backup"), std::string::npos) << tree;
    // The target's audit names the server, the kinds and the backup.
    const std::string audit = qztest::readFile("/tmp/target.tree.audit");
    EXPECT_NE(audit.find("ZRCC server: 127.0.0.1 distributed new security configurations for types:Users Groups SRF "
                         "seed files"),
              std::string::npos)
        << audit;
    EXPECT_NE(audit.find("The distribution backup date-time stamp is: " + ext), std::string::npos) << audit;
}

// The target's refusals, asked straight as a distribution server would.
TEST_F(Distribution, TargetRefusesWhatIsNotItsToTake) {
    qztest::writeFile(kUsers + "/carol", "old carol\n", 0660);
    ASSERT_EQ(system("mkdir -p /tmp/outside && echo secret > /tmp/outside/file"), 0);
    ASSERT_EQ(symlink("/tmp/outside/file", (kUsers + "/dave").c_str()), 0);
    Daemon target;
    target.tcp = true;
    target.connections = 3;
    target.peers = "127.0.0.1 zrsecd\n";
    pid_t t = startDaemon(target, nullptr);
    ASSERT_GT(t, 0);

    // A principal that is not the configured one gets nothing prepared.
    EXPECT_EQ(toTarget(false, [] { return ask(ZRS_MSG_SEC_REQ_DISTRIBUTION, prepare(2)) == "19" ? 0 : 1; }), 0);

    const int rc = toTarget(true, [] {
        // Not prepared yet.
        if (ask(ZRS_MSG_SEC_DISTRIBUTE_FILES, file(2, kUsers + "/carol", "x\n"), 1) != "74") return 1;
        if (ask(ZRS_MSG_SEC_REQ_DISTRIBUTION, prepare(1)) != "63") return 2;
        if (ask(ZRS_MSG_SEC_REQ_DISTRIBUTION, prepare(2)) != "0") return 3;
        struct Case {
            int kind;
            std::string path;
            const char* status;
        } cases[] = {
            {2, "/etc/passwd", "9"},
            {2, kUsers + "/../Groups/admins", "9"},
            {2, kUsers + "/./carol", "9"},
            {2, kUsers + "//carol", "9"},
            {2, kUsers + "/sub/carol", "9"},
            {2, kGroups + "/admins", "9"},      // a group's file sent as a user's
            {2, "/usr/QZ/security/conf/sec.conf", "9"},
            {4, kGroups + "/admins", "63"},     // kind 4 was not prepared
            {8, kDomains + "/registration/x", "63"},
            {7, kUsers + "/carol", "63"},
            {2, kUsers + "/dave", "57"},        // a link is not replaced through
            {2, kUsers + "/carol", "0"},
            {2, kUsers + "/erin", "0"},
        };
        for (const Case& c : cases) {
            const std::string got = ask(ZRS_MSG_SEC_DISTRIBUTE_FILES, file(c.kind, c.path, "new " + c.path + "\n"), 1);
            if (got != c.status) {
                fprintf(stderr, "%d%s: %s\n", c.kind, c.path.c_str(), got.c_str());
                return 4;
            }
        }
        return 0;
    });
    EXPECT_EQ(rc, 0);
    // An address that is not configured: the principal alone is not enough.
    qztest::writeFile(ZRS_DISTRIB_PEERS, "127.0.0.2 zrsecd\n", 0644);
    EXPECT_EQ(toTarget(true, [] { return ask(ZRS_MSG_SEC_REQ_DISTRIBUTION, prepare(2)) == "19" ? 0 : 1; }), 0);
    EXPECT_EQ(secpeer::reap(t), 0);

    EXPECT_EQ(qztest::readFile("/tmp/outside/file"), "secret\n");
    EXPECT_EQ(qztest::readFile("/etc/passwd").find("new /etc/passwd"), std::string::npos);
    EXPECT_EQ(qztest::readFile(kUsers + "/carol"), "new " + kUsers + "/carol\n");
    EXPECT_EQ(modeOf(kUsers + "/carol"), 0600u);
    EXPECT_EQ(modeOf(kUsers + "/erin"), 0600u);
    const std::string ext = qztest::readFile("/usr/QZ/security/conf/distrib.backup");
    ASSERT_FALSE(ext.empty());
    EXPECT_EQ(qztest::readFile(kUsers + "." + ext.substr(0, ext.size() - 1) + "/carol"), "old carol\n");
}

// The administrator's request: only from an administrator's session, to a
// server that distributes, with a known kind.
TEST_F(Distribution, ServerChecksTheRequest) {
    ASSERT_TRUE(secpeer::writeGroup("users"));
    ASSERT_TRUE(secpeer::writeDomain("users", "tools", {{"zrtool", "x"}}, "Administration"));
    struct Case {
        const char* what;
        const char* group;   // the session's group
        bool distributionServer;
        int mask;
        const char* answer;
    } cases[] = {
        {"not an administrator", "users", true, 2, "36|0"},
        {"not a distribution server", "admins", false, 2, "77|0"},
        {"no known kind", "admins", true, 1, "63|0"},
        {"target not reached", "admins", true, 2, "4|0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Daemon server;
        server.distributionServer = c.distributionServer;
        server.sessionGroup = c.group;
        pid_t s = startDaemon(server, nullptr);
        ASSERT_GT(s, 0);
        const int rc = secpeer::inClient([&c] {
            static ZRSLogInfo info = adminSession();
            sec_loginfo = &info;
            if (zrs_isSecOn() != ZRS_SEC_ON || zrs_initSecContext() != 0) return 1;
            std::string request = std::to_string(c.mask) + '\0' + "alice" + '\0' + "root" + '\0' + "127.0.0.1" + '\0';
            request.resize(1024, '\0');
            const std::string answer = ask(ZRS_MSG_SEC_ADMIN_DISTRIBUTION, request);
            if (answer != c.answer) {
                fprintf(stderr, "answer %s\n", answer.c_str());
                return 2;
            }
            return 0;
        });
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(secpeer::reap(s), 0);
    }
}

}  // namespace
