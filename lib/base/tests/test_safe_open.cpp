// The link-refusing opener of root's files, and the escaping of peers' texts
// for logs.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qzescape.h"
#include "planted.h"
#include "qzsafefile.h"
#include "qztest.h"

namespace {
// Set while a case takes the kernel's randomness away.
bool noRandomness = false;
}  // namespace

// The openers' calls come here, then go to the kernel.
extern "C" ssize_t getrandom(void* buf, size_t n, unsigned flags) {
    if (noRandomness) {
        errno = ENOSYS;
        return -1;
    }
    return syscall(SYS_getrandom, buf, n, flags);
}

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

// A process of uid (0: root; else an operator with only the group qz): f's
// status, 10 when the identity could not be taken.
int asUser(uid_t uid, const std::function<int()>& f) {
    return qztest::inChild([&] {
        const gid_t groups[] = {qztest::kPlantingGroup};
        if (uid != 0 && (setgroups(1, groups) != 0 || setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0))
            return 10;
        return f();
    });
}

// One line appended to the log at path by a process of uid through the
// opener (the group's form by default); 0 when written, else the step that
// failed (what the opener said in *said).
int appendShared(uid_t uid, const std::string& path, const std::string& line, std::string* said,
                 bool groupForm = true) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return 20;
    const int rc = asUser(uid, [&] {
        std::string found;
        const int fd = groupForm ? QZopenGroupLog(path.c_str(), &found) : QZopenSharedLog(path.c_str(), &found);
        (void)!write(pipefd[1], found.data(), found.size());
        if (fd < 0) return 1;
        const bool ok = write(fd, line.data(), line.size()) == ssize_t(line.size());
        close(fd);
        return ok ? 0 : 2;
    });
    close(pipefd[1]);
    said->clear();
    char buf[512];
    for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;) said->append(buf, size_t(n));
    close(pipefd[0]);
    return rc;
}

// Root, two operators, root again: each appends its line to the one file,
// whoever made it, and the file stays the group's, 0660, whatever the umask.
TEST_F(PlantedByAnother, EveryUserAppendsToTheOneSharedLog) {
    const uid_t firstMaker[] = {0, 1001};
    for (uid_t maker : firstMaker) {
        SCOPED_TRACE("made first by uid " + std::to_string(maker));
        const std::string path = dir + "/shared" + std::to_string(maker);
        const std::vector<uid_t> runs = maker == 0 ? std::vector<uid_t>{0, 1001, 1002, 0}
                                                   : std::vector<uid_t>{1001, 0, 1002, 0, 1001};
        const mode_t old = umask(077);
        std::string expected;
        ino_t first = 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            const std::string line = "run " + std::to_string(i) + " of uid " + std::to_string(runs[i]) + "\n";
            std::string said;
            EXPECT_EQ(0, appendShared(runs[i], path, line, &said)) << said;
            EXPECT_EQ("", said);
            expected += line;
            EXPECT_EQ(expected, qztest::readFile(path));
            struct stat st {};
            ASSERT_EQ(0, lstat(path.c_str(), &st));
            if (i == 0) first = st.st_ino;
            EXPECT_EQ(first, st.st_ino) << "replaced at run " << i;
            EXPECT_EQ(maker, st.st_uid);
            EXPECT_EQ(qztest::kPlantingGroup, st.st_gid);
            EXPECT_EQ(0660u, st.st_mode & 07777);
        }
        umask(old);
        for (const char* by : {"0", "1001", "1002"})
            EXPECT_EQ(0u, qztest::typeAt(path + ".planted-by-" + by)) << "moved aside";
    }
}

