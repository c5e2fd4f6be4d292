// zrsecinit: the security settings and the bootstrap administrator of a new
// station, written with the security library's own writers. What is there
// already is kept: running it again changes nothing.
//
//   zrsecinit [-u user] [-g group] [-d domain] [-p password-file]
//
// The administrator's initial password is read from the password file; when
// the user has to be made and the file does not exist, a random password is
// made and stored there (owner only, 0600) for the operator to hand over.
// Exit status: 0 done, 1 usage, 2 something could not be read or written.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "zrsec.h"

namespace {

const char* const kAdminTarget = "zrsec_admin";
// Every program of the station that asks the security service before it
// works, so that the bootstrap administrator can use all of them at once.
const char* const kAdminTools[] = {kAdminTarget, "setmaint",  "appexec",   "agentget", "agentset",
                                   "agentnext",  "agenttrap", "agentwalk", "qzw_binary"};
const char* const kAuditDir = "/usr/QZ/security/audit";
const char* const kAuditLog = "/usr/QZ/security/audit/security_audit_log";
const size_t kPasswordLength = 16;

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

void report(const char* what, const std::string& name, const char* outcome) {
    printf("zrsecinit: %s %s %s\n", what, name.c_str(), outcome);
}

bool fail(const std::string& why) {
    fprintf(stderr, "zrsecinit: %s\n", why.c_str());
    return false;
}

// Security starts on: without settings a new station would run open.
bool settings() {
    if (exists(ZRS_SEC_CONF)) {
        report("settings", ZRS_SEC_CONF, "kept");
        return true;
    }
    ZRSContext ctx(SERVER_t);
    ctx.set_sec_level(ZRS_SEC_ON);
    // The audit trail in the security directory, not in /tmp, where anybody
    // could put a file or a link in its place.
    ctx.set_audit_logname(kAuditLog);
    ctx.set_auditlog_altdir(kAuditDir);
    // Root's to change, the group's to read.
    const mode_t mask = umask(027);
    const int saved = ctx.Save();
    umask(mask);
    if (!saved) return fail(std::string("cannot write ") + ZRS_SEC_CONF);
    report("settings", ZRS_SEC_CONF, "written (security on)");
    return true;
}

bool makePassword(std::string& password) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    password.clear();
    while (password.size() < kPasswordLength) {
        unsigned char bytes[32];
        if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
            if (errno == EINTR) continue;
            return false;
        }
        for (unsigned char b : bytes)  // 248 = 4 * 62: no letter drawn more often
            if (b < 248 && password.size() < kPasswordLength) password += alphabet[b % 62];
        explicit_bzero(bytes, sizeof bytes);
    }
    return true;
}

bool writePassword(const std::string& path, const std::string& password) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return fail("cannot create " + path + ": " + strerror(errno));
    const std::string line = password + "\n";
    const bool ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
                    fsync(fd) == 0;
    if (close(fd) != 0 || !ok) {
        unlink(path.c_str());
        return fail("cannot write " + path);
    }
    return true;
}

// The first line of the password file, which only its owner may read.
bool readPassword(const std::string& path, std::string& password) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail("cannot open " + path + ": " + strerror(errno));
    struct stat st;
    char buf[257];
    ssize_t n = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && !(st.st_mode & 077))
        n = read(fd, buf, sizeof buf - 1);
    else
        fprintf(stderr, "zrsecinit: %s must be a file of its owner only (0600)\n", path.c_str());
    close(fd);
    if (n < 0) return false;
    buf[n] = '\0';
    password.assign(buf, strcspn(buf, "\n"));
    explicit_bzero(buf, sizeof buf);
    if (password.empty() || password.size() > 255) return fail(path + " holds no password on its first line");
    return true;
}

bool user(const std::string& name, const std::string& group, const std::string& passwordFile) {
    ZRUser u(name.c_str());
    if (u.ParserError()) return fail("the user profile " + name + " cannot be read; it is left as it is");
    if (!u.IsNewUser()) {
        report("user", name, "kept");
        return true;
    }
    std::string password;
    if (exists(passwordFile)) {
        if (!readPassword(passwordFile, password)) return false;
    } else if (!makePassword(password) || !writePassword(passwordFile, password)) {
        return fail("no initial password for " + name);
    }
    u.InsertGroup(group.c_str());
    u.InsertClient("*");
    u.InsertManager("*");
    u.setPermissibleTime("00:00", "24:00", 0x80 | 0x02 | 0x04 | 0x08 | 0x10 | 0x20 | 0x40);
    u.AdminSetPassKey(password.c_str());
    explicit_bzero(&password[0], password.size());
    u.SetPKTimeChg();
    if (!u.SaveUserProfile()) return fail("cannot write the user profile " + name);
    report("user", name, ("made; initial password in " + passwordFile).c_str());
    return true;
}

