// The daemon's audit trail: the records its own handlers write, the records
// that processes send (2314), the audit file with its size check, rotation
// and trimming, and the debug dump requests (2332, 2333).
//
// The daemon runs as root and appends to a path that the administrator
// names, so every open refuses links and anything but a regular file, and
// every file it makes is 0640 and belongs to the security group. Files are
// moved aside, never overwritten: a name that is taken gets a counter.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qzdaemon.h"
#include "qzfdio.h"
#include "zrsdaemon.h"
#include "zrsd_parse.h"
#include "zrstransport.h"

namespace {

const long long kMegabyte = 1048576;

// The security group's id, or -1 when the station has no such group.
gid_t securityGid() {
    struct group gr;
    struct group* found = nullptr;
    char buf[4096];
    if (getgrnam_r(ZRS_SECURITY_GROUP, &gr, buf, sizeof buf, &found) == 0 && found) return found->gr_gid;
    return static_cast<gid_t>(-1);
}

// Gives a file the daemon made to the security group, readable by it.
void protect(int fd, const char* path) {
    const gid_t gid = securityGid();
    if (gid != static_cast<gid_t>(-1) && fchown(fd, static_cast<uid_t>(-1), gid) != 0)
        secLogMsg(2, 1, 0, "Cannot give %s to the group %s.\n", path, ZRS_SECURITY_GROUP);
    if (fchmod(fd, 0640) != 0) secLogMsg(2, 1, 0, "Cannot set the mode of %s.\n", path);
}

// Opens an audit file for appending without following a link. exclusive
// makes a new file (and fails when the name is taken); truncate empties an
// existing one. Only a regular file of the daemon's own user is taken.
int openAudit(const char* path, bool exclusive, bool truncate) {
    int flags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    if (exclusive) flags |= O_EXCL;
    if (truncate) flags |= O_TRUNC;
    // Truncating first would destroy a file that is then refused.
    const int fd = open(path, flags & ~O_TRUNC, 0640);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        secLogMsg(4, 1, 0, "Audit logfile %s is not a regular file of the daemon: refused.\n", path);
        errno = EPERM;
        return -1;
    }
    if (truncate && ftruncate(fd, 0) != 0) {
        close(fd);
        return -1;
    }
    // Also a file of an earlier installation gets the mode and group.
    protect(fd, path);
    return fd;
}