// What root's opener of a shared log takes as it is and what it moves aside:
// only a regular file with one name of the group, which the group may write
// and others may not, is appended to; a member's file in any other form and
// whatever else a member put there are moved aside, never followed or
// written, and root's own log of an older form is given the group's form.
// A member's opener never moves another's thing: it says so and fails.
TEST_F(PlantedByAnother, RootTakesAMembersSharedLogOnlyInTheGroupsForm) {
    const std::string text = "member's\n";
    auto memberFile = [&](mode_t mode, gid_t group) {
        return [=](const std::string& p) {
            return asUser(1001, [&] {
                qztest::writeFile(p, text, mode);
                return chown(p.c_str(), -1, group) == 0 && chmod(p.c_str(), mode) == 0 ? 0 : 1;
            });
        };
    };
    const gid_t qz = qztest::kPlantingGroup;
    struct Case {
        const char* what;
        std::function<int(const std::string&)> plant;
        bool taken;   // appended to as it is
        bool byRoot;  // what is moved aside is root's
    } cases[] = {
        {"a member's 0660 file of the group", memberFile(0660, qz), true, false},
        {"a member's 0460 file of the group", memberFile(0460, qz), true, false},
        {"a member's 0640 file of the group", memberFile(0640, qz), false, false},
        {"a member's 0666 file of the group", memberFile(0666, qz), false, false},
        {"a member's 0660 file of its own group", memberFile(0660, 1001), false, false},
        {"a second name of a member's 0660 file of the group",
         [&](const std::string& p) {
             return memberFile(0660, qz)(p + ".first") ||
                    asUser(1001, [&] { return link((p + ".first").c_str(), p.c_str()); });
         },
         false, false},
        {"a second name of root's 0660 file of the group",
         [&](const std::string& p) {
             qztest::writeFile(p + ".root", "root's\n", 0660);
             if (chown((p + ".root").c_str(), 0, qz) != 0 || chmod((p + ".root").c_str(), 0660) != 0) return 1;
             return asUser(1001, [&] { return link((p + ".root").c_str(), p.c_str()); });
         },
         false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir + "/log" + std::to_string(n++);
        ASSERT_EQ(0, c.plant(path));
        std::string said;
        ASSERT_EQ(0, appendShared(0, path, "root's line\n", &said)) << said;
        struct stat st {};
        ASSERT_EQ(0, lstat(path.c_str(), &st));
        EXPECT_EQ(1u, st.st_nlink);
        if (c.taken) {
            EXPECT_EQ("", said);
            EXPECT_EQ(text + "root's line\n", qztest::readFile(path));
            EXPECT_EQ(1001u, st.st_uid);
        } else {
            EXPECT_NE(std::string::npos, said.find("was there: moved aside as " + path.substr(dir.size() + 1) +
                                                   ".planted-by-" + std::string(c.byRoot ? "0" : "1001")))
                << said;
            EXPECT_EQ("root's line\n", qztest::readFile(path));
            EXPECT_EQ(0u, st.st_uid);
            EXPECT_EQ(qz, st.st_gid);
            EXPECT_EQ(0660u, st.st_mode & 07777);
            EXPECT_EQ(S_IFREG, qztest::typeAt(path + ".planted-by-" + (c.byRoot ? "0" : "1001")));
        }
    }
    for (const qztest::PlantedThing& c : qztest::plantedThings()) {
        SCOPED_TRACE(c.what);
        const std::string path = dir + "/thing" + std::to_string(n++);
        ASSERT_EQ(0, qztest::plantAsMember(c, path));
        // Another member cannot move it: the name stays the planter's.
        std::string said;
        EXPECT_EQ(1, appendShared(1002, path, "member's line\n", &said)) << said;
        EXPECT_NE(std::string::npos, said.find(path + ": ")) << said;
        EXPECT_EQ(c.type, qztest::typeAt(path));
        ASSERT_EQ(0, appendShared(0, path, "root's line\n", &said)) << said;
        EXPECT_EQ("root's line\n", qztest::readFile(path));
        EXPECT_EQ(c.type, qztest::typeAt(qztest::movedAside(path))) << said;
        EXPECT_TRUE(qztest::linkTargetsUntouched());
    }
    // Root's own log of an older form (0640, root's group): the group's form,
    // what it holds kept.
    const std::string older = dir + "/older";
    qztest::writeFile(older, "older\n", 0640);
    std::string said;
    ASSERT_EQ(0, appendShared(0, older, "root's line\n", &said)) << said;
    EXPECT_EQ("", said);
    EXPECT_EQ("older\nroot's line\n", qztest::readFile(older));
    struct stat st {};
    ASSERT_EQ(0, lstat(older.c_str(), &st));
    EXPECT_EQ(qz, st.st_gid);
    EXPECT_EQ(0660u, st.st_mode & 07777);
    EXPECT_EQ(0, appendShared(1002, older, "member's line\n", &said)) << said;
}

// A log a program is pointed at (its -l or -t, a line of dbconf.dat) is the
// group's shared log only at the station's own names in the log directory;
// any other file is appended to as it is, its owner, group and mode kept,
// and one the program makes gets 0666 within what its directory gives each
// class, never others' write. Run as root and as a member of the group.
TEST_F(PlantedByAnother, ALogElsewhereKeepsItsOwnerGroupAndMode) {
    const gid_t qz = qztest::kPlantingGroup;
    const std::string logs = "/usr/QZ/log";
    ASSERT_TRUE(qztest::plantableDirectory(logs));
    const std::string rootDir = dir + "/root", closed = dir + "/closed", home = dir + "/home";
    ASSERT_EQ(0, mkdir(rootDir.c_str(), 0755));
    ASSERT_EQ(0, mkdir(closed.c_str(), 0700));
    ASSERT_EQ(0, mkdir(home.c_str(), 0755));
    ASSERT_EQ(0, chown(home.c_str(), 1001, 1001));
    ASSERT_EQ(0, chmod("/tmp", 01777));
    struct Row {
        const char* what;
        std::string path;
        uid_t maker;  // of the file there before; -1: none
        gid_t group;
        mode_t mode;
        uid_t runner;
        uid_t owner;  // afterwards
        gid_t groupAfter;
        mode_t modeAfter;
    };
    const uid_t none = static_cast<uid_t>(-1);
    const Row rows[] = {
        {"root's root:adm 0640 log, by root", rootDir + "/adm.log", 0, 4, 0640, 0, 0, 4, 0640},
        {"root's root:root 0600 secret, by root", rootDir + "/secret", 0, 0, 0600, 0, 0, 0, 0600},
        {"root's 0640 log in the sticky /tmp, by root", "/tmp/root.log", 0, 4, 0640, 0, 0, 4, 0640},
        {"root's 0640 log of another name in the log directory", logs + "/own.log", 0, 4, 0640, 0, 0, 4, 0640},
        {"a member's own 0600 log in its home, by the member", home + "/my.log", 1001, 1001, 0600, 1001, 1001,
         1001, 0600},
        {"a member's own 0600 log in /tmp, by the member", "/tmp/my.log", 1001, 1001, 0600, 1001, 1001, 1001,
         0600},
        {"a member's 0600 log in its home, by root", home + "/theirs.log", 1001, 1001, 0600, 0, 1001, 1001, 0600},
        {"a member's own 0640 log of another name in the log directory", logs + "/mine.log", 1001, qz, 0640, 1001,
         1001, qz, 0640},
        {"a new log in root's 0755 directory, by root", rootDir + "/new.log", none, 0, 0, 0, 0, 0, 0644},
        {"a new log in root's 0700 directory, by root", closed + "/new.log", none, 0, 0, 0, 0, 0, 0600},
        {"a new log in /tmp, by root", "/tmp/root-new.log", none, 0, 0, 0, 0, 0, 0664},
        {"a new log in /tmp, by a member", "/tmp/member-new.log", none, 0, 0, 1001, 1001, 1001, 0664},
        {"a new log in a member's home, by the member", home + "/new.log", none, 0, 0, 1001, 1001, 1001, 0644},
        {"a new log of another name in the log directory, by a member", logs + "/other.log", none, 0, 0, 1001,
         1001, 1001, 0664},
        // The station's own shared logs: the group's form, whoever runs.
        {"the installed dblog, made by root", logs + "/dblog", none, 0, 0, 0, 0, qz, 0660},
        {"the installed dbtrace, made by a member", logs + "/dbtrace", none, 0, 0, 1001, 1001, qz, 0660},
        {"root's older 0640 dispzak.log, by root", logs + "/dispzak.log", 0, 0, 0640, 0, 0, qz, 0660},
        {"a member's older 0600 zrsecd.alog, by the member", logs + "/zrsecd.alog", 1001, 1001, 0600, 1001, 1001,
         qz, 0660},
        {"dblog reached through another path", logs + "/../log/./dblog", 0, qz, 0660, 1002, 0, qz, 0660},
    };
    const mode_t old = umask(077);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::string before;
        if (r.maker != none) {
            before = "before\n";
            ASSERT_EQ(0, asUser(r.maker, [&] {
                          qztest::writeFile(r.path, before, r.mode);
                          return chmod(r.path.c_str(), r.mode) == 0 ? 0 : 1;
                      }));
            ASSERT_EQ(0, chown(r.path.c_str(), r.maker, r.group));
            ASSERT_EQ(0, chmod(r.path.c_str(), r.mode));
        }
        struct stat was {};
        lstat(r.path.c_str(), &was);
        std::string said;
        ASSERT_EQ(0, appendShared(r.runner, r.path, "line\n", &said, false)) << said;
        EXPECT_EQ("", said);
        EXPECT_EQ(before + "line\n", qztest::readFile(r.path));
        struct stat st {};
        ASSERT_EQ(0, lstat(r.path.c_str(), &st));
        if (r.maker != none) {
            EXPECT_EQ(was.st_ino, st.st_ino) << "replaced";
        }
        EXPECT_EQ(r.owner, st.st_uid);
        EXPECT_EQ(r.groupAfter, st.st_gid);
        EXPECT_EQ(r.modeAfter, st.st_mode & 07777);
    }
    umask(old);
    // The secret stays root's alone: a member cannot read what root wrote.
    EXPECT_NE(0, asUser(1001, [&] { return open((rootDir + "/secret").c_str(), O_RDONLY) >= 0 ? 0 : 1; }));
}

