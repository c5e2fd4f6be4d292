// The station's reader and its files, as tracectl starts it: root's records
// stay in files of root's own however much the group's members log, and a
// full disk tears no line and loses none of what it held.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "ntl_fixture.h"
#include "qztl.h"

using ntltest::tracectl;

namespace {

const char kLog[] = "/usr/QZ/log/tracectl.LOG00";
const char kLogOther[] = "/usr/QZ/log/tracectl.LOG01";
const char kRootsLog[] = "/usr/QZ/log/tracectl.root.LOG00";

off_t sizeOf(const char* path) {
    struct stat st {};
    return stat(path, &st) == 0 ? st.st_size : -1;
}

bool holds(const char* path, const std::string& text) {
    return qztest::readFile(path).find(text) != std::string::npos;
}

// A member's processes logging under subsystem 84 without pause until they
// are killed; each has begun once started.
class MemberFlood {
public:
    explicit MemberFlood(int writers) {
        for (int w = 0; w < writers; ++w) {
            int said[2];
            if (pipe(said) != 0) return;
            fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0) {
                close(said[0]);
                const gid_t member[] = {ntltest::kQzGid};
                if (setgroups(1, member) != 0 || setgid(ntltest::kNobody) != 0 || setuid(ntltest::kNobody) != 0)
                    _exit(1);
                QZuLogS(NTL_QZEXTERNAL, QZTL_ERROR, "", 0, 0, "member flood w%d %d", w, 0);
                if (write(said[1], "r", 1) != 1) _exit(2);
                for (long k = 1;; ++k) QZuLogS(NTL_QZEXTERNAL, QZTL_ERROR, "", 0, 0, "member flood w%d %ld", w, k);
            }
            close(said[1]);
            char c = 0;
            const bool up = pid > 0 && read(said[0], &c, 1) == 1;
            close(said[0]);
            if (pid > 0) pids_.push_back(pid);
            if (!up) return;
            ++started_;
        }
    }
    ~MemberFlood() {
        for (pid_t pid : pids_) kill(pid, SIGKILL);
        for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
    }
    int started() const { return started_; }

private:
    std::vector<pid_t> pids_;
    int started_ = 0;
};

// Root's record in a process of root's own: QZuLogS's result.
int rootLogs(const std::string& text) {
    return ntltest::runAs(0, 0, {}, [&] { return QZuLogS(NTL_QZEXTERNAL, QZTL_ERROR, "", 0, 0, "%s", text.c_str()); });
}

}  // namespace

// Four member processes log without pause: the log (every record of the
// port) turns over and over and soon holds root's record no more, while
// root's own files, which turn by root's lines alone, keep it and every
// later record of root's, and hold no line of a member's.
TEST(ReaderFiles, RootsRecordsOutlastFourMembersFloodingTheLog) {
    ASSERT_TRUE(ntltest::addQzGroup());
    auto st = tracectl({"-st"});
    ASSERT_EQ(0, st.exitCode()) << st.err;
    ASSERT_EQ(1, rootLogs("root's record before the flood"));
    ASSERT_TRUE(ntltest::waitForText(kLog, "root's record before the flood"));
    ASSERT_TRUE(ntltest::waitForText(kRootsLog, "root's record before the flood"));

    MemberFlood flood(4);
    ASSERT_EQ(4, flood.started());
    // The members' lines push root's record out of both files of the log...
    EXPECT_TRUE(qztest::eventually(
        [] {
            return holds(kLogOther, "member flood") && !holds(kLog, "root's record before the flood") &&
                   !holds(kLogOther, "root's record before the flood");
        },
        120000))
        << "the members' lines never turned the log over";
    ASSERT_EQ(1, rootLogs("root's record in the flood"));
    // ...and turn it over twenty times more (the first file is emptied at
    // every second turn).
    int emptied = 0;
    off_t last = sizeOf(kLog);
    EXPECT_TRUE(qztest::eventually(
        [&] {
            const off_t now = sizeOf(kLog);
            if (now < last) ++emptied;
            last = now;
            return emptied >= 10;
        },
        240000))
        << "the log was emptied " << emptied << " times";
    const std::string roots = qztest::readFile(kRootsLog);
    EXPECT_NE(std::string::npos, roots.find("root's record before the flood")) << roots.substr(0, 2000);
    EXPECT_NE(std::string::npos, roots.find("root's record in the flood")) << roots.substr(0, 2000);
    EXPECT_EQ(std::string::npos, roots.find("member flood")) << roots.substr(0, 2000);
    EXPECT_LT(sizeOf("/usr/QZ/log/tracectl.root.LOG01"), 0) << "root's two lines turned root's files";
}

