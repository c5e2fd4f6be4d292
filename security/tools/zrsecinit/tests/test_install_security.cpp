// The security install step (tools/install.d/70-security.sh with zrsecinit)
// run into the test's own /usr/QZ: owners and modes of what it makes, the
// bootstrap administrator as the library and the engine read it, and a
// second run that changes nothing.
#include <gtest/gtest.h>

#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "qztest.h"
#include "zrgss/zelta_session.h"
#include "zrsec.h"

namespace {

const unsigned kQzGid = 4711;
const char* const kSec = "/usr/QZ/security";
const char* const kCfg = "/tmp/gxqcfg";
const char* const kPasswordFile = "/usr/QZ/security/secadmin.password";

std::string sec(const std::string& rel) { return std::string(kSec) + "/" + rel; }

class InstallSecurity : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qztest::overlayGroup("qz", kQzGid));
        qztest::writeFile(kCfg, "realm Sekvo\ncacheroot /usr/QZ/security/engine/tkt/\n");
    }
    static qztest::RunResult install() {
        return qztest::runProgram({"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/70-security.sh"}, "",
                                  {"PREFIX=/usr/QZ", std::string("ZELTA=") + kCfg});
    }
};

// Every file and directory below the security directory with its type,
// mode, owner, group, times of files and contents.
void snapshot(const std::string& path, std::map<std::string, std::string>& out) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    std::string d = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid);
    if (S_ISREG(st.st_mode))
        d += " " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
             qztest::readFile(path);
    out[path] = d;
    if (!S_ISDIR(st.st_mode)) return;
    DIR* dir = opendir(path.c_str());
    if (!dir) return;
    for (dirent* e; (e = readdir(dir)) != nullptr;)
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) snapshot(path + "/" + e->d_name, out);
    closedir(dir);
}

