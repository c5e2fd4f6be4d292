// Catalogue access, names, paths, logging and the safe rewrite of profiles.
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "qzcat.h"
#include "qzwholefile.h"
#include "qzstr.h"
#include "zrgss/zelta_session.h"
#include "zrsec.h"

QZ_DEFINE_MSG_CATALOG(_zrsecMsg, "zrsec.cat", Program)

int security_verbose = 0;

int zrs_validProfileName(const char* name, int kind) {
    if (!name) return 0;
    if (kind != ZRS_NAME_DOMAIN)
        return zrs_valid_profile_name(name, ZRS_PROFILE_USER);
    // Domains may be longer than users and groups; their characters follow
    // the same rule, asked of the engine one character at a time.
    const size_t length = strlen(name);
    if (length == 0 || length > 255 || !strcmp(name, ".") || !strcmp(name, "..")) return 0;
    for (const char* p = name; *p; ++p) {
        const char probe[3] = {'A', *p, '\0'};
        if (!zrs_valid_profile_name(probe, ZRS_PROFILE_USER)) return 0;
    }
    return 1;
}

const char* _SecGetDefName(const char* name) {
    const char* v = name ? getenv(name) : nullptr;
    if (v) return v;
    v = getenv("QZ_SEC_NAME");
    return v ? v : "temp_sec_name";
}

char* _QZbasename(char* path) {
    char* slash = _QZstrrchr(path, '/');
    return slash ? slash + 1 : path;
}

char* _QZdirname(char* path) {
    char* slash = _QZstrrchr(path, '/');
    if (!slash) return nullptr;
    *slash = '\0';
    return path;
}

static void vlog(const char* fmt, va_list ap) {
    if (!security_verbose || !fmt) return;
    vfprintf(stderr, fmt, ap);
    fputc('\n', stderr);
}

void secLogMsg(unsigned int, int, int, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vlog(fmt, ap);
    va_end(ap);
}

void secTraceMsg(int, int, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vlog(fmt, ap);
    va_end(ap);
}

int zrs_makeProfileDir(const char* path) {
    if (!path || !*path) return 0;
    std::string p(path);
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i != p.size() && p[i] != '/') continue;
        const std::string part = p.substr(0, i);
        // Profiles are the security daemons' alone: whoever could change
        // them could make himself an administrator or read passkeys. The
        // directories on the way are only passed through.
        const mode_t mode = i == p.size() ? 0700 : 0755;
        if (mkdir(part.c_str(), mode) == 0) {
            chmod(part.c_str(), mode);
        } else if (errno != EEXIST) {
            return 0;
        }
    }
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int zrs_rewriteFile(const char* path, const std::string& bytes, mode_t mode) {
    struct stat old;
    uid_t owner = static_cast<uid_t>(-1);
    gid_t group = static_cast<gid_t>(-1);
    mode_t given;
    // Only a file in the place itself passes its owner on, never the target
    // of a link planted there (the rename replaces the link, not the target).
    if (lstat(path, &old) == 0 && S_ISREG(old.st_mode)) {
        // Keep who owns the file (root may give it); it is never opened
        // wider than the writer asks (a file from an older installation is
        // tightened).
        if (geteuid() == 0) {
            owner = old.st_uid;
            group = old.st_gid;
        }
        given = old.st_mode & mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        given = mode & ~mask;
    }
    return QZreplaceWholeText(path, bytes, given, owner, group) ? 1 : 0;
}

std::string zrs_bannerLine(const char* text) {
    const std::string t = text ? std::string(text).substr(0, 57) : "";
    const size_t left = (57 - t.size()) / 2;
    return "#" + std::string(left, ' ') + t + std::string(57 - left - t.size(), ' ') + "#\n";
}

std::string zrs_profileBanner(const char* line) {
    const std::string rule = std::string(59, '#') + "\n";
    const std::string empty = zrs_bannerLine("");
    return rule + empty + zrs_bannerLine("File for Network Management Security System") + empty +
           zrs_bannerLine(line) + empty + rule + "\n";
}
