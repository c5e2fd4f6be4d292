// File-tree walk that keeps at most a given number of directories open: when
// the budget runs out, a directory is closed while its child is walked and
// reopened at the same place afterwards.
#include "qzhost.h"

#include <dirent.h>
#include <sys/resource.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kMaxName = 255;

struct Walk {
    int (*fn)(const char*, const struct stat*, int);
    struct stat status;  // shared by every call of fn, valid only during it
    char* path;          // PATH_MAX + 1 bytes; holds the name being visited
};

// Keeps errno across the clean-up calls made on the way out of an error.
void closeKeepingErrno(DIR* d) {
    int saved = errno;
    if (d) closedir(d);
    errno = saved;
}

// Walks the open directory d whose path is w.path[0, length): reports it,
// then its entries in the directory's own order. Closes d on every way out.
int walkDirectory(Walk& w, DIR* d, size_t length, int budget) {
    int rc = w.fn(w.path, &w.status, FTW_D);
    if (rc != 0) {
        closeKeepingErrno(d);
        return rc;
    }

    size_t base = length;
    if (base == 0 || w.path[base - 1] != '/') w.path[base++] = '/';

    for (;;) {
        errno = 0;
        struct dirent* entry = readdir(d);
        if (!entry) {
            rc = errno != 0 ? -1 : 0;
            break;
        }
        const char* name = entry->d_name;
        if (entry->d_ino == 0 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        size_t nameLength = std::strlen(name);
        if (nameLength > kMaxName || base + nameLength > PATH_MAX) {
            errno = ENAMETOOLONG;
            rc = -1;
            break;
        }
        std::memcpy(w.path + base, name, nameLength + 1);
        size_t childLength = base + nameLength;

        if (stat(w.path, &w.status) != 0) {
            if (errno != EACCES && errno != ENOENT) {
                rc = -1;
                break;
            }
            rc = w.fn(w.path, &w.status, FTW_NS);
        } else if (!S_ISDIR(w.status.st_mode)) {
            rc = w.fn(w.path, &w.status, FTW_F);
        } else {
            // A directory: make room for its stream if the budget is spent.
            long resumeAt = -1;
            int childBudget = budget > 1 ? budget - 1 : 1;
            if (budget <= 1) {
                resumeAt = telldir(d);
                closedir(d);
                d = nullptr;
            }
            DIR* child = opendir(w.path);
            if (!child && errno == EMFILE && d) {
                resumeAt = telldir(d);
                closedir(d);
                d = nullptr;
                childBudget = 1;
                child = opendir(w.path);
            }
            if (!child)
                rc = errno == EACCES ? w.fn(w.path, &w.status, FTW_DNR) : -1;
            else
                rc = walkDirectory(w, child, childLength, childBudget);

            if (rc == 0 && !d) {
                w.path[length] = '\0';
                d = opendir(w.path);
                if (!d) return -1;
                seekdir(d, resumeAt);
                if (base != length) w.path[length] = '/';
            }
        }
        if (rc != 0) break;
    }
    closeKeepingErrno(d);
    return rc;
}

}  // namespace

int P_ftw(const char* path, int (*fn)(const char*, const struct stat*, int), int depth) {
    if (!path || !fn) {
        errno = EINVAL;
        return -1;
    }
    struct rlimit files {};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(depth > 0 ? depth : 0) > files.rlim_cur) {
        errno = EINVAL;
        return -1;
    }
    if (depth < 1) depth = 1;

    size_t length = std::strlen(path);
    if (length >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    Walk w{};
    w.fn = fn;
    w.path = static_cast<char*>(std::malloc(PATH_MAX + 1));
    if (!w.path) {
        errno = ENOMEM;
        return -1;
    }
    std::memcpy(w.path, path, length + 1);

    int rc;
    if (stat(path, &w.status) != 0) {
        rc = errno == EACCES ? fn(w.path, &w.status, FTW_NS) : -1;
    } else if (!S_ISDIR(w.status.st_mode)) {
        rc = fn(w.path, &w.status, FTW_F);
    } else if (DIR* d = opendir(path)) {
        rc = walkDirectory(w, d, length, depth);
    } else {
        rc = errno == EACCES ? fn(w.path, &w.status, FTW_DNR) : -1;
    }
    int saved = errno;
    std::free(w.path);
    errno = saved;
    return rc;
}
