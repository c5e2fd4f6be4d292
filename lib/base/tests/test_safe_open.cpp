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
#include "planted.h"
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

// What is put in a file's place before an open, and the open's errno.
struct Planted {
    const char* what;
    std::function<void(const std::string& path)> plant;
    int err;
};
// What both openers refuse in a file's place.
void plantLink(const std::string& p) { ASSERT_EQ(0, symlink(kTarget.c_str(), p.c_str())); }
void plantDanglingLink(const std::string& p) { ASSERT_EQ(0, symlink("/tmp/nowhere", p.c_str())); }

// Each place is planted before the open; the target keeps its bytes.
TEST_F(SafeOpen, PlantedThingsInThePlaceAreRefusedAndTheirTargetsKept) {
    const Planted cases[] = {
        {"link to a file", plantLink, ELOOP},
        {"dangling link", plantDanglingLink, ELOOP},
        // Without a reader the write-only open fails at once, never waits.
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(0, mkfifo(p.c_str(), 0666)); }, ENXIO},
        {"a directory", [](const std::string& p) { ASSERT_EQ(0, mkdir(p.c_str(), 0755)); }, EISDIR},
    };
    // These are the opener's own (root's): refused where they are, not moved.
    int n = 0;
    for (const Planted& c : cases) {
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

// The sticky directory the station's logs live in: a member of the group
// plants things by a log's name there.
class PlantedByAnother : public SafeOpen {
protected:
    void SetUp() override {
        SafeOpen::SetUp();
        ASSERT_TRUE(qztest::plantableDirectory(dir));
    }
};

// A writer takes its name back: what the member put there is moved aside
// under a name that says whose it was, never followed or written, the
// writer's own file is made anew, and the opener says so once.
TEST_F(PlantedByAnother, AWriterMovesItAsideAndMakesItsOwnFile) {
    int n = 0;
    for (const qztest::PlantedThing& c : qztest::plantedThings()) {
        SCOPED_TRACE(c.what);
        for (QZsafeOpenMode how : {QZ_SAFE_APPEND, QZ_SAFE_TRUNCATE, QZ_SAFE_KEEP}) {
            const std::string path = dir + "/log" + std::to_string(n++);
            ASSERT_EQ(0, qztest::plantAsMember(c, path));
            std::string found;
            int fd = QZopenNoFollow(path.c_str(), how, 0644, static_cast<uid_t>(-1), &found);
            ASSERT_GE(fd, 0) << strerror(errno) << ": " << found;
            EXPECT_EQ(4, write(fd, "own\n", 4));
            close(fd);
            EXPECT_EQ("own\n", qztest::readFile(path));
            EXPECT_TRUE(qztest::linkTargetsUntouched());
            struct stat st {};
            ASSERT_EQ(0, lstat(path.c_str(), &st));
            EXPECT_EQ(0u, st.st_uid);
            EXPECT_EQ(c.type, qztest::typeAt(qztest::movedAside(path))) << "not moved aside";
            EXPECT_NE(std::string::npos, found.find(path + ": ")) << found;
            EXPECT_NE(std::string::npos, found.find("of uid 65534 was there: moved aside as")) << found;
            // Said once: the next open finds the writer's own file.
            fd = QZopenNoFollow(path.c_str(), how, 0644, static_cast<uid_t>(-1), &found);
            EXPECT_GE(fd, 0);
            if (fd >= 0) close(fd);
            EXPECT_EQ("", found);
        }
    }
}

// What the member does so that the writer cannot have its name, and what
// must still hold: the name is the writer's new file with one name, the
// member's things and the file a second name stood for untouched.
TEST_F(PlantedByAnother, NoNameCanBeBlockedAndASecondNameIsNeverTheFile) {
    const std::string groupFile = dir + "/group-file";
    struct Attack {
        const char* what;
        std::function<int(const std::string& path)> plant;
        mode_t asideType;  // what is moved aside
    };
    const Attack attacks[] = {
        {"every name a thing could be moved to a full directory, then a link",
         [](const std::string& p) {
             int rc = qztest::blockAsideNames(p, {getpid()});
             return rc != 0 ? rc : qztest::plantAsMember(qztest::plantedThings()[0], p);
         },
         S_IFLNK},
        {"a second name of root's 0660 file of the group, made by the member",
         [&](const std::string& p) {
             return qztest::asMemberOf(qztest::kPlantingGroup, [&] { return link(groupFile.c_str(), p.c_str()); });
         },
         S_IFREG},
        {"a second name of a file of root's own", [](const std::string& p) { return link(kTarget.c_str(), p.c_str()); },
         S_IFREG},
    };
    int n = 0;
    for (const Attack& a : attacks) {
        SCOPED_TRACE(a.what);
        for (QZsafeOpenMode how : {QZ_SAFE_APPEND, QZ_SAFE_TRUNCATE, QZ_SAFE_KEEP}) {
            qztest::writeFile(groupFile, "group's\n", 0660);
            ASSERT_EQ(0, chown(groupFile.c_str(), 0, qztest::kPlantingGroup));
            ASSERT_EQ(0, chmod(groupFile.c_str(), 0660));
            const std::string path = dir + "/blocked" + std::to_string(n++);
            ASSERT_EQ(0, a.plant(path));
            std::string found;
            int fd = QZopenNoFollow(path.c_str(), how, 0640, static_cast<uid_t>(-1), &found);
            ASSERT_GE(fd, 0) << strerror(errno) << ": " << found;
            EXPECT_EQ(4, write(fd, "own\n", 4));
            EXPECT_TRUE(QZsameFileNoFollow(fd, path.c_str()));
            close(fd);
            struct stat st {};
            ASSERT_EQ(0, lstat(path.c_str(), &st));
            EXPECT_EQ(0u, st.st_uid);
            EXPECT_EQ(1u, st.st_nlink);
            EXPECT_EQ("own\n", qztest::readFile(path));
            EXPECT_EQ("group's\n", qztest::readFile(groupFile));
            EXPECT_EQ("precious\n", qztest::readFile(kTarget));
            EXPECT_TRUE(qztest::linkTargetsUntouched());
            const size_t as = found.find("was there: moved aside as ");
            ASSERT_NE(std::string::npos, as) << found;
            const std::string aside = dir + "/" + found.substr(as + 26);
            EXPECT_EQ(a.asideType, qztest::typeAt(aside)) << found;
            // The next open takes the file as it is.
            fd = QZopenNoFollow(path.c_str(), QZ_SAFE_APPEND, 0640, static_cast<uid_t>(-1), &found);
            EXPECT_GE(fd, 0);
            if (fd >= 0) close(fd);
            EXPECT_EQ("", found);
            EXPECT_EQ("own\n", qztest::readFile(path));
        }
    }
}

// Three loops of the member put a link, a FIFO and a directory at the name
// each time it is free; 60 times root's file is taken from its name and the
// name opened again. Every open has the writer's own file at its name, none
// goes through the member's things.
TEST_F(PlantedByAnother, LoopsReplantingTheNameNeverWinIt) {
    const std::string path = dir + "/raced";
    qztest::Replanters loops(path, 3);
    ASSERT_TRUE(loops.ok());
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(qztest::eventually([&] { return qztest::typeAt(path) != 0; }, 20000));
        std::string found;
        int fd = QZopenNoFollow(path.c_str(), QZ_SAFE_APPEND, 0640, static_cast<uid_t>(-1), &found);
        ASSERT_GE(fd, 0) << strerror(errno) << ": " << found;
        const std::string line = "round " + std::to_string(round) + "\n";
        EXPECT_EQ(ssize_t(line.size()), write(fd, line.data(), line.size()));
        EXPECT_TRUE(QZsameFileNoFollow(fd, path.c_str())) << found;
        close(fd);
        EXPECT_EQ(line, qztest::readRegular(path));
        // Root moves its file away: the loops have the name again.
        ASSERT_EQ(0, unlink(path.c_str()));
    }
    EXPECT_GE(loops.stop(), 60);
    EXPECT_TRUE(qztest::linkTargetsUntouched());
}

