// Registration files whose reading fails during a loading pass: one that an
// I/O error cuts short, one whose first read fails, one that a directory
// replaces and one that vanishes after the files were listed. Each is at
// most one error of its own file, named with it; the files before and after it load.
//
// The failures are made by the test itself: the loading runs on a thread
// whose read calls stop in the kernel (a seccomp filter that hands them to
// a listener), and the test answers them, serving a file's bytes up to a
// chosen point and an I/O error after it, or changing the directory before
// a read goes on.
#include <errno.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "LoadingFixture.h"
#include "model/SymbolClass.h"
#include "model/SymbolType.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

#if defined(__x86_64__)
constexpr unsigned int kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned int kArch = AUDIT_ARCH_AARCH64;
#else
#error "the read interceptor needs the audit architecture of this machine"
#endif

// How the test answers the reads of one file.
struct ReadRule {
    std::string path;     // canonical
    std::string content;  // what its reads give...
    size_t failAt = std::string::npos;  // ...up to here; every later read fails with EIO
    bool serve = false;   // false: the reads go to the file itself
    std::function<void()> beforeFirstRead;
    size_t served = 0;
    int reads = 0;
};

std::string linkTarget(int fd) {
    char link[64], target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// Runs `work` on a thread of its own whose reads are answered by `rules`;
// returns once it has ended. False when the filter could not be set up.
bool runIntercepted(std::vector<ReadRule>& rules, const std::function<void()>& work) {
    std::promise<int> listener;
    std::future<int> listenerFd = listener.get_future();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        struct sock_filter code[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_read, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        struct sock_fprog program = {static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
        // Both hold for this thread only, and end with it.
        int fd = -1;
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0)
            fd = static_cast<int>(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER,
                                          &program));
        listener.set_value(fd >= 0 ? fd : -errno);
        if (fd >= 0)
            work();
        done = true;
    });
    int fd = listenerFd.get();
    if (fd < 0) {
        worker.join();
        errno = -fd;
        return false;
    }
    struct seccomp_notif_sizes sizes = {};
    syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes);
    std::vector<char> requestSpace(std::max<size_t>(sizes.seccomp_notif, sizeof(seccomp_notif)));
    std::vector<char> responseSpace(std::max<size_t>(sizes.seccomp_notif_resp, sizeof(seccomp_notif_resp)));
    auto* request = reinterpret_cast<seccomp_notif*>(requestSpace.data());
    auto* response = reinterpret_cast<seccomp_notif_resp*>(responseSpace.data());
    while (!done) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0 || (p.revents & POLLIN) == 0)
            continue;
        memset(request, 0, requestSpace.size());
        if (ioctl(fd, SECCOMP_IOCTL_NOTIF_RECV, request) != 0)
            continue;
        memset(response, 0, responseSpace.size());
        response->id = request->id;
        response->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        std::string path = linkTarget(static_cast<int>(request->data.args[0]));
        for (ReadRule& rule : rules) {
            if (rule.path != path)
                continue;
            if (rule.reads++ == 0 && rule.beforeFirstRead)
                rule.beforeFirstRead();
            if (!rule.serve)
                break;
            response->flags = 0;
            if (rule.served >= rule.failAt) {
                response->error = -EIO;
                break;
            }
            size_t end = std::min(rule.failAt, rule.content.size());
            size_t n = std::min<size_t>(request->data.args[2], end - std::min(end, rule.served));
            // The reading thread waits in the kernel: its buffer is ours
            // to fill until the answer goes back.
            memcpy(reinterpret_cast<void*>(request->data.args[1]), rule.content.data() + rule.served, n);
            rule.served += n;
            response->val = static_cast<long long>(n);
            break;
        }
        ioctl(fd, SECCOMP_IOCTL_NOTIF_SEND, response);
    }
    worker.join();
    close(fd);
    return true;
}

std::string message(const std::string& path, int line, const std::string& text) {
    const std::string rule = "\n------------------------------\n";
    return rule + "File: " + path + "\n" + (line != 0 ? "Line: " + std::to_string(line) + "\n" : "") + "Error: " +
           text + rule;
}

struct FailureCase {
    const char* name;
    // What happens to the file "b" between the files "a" and "c".
    enum { cutShort, firstReadFails, directoryInstead, vanishes } what;
    const char* expected;  // the message of "b"'s error at its line, empty for none
    int line;
};