// The name a new file is made under before it takes its place is nobody's
// to guess: across many files one process makes, the names share no more
// than the file's own name and the mark (a name of the process's id and a
// count, or of the clock, would share its leading digits), and every name
// of such a scheme made beforehand blocks nothing.
TEST_F(PlantedByAnother, TheTemporaryNameIsNotThePidAndACount) {
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_CREATE), 0);
    const std::string path = dir + "/made";
    // The shapes a pid and a count give, made by a member beforehand.
    const std::string pid = std::to_string(getpid());
    ASSERT_EQ(0, qztest::asMemberOf(qztest::kPlantingGroup, [&] {
                  for (int i = 0; i < 64; ++i)
                      for (const char* sep : {"", ".", "-", "_"}) {
                          const std::string name = dir + "/.made.new-" + pid + sep + std::to_string(i);
                          if (mkdir(name.c_str(), 0755) != 0) return 1;
                      }
                  return 0;
              }));
    std::vector<std::string> names;
    for (int i = 0; i < 64; ++i) {
        for (bool shared : {false, true}) {
            const int fd = shared ? QZopenGroupLog(path.c_str()) : QZopenNoFollow(path.c_str(), QZ_SAFE_APPEND, 0640);
            ASSERT_GE(fd, 0) << strerror(errno) << " at " << i;
            close(fd);
            ASSERT_EQ(0, unlink(path.c_str()));
        }
    }
    char buf[64 * 1024];
    for (ssize_t n; (n = read(watch, buf, sizeof buf)) > 0;)
        for (char* at = buf; at < buf + n;) {
            const auto* e = reinterpret_cast<const struct inotify_event*>(at);
            if (e->len && std::string(e->name).rfind(".made.new-", 0) == 0 && !(e->mask & IN_ISDIR))
                names.push_back(e->name);
            at += sizeof *e + e->len;
        }
    close(watch);
    ASSERT_EQ(128u, names.size());
    size_t common = names[0].size();
    for (const std::string& name : names) {
        size_t k = 0;
        while (k < common && k < name.size() && name[k] == names[0][k]) ++k;
        common = k;
    }
    EXPECT_EQ(std::string(".made.new-").size(), common) << names[0] << " " << names[1];
    // Nor do they end alike.
    size_t tail = names[0].size();
    for (const std::string& name : names) {
        size_t k = 0;
        while (k < tail && k < name.size() && name[name.size() - 1 - k] == names[0][names[0].size() - 1 - k]) ++k;
        tail = k;
    }
    EXPECT_EQ(0u, tail) << names[0] << " " << names[1];
}