// A reader takes only the writer's own regular file that neither group nor
// others may write; whatever else is at the name is said and never read, and
// a FIFO never holds it up.
TEST_F(PlantedByAnother, AReaderRefusesWhatIsNotTheWritersOwn) {
    int n = 0;
    for (const qztest::PlantedThing& c : qztest::plantedThings()) {
        SCOPED_TRACE(c.what);
        const std::string path = dir + "/read" + std::to_string(n++);
        ASSERT_EQ(0, qztest::plantAsMember(c, path));
        std::string found;
        errno = 0;
        int fd = QZopenNoFollow(path.c_str(), QZ_SAFE_READ, 0, 0, &found);
        EXPECT_EQ(-1, fd);
        if (fd >= 0) close(fd);
        EXPECT_TRUE(errno == ELOOP || errno == EPERM) << strerror(errno);
        EXPECT_NE(std::string::npos, found.find("of uid 65534")) << found;
        EXPECT_NE(std::string::npos, found.find("not read")) << found;
        EXPECT_EQ(c.type, qztest::typeAt(path)) << "a reader moved it";
    }
    const std::string own = dir + "/own";
    qztest::writeFile(own, "root's\n", 0644);
    int fd = QZopenNoFollow(own.c_str(), QZ_SAFE_READ, 0, 0);
    ASSERT_GE(fd, 0) << strerror(errno);
    EXPECT_EQ(-1, write(fd, "x", 1)) << "opened for writing";
    close(fd);
    ASSERT_EQ(0, chmod(own.c_str(), 0664));
    std::string found;
    EXPECT_EQ(-1, QZopenNoFollow(own.c_str(), QZ_SAFE_READ, 0, 0, &found));
    EXPECT_NE(std::string::npos, found.find("that others may write")) << found;
    errno = 0;
    EXPECT_EQ(-1, QZopenNoFollow((dir + "/absent").c_str(), QZ_SAFE_READ, 0, 0));
    EXPECT_EQ(ENOENT, errno);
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
    EXPECT_EQ(-1, QZopenNoFollow(path.c_str(), QZ_SAFE_READ, 0, 0)) << "root's own file expected";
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

// The databases' opener: whatever is planted in the file's place, or a link
// in place of its directory, fails the open and the target keeps its bytes,
// both when the file is opened and when it is to be made.
TEST_F(SafeOpen, DatabaseFilesAndDirectoriesRefuseWhatIsPlanted) {
    const Planted cases[] = {
        {"link to a file", plantLink, ELOOP},
        {"dangling link", plantDanglingLink, ELOOP},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(0, mkfifo(p.c_str(), 0666)); }, EPERM},
        {"link to a directory holding it",
         [](const std::string& p) {
             std::string d = p.substr(0, p.rfind('/'));
             ASSERT_EQ(0, symlink("/tmp", d.c_str()));
             ASSERT_EQ(0, lchown(d.c_str(), 65534, 65534));
         },
         ELOOP},
    };
    int n = 0;
    for (const Planted& c : cases) {
        SCOPED_TRACE(c.what);
        for (int flags : {O_RDWR, O_RDWR | O_CREAT, O_RDWR | O_CREAT | O_TRUNC, O_RDONLY}) {
            std::string sub = dir + "/db" + std::to_string(n++);
            if (std::string(c.what).find("directory") == std::string::npos) {
                ASSERT_EQ(0, mkdir(sub.c_str(), 0770));
            }
            std::string path = sub + "/precious";
            c.plant(path);
            errno = 0;
            int fd = QZopenDbNoFollow(path.c_str(), flags, 0660);
            EXPECT_EQ(-1, fd);
            if (fd >= 0) close(fd);
            EXPECT_EQ(c.err, errno) << strerror(errno);
            EXPECT_EQ("precious\n", qztest::readFile(kTarget));
        }
    }
    ASSERT_EQ(0, symlink("/tmp", (dir + "/linked").c_str()));
    ASSERT_EQ(0, lchown((dir + "/linked").c_str(), 65534, 65534));
    errno = 0;
    EXPECT_EQ(-1, QZopenDirNoFollow((dir + "/linked").c_str(), true, 0770));
    EXPECT_EQ(ELOOP, errno);
    errno = 0;
    EXPECT_EQ(-1, QZopenDirNoFollow((dir + "/linked/made").c_str(), true, 0770));
    EXPECT_EQ(ELOOP, errno);
    struct stat st;
    EXPECT_NE(0, lstat("/tmp/made", &st)) << "a directory made through a link";
}