// The log and a trace on a disk that fills while root logs: the records read
// meanwhile are held, each line is whole, and once there is room every one
// of them is in its files (the files every record goes to, and root's own),
// once and in order, followed by the line that says how many were held.
TEST(ReaderFiles, AFullDiskTearsNoLineAndLosesNoneOfWhatTheReaderHeld) {
    struct Case {
        const char* what;
        std::vector<std::string> start;  // tracectl's arguments after -st
        const char* file;
        const char* rootsFile;
        std::function<int(int)> write;  // record k: 1 when written
    } cases[] = {
        {"the log", {}, kLog, kRootsLog,
         [](int k) { return QZuLogS(NTL_QZEXTERNAL, QZTL_ERROR, "", 0, 0, "held line %d", k); }},
        {"a trace", {"-tn", "PROC", "-e", "QZEXTERNAL", "-f", "/usr/QZ/log/tr"}, "/usr/QZ/log/tr.TRC0",
         "/usr/QZ/log/tr.root.TRC0",
         [](int k) { return QZuTraceS(NTL_QZEXTERNAL, QZTL_PROC, "", 0, 0, "held line %d", k); }},
    };
    // Within root's ring of the trace port (128 KB, 512-byte blocks) however
    // slow the reader: none is dropped before the reader holds it.
    constexpr int kHeld = 150;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mkdir("/usr/QZ/log", 0755);
        ASSERT_EQ(0, mount("qz-reader-log", "/usr/QZ/log", "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755"))
            << strerror(errno);
        auto st = tracectl({"-st"});
        ASSERT_EQ(0, st.exitCode()) << st.err;
        if (!c.start.empty()) {
            auto on = tracectl(c.start);
            ASSERT_EQ(0, on.exitCode()) << on.err;
        }
        ASSERT_EQ(1, c.write(-1));
        ASSERT_TRUE(ntltest::waitForText(c.file, "held line -1"));
        ASSERT_TRUE(ntltest::waitForText(c.rootsFile, "held line -1"));

        ASSERT_TRUE(qztest::fillDisk("/usr/QZ/log/filler"));
        for (int k = 0; k < kHeld; ++k) ASSERT_EQ(1, c.write(k)) << k;
        // The reader has taken every record out of the port while the disk
        // is full.
        tl_ctl_flag_type ctl{};
        ctl.trace_log_bit = c.start.empty() ? 1 : 0;
        auto queued = [&] {
            tl_status_type* s = new tl_status_type();
            err_num es = 0;
            int n = -1;
            if (ntl_control(NTL_QZEXTERNAL, nullptr, get_status, s, ctl, -1, &es) == 0 && s->port_ct >= 1)
                n = s->tl_port_status[s->port_ct - 1].msg_queued;
            delete s;
            return n;
        };
        EXPECT_TRUE(qztest::eventually([&] { return queued() == 0; }, 20000)) << queued();
        // What went in before the disk refused is whole (the file's last
        // page had room for a few lines).
        const std::string before = qztest::readFile(c.file);
        ASSERT_FALSE(before.empty());
        EXPECT_EQ('\n', before.back()) << "a line torn on the full disk";

        ASSERT_EQ(0, unlink("/usr/QZ/log/filler"));
        // With room again the held lines go in without another record.
        EXPECT_TRUE(ntltest::waitForText(c.file, "the disk was full from", 20000));
        EXPECT_TRUE(ntltest::waitForText(c.rootsFile, "the disk was full from", 20000));
        ASSERT_EQ(1, c.write(kHeld));
        for (const char* file : {c.file, c.rootsFile}) {
            SCOPED_TRACE(file);
            ASSERT_TRUE(ntltest::waitForText(file, "held line " + std::to_string(kHeld)));
            const std::string text = qztest::readFile(file);
            ASSERT_FALSE(text.empty());
            EXPECT_EQ('\n', text.back());
            // Every line whole: a record's line, or the notice.
            const std::regex record(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6} ss=84 \S+ \S+ \S+ \S*\[\d+\]: held line -?\d+)");
            std::vector<int> seen;
            int notices = 0;
            size_t at = 0;
            while (at < text.size()) {
                const size_t end = text.find('\n', at);
                const std::string line = text.substr(at, end - at);
                at = end + 1;
                if (line.find("the disk was full from ") == 0) {
                    // Every line after the one the disk first refused was held.
                    ++notices;
                    const std::regex notice(R"(the disk was full from .*: (\d+) lines were held and written late)");
                    std::smatch m;
                    EXPECT_TRUE(std::regex_match(line, m, notice)) << line;
                    const int held = m.size() == 2 ? atoi(m[1].str().c_str()) : 0;
                    EXPECT_GE(held, 1) << line;
                    // It stands after the spell's last record; what was not
                    // held had gone in before.
                    EXPECT_EQ(static_cast<size_t>(kHeld + 1), seen.size()) << line;
                    if (file == c.file) {
                        EXPECT_EQ(kHeld + 1 - held, std::count(before.begin(), before.end(), '\n'));
                    }
                    continue;
                }
                EXPECT_TRUE(std::regex_match(line, record)) << "a torn or strange line: " << line;
                seen.push_back(atoi(line.c_str() + line.rfind(' ') + 1));
            }
            EXPECT_EQ(1, notices);
            ASSERT_EQ(static_cast<size_t>(kHeld + 2), seen.size());
            for (int k = -1; k <= kHeld; ++k) EXPECT_EQ(k, seen[static_cast<size_t>(k + 1)]);
        }
        ASSERT_EQ(0, tracectl({"-sp"}).exitCode());
        ASSERT_TRUE(qztest::eventually([] { return ntltest::readerPids().empty(); }, 10000));
        ASSERT_EQ(0, umount2("/usr/QZ/log", MNT_DETACH));
    }
}
