// The administration of the profile files (2334 to 2338): the profiles are
// root's alone, and an administrator's program lists, reads, writes and
// deletes them only through these requests. Each is served to a session
// whose group grants "zrsec_admin" "x", or to root on the local socket while
// security is off (as lock and reload are); every change and every refusal
// leaves one configuration record in the audit trail.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "zrsdaemon.h"
#include "zrsd_adminrequest.h"
#include "zrsd_parse.h"
#include "zrstransport.h"

namespace {

const char* kInvalid = "Invalid APiMsg from process id %d, channel shutdown\n";

const char* kindName(int kind) {
    switch (kind) {
        case ZRS_PROFILE_KIND_USER: return "user";
        case ZRS_PROFILE_KIND_GROUP: return "group";
        case ZRS_PROFILE_KIND_DOMAIN: return "domain";
        case ZRS_PROFILE_KIND_REGISTRATION: return "registration file";
        default: return "profile";
    }
}

// One configuration record naming the administrator's session (or local
// root), the operation, the kind, the name and the status.
void audit(const ZRSAdminRequester& who, const char* operation, const ZRSProfileRequest& r, int status) {
    ZRSLogInfo rec = zrsd_adminRecord(who);
    std::string name = r.name;
    if (r.kind == ZRS_PROFILE_KIND_DOMAIN && !r.domain.empty()) name += "/" + r.domain;
    // The name is the requester's: only its printable part goes into the trail.
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) c = '?';
    if (name.size() > 300) name.resize(300);
    char text[512];
    snprintf(text, sizeof text, "Profile %s of %s %s: status %d.", operation, kindName(r.kind), name.c_str(), status);
    zrs_iAudit(&rec, ZRS_AUDIT_CONFIG, text, static_cast<const char*>(nullptr));
}

std::string root(const char* dir) { return zrs_getNlsPath(dir); }

std::string registrationDir() { return root(ZRS_DOMAINS_ROOT) + "/registration"; }

// The directory holding profiles of the kind, and the profile's path; 0 or
// the name's status.
int locate(const ZRSProfileRequest& r, std::string& dir, std::string& path) {
    switch (r.kind) {
        case ZRS_PROFILE_KIND_USER:
            if (r.name.size() > 8 || !zrs_validProfileName(r.name.c_str(), ZRS_NAME_USER))
                return ZRS_STATUS_PROFILE_NAME;
            dir = root(ZRS_USERS_ROOT);
            break;
        case ZRS_PROFILE_KIND_GROUP:
            if (r.name.size() > 8 || !zrs_validProfileName(r.name.c_str(), ZRS_NAME_GROUP))
                return ZRS_STATUS_PROFILE_NAME;
            dir = root(ZRS_GROUPS_ROOT);
            break;
        case ZRS_PROFILE_KIND_DOMAIN:
            if (r.name.size() > 8 || !zrs_validProfileName(r.name.c_str(), ZRS_NAME_GROUP) ||
                r.name == "registration" || !zrs_validProfileName(r.domain.c_str(), ZRS_NAME_DOMAIN))
                return ZRS_STATUS_PROFILE_NAME;
            dir = root(ZRS_DOMAINS_ROOT) + "/" + r.name;
            path = dir + "/" + r.domain;
            return 0;
        case ZRS_PROFILE_KIND_REGISTRATION:
            if (!zrs_validProfileName(r.name.c_str(), ZRS_NAME_DOMAIN)) return ZRS_STATUS_PROFILE_NAME;
            dir = registrationDir();
            break;
        default:
            return ZRS_STATUS_PROFILE_NAME;
    }
    path = dir + "/" + r.name;
    return 0;
}

