#include "qzkeptfile.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "qzsafefile.h"

namespace {

std::string generation(const std::string& path, int n) { return path + "." + std::to_string(n); }

}  // namespace

QZkeptFile::QZkeptFile(std::string path, long maxBytes, int generations, mode_t mode)
    : path_(std::move(path)),
      maxBytes_(maxBytes < 0 ? 0 : maxBytes),
      generations_(generations < 0 ? 0 : generations > kMaxGenerations ? kMaxGenerations : generations),
      mode_(mode),
      held_([this](const std::string& line) { return put(line); }) {}

QZkeptFile::~QZkeptFile() {
    if (fd_ >= 0) close(fd_);
}

bool QZkeptFile::open() {
    if (fd_ >= 0) return true;
    std::string found;
    struct group* g = getgrnam("qz");
    const gid_t qz = g ? g->gr_gid : static_cast<gid_t>(-1);
    fd_ = QZopenNoFollowAs(path_.c_str(), QZ_SAFE_APPEND, mode_, static_cast<uid_t>(-1), qz, &found);
    if (!found.empty() && say_) say_(found);
    if (fd_ < 0) return false;
    struct stat st {};
    size_ = fstat(fd_, &st) == 0 ? long(st.st_size) : 0;
    if (qz != static_cast<gid_t>(-1)) (void)!fchown(fd_, static_cast<uid_t>(-1), qz);
    (void)!fchmod(fd_, mode_);
    return true;
}

bool QZkeptFile::reopen() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    return open();
}

// rename never follows a link at its target: a link planted as a generation
// is replaced, never written through. Whether the file is gone from its name
// (or was already): a directory planted by the first generation's name
// keeps it there, and so would a directory one could not rename over.
bool QZkeptFile::shift() {
    if (generations_ == 0) return unlink(path_.c_str()) == 0 || errno == ENOENT;
    unlink(generation(path_, generations_).c_str());
    for (int n = generations_ - 1; n >= 1; --n)
        (void)!rename(generation(path_, n).c_str(), generation(path_, n + 1).c_str());
    return rename(path_.c_str(), generation(path_, 1).c_str()) == 0 || errno == ENOENT;
}

bool QZkeptFile::put(const std::string& line) {
    if (fd_ < 0 && !open()) return false;
    if (maxBytes_ > 0 && size_ > 0 && size_ + long(line.size()) > maxBytes_) {
        close(fd_);
        fd_ = -1;
        const bool moved = shift();
        if (!open()) return false;
        // A file that could not be turned over is begun anew in its place:
        // its older lines are lost, but no one who can make a name beside it
        // makes it outgrow its size.
        if (!moved && ftruncate(fd_, 0) == 0) size_ = 0;
    }
    if (!QZappendLines(fd_, line.data(), line.size())) return false;
    size_ += long(line.size());
    return true;
}

std::vector<QZfd> QZkeptFile::openReadingOrder(const std::string& path, uid_t writer) {
    std::vector<QZfd> out;
    for (int n = kMaxGenerations; n >= 0; --n) {
        QZfd fd(QZopenNoFollow(n ? generation(path, n).c_str() : path.c_str(), QZ_SAFE_READ, 0, writer));
        if (fd) out.push_back(std::move(fd));
    }
    return out;
}
