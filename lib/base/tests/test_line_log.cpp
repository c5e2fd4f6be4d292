// The line log on a disk of a few pages that fills: a line the disk takes
// part of is cut off again, what it cannot take is held (bounded in lines and
// bytes, the newest lost past the bound) and written in order once there is
// room, followed by the line that says so; the kept log holds alike.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "qzkeptfile.h"
#include "qzlinelog.h"
#include "qztest.h"

namespace {

using Took = QZlineLog::Took;

// A tmpfs of 64 KiB of the test's own mount namespace; fill() takes every
// page left, room() gives them back.
class SmallDisk {
public:
    SmallDisk() : dir_(qztest::makeTempDir("linelog")) {
        mounted_ = mount("qz-linelog", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") == 0;
        why_ = mounted_ ? "" : strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    bool fill() { return qztest::fillDisk(path("filler")); }
    void room() { unlink(path("filler").c_str()); }

private:
    std::string dir_;
    bool mounted_ = false;
    std::string why_;
};

std::string lineOf(char c, size_t n) { return std::string(n - 1, c) + "\n"; }

std::vector<std::string> linesIn(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at) + "<torn>");
            break;
        }
        lines.push_back(text.substr(at, end - at + 1));
        at = end + 1;
    }
    return lines;
}

TEST(LineLog, AFullDiskTearsNoLineAndLosesNoneWithinTheBound) {
    const struct {
        const char* what;
        size_t before;              // bytes in the file before the disk fills
        std::vector<size_t> sizes;  // the lines added while it is full
        size_t boundBytes, boundLines;
        std::vector<Took> took;
        size_t roomAfter;  // the disk has room again before this many lines (all: after)
        const char* notice;
        int append = O_APPEND;  // 0: written at the file's offset
    } cases[] = {
        // The file's last page has 96 bytes left: the first line goes in part
        // way, and that part is cut off again.
        {"a line the disk takes part of", 4000, {200, 300}, 1 << 20, 1000, {Took::Held, Took::Held}, 2,
         "2 lines were held and written late\n"},
        // Cut back, the offset goes back too: no hole before the next line.
        {"a line the disk takes part of, at the file's offset", 4000, {200, 300}, 1 << 20, 1000,
         {Took::Held, Took::Held}, 2, "2 lines were held and written late\n", 0},
        {"no room at all", 4096, {10, 10, 10}, 1 << 20, 1000, {Took::Held, Took::Held, Took::Held}, 3,
         "3 lines were held and written late\n"},
        // With room again the next line writes the held ones and the notice
        // first, then itself.
        {"room returns in the stream", 4096, {50, 60, 70}, 1 << 20, 1000, {Took::Held, Took::Held, Took::Written}, 2,
         "2 lines were held and written late\n"},
        {"past the bound of lines", 4096, {10, 10, 10, 10}, 1 << 20, 2,
         {Took::Held, Took::Held, Took::Lost, Took::Lost}, 4, "2 lines were held and written late, 2 were lost\n"},
        {"past the bound of bytes", 4096, {100, 100, 100, 60}, 250, 1000,
         {Took::Held, Took::Held, Took::Lost, Took::Lost}, 4, "2 lines were held and written late, 2 were lost\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SmallDisk disk;
        ASSERT_TRUE(disk.mounted()) << disk.why();
        const int fd = open(disk.path("log").c_str(), O_WRONLY | O_CREAT | c.append | O_CLOEXEC, 0640);
        ASSERT_GE(fd, 0);
        QZlineLog log([fd](const std::string& line) { return QZappendLines(fd, line.data(), line.size()); },
                      c.boundBytes, c.boundLines);
        const std::string before = lineOf('b', c.before);
        ASSERT_EQ(Took::Written, log.add(before));
        ASSERT_TRUE(disk.fill());
        std::string expected = before;
        std::vector<std::string> kept;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            if (i == c.roomAfter) disk.room();
            const std::string line = lineOf(char('c' + i), c.sizes[i]);
            const Took took = log.add(line);
            EXPECT_EQ(int(c.took[i]), int(took)) << "line " << i;
            if (took == Took::Lost) {
                EXPECT_EQ(ENOSPC, errno);
            } else {
                kept.push_back(line);
            }
            if (i + 1 == c.roomAfter) {
                // Nothing of what the disk could not take is in the file.
                EXPECT_EQ(before, qztest::readFile(disk.path("log")));
                EXPECT_TRUE(log.holding());
                EXPECT_FALSE(log.flush());
            }
        }
        disk.room();
        EXPECT_TRUE(log.flush());
        EXPECT_FALSE(log.holding());
        const std::vector<std::string> lines = linesIn(qztest::readFile(disk.path("log")));
        ASSERT_EQ(kept.size() + 2, lines.size());
        EXPECT_EQ(before, lines[0]);
        size_t at = 1;
        for (size_t i = 0; i < kept.size(); ++i, ++at) {
            if (i == c.roomAfter && c.roomAfter < c.sizes.size()) {
                // The notice, where the spell ended.
                EXPECT_EQ(0u, lines[at].find("the disk was full from ")) << lines[at];
                ++at;
            }
            EXPECT_EQ(kept[i], lines[at]) << "line " << i;
        }
        const std::string& notice = c.roomAfter < c.sizes.size() ? lines[c.roomAfter + 1] : lines.back();
        EXPECT_EQ(0u, notice.find("the disk was full from ")) << notice;
        EXPECT_EQ(notice.size() - std::strlen(c.notice), notice.rfind(c.notice)) << notice;
        // A second spell is counted on its own.
        EXPECT_EQ(Took::Written, log.add("after\n"));
        close(fd);
    }
}