TEST_F(InstallSecurity, MakesTheTreeAndTheAdministratorOnceAndForAll) {
    qztest::RunResult first = install();
    ASSERT_EQ(0, first.exitCode()) << first.out << first.err;

    struct Expect {
        const char* rel;
        unsigned mode;  // type and permission bits
        unsigned uid;
        unsigned gid;
    };
    const unsigned dir = S_IFDIR, file = S_IFREG;
    const std::vector<Expect> expected = {
        {"", dir | 0751, 0, kQzGid},
        // Profiles are root's alone: nobody else reads a passkey or makes
        // himself an administrator.
        {"C", dir | 0700, 0, 0},
        {"C/Users", dir | 0700, 0, 0},
        {"Daemons", dir | 0700, 0, 0},
        {"C/Groups", dir | 0700, 0, 0},
        {"C/Domains", dir | 0700, 0, 0},
        {"C/Domains/registration", dir | 0700, 0, 0},
        {"C/Domains/secadmin", dir | 0700, 0, 0},
        {"cache", dir | 01733, 0, 0},
        {"conf", dir | 02750, 0, kQzGid},
        {"audit", dir | 02750, 0, kQzGid},
        {"conf/sec.conf", file | 0640, 0, kQzGid},
        {"secadmin.password", file | 0600, 0, 0},
        {"C/Users/secadmin", file | 0600, 0, 0},
        {"C/Groups/secadmin", file | 0600, 0, 0},
        {"C/Domains/secadmin/zrsec_admin", file | 0600, 0, 0},
        {"C/Domains/registration/zrsec_admin", file | 0600, 0, 0},
    };
    for (const Expect& e : expected) {
        struct stat st;
        ASSERT_EQ(0, lstat(sec(e.rel).c_str(), &st)) << e.rel;
        EXPECT_EQ(e.mode, st.st_mode) << e.rel << std::oct << " mode 0" << st.st_mode;
        EXPECT_EQ(e.uid, st.st_uid) << e.rel;
        EXPECT_EQ(e.gid, st.st_gid) << e.rel;
    }

    // Security is on, with the audit trail out of /tmp.
    {
        ZRSContext ctx(SERVER_t);
        EXPECT_EQ(1, ctx.GetFileStatus());
        EXPECT_EQ(ZRS_SEC_ON, ctx.get_sec_level());
        EXPECT_STREQ("/usr/QZ/security/audit/security_audit_log", ctx.retrieve_audit_logname());
        EXPECT_STREQ("/usr/QZ/security/audit", ctx.get_auditlog_altdir());
    }

    // The administrator's passkey is the digest of the stored password, and
    // the engine reads the same eight bytes.
    std::string password = qztest::readFile(kPasswordFile);
    ASSERT_EQ(17u, password.size()) << "16 characters and a line end";
    password.pop_back();
    unsigned char digest[16];
    zrs_secmd5_digest(reinterpret_cast<const unsigned char*>(password.data()),
                      static_cast<unsigned>(password.size()), digest);
    {
        ZRUser u("secadmin");
        ASSERT_EQ(0, u.ParserError());
        ASSERT_EQ(0, u.IsNewUser());
        EXPECT_STREQ("secadmin", u.GetFirstGroup());
        EXPECT_EQ(nullptr, u.GetCurGroup());
        EXPECT_EQ(0, u.verifyClient("any.host"));
        EXPECT_EQ(0, u.verifyPasskey(digest));
        EXPECT_EQ(0xFE, u.getDayOfWeek());
        EXPECT_STREQ("00:00", u.getPermStartTime());
        EXPECT_STREQ("24:00", u.getPermEndTime());
    }
    unsigned char engineKey[8];
    ASSERT_EQ(300, zrs_retrieve_User_Passkey("secadmin", engineKey));
    EXPECT_EQ(0, memcmp(engineKey, digest, 8));

    // The group grants the administration and every tool that asks the
    // security service through its permission tree, and nothing else.
    const char* const tools[] = {"zrsec_admin", "setmaint",   "appexec",    "agentget",  "agentset",
                                 "agentnext",   "agenttrap",  "agentwalk",  "qzw_binary", "zrrsEdit",
                                 "qzobjprint",  "zrdbformat", "zrdbimport", "zrwakeup",  "seteditor",
                                 "filtered",    "opmail",     "xrdfault", "extmonconf", "topodelete"};
    ZRGroup* g = groupFind("secadmin", 0);
    ASSERT_NE(nullptr, g);
    EXPECT_EQ(0, g->ParserError());
    for (const char* tool : tools) {
        EXPECT_EQ(1, g->IsClientAuthorized(tool, "x")) << tool;
        EXPECT_EQ(0, g->IsClientAuthorized(tool, "r")) << tool;
    }
    EXPECT_EQ(0, g->IsClientAuthorized("ovw", "x"));
    groupDiscard("secadmin");

    // The registration copy lists the elements without permissions.
    {
        ZRADomain reg("secadmin", "zrsec_admin", 1);
        ASSERT_EQ(0, reg.ParserError());
        std::vector<std::string> labels;
        for (zrelement* e = reg.GetFirstElement(); e; e = reg.GetCurElement()) {
            labels.push_back(e->label);
            EXPECT_STREQ("", e->perms) << e->label;
        }
        EXPECT_EQ(std::vector<std::string>(std::begin(tools), std::end(tools)), labels);
    }

    // The engine is set to the two-party protocol once.
    const std::string cfg = qztest::readFile(kCfg);
    EXPECT_NE(std::string::npos, cfg.find("\nhostas /usr/QZ/security/engine/hosts.as\n")) << cfg;

    std::map<std::string, std::string> before, after;
    snapshot(kSec, before);
    qztest::RunResult second = install();
    ASSERT_EQ(0, second.exitCode()) << second.out << second.err;
    snapshot(kSec, after);
    EXPECT_EQ(before, after);
    EXPECT_EQ(cfg, qztest::readFile(kCfg));
    EXPECT_NE(std::string::npos, second.out.find("zrsecinit: user secadmin kept"));
}

// The lines of a profile without those naming the element.
void dropElement(const std::string& path, const std::string& label) {
    std::string kept, line;
    std::istringstream in(qztest::readFile(path));
    while (std::getline(in, line))
        if (line.find("\"" + label + "\"") == std::string::npos) kept += line + "\n";
    qztest::writeFile(path, kept, 0600);
}