// Without the kernel's randomness no name is made that another user could
// work out beforehand (of the clock and the process's number): a writer that
// needs a new file fails, and leaves nothing behind; one that finds its own
// file opens it as ever.
TEST_F(PlantedByAnother, WithoutTheKernelsRandomnessNoNewFileIsMade) {
    struct Writer {
        const char* what;
        std::function<int(const std::string&, std::string*)> open;
    } writers[] = {
        {"a writer", [](const std::string& p, std::string* f) {
             return QZopenNoFollow(p.c_str(), QZ_SAFE_APPEND, 0640, static_cast<uid_t>(-1), f);
         }},
        {"a shared log", [](const std::string& p, std::string* f) { return QZopenGroupLog(p.c_str(), f); }},
        {"a log elsewhere", [](const std::string& p, std::string* f) { return QZopenSharedLog(p.c_str(), f); }},
    };
    int n = 0;
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.what);
        const std::string path = dir + "/norandom" + std::to_string(n++);
        std::string found;
        noRandomness = true;
        errno = 0;
        const int fd = w.open(path, &found);
        const int err = errno;
        noRandomness = false;
        EXPECT_EQ(-1, fd);
        if (fd >= 0) close(fd);
        EXPECT_EQ(ENOSYS, err) << strerror(err);
        EXPECT_NE(std::string::npos, found.find("no file of its own could be made")) << found;
        EXPECT_EQ(0u, qztest::typeAt(path));
        // Made with randomness, the file is taken without it afterwards.
        const int made = w.open(path, &found);
        ASSERT_GE(made, 0) << found;
        close(made);
        noRandomness = true;
        const int again = w.open(path, &found);
        noRandomness = false;
        EXPECT_GE(again, 0) << found;
        if (again >= 0) close(again);
    }
    // Nothing else was left in the directory.
    int entries = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (const struct dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++entries;
            else if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ADD_FAILURE() << e->d_name;
        closedir(d);
    }
    EXPECT_EQ(3, entries);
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