// The kept log (the daemons' files of lines that turn over) holds its
// lines the same way.
TEST(LineLog, TheKeptLogHoldsWhatTheDiskCannotTake) {
    SmallDisk disk;
    ASSERT_TRUE(disk.mounted()) << disk.why();
    QZkeptFile kept(disk.path("events"), 1 << 20, 2);
    ASSERT_TRUE(kept.open());
    ASSERT_TRUE(kept.write(lineOf('a', 4000)));
    ASSERT_TRUE(disk.fill());
    EXPECT_TRUE(kept.write(lineOf('b', 500)));
    EXPECT_TRUE(kept.holding());
    // A line that must be in the file is not held: refused while the disk
    // is full, written after the held ones once there is room.
    EXPECT_FALSE(kept.writeNow(lineOf('c', 300)));
    EXPECT_EQ(ENOSPC, errno);
    EXPECT_EQ(1u, kept.held().heldLines());
    EXPECT_EQ(lineOf('a', 4000), qztest::readFile(disk.path("events")));
    disk.room();
    EXPECT_TRUE(kept.writeNow(lineOf('c', 300)));
    EXPECT_FALSE(kept.holding());
    const std::vector<std::string> lines = linesIn(qztest::readFile(disk.path("events")));
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ(lineOf('b', 500), lines[1]);
    EXPECT_NE(std::string::npos, lines[2].find(": 1 line was held and written late\n")) << lines[2];
    EXPECT_EQ(lineOf('c', 300), lines[3]);
}

// Another writer of the file appends its line while ours is refused (at
// SIGXFSZ, raised when a write begins past the file-size limit), through a
// description of its own or the same one (a daemon's standard output and
// error): the part of ours that went in is left rather than cut with the
// other's line.
int gOther = -1;
const char kOthers[] = "another writer's line\n";
void othersLine(int) {
    const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &none);
    (void)!write(gOther, kOthers, sizeof kOthers - 1);
}

TEST(LineLog, APartCutOffAgainNeverTakesAnotherWritersLine) {
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "the same description" : "a description of its own");
        const std::string path = qztest::makeTempDir("linelog") + "/log";
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const std::string first = lineOf('a', 100);
        ASSERT_TRUE(QZappendLines(fd, first.data(), first.size()));
        gOther = shared ? dup(fd) : open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(gOther, 0);
        struct sigaction sa {}, before {};
        sa.sa_handler = othersLine;
        ASSERT_EQ(0, sigaction(SIGXFSZ, &sa, &before));
        rlimit saved{};
        ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
        const rlimit small{150, saved.rlim_max};
        ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
        const std::string ours = lineOf('b', 200);
        EXPECT_FALSE(QZappendLines(fd, ours.data(), ours.size()));
        EXPECT_EQ(EFBIG, errno);
        (void)setrlimit(RLIMIT_FSIZE, &saved);
        sigaction(SIGXFSZ, &before, nullptr);
        close(gOther);
        close(fd);
        const std::string text = qztest::readFile(path);
        EXPECT_EQ(first, text.substr(0, first.size()));
        ASSERT_GE(text.size(), sizeof kOthers - 1);
        EXPECT_EQ(kOthers, text.substr(text.size() - (sizeof kOthers - 1))) << text;
    }
}

}  // namespace
