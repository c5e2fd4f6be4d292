// The link-refusing opener of root's files, and the escaping of peers' texts
// for logs.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "qzescape.h"
#include "qzsafefile.h"
#include "qztest.h"

namespace {

const std::string kTarget = "/tmp/precious";

class SafeOpen : public ::testing::Test {
protected:
    void SetUp() override {
        dir = qztest::makeTempDir("safeopen");
        qztest::writeFile(kTarget, "precious\n");
    }
    std::string dir;
};

// Each place is planted before the open; the target keeps its bytes.
TEST_F(SafeOpen, PlantedThingsInThePlaceAreRefusedAndTheirTargetsKept) {
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> plant;
        int err;
    } cases[] = {
        {"link to a file", [](const std::string& p) { ASSERT_EQ(0, symlink(kTarget.c_str(), p.c_str())); }, ELOOP},
        {"dangling link", [](const std::string& p) { ASSERT_EQ(0, symlink("/tmp/nowhere", p.c_str())); }, ELOOP},
        {"second name of a file", [](const std::string& p) { ASSERT_EQ(0, link(kTarget.c_str(), p.c_str())); },
         EPERM},
        {"another user's file",
         [](const std::string& p) {
             qztest::writeFile(p, "theirs\n");
             ASSERT_EQ(0, chown(p.c_str(), 65534, 65534));
         },
         EPERM},
        // Without a reader the write-only open fails at once, never waits.
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(0, mkfifo(p.c_str(), 0666)); }, ENXIO},
        {"a directory", [](const std::string& p) { ASSERT_EQ(0, mkdir(p.c_str(), 0755)); }, EISDIR},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (QZsafeOpenMode how : {QZ_SAFE_APPEND, QZ_SAFE_TRUNCATE, QZ_SAFE_KEEP}) {
            std::string path = dir + "/place" + std::to_string(n++);
            c.plant(path);
            errno = 0;
            int fd = QZopenNoFollow(path.c_str(), how, 0644);
            EXPECT_EQ(-1, fd);
            if (fd >= 0) close(fd);
            EXPECT_EQ(c.err, errno) << strerror(errno);
            EXPECT_EQ("precious\n", qztest::readFile(kTarget));
        }
    }
}

TEST_F(SafeOpen, LinksOnTheWayAreRefusedUnlessRootOwnsThem) {
    ASSERT_EQ(0, mkdir((dir + "/real").c_str(), 0755));
    ASSERT_EQ(0, symlink((dir + "/real").c_str(), (dir + "/byroot").c_str()));
    ASSERT_EQ(0, symlink((dir + "/real").c_str(), (dir + "/bynobody").c_str()));
    ASSERT_EQ(0, lchown((dir + "/bynobody").c_str(), 65534, 65534));

    errno = 0;
    EXPECT_EQ(-1, QZopenNoFollow((dir + "/bynobody/log").c_str(), QZ_SAFE_APPEND, 0644));
    EXPECT_EQ(ELOOP, errno);
    struct stat st;
    EXPECT_NE(0, stat((dir + "/real/log").c_str(), &st)) << "written through someone else's link";

    int fd = QZopenNoFollow((dir + "/byroot/log").c_str(), QZ_SAFE_APPEND, 0644);
    ASSERT_GE(fd, 0) << strerror(errno);
    close(fd);
    EXPECT_EQ(0, stat((dir + "/real/log").c_str(), &st));
}

TEST_F(SafeOpen, NewFilesAreMadeWithTheModeAndOwnerAndOldOnesCutOnlyWhenAsked) {
    const std::string path = dir + "/file";
    mode_t old = umask(0);
    int fd = QZopenNoFollow(path.c_str(), QZ_SAFE_KEEP, 0640, 65534);
    umask(old);
    ASSERT_GE(fd, 0) << strerror(errno);
    ASSERT_EQ(5, write(fd, "first", 5));
    close(fd);
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    EXPECT_EQ(65534u, st.st_uid);

    errno = 0;
    EXPECT_EQ(-1, QZopenNoFollow(path.c_str(), QZ_SAFE_APPEND, 0640)) << "root's own file expected";
    EXPECT_EQ(EPERM, errno);

    struct Case {
        QZsafeOpenMode how;
        const char* after;
    } cases[] = {{QZ_SAFE_APPEND, "first-more"}, {QZ_SAFE_KEEP, "-more-more"}, {QZ_SAFE_TRUNCATE, "-more"}};
    for (const Case& c : cases) {
        fd = QZopenNoFollow(path.c_str(), c.how, 0640, 65534);
        ASSERT_GE(fd, 0) << strerror(errno);
        ASSERT_EQ(5, write(fd, "-more", 5));
        close(fd);
        EXPECT_EQ(c.after, qztest::readFile(path));
    }
}

TEST(EscapeText, ControlCharactersAreWrittenAsEscapes) {
    struct Case {
        std::string in;
        const char* out;
    } cases[] = {
        {"plain text, 1.2.3", "plain text, 1.2.3"},
        {"two\nlines\r\n", "two\\nlines\\r\\n"},
        {"tab\there", "tab\\there"},
        {"\x1b[2Jcleared", "\\x1b[2Jcleared"},
        {std::string("nul\0inside", 10), "nul\\x00inside"},
        {"del\x7f", "del\\x7f"},
        {"back\\slash", "back\\\\slash"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.out, QZescapeText(c.in.data(), c.in.size())) << c.out;
    EXPECT_EQ("", QZescapeText(nullptr));
    EXPECT_EQ("a\\nb", QZescapeText("a\nb"));
}

}  // namespace
