// The trusted hosts (orstrust.h).
#include "orstrust.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

// Opening the list here means a wrong owner or mode reaches the callback at start, not at the
// first lookup.
ORStrust::ORStrust(const char* path, std::function<void(const char*)> unsafe)
    : name_(path), unsafe_(std::move(unsafe)) {
    reopen();
    refresh();
}

ORStrust::~ORStrust() { close(); }

void ORStrust::close() {
    if (fp_) std::fclose(fp_);
    fp_ = nullptr;
    closed_ = 1;
    refused_ = false;
}

void ORStrust::reopen() {
    close();
    int fd = ::open(name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    fp_ = fdopen(fd, "r");
    if (!fp_) {
        ::close(fd);
        return;
    }
    closed_ = 0;
    // Anyone but root being able to change the list makes it refused: it stays open, so refresh
    // can accept it once owner and mode are put right.
    if (st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        refused_ = true;
        if (unsafe_) unsafe_(name_.c_str());
    }
}

int ORStrust::refresh() {
    if (closed_) reopen();
    if (closed_) return -3;
    struct stat open {}, named {};
    if (fstat(fileno(fp_), &open) != 0) return -3;
    // A file renamed over the old one leaves fp_ on the old inode, so device and inode are
    // compared with what the name leads to now.
    if (stat(name_.c_str(), &named) != 0 || open.st_nlink == 0 || open.st_dev != named.st_dev ||
        open.st_ino != named.st_ino) {
        reopen();
        if (closed_) return -3;
    } else if (!refused_ && (open.st_uid != 0 || (open.st_mode & (S_IWGRP | S_IWOTH)))) {
        // Made unsafe in place since it was opened.
        refused_ = true;
        if (unsafe_) unsafe_(name_.c_str());
    } else if (refused_ && open.st_uid == 0 && !(open.st_mode & (S_IWGRP | S_IWOTH))) {
        refused_ = false;
    }
    if (refused_) return -3;
    // The previous lookup stopped somewhere in the list; each one must start at its first line.
    std::rewind(fp_);
    return 0;
}

int ORStrust::isTrusted(const char* host) {
    int rc = refresh();
    if (rc < 0) return rc;
    if (!host || !*host || std::strlen(host) > 256) return -2;
    size_t n = std::strlen(host);
    char line[257];
    while (std::fgets(line, sizeof line, fp_)) {
        // With host "abc", n is 3: "abc\n" matches, "abcd\n" does not. At the longest host, 256,
        // this reads the last byte of line.
        char after = line[n];
        if (std::strncmp(line, host, n) == 0 && (after == '\n' || after == '\0' || after == ' ' || after == '\t'))
            return 0;
    }
    return -1;
}