// A station installed before a program was registered: the next install
// registers it and grants it to the administrator's group, and keeps what
// the operator took away from the group.
TEST_F(InstallSecurity, GivesAnOlderAdministratorTheProgramsRegisteredSince) {
    ASSERT_EQ(0, install().exitCode());
    for (const char* rel : {"C/Domains/registration/zrsec_admin", "C/Domains/secadmin/zrsec_admin"})
        dropElement(sec(rel), "qzobjprint");
    // The operator's own choice: the group no longer runs setmaint.
    const std::string own = sec("C/Domains/secadmin/zrsec_admin");
    std::string text = qztest::readFile(own);
    const size_t at = text.find("\"setmaint\" x TRUE");
    ASSERT_NE(std::string::npos, at) << text;
    text.replace(at, strlen("\"setmaint\" x TRUE"), "\"setmaint\" r TRUE");
    qztest::writeFile(own, text, 0600);

    const qztest::RunResult again = install();
    ASSERT_EQ(0, again.exitCode()) << again.out << again.err;
    EXPECT_NE(std::string::npos, again.out.find("registration zrsec_admin given")) << again.out;
    ZRGroup* g = groupFind("secadmin", 0);
    ASSERT_NE(nullptr, g);
    EXPECT_EQ(1, g->IsClientAuthorized("qzobjprint", "x"));
    EXPECT_EQ(1, g->IsClientAuthorized("zrdbformat", "x"));
    EXPECT_EQ(0, g->IsClientAuthorized("setmaint", "x"));
    groupDiscard("secadmin");
    ZRADomain reg("secadmin", "zrsec_admin", 1);
    ASSERT_EQ(0, reg.ParserError());
    int seen = 0;
    for (zrelement* e = reg.GetFirstElement(); e; e = reg.GetCurElement()) seen += !strcmp(e->label, "qzobjprint");
    EXPECT_EQ(1, seen);

    std::map<std::string, std::string> before, after;
    snapshot(kSec, before);
    ASSERT_EQ(0, install().exitCode());
    snapshot(kSec, after);
    EXPECT_EQ(before, after) << "a complete installation is left as it is";
}

TEST_F(InstallSecurity, KeepsWhatTheOperatorSet) {
    // The credential engine's step made the language directory root's alone,
    // and the daemon's step put its seed beside the settings.
    ASSERT_EQ(0, system("install -d -m 0700 /usr/QZ/security/C /usr/QZ/security/C/Users && "
                        "install -d -m 0750 /usr/QZ/security/conf"));
    qztest::writeFile(sec("conf/zrsecd.seed"), "seed", 0600);
    qztest::writeFile(sec("conf/sec.conf"), "SECURITY_LEVEL_FLAG = OFF\nLOGIN_RETRY_LIMIT = 7\n", 0600);
    qztest::writeFile(kPasswordFile, "Chosen by the operator\nsecond line\n", 0600);
    qztest::writeFile(kCfg, "hostas /etc/hosts.as\nrealm Sekvo\n");

    qztest::RunResult r = install();
    ASSERT_EQ(0, r.exitCode()) << r.out << r.err;
    ZRSContext ctx(SERVER_t);
    EXPECT_EQ(ZRS_SEC_OFF, ctx.get_sec_level());
    EXPECT_EQ(7, ctx.get_login_retry_limit());
    EXPECT_EQ("Chosen by the operator\nsecond line\n", qztest::readFile(kPasswordFile));
    unsigned char digest[16];
    const char* chosen = "Chosen by the operator";
    zrs_secmd5_digest(reinterpret_cast<const unsigned char*>(chosen), static_cast<unsigned>(strlen(chosen)), digest);
    ZRUser u("secadmin");
    EXPECT_EQ(0, u.verifyPasskey(digest));
    EXPECT_EQ("hostas /etc/hosts.as\nrealm Sekvo\n", qztest::readFile(kCfg));

    struct Expect {
        const char* rel;
        unsigned mode;
        unsigned gid;
    };
    for (Expect e : {Expect{"C", 0700, 0}, Expect{"C/Users", 0700, 0}, Expect{"conf", 02750, kQzGid},
                     Expect{"conf/zrsecd.seed", 0600, 0}, Expect{"conf/sec.conf", 0600, 0}}) {
        struct stat st;
        ASSERT_EQ(0, stat(sec(e.rel).c_str(), &st)) << e.rel;
        EXPECT_EQ(e.mode, st.st_mode & 07777) << e.rel;
        EXPECT_EQ(e.gid, st.st_gid) << e.rel;
        EXPECT_EQ(0u, st.st_uid) << e.rel;
    }
    EXPECT_EQ("seed", qztest::readFile(sec("conf/zrsecd.seed")));
}

