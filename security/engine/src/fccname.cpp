// Finding and naming credential cache files under the ticket root.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "zrgss/zelta_config.h"
#include "zrgss/zelta_fcc.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_trace.h"

namespace {

uint32_t nextCount(uint32_t* counter, bool* started) {
    if (!*started) {
        *counter = static_cast<uint32_t>(time(nullptr));
        *started = true;
    }
    return (*counter)++;
}

uint32_t cacheNameCounter = 0;
bool cacheNameStarted = false;
uint32_t tmpCounter = 0;
bool tmpStarted = false;

void copyName(const char* text, char* out, int size) {
    if (size <= 0) return;
    snprintf(out, static_cast<size_t>(size), "%s", text);
}

// The user's own directory: exactly mode 0700 and owned by the user, so that
// nobody else can put a cache there or take one away.
bool ownPrivateDirectory(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 07777) == 0700;
}

std::string ticketRoot() {
    const char* root = scan_parm(GXQ_CFG_CACHEROOT);
    if (!root) return "";
    std::string r = root;
    if (r.size() > 1 && r.back() == '/') r.pop_back();
    return r;
}

}  // namespace

uint32_t get_tmp_file_count(void) { return nextCount(&tmpCounter, &tmpStarted); }

zelta_error_code check_ticket_root_dir(const char* directory) {
    struct stat st;
    if (lstat(directory, &st) == 0) {
        // Owned by root, and open for writing to others only under the sticky
        // bit, so that nobody may remove or rename another user's directory.
        const bool shared = (st.st_mode & 022) != 0;
        if (S_ISDIR(st.st_mode) && st.st_uid == 0 && (!shared || (st.st_mode & S_ISVTX))) return 0;
        TraceUtil(5, __LINE__, "caches", 0, GXQ_E_FCC_PERMISSION,
                  "ticket root %s is not a root-owned directory with the sticky bit.\n", directory);
        return GXQ_E_FCC_PERMISSION;
    }
    // A root made by an ordinary user would be theirs to empty: only root creates it.
    if (errno != ENOENT || geteuid() != 0) return GXQ_E_FCC_PERMISSION;
    if (mkdir(directory, 01777) != 0 && errno != EEXIST) return GXQ_E_FCC_PERMISSION;
    if (chmod(directory, 01777) != 0) return GXQ_E_FCC_PERMISSION;
    return 0;
}

zelta_error_code zelta_fcc_user_dir(const char* root, char* buffer, int size) {
    zelta_error_code rc = check_ticket_root_dir(root);
    if (rc) return rc;
    const uid_t uid = getuid();
    char path[512];
    int n = uid == 0 ? snprintf(path, sizeof path, "%s/service", root)
                     : snprintf(path, sizeof path, "%s/u%u", root, static_cast<unsigned>(uid));
    if (n < 0 || n >= size || static_cast<size_t>(n) >= sizeof path) return GXQ_E_FCC_NOT_FOUND;
    struct stat st;
    if (lstat(path, &st) != 0 && errno == ENOENT) {
        // Another user may have taken the name first; the check below refuses it.
        if (mkdir(path, 0700) == 0) chmod(path, 0700);
    }
    if (!ownPrivateDirectory(path)) {
        TraceUtil(5, __LINE__, "caches", 0, GXQ_E_FCC_PERMISSION,
                  "cache directory %s is not owned by its user with mode 0700.\n", path);
        return GXQ_E_FCC_PERMISSION;
    }
    copyName(path, buffer, size);
    return 0;
}

void zelta_fcc_tmp_name(char* buffer, int size) {
    if (size > 0) buffer[0] = '\0';
    std::string root = ticketRoot();
    char dir[512];
    if (root.empty() || zelta_fcc_user_dir(root.c_str(), dir, sizeof dir) != 0) return;
    snprintf(buffer, static_cast<size_t>(size), "%s/%d%x", dir, static_cast<int>(getpid()),
             get_tmp_file_count());
}

zelta_error_code zelta_get_new_cache_name(const char* directory, char* name, int size) {
    if (!ownPrivateDirectory(directory)) return GXQ_E_FCC_PERMISSION;
    char text[32];
    snprintf(text, sizeof text, "K%05d%5u", static_cast<int>(getpid() % 100000),
             nextCount(&cacheNameCounter, &cacheNameStarted) % 100000u);
    copyName(text, name, size);
    return 0;
}