// The profile names in the directory (hidden and other names no profile
// may have left out), sorted; no directory yet is no profile yet.
bool listDir(const std::string& dir, int nameKind, std::vector<std::string>& names) {
    names.clear();
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return false;
    }
    for (struct dirent* e; (e = readdir(d)) != nullptr;) {
        // Hidden names are nobody's profile (an editor's backup, a lock).
        if (e->d_name[0] == '.' || !zrs_validProfileName(e->d_name, nameKind)) continue;
        struct stat st;
        if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        names.emplace_back(e->d_name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return true;
}

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Whether any user profile names the group: 1, 0, or -1 when the users
// could not be read.
int groupNamed(const std::string& group) {
    std::vector<std::string> users;
    if (!listDir(root(ZRS_USERS_ROOT), ZRS_NAME_USER, users)) return -1;
    for (const std::string& u : users) {
        std::string text;
        if (zrsd_readRootFile((root(ZRS_USERS_ROOT) + "/" + u).c_str(), 0, ZRS_PROFILE_TEXT_MAX, text) != 0)
            continue;
        ZRUser user(u.c_str(), text);
        explicit_bzero(&text[0], text.size());
        // A profile that does not parse may still name it: it keeps the group.
        if (user.ParserError()) {
            if (text.find(group) != std::string::npos) return 1;
            continue;
        }
        for (char* g = user.GetFirstGroup(); g; g = user.GetCurGroup())
            if (group == g) return 1;
    }
    return 0;
}

// Removes the group's domain directory and the files in it, following no
// link: a link in it is removed, not what it names.
bool removeDomainDir(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return false;
    }
    bool ok = true;
    for (struct dirent* e; (e = readdir(d)) != nullptr;) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
        if (unlinkat(fd, e->d_name, 0) != 0) ok = false;
    }
    closedir(d);
    return ok && rmdir(dir.c_str()) == 0;
}

// ---- the operations ----------------------------------------------------------------------------

int listProfiles(const ZRSProfileRequest& r, std::string& payload) {
    std::string dir, path;
    int nameKind = ZRS_NAME_USER;
    switch (r.kind) {
        case ZRS_PROFILE_KIND_USER: dir = root(ZRS_USERS_ROOT); break;
        case ZRS_PROFILE_KIND_GROUP: dir = root(ZRS_GROUPS_ROOT); nameKind = ZRS_NAME_GROUP; break;
        case ZRS_PROFILE_KIND_REGISTRATION: dir = registrationDir(); nameKind = ZRS_NAME_DOMAIN; break;
        case ZRS_PROFILE_KIND_DOMAIN: {
            ZRSProfileRequest group = r;
            group.domain = "x";   // the group's directory alone
            if (const int rc = locate(group, dir, path)) return rc;
            nameKind = ZRS_NAME_DOMAIN;
            break;
        }
        default: return ZRS_STATUS_PROFILE_NAME;
    }
    std::vector<std::string> names;
    if (!listDir(dir, nameKind, names)) return 73;
    payload = std::to_string(names.size());
    payload.push_back('\0');
    for (const std::string& n : names) {
        if (payload.size() + n.size() + 1 > ZRS_PROFILE_REPLY_MAX - 64) return 8;
        payload.append(n).push_back('\0');
    }
    return 0;
}

int readProfileText(const ZRSProfileRequest& r, std::string& payload) {
    std::string dir, path;
    if (const int rc = locate(r, dir, path)) return rc;
    std::string text;
    const int read = zrsd_readRootFile(path.c_str(), 0, ZRS_PROFILE_TEXT_MAX, text);
    if (read == 1) return 11;
    if (read) return 8;
    if (r.kind == ZRS_PROFILE_KIND_USER) {
        // The passkey stays in the daemon: the text is made again without it.
        ZRUser user(r.name.c_str(), text);
        explicit_bzero(&text[0], text.size());
        if (user.ParserError()) return 42;
        payload = user.ProfileText(false);
        return 0;
    }
    payload = text;
    return 0;
}