// Copies a regular file (not a link) to a new name that must not exist.
bool copyFile(const char* from, const char* to) {
    const int in = open(from, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        return false;
    }
    const int out = open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
    if (out < 0) {
        close(in);
        return false;
    }
    protect(out, to);
    char buf[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!QZwriteFull(out, buf, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    close(in);
    if (close(out) != 0) ok = false;
    if (!ok) unlink(to);
    return ok;
}

// Moves a file to a name that is not taken yet: the name itself, or the
// name with ".1", ".2", ... when two moves fall into the same second. On
// another file system the file is copied and the original removed. The
// name used is left in *used. False when it could not be moved.
bool moveAside(const char* from, const std::string& to, std::string* used) {
    struct stat st;
    if (lstat(from, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    for (int i = 0; i < 1000; ++i) {
        const std::string name = i ? to + "." + std::to_string(i) : to;
        // link() never replaces; the same file system is the common case.
        if (link(from, name.c_str()) == 0) {
            if (unlink(from) != 0) {
                unlink(name.c_str());
                return false;
            }
            if (used) *used = name;
            return true;
        }
        if (errno == EEXIST) continue;
        if (errno != EXDEV && errno != EPERM && errno != EMLINK) return false;
        struct stat taken;
        if (lstat(name.c_str(), &taken) == 0) continue;
        if (!copyFile(from, name.c_str())) return false;
        if (unlink(from) != 0) {
            unlink(name.c_str());
            return false;
        }
        if (used) *used = name;
        return true;
    }
    return false;
}

std::string baseName(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The audit temporary directory, made when it is missing; none when it is
// a link or not a directory.
std::string altDirectory() {
    const char* dir = sec_context ? sec_context->get_auditlog_altdir() : nullptr;
    if (!dir || !*dir) return "";
    struct stat st;
    if (lstat(dir, &st) == 0 && !S_ISDIR(st.st_mode)) {
        // A link would send the files somewhere else than the settings say.
        secLogMsg(4, 1, 0, "%s is not a directory !\n", dir);
        return "";
    }
    if (lstat(dir, &st) != 0) {
        std::string list;
        int count = 0;
        if (create_tmpdir(dir, 0750, &list, &count) != 0) return "";
        // The security group reads what is moved there.
        const gid_t gid = securityGid();
        for (size_t at = 0; gid != static_cast<gid_t>(-1) && at < list.size(); at = list.find('\0', at) + 1) {
            if (chown(list.c_str() + at, static_cast<uid_t>(-1), gid) != 0)
                secLogMsg(2, 1, 0, "Cannot give %s to the group %s.\n", list.c_str() + at, ZRS_SECURITY_GROUP);
            if (list.find('\0', at) == std::string::npos) break;
        }
    }
    return dir;
}

// The category of a record type, or 0 for a type that is not audited.
int categoryOf(int type) {
    switch (type) {
        case ZRS_AUDIT_LOGON:
        case ZRS_AUDIT_LOGOFF:
        case ZRS_AUDIT_SHIFTIN: return AUDIT_LOGIN;
        case ZRS_AUDIT_FACCESS: return AUDIT_FACCESS;
        case ZRS_AUDIT_AGENTSET: return AUDIT_AGENTSET;
        case ZRS_AUDIT_CONFIG: return AUDIT_CONFIG;
        default: return 0;
    }
}

const char* codeOf(int type) {
    switch (type) {
        case ZRS_AUDIT_LOGON: return "LI";
        case ZRS_AUDIT_LOGOFF: return "LO";
        case ZRS_AUDIT_SHIFTIN: return "SI";
        case ZRS_AUDIT_FACCESS: return "FA";
        case ZRS_AUDIT_AGENTSET: return "Sx";
        case ZRS_AUDIT_CONFIG: return "CH";
        default: return "??";
    }
}

// One audit record: a line of length-prefixed fields. A record is one line,
// so a line feed or other control character inside a field (which a
// process may send) is written as "?" and cannot fake a record of its own.
class Record {
public:
    explicit Record(int type) : type_(type) {}
    // Appends the field with its length in width digits; false when it
    // would make the record longer than 2048 bytes.
    bool add(const std::string& text, int width) {
        if (kFrame + body_.size() + static_cast<size_t>(width) + text.size() > ZRS_AUDIT_RECORD_MAX) return false;
        char length[8];
        snprintf(length, sizeof length, width == 3 ? "%3d" : "%4d", static_cast<int>(text.size()));
        body_ += length;
        for (char c : text) body_ += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
        return true;
    }
    // The whole line with its length and field count.
    std::string line(int fields) const {
        char head[32];   // room for any int, though lines stay far shorter
        snprintf(head, sizeof head, "%5d%3i", static_cast<int>(kFrame + body_.size()), fields);
        return std::string(head) + codeOf(type_) + body_ + "\n";
    }

private:
    // Length, count, type code and the final line feed.
    static constexpr size_t kFrame = 5 + 3 + 2 + 1;
    int type_;
    std::string body_;
};

std::string localStamp() {
    const time_t now = time(nullptr);
    struct tm local;
    char stamp[64] = "";
    if (!localtime_r(&now, &local) || strftime(stamp, sizeof stamp, "%a %b %d %T %Y", &local) != 24)
        snprintf(stamp, sizeof stamp, "%-24.24s", "");
    return stamp;
}

// Builds the record with the stamp, login, identity and texts; 0, or 3
// when it would exceed 2048 bytes.
int buildRecord(int type, const std::string& stamp, const std::string& login, const std::string& identity,
                const std::vector<std::string>& texts, std::string* out) {
    Record r(type);
    if (!r.add(stamp, 3) || !r.add(login, 3) || !r.add(identity, 3)) return 3;
    for (const std::string& t : texts)
        if (!r.add(t, 4)) return 3;
    // The count is 1 (the session) plus the texts.
    *out = r.line(1 + static_cast<int>(texts.size()));
    return 0;
}

// Test mode audits only the test user at the test host.
bool auditedSession(const char* clientId, const char* host) {
    const int level = sec_context->get_sec_level();
    if (level == ZRS_SEC_OFF) return false;
    return !(level == ZRS_SEC_TESTMODE && zrsd_verifyTestMode(clientId, host) == 60);
}

// A decimal number written with a fixed width ("%2d", "%3i", "%4d", "%5d"):
// blanks, then digits, nothing else. -1 when it is not one.
int fixedNumber(const std::string& field) {
    size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    if (i == field.size() || field.size() - i > 9) return -1;
    int v = 0;
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9') return -1;
        v = v * 10 + (field[i] - '0');
    }
    return v;
}

int cb_xaudit_exit(_MsgChannel* ch, int status) {
    char text[16];
    const int n = snprintf(text, sizeof text, "%d", status);
    const int rc = zrs_secSendMsg(text, n + 1, ch, ZRS_MSG_SEC_XAUDIT, 0);
    if (rc) {
        secLogMsg(4, 1, 0, "Error %d returned from audit request.\n", rc);
        return ch->id() < 0 ? -1 : 0;
    }
    secTraceMsg(1, 0, "<-------- returned from audit request.\n");
    return 0;
}

// ---- the dump's sections ---------------------------------------------------------------------

void dumpUsers(const char* prefix) {
    if (!zruser_list) return;
    TemplateListIt<ZRUser> it(*zruser_list);
    for (ZRUser* u; (u = it++) != nullptr;) {
        const time_t t = u->retrieve_actual_login_time();
        char when[64] = "";
        struct tm local;
        if (localtime_r(&t, &local)) strftime(when, sizeof when, "%a %b %d %T %Y", &local);
        // The passkey is not written: the debug log is not the profile.
        secDebugLog("%s%s ZRUser (%p)\n%s     zruserid = %s\n%s     actual_group_id = %s\n"
                    "%s     actual_client_id = %s\n%s     actual_client_host = %s\n%s     actual_login_time = %s\n",
                    getLogHeader(__FILE__, __LINE__), prefix, static_cast<void*>(u), prefix, u->retrieveUserid(),
                    prefix, u->retrieve_actual_group_id(), prefix, u->retrieve_actual_client_id(), prefix,
                    u->retrieve_actual_client_host(), prefix, when);
    }
}

void dumpConnections(const char* prefix) {
    if (!connectxn_tab) return;
    _HashIter it(connectxn_tab);
    for (_HashItem* item = it(); item; item = ++it) {
        const ZRSConnectxn* c = static_cast<const ZRSConnectxn*>(item->data());
        if (!c) continue;
        const ZRUser* u = c->getUserProfile();
        secDebugLog("%s%s ZRSConnectxn (%p)\n%s     newsock_fd = %d\n%s     user_prof = %s\n"
                    "%s     process_name = %s\n%s     process_id = %d\n%s     isQZwChild =  %d\n",
                    getLogHeader(__FILE__, __LINE__), prefix, static_cast<const void*>(c), prefix,
                    c->getnewsock_fd(), prefix, u ? u->retrieveUserid() : "NULL", prefix, c->getProcessName(),
                    prefix, c->getProcId(), prefix, c->getisQZwProc());
    }
}

}  // namespace

// ---- names of moved files ------------------------------------------------------------------------

void get_timestamp(char* buffer, size_t size) {
    if (!buffer || !size) return;
    const time_t now = time(nullptr);
    struct tm local;
    if (!localtime_r(&now, &local) || !strftime(buffer, size, "%Y%m%d%H%M%S", &local))
        snprintf(buffer, size, "%lld", static_cast<long long>(now));
}

std::string generate_archive_logname(const char* path) {
    char stamp[32];
    get_timestamp(stamp, sizeof stamp);
    return std::string(path ? path : "") + "." + stamp;
}

std::string setup_new_filename(const char* path) {
    char stamp[32];
    get_timestamp(stamp, sizeof stamp);
    return std::string(path ? path : "") + ".renamed." + stamp;
}

std::string setup_corrupted_filename(const char* path, const char* altdir) {
    char stamp[32];
    get_timestamp(stamp, sizeof stamp);
    const std::string dir = altdir ? altdir : "";
    const std::string name = baseName(path ? path : "") + ".corrupted." + stamp;
    return dir == "/" ? dir + name : dir + "/" + name;
}

// ---- directories ---------------------------------------------------------------------------------

int create_tmpdir(const char* path, mode_t mode, std::string* list, int* count) {
    if (list) list->clear();
    if (count) *count = 0;
    if (!path || *path != '/') return -1;
    std::string made;
    int n = 0;
    const std::string p = path;
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i != p.size() && p[i] != '/') continue;
        if (p[i - 1] == '/') continue;   // doubled or trailing slashes
        const std::string part = p.substr(0, i);
        struct stat st;
        if (lstat(part.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) continue;
            free_tmpdir(made, n);
            return -1;
        }
        if (mkdir(part.c_str(), mode) != 0) {
            free_tmpdir(made, n);
            return -1;
        }
        made.append(part).push_back('\0');
        ++n;
    }
    if (list) *list = made;
    if (count) *count = n;
    return 0;
}

void free_tmpdir(const std::string& list, int count) {
    std::vector<std::string> dirs;
    for (size_t at = 0; at < list.size() && static_cast<int>(dirs.size()) < count;) {
        const size_t end = list.find('\0', at);
        dirs.push_back(list.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) rmdir(it->c_str());
}

// ---- archives --------------------------------------------------------------------------------

int insert_archiveX(const char* path, int size, ZRSContext* settings) {
    if (!path || !settings) return 33;
    Auditlog* a = new Auditlog;
    a->logname = strdup(path);
    a->fsize = size;
    if (!a->logname) {
        delete a;
        return 3;
    }
    settings->get_auditlogListX()->insert(a);
    return 0;
}

int insert_archiveX() {
    if (!sec_context) return 33;
    const char* current = sec_context->retrieve_audit_logname();
    std::string archived;
    if (!moveAside(current, generate_archive_logname(current), &archived)) {
        secLogMsg(4, 1, 0, "Cannot rename %s to an archive.\n", current);
        return 52;
    }
    // The trail turning over is the administrator's to see, whatever the
    // trace level: a trail that turns over fast is being filled.
    qzdLog("audit trail turned over: %s (%d bytes) archived as %s", current, sec_context->retrieve_audit_cursize(),
           archived.c_str());
    return insert_archiveX(archived.c_str(), sec_context->retrieve_audit_cursize(), sec_context);
}

void vfy_numlogX(ZRSContext* settings) {
    if (!settings) return;
    GList<Auditlog>* archives = settings->get_auditlogListX();
    const char* altdir = settings->get_auditlog_altdir();
    while (settings->retrieve_audit_numlog() > settings->retrieve_audit_spfile() && !archives->isEmpty()) {
        Auditlog* oldest = (*archives)[0];
        if (!oldest) break;
        struct stat st;
        const bool present = oldest->logname && lstat(oldest->logname, &st) == 0;
        if (present && altdir && *altdir) {
            const std::string dir = sec_context == settings ? altDirectory() : std::string(altdir);
            const std::string target = (dir == "/" ? dir : dir + "/") + baseName(oldest->logname);
            if (dir.empty() || !moveAside(oldest->logname, target, nullptr)) {
                secLogMsg(4, 1, 0, "Cannot move audit logfile %s to %s ! \n", oldest->logname, altdir);
                break;
            }
        }
        // A file that is gone (removed from outside) is forgotten too, or
        // the count would never come down again.
        if (sec_context == settings)
            qzdLog("audit trail: the oldest archive %s left the trail%s%s", oldest->logname ? oldest->logname : "?",
                   present && altdir && *altdir ? " for " : "", present && altdir && *altdir ? altdir : "");
        archives->remove(oldest);
        free(oldest->logname);
        delete oldest;
        settings->dec_audit_numlog();
    }
}

// One record appended to the trail that holds `had` bytes: a write the disk
// takes only part of is cut off again, so that the trail stays what the
// daemon counted and the next record follows the last whole one (only a
// cut that fails leaves the size changed, and the trail is then moved
// aside as damaged).
static bool writeRecord(int fd, const char* record, int length, long long had) {
    if (QZwriteFull(fd, record, static_cast<size_t>(length))) return true;
    const int why = errno;
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size != static_cast<off_t>(had)) (void)!ftruncate(fd, static_cast<off_t>(had));
    errno = why;
    return false;
}

int handle_corrupted_file(const char* path, std::string* newName) {
    if (!path || !*path) return 52;
    const std::string dir = altDirectory();
    const std::string target = setup_corrupted_filename(path, dir.empty() ? "/tmp" : dir.c_str());
    std::string used;
    if (dir.empty() || !moveAside(path, target, &used)) {
        secLogMsg(4, 1, 0, "Cannot rename audit logfile %s to %s ! \n", path, target.c_str());
        return 52;
    }
    secLogMsg(2, 1, 0, "Audit log file %s renamed to %s.\n", path, used.c_str());
    if (newName) *newName = used;
    return 0;
}

// ---- the writer ----------------------------------------------------------------------------------

int zrs_updAuditlog(const char* record, int length) {
    if (!sec_context || !record || length <= 0) return 33;
    const char* current = sec_context->retrieve_audit_logname();
    struct stat st;
    bool existed = lstat(current, &st) == 0;
    if (existed && sec_context->retrieve_audit_numlog() == 0 && sec_context->retrieve_audit_cursize() == 0) {
        // Nothing was written by this daemon, so this file is somebody
        // else's: keep it under another name.
        const std::string renamed = setup_new_filename(current);
        secLogMsg(2, 1, 0, "A file already exists by the name %s !", current);
        secLogMsg(2, 1, 0, "Renaming %s to %s", current, renamed.c_str());
        std::string used;
        if (!moveAside(current, renamed, &used)) {
            secLogMsg(4, 1, 0, "Cannot rename %s to %s", current, renamed.c_str());
            return 51;
        }
        secLogMsg(2, 1, 0, "File %s renamed.", current);
        existed = false;
    }
    int fd = openAudit(current, false, false);
    if (fd < 0) {
        secLogMsg(4, 1, 0, "Cannot open audit logfile %s ! \n", current);
        return 51;
    }
    if (!existed) {
        if (sec_context->retrieve_audit_cursize() != 0) {
            // The file was removed behind the daemon's back: it is still
            // the one counted, now empty.
            secLogMsg(4, 1, 0, "Audit log file %s corrupted ! \n", current);
            sec_context->init_audit_cursize(0);
        } else {
            sec_context->inc_audit_numlog();
            vfy_numlogX(sec_context);
        }
    }
    if (fstat(fd, &st) != 0 || st.st_size != static_cast<off_t>(sec_context->retrieve_audit_cursize())) {
        secLogMsg(4, 1, 0, "Audit log file %s corrupted ! \n", current);
        close(fd);
        const bool moved = handle_corrupted_file(current, nullptr) == 0;
        if (!moved) secLogMsg(4, 1, 0, "Audit logfile %s will be discarded! \n", current);
        fd = openAudit(current, moved, !moved);
        sec_context->init_audit_cursize(0);
        if (fd < 0) {
            secLogMsg(4, 1, 0, "Cannot open audit logfile %s ! \n", current);
            return 51;
        }
        secLogMsg(2, 1, 0, "NEW audit log file %s created.\n", current);
    }
    const long long limit = static_cast<long long>(sec_context->retrieve_audit_spsize()) * kMegabyte;
    int result = 0;
    if (static_cast<long long>(sec_context->retrieve_audit_cursize()) + length < limit) {
        if (!writeRecord(fd, record, length, sec_context->retrieve_audit_cursize())) {
            result = 53;
        } else {
            sec_context->set_audit_cursize(length);
        }
    } else {
        close(fd);
        secLogMsg(2, 1, 0, "Current audit log file size limit exceeded.\n");
        if (insert_archiveX() != 0) {
            // The full file stays current; the record is not lost into it.
            return 52;
        }
        fd = openAudit(current, true, false);
        if (fd < 0) {
            sec_context->init_audit_cursize(0);
            secLogMsg(4, 1, 0, "Cannot open audit logfile %s ! \n", current);
            return 51;
        }
        sec_context->init_audit_cursize(0);
        sec_context->inc_audit_numlog();
        vfy_numlogX(sec_context);
        if (!writeRecord(fd, record, length, 0)) {
            result = 53;
        } else {
            sec_context->init_audit_cursize(length);
        }
    }
    if (close(fd) != 0 && result == 0) result = 53;
    if (result == 53) secLogMsg(4, 1, 0, "Could not write in the audit logfile %s.\n", current);
    return result;
}

// ---- records of the daemon's handlers --------------------------------------------------------

int zrs_iAudit(const ZRSLogInfo* info, int type, const char* text, ...) {
    if (!sec_context || !info) return 33;
    const std::string clientId(info->client_id, strnlen(info->client_id, sizeof info->client_id));
    const std::string host(info->client_host, strnlen(info->client_host, sizeof info->client_host));
    const std::string login(info->zrlogin, strnlen(info->zrlogin, sizeof info->zrlogin));
    if (!auditedSession(clientId.c_str(), host.c_str())) return ZRS_SEC_OFF;
    const int mask = sec_context->retrieve_audit_mask();
    if (!(mask & (AUDIT_LOGIN | AUDIT_FACCESS | AUDIT_CONFIG))) return 50;
    const int category = categoryOf(type);
    if (!category || type == ZRS_AUDIT_AGENTSET) return 54;
    // Each record is written only when its own category is audited.
    if (!(mask & category)) return 50;

    std::vector<std::string> texts;
    va_list ap;
    va_start(ap, text);
    for (const char* t = text; t; t = va_arg(ap, const char*)) texts.emplace_back(t);
    va_end(ap);
    std::string record;
    if (buildRecord(type, localStamp(), login, clientId + "@" + host, texts, &record)) return 3;
    return zrs_updAuditlog(record.data(), static_cast<int>(record.size()));
}

// ---- records that processes send (2314) ----------------------------------------------------

int zrs_xAudit(_MsgChannel* ch, const char* request, int length) {
    if (!sec_context || !ch || !request) return 33;
    if (sec_context->get_sec_level() == ZRS_SEC_OFF) return ZRS_SEC_OFF;
    const int mask = sec_context->retrieve_audit_mask();
    if (!(mask & (AUDIT_AGENTSET | AUDIT_CONFIG))) return 50;
    ZrsdAuditRequest req;
    const int parsed = zrsd_parseAuditRequest(request, length, req);
    if (!req.headerOk) return parsed;
    const int type = req.type;
    if (!(mask & categoryOf(type))) return 50;

    ZRSConnectxn* entry = zrs_findConnectxn(ch->id());
    ZRUser* user = entry ? entry->getUserProfile() : nullptr;
    if (!user) return 44;
    if (!auditedSession(user->retrieve_actual_client_id(), user->retrieve_actual_client_host())) return ZRS_SEC_OFF;

    if (!req.haveIdentity) return 38;
    // The record names whom the connection belongs to, not whom the sender says.
    const std::string expected =
        std::string(user->retrieve_actual_client_id()) + "@" + user->retrieve_actual_client_host();
    if (req.identity != expected) {
        secLogMsg(4, 1, 0, "Audit request from %s on a connection of %s refused.\n", req.identity.c_str(),
                  expected.c_str());
        return 46;
    }
    if (parsed) return parsed;
    std::string record;
    if (buildRecord(type, req.stamp, user->retrieveUserid(), req.identity, req.texts, &record)) return 3;
    return zrs_updAuditlog(record.data(), static_cast<int>(record.size()));
}

int CB_iSecAudit(_MsgChannel* ch, _APiMsg* msg) {
    if (!ch || !msg || msg->id() != ZRS_MSG_SEC_XAUDIT)
        return zrsd_invalidRequest(ch, msg, "Invalid APiMsg from process id %d, channel shutdown.\n");
    const int pid = static_cast<int>(zrsd_verifiedPid(ch));
    std::vector<char> buf(ZRS_AUDIT_REQUEST_MAX);
    int length = 0;
    const int rc = zrs_secRecvMsg(buf.data(), static_cast<int>(buf.size()), length, ch, msg);
    if (rc) {
        secLogMsg(4, 1, 0, "Error %d receiving audit message\n", rc);
        return cb_xaudit_exit(ch, 38);
    }
    secTraceMsg(1, 0, "-------->_MSG_SEC_XAUDIT recvd from process: %d.\n", pid);
    const int announced = length >= 6 && buf[5] == '\0' ? fixedNumber(std::string(buf.data(), 5)) : -1;
    if (announced != length) {
        secLogMsg(4, 1, 0, "Partial audit data received.\n");
        return cb_xaudit_exit(ch, 38);
    }
    return cb_xaudit_exit(ch, zrs_xAudit(ch, buf.data(), length));
}

// ---- the dump requests (2332, 2333) --------------------------------------------------------------

int CB_iSecDumpData(_MsgChannel* ch, _APiMsg* msg) {
    if (!ch || !msg || (msg->id() != ZRS_MSG_SEC_DUMP_DATA && msg->id() != ZRS_MSG_SEC_DUMP_DATA_2))
        return zrsd_invalidRequest(ch, msg, "Invalid APiMsg from process id %d, channel shutdown\n");
    const int pid = static_cast<int>(zrsd_verifiedPid(ch));
    msg->deleteParameters();
    // The dump shows every session: only root on this station may ask for
    // it. Over TCP there are no peer credentials, so nobody may.
    ZRSPeer peer;
    if (!zrsd_peerOf(ch->id(), peer) || !peer.local || peer.uid != 0) {
        secLogMsg(2, 1, 0, "Dump request from process id %d ignored: not root on the local socket.\n", pid);
        return 0;
    }
    dumpSecurityDataAreas();
    return 0;
}

void zrsd_registerAuditHandlers() {
    zrsd_registerHandler(ZRS_MSG_SEC_XAUDIT, CB_iSecAudit);
    zrsd_registerHandler(ZRS_MSG_SEC_DUMP_DATA, CB_iSecDumpData);
    zrsd_registerHandler(ZRS_MSG_SEC_DUMP_DATA_2, CB_iSecDumpData);
    zrs_setDumpSections(dumpUsers, dumpConnections);
}

// ---- request parsing ----------------------------------------------------------------------------

int zrsd_parseAuditRequest(const char* request, int length, ZrsdAuditRequest& out) {
    out = ZrsdAuditRequest();
    if (!request || length < 35 || request[8] != '\0' || request[33] != '\0') return 38;
    out.type = fixedNumber(std::string(request + 6, 2));
    if (out.type != ZRS_AUDIT_AGENTSET && out.type != ZRS_AUDIT_CONFIG) return 54;
    out.headerOk = true;
    out.stamp.assign(request + 9, strnlen(request + 9, 24));
    int at = 34;
    if (!zrsd_takeText(request, length, at, out.identity, ZRS_IDENTITY_MAX)) return 38;
    out.haveIdentity = true;
    std::string countText;
    if (!zrsd_takeText(request, length, at, countText, 3)) return 38;
    const int count = fixedNumber(countText);
    if (count < 0) return 38;
    for (int i = 0; i < count; ++i) {
        std::string lengthText, text;
        if (!zrsd_takeText(request, length, at, lengthText, 4) || !zrsd_takeText(request, length, at, text, ZRS_AUDIT_REQUEST_MAX))
            return 38;
        if (fixedNumber(lengthText) != static_cast<int>(text.size())) return 38;
        out.texts.push_back(text);
    }
    return at == length ? 0 : 38;
}