bool group(const std::string& name) {
    ZRGroup g(name.c_str());
    if (g.ParserError()) return fail("the group profile " + name + " cannot be read; it is left as it is");
    if (!g.IsNewGroup()) {
        report("group", name, "kept");
        return true;
    }
    if (!g.SaveGroupProfile()) return fail("cannot write the group profile " + name);
    report("group", name, "made");
    return true;
}

zrelement adminElement(const char* label, const char* perms, const char* flag) {
    zrelement e;
    memset(&e, 0, sizeof e);
    snprintf(e.label, sizeof e.label, "%s", label);
    snprintf(e.perms, sizeof e.perms, "%s", perms);
    snprintf(e.pflag, sizeof e.pflag, "%s", flag);
    return e;
}

// The group's own copy of the domain, granting the administration.
bool domain(const std::string& groupName, const std::string& name) {
    const std::string root = zrs_getNlsPath(ZRS_DOMAINS_ROOT);
    const std::string own = root + "/" + groupName + "/" + name;
    if (exists(own)) {
        report("domain", groupName + "/" + name, "kept");
        return true;
    }
    ZRADomain d(groupName.c_str(), name.c_str(), 0);
    if (d.ParserError()) return fail("the domain profile " + name + " cannot be read");
    d.SetLabel(name.c_str());
    d.SetDescription("Security administration");
    d.SetSeparators("->");
    d.SetValidPermissions("rx");
    d.ClearTrueList();
    for (const char* tool : kAdminTools) {
        bool found = false;
        for (zrelement* e = d.GetFirstElement(); e; e = d.GetCurElement())
            if (!strcmp(e->label, tool)) found = true;
        if (found) d.ChangeElement(adminElement(tool, "x", "TRUE"));
        else d.InsertElement(adminElement(tool, "x", "TRUE"));
    }
    if (!d.SaveDomainProfile()) return fail("cannot write the domain profile " + own);
    report("domain", groupName + "/" + name, "made");
    return true;
}

// The registration copy that every group's copy starts from: the element
// without any permission.
bool registration(const std::string& name) {
    const std::string dir = std::string(zrs_getNlsPath(ZRS_DOMAINS_ROOT)) + "/registration";
    const std::string path = dir + "/" + name;
    if (exists(path)) {
        report("registration", name, "kept");
        return true;
    }
    std::string text = zrs_profileBanner("Registration of the security administration");
    text += "DOMAIN_ID = " + name + "\n";
    text += "DESCRIPTION = \"Security administration\"\n";
    text += "SEPARATORS = ->\n";
    text += "VALID_PERMISSIONS = rx\n";
    text += "ELEMENTS =\n";
    for (const char* tool : kAdminTools) text += std::string("    \"") + tool + "\" . FALSE toolitem\n";
    if (!zrs_makeProfileDir(dir.c_str()) || !zrs_rewriteFile(path.c_str(), text, 0600))
        return fail("cannot write " + path);
    report("registration", name, "made");
    return true;
}

int usage() {
    fprintf(stderr, "usage: zrsecinit [-u user] [-g group] [-d domain] [-p password-file]\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string userName = "secadmin";
    std::string groupName = "secadmin";
    std::string domainName = "zrsec_admin";
    std::string passwordFile = "/usr/QZ/security/secadmin.password";
    int opt;
    while ((opt = getopt(argc, argv, "u:g:d:p:")) != -1) {
        switch (opt) {
            case 'u': userName = optarg; break;
            case 'g': groupName = optarg; break;
            case 'd': domainName = optarg; break;
            case 'p': passwordFile = optarg; break;
            default: return usage();
        }
    }
    if (optind != argc || passwordFile.empty()) return usage();
    if (!zrs_validProfileName(userName.c_str(), ZRS_NAME_USER) ||
        !zrs_validProfileName(groupName.c_str(), ZRS_NAME_GROUP) ||
        !zrs_validProfileName(domainName.c_str(), ZRS_NAME_DOMAIN) || groupName == "registration") {
        fprintf(stderr, "zrsecinit: \"%s\", \"%s\" or \"%s\" cannot name a user, group or domain\n",
                userName.c_str(), groupName.c_str(), domainName.c_str());
        return 1;
    }
    // Profiles are the security group's to edit and nobody else's to read.
    umask(007);
    bool ok = settings();
    ok = user(userName, groupName, passwordFile) && ok;
    ok = group(groupName) && ok;
    ok = domain(groupName, domainName) && ok;
    ok = registration(domainName) && ok;
    return ok ? 0 : 2;
}