int writeUser(const ZRSProfileRequest& r) {
    ZRUser user(r.name.c_str(), r.text);
    if (user.ParserError()) return ZRS_STATUS_PROFILE_SYNTAX;
    if (!r.password.empty()) {
        user.AdminSetPassKey(r.password.c_str());
        user.SetPKTimeChg();
    } else {
        const std::string& keptFrom = r.from.empty() ? r.name : r.from;
        if (keptFrom.size() > 8 || !zrs_validProfileName(keptFrom.c_str(), ZRS_NAME_USER))
            return ZRS_STATUS_PROFILE_NAME;
        std::string stored;
        if (zrsd_readRootFile((root(ZRS_USERS_ROOT) + "/" + keptFrom).c_str(), 0, ZRS_PROFILE_TEXT_MAX, stored) != 0)
            return ZRS_STATUS_PASSWORD_NEEDED;
        ZRUser old(keptFrom.c_str(), stored);
        explicit_bzero(&stored[0], stored.size());
        if (old.ParserError()) return ZRS_STATUS_PASSWORD_NEEDED;
        user.AdminCopyPassKey(old);
    }
    return user.SaveUserProfile() ? 0 : ZRS_STATUS_PROFILE_WRITE;
}

int writeProfile(const ZRSProfileRequest& r) {
    std::string dir, path;
    if (const int rc = locate(r, dir, path)) return rc;
    if (r.text.size() >= ZRS_PROFILE_TEXT_MAX) return 8;
    switch (r.kind) {
        case ZRS_PROFILE_KIND_USER: return writeUser(r);
        case ZRS_PROFILE_KIND_GROUP: {
            ZRGroup group(r.name.c_str(), r.text);
            if (group.ParserError()) return ZRS_STATUS_PROFILE_SYNTAX;
            // The administration lists a group's domains from its directory.
            if (!group.SaveGroupProfile() ||
                !zrs_makeProfileDir((root(ZRS_DOMAINS_ROOT) + "/" + r.name).c_str()))
                return ZRS_STATUS_PROFILE_WRITE;
            return 0;
        }
        case ZRS_PROFILE_KIND_DOMAIN: {
            if (!exists(root(ZRS_GROUPS_ROOT) + "/" + r.name)) return 11;
            ZRADomain domain(r.name.c_str(), r.domain.c_str(), r.text);
            if (domain.ParserError()) return ZRS_STATUS_PROFILE_SYNTAX;
            return domain.SaveDomainProfile() ? 0 : ZRS_STATUS_PROFILE_WRITE;
        }
        default:
            return ZRS_STATUS_READ_ONLY;
    }
}

// A group's profile goes alone: its domain profiles are a question of
// their own (the directory, a domain named without its name, goes whole).
int deleteProfile(const ZRSProfileRequest& r) {
    std::string dir, path;
    if (r.kind == ZRS_PROFILE_KIND_DOMAIN && r.domain.empty()) {
        ZRSProfileRequest group = r;
        group.domain = "x";   // the group's directory alone
        if (const int rc = locate(group, dir, path)) return rc;
        if (!exists(dir)) return 11;
        return removeDomainDir(dir) ? 0 : ZRS_STATUS_PROFILE_WRITE;
    }
    if (const int rc = locate(r, dir, path)) return rc;
    if (r.kind == ZRS_PROFILE_KIND_REGISTRATION) return ZRS_STATUS_READ_ONLY;
    if (!exists(path)) return 11;
    if (r.kind == ZRS_PROFILE_KIND_GROUP) {
        const int named = groupNamed(r.name);
        if (named < 0) return 73;
        if (named) return ZRS_STATUS_GROUP_IN_USE;
    }
    return unlink(path.c_str()) == 0 ? 0 : ZRS_STATUS_PROFILE_WRITE;
}

