// The login cache: one file per operating-system user and security server
// holding the user's login record, so that every later process of the user
// knows who is logged on without asking the daemon.
//
// The cache directory is writable by every user (mode 1733) because each
// user's own processes write their file. Whatever is in it may therefore have
// been planted by another user: files are opened without following links,
// must be regular files owned by the user they are named after, and are
// replaced whole through a fresh temporary file and a rename, never written
// through an existing name. The passkey is never kept in the file.
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "qzfdio.h"
#include "qzlookup.h"
#include "qzwholefile.h"
#include "zrstransport.h"

namespace {

const char kCacheRoot[] = "/usr/QZ/security";
const char kCacheDir[] = "/usr/QZ/security/cache";
const char kCachePrefix[] = "/usr/QZ/security/cache/";

bool lookupUid(const char* name, uid_t& uid, gid_t& gid) {
    if (!name || !*name) return false;
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwnam_r(name, &pw, buf, sizeof buf, &found) != 0 || !found) return false;
    uid = found->pw_uid;
    gid = found->pw_gid;
    return true;
}

// The server part becomes part of one file name: it must not climb out of
// the cache directory.
bool validServer(const char* server) {
    return server && *server && !strchr(server, '/');
}

const char* serverOrDefault(const char* server) {
    if (server && *server) return server;
    if (!defhost) defhost = QZDefaultServerName();
    return defhost ? defhost : "";
}

std::string cachePath(uid_t uid, const char* server) {
    char path[1024];
    snprintf(path, sizeof path, "%s%s%d%s%s", kCachePrefix, "U", static_cast<int>(uid), ".",
             server);
    return path;
}

// The directory every user writes into; made on first use with the sticky
// bit so that nobody can remove or replace another user's file.
bool ensureCacheDir() {
    struct stat st;
    if (lstat(kCacheDir, &st) == 0) return S_ISDIR(st.st_mode);
    if (mkdir(kCacheRoot, 0755) == 0) chmod(kCacheRoot, 0755);   // reachable by every user
    else if (errno != EEXIST) return false;
    if (mkdir(kCacheDir, 01733) != 0 && errno != EEXIST) return false;
    if (lstat(kCacheDir, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid == geteuid()) chmod(kCacheDir, 01733);  // past the creation mask
    return true;
}

// Reads the cache file of uid for server. Only a regular file of exactly one
// record, owned by uid, not writable by others, whose record names uid's
// user, is taken.
int readCache(ZRSLogInfo* info, uid_t uid, const char* server) {
    if (!info) return 35;
    if (!validServer(server)) {
        secLogMsg(4, 1, 0, "retrieve_Cache() could not open Uuid cachefile %s.\n",
                  server ? server : "");
        return 35;
    }
    const std::string path = cachePath(uid, server);
    secTraceMsg(1, 0, "retrieve_Cache() cachefilename: %s\n", path.c_str());
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        secLogMsg(4, 1, 0, "retrieve_Cache() could not open Uuid cachefile %s.\n", path.c_str());
        return 35;
    }
    struct stat st;
    unsigned char bytes[ZRS_LOGINFO_SIZE];
    ZRSLogInfo record;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == uid &&
              (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && st.st_size == ZRS_LOGINFO_SIZE &&
              QZreadFull(fd, bytes, sizeof bytes) && zrs_unpackLogInfo(bytes, record) == 0;
    close(fd);
    if (ok) {
        uid_t named = 0;
        gid_t gid = 0;
        ok = lookupUid(record.client_id, named, gid) && named == uid;
    }
    if (!ok) {
        secLogMsg(4, 1, 0, "retrieve_Cache() could not open Uuid cachefile %s.\n", path.c_str());
        return 35;
    }
    // Whatever the file holds there, a cached record never carries a passkey.
    memset(record.passkey, 0, sizeof record.passkey);
    *info = record;
    return 0;
}

int removeCache(uid_t uid, const char* server) {
    if (!validServer(server)) {
        secLogMsg(4, 1, 0, "delete_Cache() could not remove Uuid cachefile %s.\n",
                  server ? server : "");
        return 35;
    }
    const std::string path = cachePath(uid, server);
    // unlink never follows a link; the sticky directory keeps users to
    // their own files.
    if (unlink(path.c_str()) != 0) {
        secLogMsg(4, 1, 0, "delete_Cache() could not remove Uuid cachefile %s.\n", path.c_str());
        return 35;
    }
    if (security_verbose) secTraceMsg(1, 0, ">Uuid cache file '%s' was deleted.\n", path.c_str());
    return 0;
}

}  // namespace

