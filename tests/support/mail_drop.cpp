#include "mail_drop.h"

#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qztest.h"

namespace qztest {

namespace {

// The directory as a fresh tmpfs of the namespace, with the owner and mode
// the machine gave it (the transport checks both); left alone when the
// machine has none.
std::string freshLike(const std::string& dir) {
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0) return "";
    char mode[16];
    snprintf(mode, sizeof mode, "mode=%o", static_cast<unsigned>(st.st_mode & 01777));
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, mode) != 0) return "cannot mount " + dir + ": " + strerror(errno);
    if (chown(dir.c_str(), st.st_uid, st.st_gid) != 0 || chmod(dir.c_str(), st.st_mode & 07777) != 0)
        return "cannot give " + dir + " its owner: " + strerror(errno);
    return "";
}

}  // namespace

bool mailCommandInstalled() { return access("/usr/bin/Mail", X_OK) == 0 && access("/usr/sbin/sendmail", X_OK) == 0; }

std::string privateMailDrop(const std::vector<std::string>& users) {
    if (getenv("QZ_ISOLATED") == nullptr) return "the test runs outside tools/qz-isolate";
    if (!mailCommandInstalled()) return "no mail command (/usr/bin/Mail) or transport (/usr/sbin/sendmail)";
    if (mount("tmpfs", "/var/mail", "tmpfs", 0, "mode=1777") != 0)
        return std::string("cannot mount /var/mail: ") + strerror(errno);
    // The transport's queue and log, where it keeps them (exim's on Debian).
    for (const char* dir : {"/var/spool/exim4", "/var/log/exim4"}) {
        const std::string failed = freshLike(dir);
        if (!failed.empty()) return failed;
    }
    // The users, in the namespace's own layer over /etc.
    std::string passwd = readFile("/etc/passwd"), group = readFile("/etc/group");
    uid_t next = 2101;
    for (const std::string& user : users) {
        if (getpwnam(user.c_str()) != nullptr) continue;
        while (getpwuid(next) != nullptr) ++next;
        const std::string id = std::to_string(next++);
        passwd += user + ":x:" + id + ":" + id + ":operator " + user + ":/tmp:/bin/sh\n";
        group += user + ":x:" + id + ":\n";
    }
    writeFile("/etc/passwd", passwd, 0644);
    writeFile("/etc/group", group, 0644);
    for (const std::string& user : users)
        if (getpwnam(user.c_str()) == nullptr) return "cannot add the user " + user + " to /etc/passwd";
    return "";
}

}  // namespace qztest