TEST_F(SafeOpen, DatabaseFilesAreMadeOnceAndCutOnlyWhenAsked) {
    const std::string path = dir + "/file.pag";
    bool created = false;
    int fd = QZopenDbNoFollow(path.c_str(), O_RDWR, 0660, &created);
    EXPECT_EQ(-1, fd);
    EXPECT_EQ(ENOENT, errno);
    fd = QZopenDbNoFollow(path.c_str(), O_RDWR | O_CREAT, 0660, &created);
    ASSERT_GE(fd, 0) << strerror(errno);
    EXPECT_TRUE(created);
    EXPECT_TRUE(QZsameFileNoFollow(fd, path.c_str()));
    ASSERT_EQ(5, write(fd, "first", 5));
    close(fd);

    fd = QZopenDbNoFollow(path.c_str(), O_RDWR | O_CREAT, 0660, &created);
    ASSERT_GE(fd, 0) << strerror(errno);
    EXPECT_FALSE(created);
    close(fd);
    EXPECT_EQ("first", qztest::readFile(path));
    errno = 0;
    EXPECT_EQ(-1, QZopenDbNoFollow(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0660));
    EXPECT_EQ(EEXIST, errno);
    fd = QZopenDbNoFollow(path.c_str(), O_RDWR | O_TRUNC, 0660);
    ASSERT_GE(fd, 0) << strerror(errno);
    // Another file put in the name's place is no longer the one held.
    ASSERT_EQ(0, rename(path.c_str(), (path + ".old").c_str()));
    qztest::writeFile(path, "other");
    EXPECT_FALSE(QZsameFileNoFollow(fd, path.c_str()));
    close(fd);
    EXPECT_EQ("", qztest::readFile(path + ".old"));

    bool made = false;
    int d = QZopenDirNoFollow((dir + "/sub").c_str(), true, 0750, &made);
    ASSERT_GE(d, 0) << strerror(errno);
    EXPECT_TRUE(made);
    close(d);
    d = QZopenDirNoFollow((dir + "/sub").c_str(), true, 0750, &made);
    ASSERT_GE(d, 0) << strerror(errno);
    EXPECT_FALSE(made);
    close(d);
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
