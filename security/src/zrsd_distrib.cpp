// Distribution of the security files from a distribution server to another
// security server, the target.
//
// The administrator asks the distribution server (2326); its daemon opens a
// connection to the target's daemon, authenticates with the service
// principal (whose key the installation shares with every distribution
// peer), asks the target to prepare its backups (2327) and sends each file
// (2328). The target takes requests of both kinds only from the peers of
// ZRS_DISTRIB_PEERS (address and principal); each file must lie in the
// directory of its kind, is written through a fresh file in that directory
// with the mode of the kind's own writer, and the file it replaces is kept
// in the backup directories that the prepare request made.
#include <arpa/inet.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qzfdio.h"
#include "qzwholefile.h"
#include "zrsdaemon.h"
#include "zrsd_parse.h"
#include "zrstransport.h"

namespace {

// Copies profile and registration files from one daemon to another and contains both ends of the
// exchange. On the sending side a checked administrator's request reaches distribute(), which
// connects to the target, has it prepare, and then walks the directories of each wanted kind,
// sending one file per message and waiting for an answer before the next. On the receiving side
// the prepare request sets a time stamp and a mask of prepared kinds, and a file request is
// refused without them. This state and the walk's variables are shared by the whole process, so
// the code relies on one distribution running at a time.
const int kBufSize = 32664;
// Leaves 32664 - 32407 = 257 bytes of the buffer for what precedes the contents: one kind digit,
// the path and its NUL, hence a path of up to 255 characters beside a file of the largest size.
const int kFileMax = 32407;
// The kinds are bits of one mask: 2 for users, 4 for groups together with the groups' domain
// files, 8 for the domains' registration files. A mask of 6 asks for the first two.
const int kKnownKinds = 2 | 4 | 8;
const char kBackupRecord[] = "/usr/QZ/security/conf/distrib.backup";
const char kSecurityRoot[] = "/usr/QZ/security";

// ---- the distribution server's state ----
int resultDistributeMask = 0;
// The kind being sent; it is shared state because nftw() has no argument through which to hand it
// to processFile().
int cur_dist_type = 0;

// ---- the target's state ----
char distrib_date_time[128] = "";
int targetMask = 0;   // the kinds the last prepare request made backups for
char initiator_id[9] = "";
char initiator_client_id[9] = "";
char zrcc_server_name[256] = "";

std::string nlsDir(const char* root) {
    // Without a path from the lookup the root itself serves as the directory.
    const char* p = zrs_getNlsPath(root);
    return p ? p : root;
}
std::string usersDir() { return nlsDir(ZRS_USERS_ROOT); }
std::string groupsDir() { return nlsDir(ZRS_GROUPS_ROOT); }
std::string domainsDir() { return nlsDir(ZRS_DOMAINS_ROOT); }

bool parseNumber(const char* text, int& value) {
    if (!*text) return false;
    char* end = nullptr;
    errno = 0;
    const long v = strtol(text, &end, 10);
    // The whole text must be a number within int: "12x" stops at the x and fails, and a value that
    // fits long but not int is refused instead of being cut by the cast.
    if (*end || errno || v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

// Each array has one byte more than the longest text accepted for it, so 8 characters of login and
// a NUL fill 9.
struct Payload {
    int mask = 0;
    char login[9] = "";
    char clientId[9] = "";
    char server[256] = "";
};

// The 2326 payload, forwarded unchanged as 2327: mask, login, client id,
// server name, each NUL-terminated; what follows is padding.
bool parsePayload(const char* buf, int length, Payload& p) {
    int at = 0;
    char mask[16];
    // The position in at runs on from field to field, so the order of these calls is the order of
    // the message, and the first field that fails ends the chain. The limit of 11 is just enough
    // for the longest int, -2147483648.
    return zrsd_takeField(buf, length, at, mask, 11) && parseNumber(mask, p.mask) &&
           zrsd_takeField(buf, length, at, p.login, 8) && zrsd_takeField(buf, length, at, p.clientId, 8) &&
           zrsd_takeField(buf, length, at, p.server, 255);
}

int sendStatus(_MsgChannel* ch, int type, const std::string& text) {
    const int rc = zrs_secSendMsg(text.data(), static_cast<int>(text.size()), ch, type, 0);
    if (rc) secLogMsg(4, 1, 0, "Error %d sending APiMsg.\n", rc);
    return rc ? -1 : 0;
}

int replyStatus(_MsgChannel* ch, int type, int status) {
    // The status travels as decimal text with its NUL: 63 is sent as three bytes. The distribution
    // server turns the prepare answer back into a number with parseNumber().
    return sendStatus(ch, type, std::to_string(status) + '\0');
}

// After a failure the channel is already shut and the message's parameters are gone, so the caller
// must return without trying to answer.
int receiveOrShut(_MsgChannel* ch, _APiMsg* msg, char* buf, int& length, const char* what) {
    const int rc = zrs_secRecvMsg(buf, kBufSize, length, ch, msg);
    if (rc) {
        secLogMsg(4, 1, 0, "Error %d receiving %s message\n", rc, what);
        ch->shutdown();
        msg->deleteParameters();
    }
    return rc;
}

// ---- who may distribute to this server --------------------------------------------------------------

bool readPeers(std::string& text) {
    // A result of 2 is logged here; any other failure is silent at this point but still makes
    // configuredPeer() refuse the request.
    const int rc = zrsd_readRootFile(ZRS_DISTRIB_PEERS, 022, 65536, text);
    if (rc == 2)
        secLogMsg(4, 1, 0, "%s must be a regular file of root that nobody else may write\n", ZRS_DISTRIB_PEERS);
    return rc == 0;
}

// The numeric address of the channel's peer; empty for a local socket.
std::string peerAddress(_MsgChannel* ch) {
    ZRSPeer peer;
    // The empty text makes configuredPeer() refuse local sockets too, as there is no address to
    // compare.
    if (!ch || !zrsd_peerOf(ch->id(), peer) || peer.local) return "";
    return peer.address;
}

bool samePrincipal(const std::string& authenticated, const std::string& configured) {
    if (authenticated == configured) return true;
    // A configured name without a realm matches the part before the '@': "a@R" satisfies "a". A
    // configured name that has a realm must be equal in full, so "a@R" does not satisfy "a@S".
    const size_t at = authenticated.find('@');
    return at != std::string::npos && configured.find('@') == std::string::npos &&
           authenticated.compare(0, at, configured) == 0;
}

bool configuredPeer(_MsgChannel* ch) {
    ZRSConnectxn* entry = zrs_findConnectxn(ch->id());
    // The name comes from the established security context, not from the message. A channel
    // without a context yields an empty name and is refused without the peers file being read.
    const std::string principal = entry && entry->getcontext_handle() != GSS_C_NO_CONTEXT ? entry->getPeerName() : "";
    const std::string address = peerAddress(ch);
    std::string text;
    // The file is read again for each check, so an edited list applies from the next request
    // without a restart.
    if (!principal.empty() && !address.empty() && readPeers(text)) {
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            // Moved on before the line is examined. When the last line has no newline, end is the
            // text's size and start passes it, which ends the loop.
            start = end + 1;
            const size_t hash = line.find('#');
            if (hash != std::string::npos) line.erase(hash);
            const std::vector<std::string> w = zrsd_splitWords(line);
            // A line counts only if exactly two words remain after its comment is removed: the
            // address, then the principal. Both must match on the same line.
            if (w.size() == 2 && w[0] == address && samePrincipal(principal, w[1])) return true;
        }
    }
    secLogMsg(4, 1, 0, "A request to accept security distribution from: %s (%s) was rejected: not a configured peer.\n",
              address.empty() ? "local" : address.c_str(), principal.empty() ? "no context" : principal.c_str());
    return false;
}

// ---- the administrator's check -------------------------------------------------------------------------

bool administratorChannel(_MsgChannel* ch, ZRUser*& user) {
    ZRSConnectxn* entry = zrs_findConnectxn(ch->id());
    // The user is taken from the channel's own context. It is null when no context is established,
    // and the caller may use it only after a true result.
    user = entry && entry->getcontext_handle() != GSS_C_NO_CONTEXT ? entry->getUserProfile() : nullptr;
    if (!user) return false;
    ZRGroup* group = groupFind(user->retrieve_actual_group_id(), 0);
    return group && group->IsClientAuthorized("zrsec_admin", "x");
}

// ---- backups on the target ---------------------------------------------------------------------------------

bool insideSecurity(const std::string& dir) {
    // The closing slash keeps a sibling such as /usr/QZ/security2 from passing as inside. The root
    // itself is refused as well, since something must follow the slash.
    const std::string root = std::string(kSecurityRoot) + "/";
    return dir.size() > root.size() && dir.compare(0, root.size(), root) == 0 && dir.find("/..") == std::string::npos;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    // An entry that has already vanished counts as removed. Any other failure returns -1, which
    // stops the walk.
    return remove(path) == 0 || errno == ENOENT ? 0 : -1;
}

// Removes the earlier backups of dir: the entries of its parent named like
// it followed by a full stop. Links are removed, never followed.
int remove_backup_files(const std::string& dir) {
    // Without a time stamp no prepare request has begun, and nothing is removed.
    if (!distrib_date_time[0]) return 0;
    const size_t slash = dir.rfind('/');
    if (!insideSecurity(dir) || slash == std::string::npos) {
        secLogMsg(4, 1, 0, "remove_backup_files():input directory: %s invalid\n.", dir.c_str());
        return 9;
    }
    const std::string parent = dir.substr(0, slash);
    // The full stop keeps the directory itself and longer names out of the match: for Groups the
    // prefix is "Groups.", which fits neither Groups nor Groups2.
    const std::string prefix = dir.substr(slash + 1) + ".";
    DIR* d = opendir(parent.c_str());
    if (!d) {
        secLogMsg(4, 1, 0, "remove_backup_files():input directory: %s invalid\n.", dir.c_str());
        return 9;
    }
    // The names are gathered first and removed after closedir(), so the directory does not change
    // while it is being read.
    std::vector<std::string> old;
    while (dirent* e = readdir(d))
        if (!strncmp(e->d_name, prefix.c_str(), prefix.size())) old.push_back(parent + "/" + e->d_name);
    closedir(d);
    for (const std::string& path : old) {
        // FTW_DEPTH visits the contents before their directory, which remove() could not delete
        // while it was full. A backup that cannot be removed is only traced; the distribution goes
        // on.
        if (nftw(path.c_str(), removeEntry, 8, FTW_DEPTH | FTW_PHYS) == 0)
            secTraceMsg(1, 0, "remove_dist_files(): previous backup directory: %s removed successfully.\n", path.c_str());
        else
            secTraceMsg(1, 0, "remove_dist_files(): previous backup directory: %s could not be removed successfully.\n",
                        path.c_str());
    }
    return 0;
}

int make_backup_dir(const std::string& dir) {
    const std::string backup = dir + "." + distrib_date_time;
    // The stamp is exact to the minute only, so a directory of this name may exist from a request
    // in the same minute. It is accepted, provided the lstat() below shows a real directory and
    // not a link.
    if (mkdir(backup.c_str(), 0700) != 0 && errno != EEXIST) return 74;
    struct stat st;
    return lstat(backup.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : 74;
}

int make_group_domain_dirs(const std::string& dir) {
    if (!distrib_date_time[0] || !insideSecurity(dir)) {
        secLogMsg(4, 1, 0, "make_group_domain_dirs():input directory: %s invalid\n.", dir.c_str());
        return 9;
    }
    DIR* d = opendir(groupsDir().c_str());
    // A server that has no groups directory yet needs no subdirectories, so this is success.
    if (!d) return 0;
    while (dirent* e = readdir(d)) {
        if (!zrs_validProfileName(e->d_name, ZRS_NAME_GROUP)) continue;
        const std::string sub = dir + "/" + e->d_name;
        // The result is not needed: storeFile() creates the group's backup directory itself if it
        // is absent when a file has to be kept.
        mkdir(sub.c_str(), 0700);
    }
    closedir(d);
    return 0;
}

void create_datetime_extension() {
    const time_t now = time(nullptr);
    struct tm tmv;
    localtime_r(&now, &tmv);
    // Local time without seconds. The text becomes the ending of every backup directory's name and
    // must not change between the prepare request and the files that follow it.
    strftime(distrib_date_time, sizeof distrib_date_time, "%d%b%Y%H:%M", &tmv);
    std::string line = std::string(distrib_date_time) + "\n";
    // If the record cannot be written, that is only logged; the stamp in memory is what the later
    // steps use.
    if (!zrs_rewriteFile(kBackupRecord, line, 0640))
        secLogMsg(4, 1, 0, "create_datetime_ext():Unable to open file -%s-\n", kBackupRecord);
}

void do_zrs_Audit(const char* server) {
    // Lists the kinds whose backups were made, not the ones asked for. After a failed prepare the
    // list can be shorter than the request, or empty.
    std::string kinds;
    if (targetMask & 2) kinds += "Users ";
    if (targetMask & 4) kinds += "Groups ";
    if (targetMask & 8) kinds += "SRF seed files";
    char first[512], second[256];
    snprintf(first, sizeof first, "ZRCC server: %s distributed new security configurations for types:%s", server,
             kinds.c_str());
    snprintf(second, sizeof second, "The distribution backup date-time stamp is: %s", distrib_date_time);
    ZRSLogInfo info;
    memset(&info, 0, sizeof info);
    snprintf(info.zrlogin, sizeof info.zrlogin, "%s", initiator_id);
    snprintf(info.client_id, sizeof info.client_id, "%s", initiator_client_id);
    snprintf(info.client_host, sizeof info.client_host, "%s", server);
    zrs_iAudit(&info, ZRS_AUDIT_CONFIG, first, second, static_cast<const char*>(nullptr));
}

// Where a distributed file goes on this server and where the file it
// replaces is kept; 0, or 9 when the path is not one of the kind's files.
struct Placement {
    // The target is the path as received, and the backup is the file of the same base name inside
    // backupDir.
    std::string dir, target, backupDir, backup;
    mode_t mode = 0600;
};

// Empty parts are kept so that placeFile() can refuse them: "/a//b" gives a, an empty part and b,
// and "/a/" gives a and an empty part. A relative path gives no parts at all.
std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> parts;
    if (path.empty() || path[0] != '/') return parts;
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

int placeFile(int kind, const std::string& path, Placement& p) {
    const std::vector<std::string> parts = components(path);
    if (parts.empty()) return 9;
    // This must come before the directory comparisons, which work on text alone and would be
    // misled by a ".." inside the path.
    for (const std::string& c : parts)
        if (c.empty() || c == "." || c == "..") return 9;
    const size_t slash = path.rfind('/');
    const std::string dir = path.substr(0, slash);
    const std::string base = path.substr(slash + 1);
    const std::string ext = distrib_date_time;
    const std::string domains = domainsDir();
    // A user file must lie directly in the users' directory; a deeper path has another dir and
    // falls through to 9.
    if (kind == 2 && dir == usersDir() && zrs_validProfileName(base.c_str(), ZRS_NAME_USER)) {
        p.backupDir = usersDir() + "." + ext;
    } else if (kind == 4 && dir == groupsDir() && zrs_validProfileName(base.c_str(), ZRS_NAME_GROUP)) {
        p.backupDir = groupsDir() + "." + ext;
    } else if (kind == 4 && dir.compare(0, domains.size() + 1, domains + "/") == 0 &&
               zrs_validProfileName(base.c_str(), ZRS_NAME_DOMAIN)) {
        const std::string group = dir.substr(domains.size() + 1);
        // The registration directory has the same shape as a group's directory, but its files are
        // accepted under kind 8 only.
        if (group == "registration" || !zrs_validProfileName(group.c_str(), ZRS_NAME_GROUP)) return 9;
        // A file D of group G, at domains/G/D, is kept as domains/Groups.stamp/G/D, below the
        // directory the prepare request made for kind 4.
        p.backupDir = domains + "/Groups." + ext + "/" + group;
    } else if (kind == 8 && dir == domains + "/registration" && zrs_validProfileName(base.c_str(), ZRS_NAME_DOMAIN)) {
        // Registration files are kept flat, beside the domains' directory and not inside it:
        // domains/registration/D goes to domains.stamp/D.
        p.backupDir = domains + "." + ext;
    } else {
        return 9;
    }
    p.dir = dir;
    p.target = path;
    p.backup = p.backupDir + "/" + base;
    return 0;
}

// The directory must be the one named, not a link to somewhere else.
bool realDirectory(const std::string& dir) {
    char resolved[PATH_MAX];
    // realpath() resolves every link on the way, so a link in any part of the path makes the two
    // texts differ. A directory that does not exist fails too.
    return realpath(dir.c_str(), resolved) && dir == resolved;
}

// Writes the new file beside the old one, keeps the old one in the backup
// and puts the new one in its place: 0, 57 or 74.
int storeFile(const Placement& p, const char* bytes, size_t length) {
    // The directory is made first because realDirectory() fails on a missing one. Either failure
    // returns 9.
    if (!zrs_makeProfileDir(p.dir.c_str()) || !realDirectory(p.dir)) return 9;
    struct stat dirSt;
    if (stat(p.dir.c_str(), &dirSt) != 0) return 57;
    QZwholeFile whole;
    // As root the file is given to root and its group; otherwise -1 is passed for both, the value
    // with which chown() leaves an owner unchanged.
    if (!whole.begin(p.target, p.mode, geteuid() == 0 ? 0 : static_cast<uid_t>(-1),
                     geteuid() == 0 ? 0 : static_cast<gid_t>(-1))) {
        secLogMsg(4, 1, 0, "zrsecd: CB_iSecRecvDistributionFiles() could not open file: %s for write\n", p.target.c_str());
        return 57;
    }
    // Root's alone, like every profile its writers make.
    if (!QZwriteFull(whole.fd(), bytes, length)) {
        whole.abandon();
        secLogMsg(4, 1, 0, "zrsecd: CB_iSecRecvDistributionFiles() could not creat the new file: %s\n", p.target.c_str());
        return 74;
    }
    // The new contents are completely written before the old file is touched, so a full disk costs
    // only the new file.
    struct stat st;
    bool moved = false;
    if (lstat(p.target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            whole.abandon();
            secLogMsg(4, 1, 0, "zrsecd: CB_iSecRecvDistributionFiles() %s is not a regular file\n", p.target.c_str());
            return 57;
        }
        // The prepare request normally made this directory. One is created here for a group this
        // server did not have then; mkdir() adds a single level, so the parent must exist.
        bool ok = mkdir(p.backupDir.c_str(), 0700) == 0 || errno == EEXIST;
        // rename() works only within one file system, so the backups have to share one with the
        // originals.
        if (!ok || !realDirectory(p.backupDir) || rename(p.target.c_str(), p.backup.c_str()) != 0) {
            whole.abandon();
            secLogMsg(4, 1, 0, "zrsecd: CB_iSecRecvDistributionFiles() could not rename file: %s\n", p.target.c_str());
            return 57;
        }
        moved = true;
    } else {
        secLogMsg(1, 1, 0, "zrsecd: CB_iSecRecvDistributionFiles() a new file: %s was added.\n", p.target.c_str());
    }
    if (!whole.commit()) {
        // The old file goes back under its own name when the new one cannot take its place. For a
        // file that was new there is nothing to restore.
        if (moved) rename(p.backup.c_str(), p.target.c_str());
        secLogMsg(4, 1, 0, "zrsecd: CB_iSecRecvDistributionFiles() could not creat the new file: %s\n", p.target.c_str());
        return 74;
    }
    return 0;
}

// ---- sending on the distribution server --------------------------------------------------------------

int walkStatus = 0;
int sentFiles = 0;

// Called by nftw() for each entry. Any result but 0 stops the walk and becomes nftw()'s own
// result, so 1 is returned for every failure here and the real reason is left in walkStatus.
int processFile(const char* path, const struct stat* st, int flag, struct FTW* ftw) {
    if (flag == FTW_SL) {
        secLogMsg(2, 1, 0, "send_dist_files() link %s not sent.\n", path);
        return 0;
    }
    if (flag != FTW_F) return 0;
    // The walk for kind 4 covers the whole domains' directory, registration included; those files
    // are left to kind 8.
    if (cur_dist_type == 4 && strstr(path, "registration")) return 0;
    // Files directly in the domains' directory belong to no group.
    if (cur_dist_type == 4 && ftw->level == 1 && !strncmp(path, domainsDir().c_str(), domainsDir().size())) return 0;
    // One file that is empty or too large ends the whole run with status 8; it is not merely
    // passed over.
    if (st->st_size < 1 || st->st_size > kFileMax) {
        secLogMsg(4, 1, 0, "send_dist_files() file %s not sent.  size: %d is invalid.\n", path,
                  static_cast<int>(st->st_size));
        walkStatus = 8;
        return 1;
    }
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        walkStatus = 11;
        return 1;
    }
    // The kind needs no separator, because an absolute path begins with a slash that ends the
    // digits. For kind 2 and a path of 40 characters head is 1 + 40 + 1 = 42, and the contents
    // start at that offset.
    std::string buf = std::to_string(cur_dist_type) + path + '\0';
    const size_t head = buf.size();
    buf.resize(head + static_cast<size_t>(st->st_size));
    size_t got = 0;
    while (got < static_cast<size_t>(st->st_size)) {
        const ssize_t n = read(fd, &buf[head + got], static_cast<size_t>(st->st_size) - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    // Catches a file that became shorter after nftw() examined it, and a long path that pushes the
    // message over the buffer the target receives into.
    if (got != static_cast<size_t>(st->st_size) || head + got > static_cast<size_t>(kBufSize)) {
        walkStatus = 11;
        return 1;
    }
    int rc = zrs_secSendMsg(buf.data(), static_cast<int>(buf.size()), ZRS_MSG_SEC_DISTRIBUTE_FILES, 1);
    // The contents are wiped before the result is looked at, so the failure path clears them as
    // well.
    explicit_bzero(&buf[0], buf.size());
    if (rc) {
        secLogMsg(4, 1, 0, "Error sending _MSG_SEC_DISTRIBUT_FILES  APiMsg. MsgChannel shutdown.\n");
        walkStatus = rc;
        return 1;
    }
    char answer[64];
    int length = 0;
    rc = zrs_secRecvMsg(answer, sizeof answer, length, ZRS_MSG_SEC_DISTRIBUTE_FILES);
    if (rc) {
        secLogMsg(4, 1, 0, "Error %d receiving APiMsg.\n", rc);
        walkStatus = rc;
        return 1;
    }
    ++sentFiles;
    return 0;
}

int send_dist_files(const std::string& dir) {
    walkStatus = 0;
    // FTW_PHYS reports links as links, which lets processFile() pass over them; without it nftw()
    // would follow them out of the directory.
    const int rc = nftw(dir.c_str(), processFile, 3, FTW_PHYS);
    if (rc == 0) return 0;
    // The 1 is processFile()'s, and its reason is in walkStatus. What remains is nftw()'s own
    // failure, described by errno.
    if (rc == 1) return walkStatus;
    secLogMsg(4, 1, 0, "ERROR: ftw subroutine failed: errno= %d - %s\n", errno, strerror(errno));
    return 73;
}

// The daemon acts as a client of the target for the time of one run; the
// client calls' process-wide connection is the daemon's only then.
struct TargetConnection {
    // These copies are taken when the object is created, so it has to exist before any of the
    // three globals is changed. The destructor puts them back on every way out of distribute().
    secInfo* savedSec = _sec;
    gss_ctx_id_t savedContext = client_context_handle;
    gss_cred_id_t savedCred = client_cred_handle;
    ~TargetConnection() {
        if (client_context_handle != GSS_C_NO_CONTEXT) {
            OM_uint32 minor = 0;
            gss_buffer_desc token = {0, nullptr};
            gss_delete_sec_context(&minor, &client_context_handle, &token);
            gss_release_buffer(&minor, &token);
        }
        // Only a connection opened during the run is shut and deleted; one that was there before
        // is merely put back.
        if (_sec && _sec != savedSec) {
            _sec->ch.shutdown();
            delete _sec;
        }
        _sec = savedSec;
        client_context_handle = savedContext;
        // The credential used for the run is not released here: it is the daemon's own
        // server_cred_handle, which stays in use.
        client_cred_handle = savedCred;
    }
};

int sec_dist_exit(_MsgChannel* ch, int status) {
    // Two numbers, each with its NUL: the status, then the kinds sent completely. Status 72 with
    // mask 2 means that the users went out and a later kind failed, and takes five bytes.
    const std::string text = std::to_string(status) + '\0' + std::to_string(resultDistributeMask) + '\0';
    return sendStatus(ch, ZRS_MSG_SEC_ADMIN_DISTRIBUTION, text);
}

int distribute(const Payload& p, const char* forward, int forwardLength) {
    // Declared before anything else so that each return below restores the daemon's own
    // connection, context and credential.
    TargetConnection conn;
    secInfo* sec = nullptr;
    int rc = zrs_open_server_connection(p.server, sec);
    if (rc) return rc;
    _sec = sec;
    // The daemon serves nobody else meanwhile: a target that stops
    // answering (or this daemon itself, named as the target) must not hold
    // it for longer than a reply may take.
    timeval tv{};
    tv.tv_sec = zrs_replyTimeout();
    setsockopt(sec->ch.id(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(sec->ch.id(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    client_context_handle = GSS_C_NO_CONTEXT;
    // The service principal speaks for this server; every distribution
    // peer knows its key.
    client_cred_handle = server_cred_handle;
    if (zrs_do_gss_init() != 0) {
        secLogMsg(4, 1, 0,
                  "zrsecd: CB_iSecDistributeFiles() could not establish gss_context with target server: %s. error %d\n ",
                  p.server, 19);
        return 19;
    }
    rc = zrs_secSendMsg(forward, forwardLength, ZRS_MSG_SEC_REQ_DISTRIBUTION, 0);
    if (rc) {
        secLogMsg(4, 1, 0, "Error sending _MSG_SEC_REQ_DISTRIBUTION  APiMsg. MsgChannel shutdown.\n");
        return 72;
    }
    char answer[64];
    int length = 0;
    // One byte is held back for the NUL written at answer[length], which parseNumber() needs to
    // find the end.
    rc = zrs_secRecvMsg(answer, sizeof answer - 1, length, ZRS_MSG_SEC_REQ_DISTRIBUTION);
    if (rc) {
        secLogMsg(4, 1, 0, "Error receiving _MSG_SEC_REQ_DISTRIBUTION  APiMsg. MsgChannel shutdown.\n");
        return rc;
    }
    answer[length] = '\0';
    int status = 0;
    if (!parseNumber(answer, status)) return 72;
    // A refusal by the target goes back to the administrator as it is, for instance 19 for an
    // unknown peer or 38 when the target is itself a distribution server. No file has been sent by
    // then.
    if (status) return status;
    // Kind 4 has two directories, the groups' own files and the domain files kept per group; kind
    // 8 is one subdirectory of the latter.
    struct Kind {
        int bit;
        std::vector<std::string> dirs;
    } kinds[] = {{2, {usersDir()}}, {4, {groupsDir(), domainsDir()}}, {8, {domainsDir() + "/registration"}}};
    for (const Kind& k : kinds) {
        if (!(p.mask & k.bit)) continue;
        cur_dist_type = k.bit;
        for (const std::string& dir : k.dirs)
            if (send_dist_files(dir) != 0) return 72;
        // Set only when every directory of the kind went through. The first failure returns 72 and
        // the remaining kinds are not tried.
        resultDistributeMask |= k.bit;
    }
    return 0;
}

}  // namespace

// ---- 2326: the administrator's request, on the distribution server --------------------------------

int CB_iSecDistributeFiles(_MsgChannel* ch, _APiMsg* msg) {
    const char* kInvalid = "Invalid APiMsg from process id %d, channel shutdown\n";
    // Cleared before any check, so a refused request reports no kinds instead of those of the
    // previous run.
    resultDistributeMask = 0;
    if (!ch || !msg || msg->id() != ZRS_MSG_SEC_ADMIN_DISTRIBUTION) return zrsd_invalidRequest(ch, msg, kInvalid);
    char buf[kBufSize];
    int length = 0;
    if (receiveOrShut(ch, msg, buf, length, "_MSG_SEC_ADMIN_DISTRIBUTION")) return -1;
    Payload p;
    ZRUser* admin = nullptr;
    // From here on every refusal is answered with a status, and all checks come before the first
    // connection to the target. A mask with no known bit, such as 1, gets the same 63 as a
    // malformed request.
    if (!parsePayload(buf, length, p)) return sec_dist_exit(ch, 63);
    if (!administratorChannel(ch, admin)) return sec_dist_exit(ch, 36);
    if (!(p.mask & kKnownKinds)) return sec_dist_exit(ch, 63);
    if (!sec_context || !sec_context->getDistributionServerFlag()) return sec_dist_exit(ch, 77);
    // The target records who asked: the session of this channel, whatever
    // the request says.
    std::string forward = std::to_string(p.mask) + '\0' + admin->retrieveUserid() + '\0' +
                          admin->retrieve_actual_client_id() + '\0' + p.server + '\0';
    // Filled up with NULs to the full buffer size; parsePayload() stops after the fourth field and
    // ignores the rest.
    forward.resize(kBufSize, '\0');
    const int status = distribute(p, forward.data(), static_cast<int>(forward.size()));
    return sec_dist_exit(ch, status);
}

// ---- 2327: prepare, on the target ----------------------------------------------------------------------

int CB_iSecReqDistributions(_MsgChannel* ch, _APiMsg* msg) {
    // Cleared before anything else, so after a refused or failed prepare request no file is
    // accepted for a kind that was not prepared anew.
    targetMask = 0;
    if (!ch || !msg || msg->id() != ZRS_MSG_SEC_REQ_DISTRIBUTION) {
        // Type and process id are read while the channel and the message are still usable; the log
        // line comes after both have been given up.
        const int type = msg ? msg->id() : 0;
        const int pid = static_cast<int>(zrsd_verifiedPid(ch));
        if (ch) ch->shutdown();
        if (msg) msg->deleteParameters();
        secLogMsg(4, 1, 0, "Invalid APiMsg:%d received from process id %d, channel shutdown\n", type, pid);
        return -1;
    }
    char buf[kBufSize];
    int length = 0;
    if (receiveOrShut(ch, msg, buf, length, "_MSG_SEC_REQ_DISTRIBUTION")) return -1;
    // Checked after the message is received but before it is parsed, so a stranger gets the answer
    // 19 and its payload is never interpreted.
    if (!configuredPeer(ch)) return replyStatus(ch, ZRS_MSG_SEC_REQ_DISTRIBUTION, 19);
    Payload p;
    if (!parsePayload(buf, length, p) || !(p.mask & kKnownKinds))
        return replyStatus(ch, ZRS_MSG_SEC_REQ_DISTRIBUTION, 63);
    // A distribution server does not take files from another one. This also ends a run in which
    // such a server was named as its own target.
    if (sec_context && sec_context->getDistributionServerFlag()) return replyStatus(ch, ZRS_MSG_SEC_REQ_DISTRIBUTION, 38);
    // The copies fit because parsePayload() limits each text and the arrays here have the same
    // sizes as those of Payload.
    strcpy(initiator_id, p.login);
    strcpy(initiator_client_id, p.clientId);
    strcpy(zrcc_server_name, p.server);
    // Has to come before the steps below: removing does nothing without a stamp, and making a
    // directory builds its name from it.
    create_datetime_extension();
    int status = 0;
    // A bit enters targetMask only when all steps of its kind succeeded, and the first failure
    // skips the kinds after it. With mask 14 and a failure for the groups, targetMask ends as 2
    // and the registration files are not prepared.
    if (p.mask & 2) {
        status = remove_backup_files(usersDir());
        if (!status) status = make_backup_dir(usersDir());
        if (!status) targetMask |= 2;
    }
    if (!status && (p.mask & 4)) {
        // Not a directory of its own but the stem of the backup's name inside the domains'
        // directory: Groups.stamp, where placeFile() later puts the groups' domain files.
        const std::string domainGroups = domainsDir() + "/Groups";
        status = remove_backup_files(groupsDir());
        if (!status) status = make_backup_dir(groupsDir());
        if (!status) status = remove_backup_files(domainGroups);
        if (!status) status = make_backup_dir(domainGroups);
        if (!status) status = make_group_domain_dirs(domainGroups + "." + distrib_date_time);
        if (!status) targetMask |= 4;
    }
    if (!status && (p.mask & 8)) {
        status = remove_backup_files(domainsDir());
        if (!status) status = make_backup_dir(domainsDir());
        if (!status) targetMask |= 8;
    }
    // The audit record is written after a failed preparation too, naming only the kinds that were
    // prepared.
    do_zrs_Audit(zrcc_server_name);
    return replyStatus(ch, ZRS_MSG_SEC_REQ_DISTRIBUTION, status);
}

// ---- 2328: one file, on the target -------------------------------------------------------------------

int CB_iSecRecvDistributionFiles(_MsgChannel* ch, _APiMsg* msg) {
    const char* kInvalid = "Invalid APiMsg from process id %d, channel shutdown\n";
    if (!ch || !msg || msg->id() != ZRS_MSG_SEC_DISTRIBUTE_FILES) return zrsd_invalidRequest(ch, msg, kInvalid);
    char buf[kBufSize];
    int length = 0;
    if (receiveOrShut(ch, msg, buf, length, "_MSG_SEC_ADMIN_DISTRIBUTION")) return -1;
    // The peer is checked for each file, because a file request need not come over the channel
    // that made the prepare request.
    if (!configuredPeer(ch)) return replyStatus(ch, ZRS_MSG_SEC_DISTRIBUTE_FILES, 19);
    int kind = 0;
    std::string path;
    const char* bytes = nullptr;
    size_t size = 0;
    if (!zrsd_parseDistributedFile(buf, length, kind, path, bytes, size))
        return replyStatus(ch, ZRS_MSG_SEC_DISTRIBUTE_FILES, 9);
    // The stamp lives in memory only, so after a restart the target wants a new prepare request
    // before it takes files.
    if (!distrib_date_time[0]) {
        secTraceMsg(1, 0,
                    "A request to accept security distribution from: %s was rejected.\nThe distribution backup "
                    "initiation did not create the back-up date/time.\n",
                    peerAddress(ch).c_str());
        return replyStatus(ch, ZRS_MSG_SEC_DISTRIBUTE_FILES, 74);
    }
    // Only the kinds the last prepare request made backups for.
    if ((kind != 2 && kind != 4 && kind != 8) || !(targetMask & kind))
        return replyStatus(ch, ZRS_MSG_SEC_DISTRIBUTE_FILES, 63);
    // The same bounds as on the sending side; the parser itself lets an empty file through.
    if (size < 1 || size > static_cast<size_t>(kFileMax)) return replyStatus(ch, ZRS_MSG_SEC_DISTRIBUTE_FILES, 8);
    Placement place;
    if (placeFile(kind, path, place) != 0) {
        secLogMsg(4, 1, 0, "zrsecd: CB_iSecRecvDistributionFiles() %s refused: not a file of kind %d\n", path.c_str(),
                  kind);
        return replyStatus(ch, ZRS_MSG_SEC_DISTRIBUTE_FILES, 9);
    }
    const int status = storeFile(place, bytes, size);
    // Only after storeFile(), since bytes points into this buffer.
    explicit_bzero(buf, sizeof buf);
    return replyStatus(ch, ZRS_MSG_SEC_DISTRIBUTE_FILES, status);
}

void zrsd_registerDistributionHandlers() {
    zrsd_registerHandler(ZRS_MSG_SEC_ADMIN_DISTRIBUTION, CB_iSecDistributeFiles);
    zrsd_registerHandler(ZRS_MSG_SEC_REQ_DISTRIBUTION, CB_iSecReqDistributions);
    zrsd_registerHandler(ZRS_MSG_SEC_DISTRIBUTE_FILES, CB_iSecRecvDistributionFiles);
}

// ---- request parsing ----------------------------------------------------------------------------

bool zrsd_parseDistributionRequest(const char* buf, int length, int& mask, char login[9], char clientId[9],
                                   char server[256]) {
    Payload p;
    // On failure the caller's arguments are left as they were. On success whole arrays of 9, 9 and
    // 256 bytes are copied, so the caller's must have at least those sizes.
    if (!parsePayload(buf, length, p)) return false;
    mask = p.mask;
    memcpy(login, p.login, sizeof p.login);
    memcpy(clientId, p.clientId, sizeof p.clientId);
    memcpy(server, p.server, sizeof p.server);
    return true;
}

// kind digits, the path, NUL, then the file's bytes up to the end.
bool zrsd_parseDistributedFile(const char* buf, int length, int& kind, std::string& path, const char*& bytes,
                               size_t& size) {
    // Has to precede memchr(), because a negative length would become a huge size in the cast.
    if (length <= 0) return false;
    const void* nul = memchr(buf, '\0', static_cast<size_t>(length));
    if (!nul || buf[0] < '0' || buf[0] > '9') return false;
    // The scan cannot leave the buffer: a NUL is known to lie within it and ends the digits at the
    // latest.
    const char* pathStart = buf;
    while (*pathStart >= '0' && *pathStart <= '9') ++pathStart;
    kind = 0;
    // A run of digits too large for int is refused here.
    if (!parseNumber(std::string(buf, pathStart).c_str(), kind)) return false;
    path.assign(pathStart);
    // For the eleven bytes "2/usr/x", NUL, "abc", the kind is 2, the path is /usr/x, bytes starts
    // at offset 8 and size is 3. Nothing is copied, so bytes is valid only as long as buf, and
    // size is 0 when nothing follows the NUL.
    bytes = static_cast<const char*>(nul) + 1;
    size = static_cast<size_t>(buf + length - bytes);
    return true;
}
