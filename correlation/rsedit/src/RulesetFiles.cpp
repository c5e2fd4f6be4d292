// The document's file work.
#include "RulesetFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "qzwholefile.h"

namespace rsfiles {

namespace {

int writeAll(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        done += size_t(n);
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

std::string sixCharacters() {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 gen{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, sizeof kChars - 2);
    std::string s;
    for (int i = 0; i < 6; ++i) s += kChars[pick(gen)];
    return s;
}

// A new file of base and six characters, exclusive, with the mode.
int createUnique(const std::string& base, mode_t mode, std::string* path, int* fd) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = base + sixCharacters();
        // A name that ends in ".rs" would be loaded as a rule set.
        if (name.size() >= 3 && name.compare(name.size() - 3, 3, ".rs") == 0) continue;
        int f = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (f >= 0) {
            ::fchmod(f, mode);
            *path = name;
            *fd = f;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

}  // namespace

bool readFile(const std::string& path, std::string* text) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return false;
    }
    text->clear();
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int saved = errno;
            ::close(fd);
            errno = saved;
            return false;
        }
        text->append(buf, size_t(n));
    }
    ::close(fd);
    return true;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

const char* const kWorkDirectory = "/usr/QZ/tmp/zrrsEdit.";

namespace {

// This user's working directory, made when missing. One that is a link,
// not a directory or another user's is not used: a working copy there
// could be read or replaced behind the editor's back.
int workDirectory(std::string* dir) {
    *dir = kWorkDirectory + std::to_string(::geteuid());
    // The station's temporary directory as the installation makes it, where
    // a bare tree has none.
    if (::mkdir("/usr/QZ/tmp", 01770) == 0) ::chmod("/usr/QZ/tmp", 01770);
    if (::mkdir(dir->c_str(), 0700) != 0 && errno != EEXIST) return errno;
    struct stat st;
    if (::lstat(dir->c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return EPERM;
    if ((st.st_mode & 07777) != 0700 && ::chmod(dir->c_str(), 0700) != 0) return errno;
    return 0;
}

}  // namespace

int makeWorkingCopy(const std::string& ruleset, const std::string& text, std::string* path) {
    std::string dir;
    if (int rc = workDirectory(&dir)) return rc;
    const std::string name = ruleset.substr(ruleset.rfind('/') + 1);
    int fd = -1;
    if (int rc = createUnique(dir + "/" + name + ".", 0600, path, &fd)) return rc;
    int rc = writeAll(fd, text);
    if (::close(fd) != 0 && rc == 0) rc = errno;
    if (rc != 0) {
        ::unlink(path->c_str());
        path->clear();
    }
    return rc;
}

int rewrite(const std::string& path, const std::string& text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    int rc = writeAll(fd, text);
    if (::close(fd) != 0 && rc == 0) rc = errno;
    return rc;
}

namespace {

int replaceWithMode(const std::string& target, const std::string& text, const struct stat* like) {
    struct stat old;
    bool had = ::lstat(target.c_str(), &old) == 0;
    if (had && !S_ISREG(old.st_mode)) return EINVAL;
    if (had && ::access(target.c_str(), W_OK) != 0) return errno;
    const struct stat* model = like ? like : had ? &old : nullptr;
    mode_t mode = model ? (model->st_mode & 07777) : 0644;
    if (like) mode &= 0666;

    QZwholeFile whole;
    if (!whole.begin(target, mode)) return errno;
    int rc = 0;
    if (model) {
        // Owner and group as before; only root may give a file away, and a
        // file of our own stays ours.
        if (::fchown(whole.fd(), model->st_uid, model->st_gid) != 0 && model->st_uid != ::geteuid()) rc = errno;
        // A change of owner drops the set-id bits.
        if (rc == 0 && ::fchmod(whole.fd(), mode) != 0) rc = errno;
    }
    if (rc == 0) rc = writeAll(whole.fd(), text);
    if (rc == 0 && !whole.commit()) rc = errno;
    return rc;
}

}  // namespace

int replace(const std::string& target, const std::string& text) { return replaceWithMode(target, text, nullptr); }

int backup(const std::string& source) {
    std::string text;
    if (!readFile(source, &text)) return errno;
    struct stat st;
    if (::lstat(source.c_str(), &st) != 0) return errno;
    const std::string target = source + ".BAK";
    struct stat old;
    // A backup is replaced whether or not we may write it: it is ours.
    if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::access(target.c_str(), W_OK) != 0)
        ::unlink(target.c_str());
    return replaceWithMode(target, text, &st);
}

}  // namespace rsfiles
