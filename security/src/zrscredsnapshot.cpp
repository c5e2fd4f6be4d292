// The real user's credential cache files kept across a log-on attempt. The
// files are the user's own (the engine keeps them in a directory of the
// user's below the ticket root), so they are read and written under the real
// user id whatever privileges the program has, and never through a link.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "qzfdio.h"
#include "qzwholefile.h"
#include "zrgss/zelta_fcc.h"
#include "zrslogin.h"

namespace {

// Runs under the real user id for the life of the object.
class AsRealUser {
public:
    AsRealUser() : saved_(geteuid()) { switched_ = saved_ != getuid() && seteuid(getuid()) == 0; }
    ~AsRealUser() {
        if (switched_ && seteuid(saved_) != 0) _exit(1);   // never go on with the wrong identity
    }
    AsRealUser(const AsRealUser&) = delete;
    AsRealUser& operator=(const AsRealUser&) = delete;

private:
    uid_t saved_;
    bool switched_ = false;
};

bool plainName(const char* name) { return name[0] && name[0] != '.'; }

bool readFile(int dirFd, const char* name, std::string& bytes) {
    const int fd = openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= 1024 * 1024;
    bytes.clear();
    char buf[4096];
    while (ok) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return ok;
}

// Replaced whole, owner only.
bool writeFile(int dirFd, const std::string& name, const std::string& bytes) {
    return QZreplaceWholeText(dirFd, name, bytes, QZwholeMode(0600));
}

}  // namespace

ZRSCredentialSnapshot::ZRSCredentialSnapshot() {
    AsRealUser user;
    char path[512];
    if (zelta_fcc_default_name(ZELTA_FCC_USER_DEFAULT | ZELTA_FCC_CREATE, nullptr, path, sizeof path) != 0) return;
    dir_ = path;
    const size_t slash = dir_.rfind('/');
    if (slash == std::string::npos) return;
    dir_.resize(slash);
    const int dirFd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) {
        taken_ = errno == ENOENT;   // nothing yet: a failed attempt leaves nothing
        return;
    }
    DIR* d = fdopendir(dup(dirFd));
    if (d) {
        bool ok = true;
        for (struct dirent* e; ok && (e = readdir(d)) != nullptr;) {
            if (!plainName(e->d_name)) continue;
            File f;
            f.name = e->d_name;
            struct stat st;
            if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
            ok = readFile(dirFd, e->d_name, f.bytes);
            files_.push_back(f);
        }
        closedir(d);
        taken_ = ok;
    }
    close(dirFd);
}

bool ZRSCredentialSnapshot::restore() const {
    if (!taken_) return false;
    AsRealUser user;
    const int dirFd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) return files_.empty();
    bool ok = true;
    std::set<std::string> kept;
    for (const File& f : files_) {
        kept.insert(f.name);
        ok = writeFile(dirFd, f.name, f.bytes) && ok;
    }
    DIR* d = fdopendir(dup(dirFd));
    if (d) {
        for (struct dirent* e; (e = readdir(d)) != nullptr;) {
            struct stat st;
            if (!plainName(e->d_name) || kept.count(e->d_name)) continue;
            if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
                ok = unlinkat(dirFd, e->d_name, 0) == 0 && ok;
        }
        closedir(d);
    }
    close(dirFd);
    return ok;
}
