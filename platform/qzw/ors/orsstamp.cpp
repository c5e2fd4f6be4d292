// The flush stamp of a registration database (orsstamp.h).
#include "orsstamp.h"

#include "qzwholefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

constexpr size_t kStampMax = 128;

}  // namespace

ORSflushStamp::ORSflushStamp(std::string database) : path_(PathOf(database)) {}

std::string ORSflushStamp::PathOf(const std::string& database) { return database + ".flush"; }

void ORSflushStamp::SetDatabase(const std::string& database) {
    path_ = PathOf(database);
    text_.clear();
    seen_ = ORSfileIdentity();
}

bool ORSflushStamp::Changed() {
    const ORSfileIdentity now = ORSfileIdentity::of(path_);
    if (now == seen_) return false;
    seen_ = now;
    std::string text;
    int fd = now.known ? open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK) : -1;
    if (fd >= 0) {
        char buf[kStampMax];
        ssize_t n;
        do n = read(fd, buf, sizeof buf);
        while (n < 0 && errno == EINTR);
        if (n > 0) text.assign(buf, static_cast<size_t>(n));
        close(fd);
    }
    if (text == text_) return false;
    text_ = text;
    return true;
}

bool ORSflushStamp::Write() {
    static unsigned long count = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char text[kStampMax];
    int n = std::snprintf(text, sizeof text, "%ld %lld.%09ld %lu\n", static_cast<long>(getpid()),
                          static_cast<long long>(now.tv_sec), now.tv_nsec, ++count);
    if (!QZreplaceWholeText(path_, std::string(text, static_cast<size_t>(n)), 0644)) return false;
    // Its own stamp is no news to it.
    text_.assign(text, static_cast<size_t>(n));
    seen_ = ORSfileIdentity::of(path_);
    return true;
}