zelta_boolean zelta_verify_cache_file(const char* principal_name, const char* path) {
    zelta_principal wanted = nullptr;
    if (zelta_parse_name(principal_name, &wanted) != 0) {
        TraceUtil(5, __LINE__, "caches", 0, GXQ_E_BAD_NAME, "zelta_parse_name error.\n");
        return 0;
    }
    zelta_ccache handle = {};
    handle.filename = const_cast<char*>(path);
    zelta_principal owner = nullptr;
    // The open refuses files that are not the caller's own private files.
    zelta_boolean same = zelta_fcc_get_principal(&handle, &owner) == 0 &&
                         zelta_principal_compare(owner, wanted);
    zelta_fcc_close(&handle);
    xfree_princ(owner);
    xfree_princ(wanted);
    return same;
}

zelta_error_code zelta_find_cache(const char* directory, const char* principal_name, char* name,
                                  int size) {
    char userDefault[24];
    snprintf(userDefault, sizeof userDefault, "U%u", static_cast<unsigned>(getuid()));
    DIR* dir = opendir(directory);
    if (!dir) return GXQ_E_FCC_NOT_FOUND;
    zelta_error_code rc = GXQ_E_FCC_NOT_FOUND;
    while (struct dirent* e = readdir(dir)) {
        const char* n = e->d_name;
        if (!strcmp(n, ".") || !strcmp(n, "..")) continue;
        const bool candidate = !strcmp(n, userDefault) || (n[0] == 'K' && !strchr(n, '.'));
        if (!candidate) continue;
        std::string path = std::string(directory) + "/" + n;
        if (zelta_verify_cache_file(principal_name, path.c_str())) {
            copyName(n, name, size);
            rc = 0;
            break;
        }
    }
    closedir(dir);
    return rc;
}

zelta_error_code zelta_fcc_default_name(uint16_t usFlag, const char* principal_name, char* buffer,
                                        int size) {
    if (size > 0) buffer[0] = '\0';
    const char* configured = scan_parm(GXQ_CFG_CACHEROOT);
    if (!configured) {
        TraceUtil(5, __LINE__, "fcc", 0, GXQ_E_FCC_NOT_FOUND, "TKT_ROOT points to NULL.\n");
        return GXQ_E_FCC_NOT_FOUND;
    }
    if (strlen(configured) >= 248) {
        TraceUtil(5, __LINE__, "fcc", 0, GXQ_E_FCC_NOT_FOUND, "TKT_ROOT string too long.\n");
        return GXQ_E_FCC_NOT_FOUND;
    }
    std::string root = ticketRoot();
    char dir[512];
    zelta_error_code rc = zelta_fcc_user_dir(root.c_str(), dir, sizeof dir);
    if (rc) return rc;

    auto put = [&](const char* file) {
        int n = snprintf(buffer, static_cast<size_t>(size), "%s/%s", dir, file);
        return n >= 0 && n < size ? 0 : static_cast<zelta_error_code>(GXQ_E_FCC_NOT_FOUND);
    };
    char userDefault[24];
    snprintf(userDefault, sizeof userDefault, "U%u", static_cast<unsigned>(getuid()));

    if (principal_name) {
        char found[12];
        rc = zelta_find_cache(dir, principal_name, found, sizeof found);
        if (rc == 0) return put(found);
        if (rc != GXQ_E_FCC_NOT_FOUND) return rc;
        if (!(usFlag & ZELTA_FCC_CREATE)) return GXQ_E_FCC_NOT_FOUND;
        if (!(usFlag & ZELTA_FCC_USER_DEFAULT)) {
            char fresh[12];
            if ((rc = zelta_get_new_cache_name(dir, fresh, sizeof fresh)) != 0) return rc;
            return put(fresh);
        }
    }
    rc = put(userDefault);
    if (rc) return rc;
    struct stat st;
    if (!(usFlag & ZELTA_FCC_CREATE) && lstat(buffer, &st) != 0) return GXQ_E_FCC_NOT_FOUND;
    return 0;
}