class ReadFailure : public LoadingFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ReadFailure, IsAtMostOneErrorOfItsFileAndTheOtherFilesLoad) {
    const FailureCase& c = GetParam();
    const std::string cut =
        "// A file an I/O error cuts short in the middle of its application.\n"
        "Application \"Cut\" {\n"
        "    Version \"1\";\n"
        "    Menu \"M\" {\n"
        "        \"I\" f.exit;\n"
        "    }\n"
        "    Action \"go\" { Command \"/bin/true\"; }\n"
        "}\n";
    file("registration/a", "Application \"Before\" { Version \"a\"; }\n");
    file("registration/b", cut);
    file("registration/c", "Application \"After\" { Version \"c\"; }\n");
    start();
    char real[4096];
    ASSERT_NE(realpath((root + "/registration").c_str(), real), nullptr);
    const std::string dir = real;
    const std::string b = dir + "/b";

    std::vector<ReadRule> rules(2);
    rules[0].path = dir + "/a";
    rules[1].path = b;
    rules[1].content = cut;
    switch (c.what) {
    case FailureCase::cutShort:
        rules[1].serve = true;
        // Between two statements of the application (line 4): no menu or
        // action block is left open, whose record nothing would own.
        rules[1].failAt = cut.find("Menu");
        break;
    case FailureCase::firstReadFails:
        rules[1].serve = true;
        rules[1].failAt = 0;
        break;
    case FailureCase::directoryInstead:
        rules[0].beforeFirstRead = [b] {
            unlink(b.c_str());
            mkdir(b.c_str(), 0755);
        };
        break;
    case FailureCase::vanishes:
        rules[0].beforeFirstRead = [b] { unlink(b.c_str()); };
        break;
    }
    int result = -2;
    CaptureStderr();
    bool intercepted = runIntercepted(rules, [&] { result = manager->loadApplications(0, 0); });
    int why = errno;
    std::string err = GetCapturedStderr();
    ASSERT_TRUE(intercepted) << "no read interception here: " << strerror(why);
    EXPECT_GT(rules[0].reads, 0) << "the file before was not read";

    EXPECT_EQ(result, 0);
    EXPECT_EQ(err, *c.expected != '\0' ? message(b, c.line, c.expected) : std::string());
    EXPECT_EQ(registered("Cut"), nullptr);
    ASSERT_NE(registered("Before"), nullptr);
    ASSERT_NE(registered("After"), nullptr);
    EXPECT_STREQ(registered("After")->version(), "c");
    EXPECT_NE(registered("TestProgram"), nullptr);
}

const FailureCase failureCases[] = {
    {"cut_short", FailureCase::cutShort, "Cannot read the registration: Input/output error", 4},
    {"first_read_fails", FailureCase::firstReadFails, "Cannot read the registration: Input/output error", 1},
    {"directory_instead", FailureCase::directoryInstead, "Cannot read the registration: Is a directory", 1},
    // A file that cannot be opened is an error of its own, named without a line.
    {"vanishes", FailureCase::vanishes, "Cannot open the registration: No such file or directory", 0},
};

INSTANTIATE_TEST_SUITE_P(Files, ReadFailure, ::testing::ValuesIn(failureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

class SymbolReadFailure : public LoadingFixture {};

// The same for the symbol files: the classes read before the cut and those
// of the other files are the map's, nothing after the cut is.
TEST_F(SymbolReadFailure, CutsOnlyItsOwnFileShort) {
    const std::string cut =
        "SymbolClass \"Beta\" {\n    Scale 10;\n    DefaultLayout Star;\n}\n"
        "SymbolClass \"Gamma\" {\n    DefaultLayout Bus;\n}\n"
        "SymbolType \"Beta\" : \"Late\" { }\n";
    file("symbols/a", "SymbolClass \"Alpha\" { }\n");
    file("symbols/b", cut);
    file("symbols/c", "SymbolClass \"Omega\" { }\nSymbolType \"Beta\" : \"Other\" { }\n");
    start();
    char real[4096];
    ASSERT_NE(realpath((root + "/symbols/b").c_str(), real), nullptr);
    std::vector<ReadRule> rules(1);
    rules[0].path = real;
    rules[0].content = cut;
    rules[0].serve = true;
    rules[0].failAt = cut.find("\"Gamma\"");  // within the second header, line 5
    int result = -2;
    CaptureStderr();
    bool intercepted = runIntercepted(rules, [&] { result = manager->loadSymbols(0, 0, 1); });
    int why = errno;
    std::string err = GetCapturedStderr();
    ASSERT_TRUE(intercepted) << "no read interception here: " << strerror(why);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(err, message(real, 5, "Cannot read the registration: Input/output error"));
    for (const char* name : {"Alpha", "Beta", "Omega"})
        EXPECT_NE(findSymbolClass(name), nullptr) << name;
    EXPECT_EQ(findSymbolClass("Gamma"), nullptr);
    EXPECT_EQ(findSymbolType("Beta:Late"), nullptr);
    ASSERT_NE(findSymbolType("Beta:Other"), nullptr);
    EXPECT_EQ(findSymbolType("Beta:Other")->defaultLayout(), 4);
}

}  // namespace