int zrs_retrieve_Cache(ZRSLogInfo* info, const char* server) {
    return readCache(info, getuid(), serverOrDefault(server));
}

int zrs_retrieve_Cache(ZRSLogInfo* info, const char* login, const char* host) {
    uid_t uid = 0;
    gid_t gid = 0;
    if (!lookupUid(login, uid, gid)) {
        secLogMsg(4, 1, 0, "Could not obtain uid for user %s. File: %s, Line: %d",
                  login ? login : "", __FILE__, __LINE__);
        return 29;
    }
    return readCache(info, uid, host);
}

int zrs_update_Cache(ZRSLogInfo* info) {
    if (!info) return 35;
    uid_t uid = 0;
    gid_t gid = 0;
    char clientId[sizeof info->client_id + 1];
    snprintf(clientId, sizeof clientId, "%.*s", static_cast<int>(sizeof info->client_id),
             info->client_id);
    if (!lookupUid(clientId, uid, gid)) {
        char login[sizeof info->zrlogin + 1];
        snprintf(login, sizeof login, "%.*s", static_cast<int>(sizeof info->zrlogin),
                 info->zrlogin);
        secLogMsg(4, 1, 0, "Could not obtain uid for user %s. File: %s, Line: %d", login,
                  __FILE__, __LINE__);
        return 29;
    }
    char server[sizeof info->servername + 1];
    snprintf(server, sizeof server, "%.*s", static_cast<int>(sizeof info->servername),
             info->servername);
    const std::string path = validServer(server) ? cachePath(uid, server) : std::string(server);
    const bool asRoot = geteuid() == 0;
    // A file that is not its user's would be refused by every reader.
    if (!validServer(server) || (!asRoot && geteuid() != uid) || !ensureCacheDir()) {
        secLogMsg(4, 1, 0, "update_Cache() could not open Uuid cachefile %s.\n", path.c_str());
        return 35;
    }

    unsigned char bytes[ZRS_LOGINFO_SIZE];
    zrs_packLogInfo(*info, bytes);
    memset(bytes + 283, 0, sizeof info->passkey);  // the passkey stays out of the file

    // Made whole beside the name (a link planted there is replaced, never
    // followed), the user's own before a byte is in it.
    QZwholeMode how(0600);
    if (asRoot) {
        how.owner = uid;
        how.group = gid;
    }
    const std::string text(reinterpret_cast<const char*>(bytes), sizeof bytes);
    const bool ok = QZreplaceWholeText(AT_FDCWD, path, text, how);
    if (!ok) {
        secLogMsg(4, 1, 0, "update_Cache() could not open Uuid cachefile %s.\n", path.c_str());
        return 35;
    }
    return 0;
}

int zrs_delete_Cache(ZRSLogInfo* info) {
    if (!info) return 35;
    char server[sizeof info->servername + 1];
    snprintf(server, sizeof server, "%.*s", static_cast<int>(sizeof info->servername),
             info->servername);
    const int rc = removeCache(getuid(), serverOrDefault(server));
    if (rc == 0 && sec_loginfo) {
        // The record may be the caller's own sec_loginfo: it is gone after this.
        delete sec_loginfo;
        sec_loginfo = nullptr;
    }
    return rc;
}

int zrs_delete_Cache(const char* login, const char* host) {
    uid_t uid = 0;
    gid_t gid = 0;
    if (!lookupUid(login, uid, gid)) {
        secLogMsg(4, 1, 0, "delete_Cache() could not remove Uuid cachefile for user %s.\n",
                  login ? login : "");
        return 29;
    }
    secTraceMsg(1, 0, "zrs_delete_Cache(): the id cmd uid is: %d\n", static_cast<int>(uid));
    return removeCache(uid, host);
}
