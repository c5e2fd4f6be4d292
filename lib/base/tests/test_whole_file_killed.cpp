// The whole-file call killed at each of its steps: before and after every
// call it makes to the kernel (the new file made, its mode, each write, its
// sync, its close, the rename, the directory's sync), a writer killed there
// leaves at the name the old file whole or the new one whole, never
// neither, never a part.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "qztest.h"
#include "qzwholefile.h"

// The calls the whole-file call makes, each a step; armed only in the
// child that is to die at its Nth (counting the moment before and the one
// after each call).
namespace {
int stepsToLive = 0;
void step() {
    if (stepsToLive > 0 && --stepsToLive == 0) raise(SIGKILL);
}
template <typename F>
F* next(const char* name) {
    return reinterpret_cast<F*>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" int openat(int dir, const char* name, int flags, ...) {
    static auto real = next<int(int, const char*, int, ...)>("openat");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    step();
    const int rc = real(dir, name, flags, mode);
    step();
    return rc;
}
extern "C" int fchmod(int fd, mode_t mode) {
    static auto real = next<int(int, mode_t)>("fchmod");
    step();
    const int rc = real(fd, mode);
    step();
    return rc;
}
extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
    static auto real = next<ssize_t(int, const void*, size_t)>("write");
    step();
    // A step of its own for each part: the new file is written in pieces.
    const ssize_t rc = real(fd, bytes, stepsToLive > 0 && count > 3 ? count / 3 : count);
    step();
    return rc;
}
extern "C" int fsync(int fd) {
    static auto real = next<int(int)>("fsync");
    step();
    const int rc = real(fd);
    step();
    return rc;
}
extern "C" int close(int fd) {
    static auto real = next<int(int)>("close");
    step();
    const int rc = real(fd);
    step();
    return rc;
}
extern "C" int renameat(int from, const char* old, int to, const char* name) {
    static auto real = next<int(int, const char*, int, const char*)>("renameat");
    step();
    const int rc = real(from, old, to, name);
    step();
    return rc;
}

namespace {

struct Way {
    const char* what;
    mode_t mode;  // the new file's
    // Replaces dir/f by content in the child, true when done.
    std::function<bool(const std::string& dir, const std::string& content)> replace;
};

TEST(WholeFileKilled, AtEveryStepTheOldFileOrTheNewWholeNeverNeither) {
    const Way ways[] = {
        {"the whole content at hand", 0640,
         [](const std::string& d, const std::string& c) { return QZreplaceWholeText(d + "/f", c, 0640); }},
        {"through a directory descriptor, the old mode kept", 0644,
         [](const std::string& d, const std::string& c) {
             const int dir = open(d.c_str(), O_RDONLY | O_DIRECTORY);
             QZwholeMode how(0600);
             how.keepReplaced = true;
             return QZreplaceWholeText(dir, "f", c, how);
         }},
        {"a file a library wrote under its own name", 0640,
         [](const std::string& d, const std::string& c) {
             const std::string temp = d + "/.f.library";
             const int saved = stepsToLive;
             stepsToLive = 0;  // the library's writing is not the call's
             qztest::writeFile(temp, c, 0640);
             stepsToLive = saved;
             return QZputWhole(temp, d + "/f");
         }},
    };
    const std::string before(3000, 'o'), after = std::string(5000, 'n') + "\n";
    for (const Way& w : ways) {
        SCOPED_TRACE(w.what);
        bool sawOld = false, sawNew = false;
        int n = 1;
        for (;; ++n) {
            ASSERT_LT(n, 200) << "the call never ended";
            const std::string dir = qztest::makeTempDir("killed");
            qztest::writeFile(dir + "/f", before, 0644);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                stepsToLive = n;
                const bool done = w.replace(dir, after);
                stepsToLive = 0;
                _exit(done ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(child, waitpid(child, &status, 0));
            const std::string now = qztest::readFile(dir + "/f");
            struct stat st {};
            ASSERT_EQ(0, lstat((dir + "/f").c_str(), &st)) << "nothing at the name after step " << n;
            if (WIFEXITED(status)) {
                EXPECT_EQ(0, WEXITSTATUS(status));
                EXPECT_EQ(after, now);
                EXPECT_EQ(w.mode, st.st_mode & 07777);
                break;
            }
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            if (now == before) sawOld = true;
            else if (now == after) sawNew = true;
            else ADD_FAILURE() << "killed at step " << n << ": " << now.size() << " bytes, neither file";
        }
        // The kills fell on both sides of the rename.
        EXPECT_TRUE(sawOld);
        EXPECT_TRUE(sawNew);
    }
}

}  // namespace