// An installation from before profiles were root's alone: the security
// group could read passkeys and rewrite groups and domains. The step takes
// that away and keeps every profile's contents.
TEST_F(InstallSecurity, TightensTheProfilesOfAnOlderInstallation) {
    const std::string qz = std::to_string(kQzGid);
    ASSERT_EQ(0, system(("install -d -m 2770 -g " + qz +
                         " /usr/QZ/security/C/Users /usr/QZ/security/C/Groups /usr/QZ/security/C/Domains/ops "
                         "/usr/QZ/security/de/Users && chmod 0750 /usr/QZ/security/C && chgrp " + qz +
                         " /usr/QZ/security/C")
                            .c_str()));
    const std::vector<std::string> files = {"C/Users/alice", "C/Groups/ops", "C/Domains/ops/tools", "de/Users/bob"};
    for (const std::string& f : files) {
        qztest::writeFile(sec(f), "PASSKEY=" + f + "\n", 0660);
        ASSERT_EQ(0, chown(sec(f).c_str(), 0, kQzGid));
    }
    qztest::RunResult r = install();
    ASSERT_EQ(0, r.exitCode()) << r.out << r.err;
    for (const std::string& f : files) {
        struct stat st;
        ASSERT_EQ(0, lstat(sec(f).c_str(), &st)) << f;
        EXPECT_EQ(0600u, st.st_mode & 07777) << f;
        EXPECT_EQ(0u, st.st_gid) << f;
        EXPECT_EQ("PASSKEY=" + f + "\n", qztest::readFile(sec(f))) << f;
    }
    for (const char* d : {"C", "C/Users", "C/Groups", "C/Domains", "C/Domains/ops", "de", "de/Users"}) {
        struct stat st;
        ASSERT_EQ(0, lstat(sec(d).c_str(), &st)) << d;
        EXPECT_EQ(0700u, st.st_mode & 07777) << d;
        EXPECT_EQ(0u, st.st_gid) << d;
    }
}

TEST_F(InstallSecurity, RefusesAPasswordFileOthersMayRead) {
    ASSERT_EQ(0, system("mkdir -p /usr/QZ/security"));
    qztest::writeFile(kPasswordFile, "everybody knows\n", 0644);
    qztest::RunResult r = install();
    EXPECT_NE(0, r.exitCode());
    EXPECT_NE(std::string::npos, r.err.find("secadmin.password must be a file of its owner only (0600)")) << r.err;
    struct stat st;
    EXPECT_NE(0, stat(sec("C/Users/secadmin").c_str(), &st)) << "no administrator with a known password";
}

TEST(Zrsecinit, BadCommandLines) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"-x"}, "usage: zrsecinit"},
        {{"extra"}, "usage: zrsecinit"},
        {{"-u", "much_too_long_user"}, "cannot name a user, group or domain"},
        {{"-g", "a/b"}, "cannot name a user, group or domain"},
        {{"-d", ".."}, "cannot name a user, group or domain"},
        {{"-p", ""}, "usage: zrsecinit"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {qztest::binPath("zrsecinit")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        qztest::RunResult r = qztest::runProgram(argv);
        EXPECT_EQ(1, r.exitCode()) << c.args[0];
        EXPECT_NE(std::string::npos, r.err.find(c.message)) << c.args[0] << ": " << r.err;
    }
    struct stat st;
    EXPECT_NE(0, stat(ZRS_SEC_CONF, &st)) << "nothing written for a bad command line";
}

}  // namespace