// The one handler of the five requests.
int serve(_MsgChannel* ch, _APiMsg* msg) {
    const int type = msg->id();
    const ZRSAdminRequester who = zrsd_adminRequester(ch);
    if (who.tcpStranger) return zrsd_adminRefuseStranger(ch, msg, who);
    std::string bytes;
    if (!zrsd_adminReceive(ch, msg, who, bytes)) return -1;
    ZRSProfileRequest r;
    const bool write = type == ZRS_MSG_SEC_WRITE_PROFILE;
    const bool parsed = type == ZRS_MSG_SEC_MAY_ADMINISTER || zrsd_parseProfileRequest(bytes.data(),
                                                                                       static_cast<int>(bytes.size()),
                                                                                       write, r);
    explicit_bzero(&bytes[0], bytes.size());
    const char* operation = type == ZRS_MSG_SEC_LIST_PROFILES  ? "list"
                            : type == ZRS_MSG_SEC_READ_PROFILE ? "read"
                            : write                            ? "write"
                            : type == ZRS_MSG_SEC_DELETE_PROFILE ? "delete"
                                                               : "administration";
    std::string payload;
    int status = 0;
    if (!who.allowed) {
        status = 36;
    } else if (!parsed) {
        status = 33;
    } else if (type == ZRS_MSG_SEC_LIST_PROFILES) {
        status = listProfiles(r, payload);
    } else if (type == ZRS_MSG_SEC_READ_PROFILE) {
        status = readProfileText(r, payload);
    } else if (write) {
        status = writeProfile(r);
    } else if (type == ZRS_MSG_SEC_DELETE_PROFILE) {
        status = deleteProfile(r);
    }
    if (!r.password.empty()) explicit_bzero(&r.password[0], r.password.size());
    // Changes and refusals are audited; a granted look is not a change. The
    // refusals of a peer without a context are counted rather than each
    // written, or anybody could fill the trail.
    const bool change = write || type == ZRS_MSG_SEC_DELETE_PROFILE;
    const bool refused = !who.allowed || !parsed;
    if ((change || refused) && (!refused || zrsd_auditRefusal(ch, ZRS_AUDIT_CONFIG))) audit(who, operation, r, status);
    if (status) payload.clear();
    return zrsd_adminAnswer(ch, type, who, status, payload);
}

int CB_profileRequest(_MsgChannel* ch, _APiMsg* msg) {
    if (!ch || !msg) return zrsd_invalidRequest(ch, msg, kInvalid);
    switch (msg->id()) {
        case ZRS_MSG_SEC_LIST_PROFILES:
        case ZRS_MSG_SEC_READ_PROFILE:
        case ZRS_MSG_SEC_WRITE_PROFILE:
        case ZRS_MSG_SEC_DELETE_PROFILE:
        case ZRS_MSG_SEC_MAY_ADMINISTER:
            return serve(ch, msg);
        default:
            return zrsd_invalidRequest(ch, msg, kInvalid);
    }
}

}  // namespace

void zrsd_registerProfileHandlers() {
    for (int type : {ZRS_MSG_SEC_LIST_PROFILES, ZRS_MSG_SEC_READ_PROFILE, ZRS_MSG_SEC_WRITE_PROFILE,
                     ZRS_MSG_SEC_DELETE_PROFILE, ZRS_MSG_SEC_MAY_ADMINISTER})
        zrsd_registerHandler(type, CB_profileRequest);
}

// ---- request parsing ----------------------------------------------------------------------------

bool zrsd_parseProfileRequest(const char* buf, int length, bool write, ZRSProfileRequest& r) {
    r = ZRSProfileRequest();
    if (!buf || length <= 0) return false;
    int at = 0;
    std::string kind;
    if (!zrsd_takeText(buf, length, at, kind, 2, 1) || kind.find_first_not_of("0123456789") != std::string::npos)
        return false;
    r.kind = atoi(kind.c_str());
    if (r.kind < ZRS_PROFILE_KIND_USER || r.kind > ZRS_PROFILE_KIND_REGISTRATION) return false;
    if (!zrsd_takeText(buf, length, at, r.name, 255) || !zrsd_takeText(buf, length, at, r.domain, 255)) return false;
    if (!write) return at == length;
    // A password of the dialog's 8 to 256 characters; the rest is the text.
    if (!zrsd_takeText(buf, length, at, r.password, 256) || !zrsd_takeText(buf, length, at, r.from, 8)) return false;
    r.text.assign(buf + at, static_cast<size_t>(length - at));
    return true;
}
