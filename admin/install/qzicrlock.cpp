// qzicrlock: the installation scripts' system-wide lock. The lock is a file
// that exists while it is held and names its holder; its exclusive creation
// is the only synchronisation between takers.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "qzusage.h"

namespace {

const char* const LockFile = "/usr/QZ/install/qzicrlock.sem";

// The holder text up to its first white space, as a later taker reports it.
// A lock released between our failed creation and this read shows as an
// empty holder.
std::string firstWord(int fd) {
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    size_t b = 0;
    while (b < text.size() && isspace(static_cast<unsigned char>(text[b]))) ++b;
    size_t e = b;
    while (e < text.size() && !isspace(static_cast<unsigned char>(text[e]))) ++e;
    return text.substr(b, e - b);
}

}  // namespace

int main(int argc, char** argv) {
    const char* holder = argc > 1 ? argv[1] : nullptr;
    if (holder && strcmp(holder, "-U") == 0) {
        unlink(LockFile);
        return 0;
    }
    // A holder's text is a name; an option other than -U is a mistake,
    // which would otherwise take the lock under its own spelling.
    if (qzIsOptionWord(holder)) qzUsageExit(2, "usage: qzicrlock [holder-text]\n       qzicrlock -U\n");
    int fd = open(LockFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
        int rc = 0;
        if (holder) {
            size_t len = strlen(holder), done = 0;
            while (done < len) {
                ssize_t w = write(fd, holder + done, len - done);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) { rc = 2; break; }
                done += static_cast<size_t>(w);
            }
        }
        if (close(fd) != 0) rc = 2;
        if (rc != 0) {
            fprintf(stderr, "qzicrlock:  cannot open semaphore file (%s):  %s\n", LockFile, strerror(errno));
            unlink(LockFile);
        }
        return rc;
    }
    if (errno == EEXIST) {
        int rfd = open(LockFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (rfd >= 0) {
            std::string word = firstWord(rfd);
            close(rfd);
            fputs(word.c_str(), stdout);
        }
        return 1;
    }
    fprintf(stderr, "qzicrlock:  cannot open semaphore file (%s):  %s\n", LockFile, strerror(errno));
    return 2;
}
