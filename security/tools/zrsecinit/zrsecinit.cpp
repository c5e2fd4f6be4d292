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
// A later run gives the registration and the group the programs registered
// since, and changes nothing else.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "zrsec.h"

namespace {

const char* const kAdminTarget = "zrsec_admin";
// The registration of the station's own programs that ask the security
// service before they work (each under the target it asks for). The
// administrator's group is granted what the registration holds, so a
// program registered here is one the bootstrap administrator may run.
const char* const kAdminTools[] = {kAdminTarget, "setmaint",   "appexec",    "agentget",  "agentset",
                                   "agentnext",  "agenttrap",  "agentwalk",  "qzw_binary", "zrrsEdit",
                                   "qzobjprint", "zrdbformat", "zrdbimport", "zrwakeup",  "seteditor",
                                   "filtered",   "opmail",     "xrdfault", "extmonconf", "topodelete"};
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

// The labels of a domain's elements, in their order.
std::vector<std::string> labels(ZRADomain& d) {
    std::vector<std::string> out;
    for (zrelement* e = d.GetFirstElement(); e; e = d.GetCurElement()) out.push_back(e->label);
    return out;
}

bool holds(const std::vector<std::string>& list, const std::string& label) {
    return std::find(list.begin(), list.end(), label) != list.end();
}

// The group's own copy of the domain grants every element of the
// registration: made whole the first time, and on a later run given what
// the registration gained since, the operator's own changes kept.
bool domain(const std::string& groupName, const std::string& name) {
    ZRADomain reg(groupName.c_str(), name.c_str(), 1);
    if (reg.ParserError() || reg.IsNewDomain()) return fail("the registration " + name + " cannot be read");
    const std::vector<std::string> registered = labels(reg);
    const std::string root = zrs_getNlsPath(ZRS_DOMAINS_ROOT);
    const std::string own = root + "/" + groupName + "/" + name;
    const bool existed = exists(own);
    ZRADomain d(groupName.c_str(), name.c_str(), 0);
    if (d.ParserError()) return fail("the domain profile " + own + " cannot be read");
    const std::vector<std::string> granted = existed ? labels(d) : std::vector<std::string>();
    if (!existed) {
        d.SetLabel(name.c_str());
        d.SetDescription("Security administration");
        d.SetSeparators("->");
        d.SetValidPermissions("rx");
        d.ClearTrueList();
    }
    int added = 0;
    for (const std::string& tool : registered) {
        if (holds(granted, tool)) continue;
        // A new copy starts as the registration, each element without its
        // permission; an older copy lacks the element altogether.
        if (holds(labels(d), tool)) d.ChangeElement(adminElement(tool.c_str(), "x", "TRUE"));
        else d.InsertElement(adminElement(tool.c_str(), "x", "TRUE"));
        ++added;
    }
    if (existed && added == 0) {
        report("domain", groupName + "/" + name, "kept");
        return true;
    }
    if (!d.SaveDomainProfile()) return fail("cannot write the domain profile " + own);
    report("domain", groupName + "/" + name, existed ? "given the newly registered programs" : "made");
    return true;
}

std::string registrationLine(const char* tool) { return std::string("    \"") + tool + "\" . FALSE toolitem\n"; }

// A root-only file read whole without following a link.
bool readProfile(const std::string& path, std::string& text) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    text.clear();
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(fd);
    return n == 0;
}

// The registration copy that every group's copy starts from: the element
// without any permission. A registration of an older station is given the
// programs registered since, after its element line.
bool registration(const std::string& groupName, const std::string& name) {
    const std::string dir = std::string(zrs_getNlsPath(ZRS_DOMAINS_ROOT)) + "/registration";
    const std::string path = dir + "/" + name;
    std::string text;
    if (exists(path)) {
        ZRADomain reg(groupName.c_str(), name.c_str(), 1);
        const size_t at = readProfile(path, text) ? text.find("ELEMENTS =\n") : std::string::npos;
        if (reg.ParserError() || at == std::string::npos) return fail("the registration " + path + " cannot be read");
        const std::vector<std::string> have = labels(reg);
        std::string lines;
        for (const char* tool : kAdminTools)
            if (!holds(have, tool)) lines += registrationLine(tool);
        if (lines.empty()) {
            report("registration", name, "kept");
            return true;
        }
        text.insert(at + strlen("ELEMENTS =\n"), lines);
        if (!zrs_rewriteFile(path.c_str(), text, 0600)) return fail("cannot write " + path);
        report("registration", name, "given the station's newer programs");
        return true;
    }
    text = zrs_profileBanner("Registration of the security administration");
    text += "DOMAIN_ID = " + name + "\n";
    text += "DESCRIPTION = \"Security administration\"\n";
    text += "SEPARATORS = ->\n";
    text += "VALID_PERMISSIONS = rx\n";
    text += "ELEMENTS =\n";
    for (const char* tool : kAdminTools) text += registrationLine(tool);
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
    ok = registration(groupName, domainName) && ok;
    ok = domain(groupName, domainName) && ok;
    return ok ? 0 : 2;
}
