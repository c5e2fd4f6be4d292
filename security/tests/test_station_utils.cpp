// Station utilities of the security library: the security semaphore, the
// user's processes and their killer, the logout's process list, the display
// name of a login, the login program hook and the client daemon's start.
#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qztest.h"
#include "qzownedipc.h"
#include "squatter.h"
#include "secpeer.h"
#include "zrgss/zelta_gss.h"
#include "zrsec.h"

namespace {

const char* const kStandinLog = "/tmp/standin.log";

// The name under which a process runs comes from the file name, so one program can play several.
// The path passes through the shell and must be a plain word without blanks.
void installAs(const std::string& path) {
    ASSERT_EQ(system(("mkdir -p \"$(dirname " + path + ")\" && cp " ZRS_STANDIN_PATH " " + path).c_str()), 0)
        << path;
}

std::vector<std::string> lines(const std::string& path) {
    std::vector<std::string> out;
    std::istringstream in(qztest::readFile(path));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string hostName() {
    // The zeroed array and the size less one keep the name terminated even if it is cut.
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

// A stand-in started under the given path, waiting for a signal; returns
// once it runs under that name.
pid_t startSleeper(const std::string& path, const std::string& log = "/tmp/sleeper.log") {
    installAs(path);
    pid_t pid = qztest::startProgram({path}, {"ZRS_STANDIN_SLEEP=1", "ZRS_STANDIN_LOG=" + log});
    EXPECT_GT(pid, 0);
    // The first log line shows that the new program is running; before that, the process could
    // still carry the test's own name. The log must be empty beforehand, or the wait ends too
    // early.
    EXPECT_TRUE(qztest::eventually([&] { return !lines(log).empty(); }, 10000));
    return pid;
}

// Works for children of this process only. A child that has ended is reaped by this call, so its
// exit status cannot be fetched afterwards.
bool alive(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

// ---- the security semaphore -------------------------------------------------------------

union SemArg {
    // The fourth argument of semctl, which Linux leaves to the caller to define.
    int val;
    struct semid_ds* buf;
};

// 1 means free, 0 held, and -1 that the set no longer exists.
int semValue(int id) { return semctl(id, 0, GETVAL); }

// Starts each test as a process that has not yet looked for the semaphore. The set is removed at
// the end because System V sets outlive the process that made them.
class Semaphore : public ::testing::Test {
protected:
    void SetUp() override { zrSecSemaphore = -1; }
    void TearDown() override { removeZrSecSemaphore(); }
};

TEST_F(Semaphore, IsOpenToOwnerAndSecurityGroupOnly) {
    ASSERT_TRUE(qztest::overlayGroup(ZRS_SEM_GROUP, 4321));
    ASSERT_EQ(createZrSecSemaphore(), 0);
    struct semid_ds ds;
    SemArg arg;
    arg.buf = &ds;
    ASSERT_EQ(semctl(zrSecSemaphore, 0, IPC_STAT, arg), 0);
    EXPECT_EQ(ds.sem_perm.mode & 0777, 0660u);
    EXPECT_EQ(ds.sem_perm.gid, 4321u);
    EXPECT_EQ(semValue(zrSecSemaphore), 1);
    // Found through root's record, at a key root drew.
    EXPECT_EQ(zrSecSemaphore, qztest::recordedIpcId(ZRS_SEM_RECORD));
    EXPECT_EQ(IpcKey, static_cast<int>(ds.sem_perm.__key));
}

TEST_F(Semaphore, WithoutTheSecurityGroupTheProcessGroupIsUsed) {
    std::string groups;
    // The group file is rebuilt without the security group's line. The colon in the comparison
    // keeps groups whose names merely begin the same way.
    for (const std::string& line : lines("/etc/group"))
        if (line.rfind(std::string(ZRS_SEM_GROUP) + ":", 0) != 0) groups += line + "\n";
    ASSERT_TRUE(qztest::overlayFile("/etc/group", groups));
    // Makes sure that the lookup really fails, otherwise the fallback would not be tested.
    ASSERT_EQ(getgrnam(ZRS_SEM_GROUP), nullptr);
    ASSERT_EQ(createZrSecSemaphore(), 0);
    struct semid_ds ds;
    SemArg arg;
    arg.buf = &ds;
    ASSERT_EQ(semctl(zrSecSemaphore, 0, IPC_STAT, arg), 0);
    EXPECT_EQ(ds.sem_perm.gid, getegid());
}

// If a second creator set the value to 1 again, it could take a lock that someone else still
// holds. The value must stay 0 until the holder unlocks.
TEST_F(Semaphore, ALaterCreatorDoesNotResetAHeldLock) {
    ASSERT_EQ(createZrSecSemaphore(), 0);
    const int id = zrSecSemaphore;
    ASSERT_EQ(lockZrSecSemaphore(), 0);
    EXPECT_EQ(semValue(id), 0);
    // Another process of the station starting up.
    zrSecSemaphore = -1;
    ASSERT_EQ(createZrSecSemaphore(), 0);
    EXPECT_EQ(zrSecSemaphore, id);
    EXPECT_EQ(semValue(id), 0);
    ASSERT_EQ(unlockZrSecSemaphore(), 0);
    EXPECT_EQ(semValue(id), 1);
}

TEST_F(Semaphore, OpenersWaitForTheCreatorsInitialisation) {
    // A creator that has made and recorded the set and given it the security
    // group, but not yet initialised it.
    qzipc::Expect e{qzipc::Kind::sem, 0660};
    const struct group* g = getgrnam(ZRS_SEM_GROUP);
    // The group has to be the one createZrSecSemaphore would choose, including the process group
    // as fallback, so that the opener accepts this set.
    e.group = g ? g->gr_gid : getegid();
    e.size = 1;
    const int id = qzipc::takeOrMake(ZRS_SEM_RECORD, e);
    ASSERT_GE(id, 0);
    // Buffered output would otherwise be copied into the child and could appear twice.
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int rc = createZrSecSemaphore() == 0 && lockZrSecSemaphore() == 0 ? 0 : 1;
        _exit(rc);   // the lock is undone as the child ends
    }
    // Raises the new set from 0 to 1. A semop also records the time of the last operation, which
    // setting the value directly would not do, so openers can tell an initialised set from a raw
    // one.
    struct sembuf init = {0, 1, 0};
    ASSERT_EQ(semop(id, &init, 1), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Had the opener set the value itself, the creator's operation would
    // have left 2.
    EXPECT_EQ(semValue(id), 1);
    // Hands the set to TearDown for removal.
    zrSecSemaphore = id;
}

// A set another user made where the lock was once found (at its old key), or
// that a record left from before a restart names, is not the lock: root
// makes its own and records it, for a lock, an unlock and a lock again.
TEST_F(Semaphore, ASetAnotherUserMadeIsNotTheLock) {
    ASSERT_TRUE(qztest::overlayGroup(ZRS_SEM_GROUP, 4321));
    installAs("/usr/QZ/bin/zrauth");
    // ftok derives the key from the file itself, so the program has to be installed first.
    const key_t oldKey = ftok("/usr/QZ/bin/zrauth", 109);
    auto initialised = [](key_t key) {
        // Initialised, as the creator's first operation marks it.
        const int id = semget(key, 1, IPC_CREAT | IPC_EXCL | 0666);
        struct sembuf init = {0, 1, 0};
        return id >= 0 && semop(id, &init, 1) == 0 ? id : -1;
    };
    for (bool recorded : {false, true}) {
        // The two outer loops try each kind of foreign user with both ways of reaching a set: by
        // the old key, or by the record.
        for (const qztest::Squatter& s : qztest::squatters(4321)) {
            SCOPED_TRACE(std::string(recorded ? "named by a stale record, " : "at the old key, ") + s.what);
            fflush(nullptr);
            int foreign = -1;
            if (recorded) {
                // A private set cannot be found by key, so the record is the only way to it.
                foreign = qztest::madeAs(s.groups, [&] { return initialised(IPC_PRIVATE); });
                key_t k = 0;
                long long ctime = 0;
                ASSERT_TRUE(qztest::ipcIdentity(foreign, qztest::IpcKind::sem, &k, &ctime));
                // The record carries the foreign set's true id, key and creation time. It agrees
                // with the set, so the refusal has to rest on something other than a mismatch
                // between them.
                qztest::writeIpcRecord(ZRS_SEM_RECORD, 's', foreign, k, ctime);
            } else {
                ASSERT_TRUE(qztest::squat(s, qztest::IpcKind::sem, 4321, 0660, [&] { return initialised(oldKey); }));
                // With no size and no flags, semget only looks up an existing set.
                foreign = semget(oldKey, 0, 0);
            }
            ASSERT_GE(foreign, 0);
            // The first round has to make and record root's own set; the second starts from -1 and
            // must reach a good set through the record.
            for (int round = 0; round < 2; ++round) {
                ASSERT_EQ(lockZrSecSemaphore(), 0);
                EXPECT_NE(zrSecSemaphore, foreign);
                struct semid_ds ds;
                SemArg arg;
                arg.buf = &ds;
                ASSERT_EQ(semctl(zrSecSemaphore, 0, IPC_STAT, arg), 0);
                // The creator's id is checked because, unlike the owner, it cannot be changed
                // after the set is made.
                EXPECT_EQ(ds.sem_perm.cuid, 0u);
                EXPECT_EQ(ds.sem_perm.gid, 4321u);
                EXPECT_EQ(semValue(zrSecSemaphore), 0);
                ASSERT_EQ(unlockZrSecSemaphore(), 0);
                if (round == 0) zrSecSemaphore = -1;  // a later process finds the set anew
            }
            // Both sets go, so that the next case finds neither root's set nor the foreign one.
            removeZrSecSemaphore();
            semctl(foreign, 0, IPC_RMID);
        }
    }
}

TEST_F(Semaphore, LockOfAProcessThatEndsIsReleased) {
    fflush(nullptr);
    const pid_t child = fork();
    // The child ends while holding the lock, and the kernel undoes its operation. Without that,
    // one crashed process would block the station.
    if (child == 0) _exit(lockZrSecSemaphore() == 0 ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // The child's zrSecSemaphore was its own copy, so the parent has to find the set itself.
    ASSERT_EQ(getZrSecSemaphore(), 0);
    EXPECT_EQ(semValue(zrSecSemaphore), 1);
    ASSERT_EQ(lockZrSecSemaphore(), 0);
    EXPECT_EQ(semValue(zrSecSemaphore), 0);
}

// Looking up and unlocking do not make a set, and removing none counts as success. Locking does
// make one when root calls it, as the test above relies on.
TEST_F(Semaphore, CallsWithoutASemaphore) {
    EXPECT_EQ(getZrSecSemaphore(), -1);
    EXPECT_EQ(unlockZrSecSemaphore(), -1);
    EXPECT_EQ(removeZrSecSemaphore(), 0);
    // Anyone but root only takes root's lock, and there is none.
    EXPECT_EQ(1, qztest::madeAs({}, [] { return createZrSecSemaphore() == -1 && lockZrSecSemaphore() == -1 ? 1 : 0; }));
}

TEST_F(Semaphore, RemoveDropsTheSet) {
    ASSERT_EQ(createZrSecSemaphore(), 0);
    const int id = zrSecSemaphore;
    EXPECT_EQ(removeZrSecSemaphore(), 0);
    EXPECT_EQ(zrSecSemaphore, -1);
    // The id kept from before the removal must be dead in the kernel, not just forgotten in the
    // global.
    EXPECT_EQ(semctl(id, 0, GETVAL), -1);
    EXPECT_EQ(getZrSecSemaphore(), -1);
}

// ---- processes -----------------------------------------------------------------------------

TEST(Processes, CommandNameOfAProcess) {
    const pid_t pid = startSleeper("/tmp/zrsecltd");
    char name[256];
    // The return value is null even on success; the result is the text in the buffer.
    EXPECT_EQ(zrs_getprocmd(name, pid), nullptr);
    EXPECT_STREQ(name, "zrsecltd");
    // Ids that name no process give the fixed text rather than leave the old name in the buffer.
    for (int missing : {0, -1, 999999}) {
        SCOPED_TRACE(missing);
        zrs_getprocmd(name, missing);
        EXPECT_STREQ(name, ZRS_NO_PROGRAM_NAME);
    }
    qztest::stopProgram(pid);
}

// Process id, exact name and user must all fit before a signal is sent; otherwise the result is
// 70.
TEST(Processes, KillerHitsOnlyTheNamedProcessOfTheUser) {
    // A name beginning with digits: it must not run into the process id.
    const pid_t pid = startSleeper("/tmp/7seas");
    char root[] = "root";
    struct Case {
        const char* what;
        const char* user;
        int pid;
        const char* name;
    } refused[] = {
        {"process id 0", "root", 0, "7seas"},
        {"negative process id", "root", -1, "7seas"},
        {"no such process", "root", 999999, "7seas"},
        {"empty name", "root", pid, ""},
        {"part of the name", "root", pid, "7sea"},
        {"longer name", "root", pid, "7seas2"},
        {"another user", "nobody", pid, "7seas"},
        {"unknown user", "no-such-user", pid, "7seas"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        // The killer takes writable character pointers, hence the copies.
        std::string user = c.user, name = c.name;
        EXPECT_EQ(zrs_ZRproccesskiller(&user[0], c.pid, &name[0]), 70);
        // Status 70 alone would not show that no signal went out, so the process is checked after
        // each refusal.
        EXPECT_TRUE(alive(pid));
    }
    EXPECT_EQ(zrs_ZRproccesskiller(root, pid, nullptr), 70);
    char name[] = "7seas";
    EXPECT_EQ(zrs_ZRproccesskiller(root, pid, name), 0);
    const int status = qztest::waitExit(pid, 10000);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFSIGNALED(status));
    // The process is asked to end with SIGTERM, not forced with SIGKILL.
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(Processes, ProcessListKeepsIdAndNameApart) {
    char buf[64];
    int used = 0;
    ASSERT_EQ(zrs_addProcEntry(buf, sizeof buf, used, 12, "7seas"), 1);
    ASSERT_EQ(zrs_addProcEntry(buf, sizeof buf, used, 345, "zrsnmp"), 1);
    // An entry is the id and the name, each with a NUL: 3 + 6 bytes for the first and 4 + 7 for
    // the second make 20. The literal is split after "12\0" because \07 would be read as a single
    // octal character.
    EXPECT_EQ(std::string(buf, static_cast<size_t>(used)), std::string("12\0" "7seas\0" "345\0zrsnmp\0", 20));
    // An entry that does not fit is not written at all.
    const int before = used;
    // Ten bytes are left, but the entry needs 17: 5 for the id and 12 for the name.
    EXPECT_EQ(zrs_addProcEntry(buf, used + 10, used, 6789, "toolongname"), 0);
    EXPECT_EQ(used, before);

    std::vector<ZRSProcEntry> entries;
    ASSERT_EQ(zrs_parseProcList(buf, used, 2, entries), 0);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].pid, 12);
    EXPECT_EQ(entries[0].name, "7seas");
    EXPECT_EQ(entries[1].pid, 345);
    EXPECT_EQ(entries[1].name, "zrsnmp");

    // The byte counts are given explicitly so that NULs inside the text are kept and the final one
    // can be left off. Each of these lists must be refused with 33.
    struct Case {
        const char* what;
        std::string bytes;
        int count;
    } bad[] = {
        {"more entries announced than sent", std::string("12\0abc\0", 7), 2},
        {"name without terminator", std::string("12\0abc", 6), 1},
        {"id not a number", std::string("12x\0abc\0", 8), 1},
        {"empty id", std::string("\0abc\0", 5), 1},
        {"id out of range", std::string("99999999999\0abc\0", 16), 1},
        {"negative count", std::string("12\0abc\0", 7), -1},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(zrs_parseProcList(c.bytes.data(), static_cast<int>(c.bytes.size()), c.count, entries), 33);
    }
    // An empty list may come as a null pointer, and the result must then hold nothing from the
    // earlier parses.
    EXPECT_EQ(zrs_parseProcList(nullptr, 0, 0, entries), 0);
    EXPECT_TRUE(entries.empty());
}

// ---- display name ------------------------------------------------------------------------------

TEST(DisplayName, LocalDisplaysAreNamedByTheStationsAddress) {
    // The station's name is tied to a recognisable address, so that a loopback answer would be
    // noticed.
    ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "192.0.2.7 " + hostName() + "\n127.0.0.1 localhost\n"));
    const std::string tooLong = "h" + std::string(251, 'x') + ":0.0";   // 256 characters
    struct Case {
        const char* what;
        const char* display;   // null: unset
        int status;
        std::string expected;
    } cases[] = {
        {"unset", nullptr, 0, "192.0.2.7:0.0"},
        {"empty", "", 0, "192.0.2.7:0.0"},
        {"local display", ":0", 0, "192.0.2.7:0"},
        {"local display and screen", ":1.2", 0, "192.0.2.7:1.2"},
        {"unix prefix", "unix:0", 0, "192.0.2.7:0"},
        {"local prefix", "local:3", 0, "192.0.2.7:3"},
        {"named host", "console7:0.0", 0, "console7:0.0"},
        {"address", "10.1.2.3:1", 0, "10.1.2.3:1"},
        {"255 characters", nullptr, 0, ""},
        {"256 characters", tooLong.c_str(), 68, ""},
    };
    // Dropping the leading 'h' leaves 255 characters. The string has its own variable because the
    // table keeps only a pointer to it.
    const std::string longest = tooLong.substr(1);
    // Index 8 is the row named "255 characters"; a row added before it moves this index.
    cases[8].display = longest.c_str();
    cases[8].expected = longest;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.display) setenv("DISPLAY", c.display, 1);
        else unsetenv("DISPLAY");
        // Room for 255 characters and the NUL, with a little to spare.
        char disp[260] = "untouched";
        EXPECT_EQ(zrs_setupDisplayName(disp), c.status);
        if (c.status == 0) {
            EXPECT_EQ(disp, c.expected);
        }
    }
    unsetenv("DISPLAY");
}

TEST(DisplayName, StationWithoutAddressGives67) {
    ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n"));
    // Lookups are kept to the files, so that a name server cannot supply the address that the
    // hosts file lacks.
    ASSERT_TRUE(qztest::overlayFile("/etc/nsswitch.conf", "hosts: files\n"));
    setenv("DISPLAY", ":0", 1);
    char disp[260];
    EXPECT_EQ(zrs_setupDisplayName(disp), 67);
    setenv("DISPLAY", "console7:0", 1);
    // A display that names its host is passed on without needing the station's address.
    EXPECT_EQ(zrs_setupDisplayName(disp), 0);
    unsetenv("DISPLAY");
}

// ---- engine status texts -----------------------------------------------------------------------

TEST(EngineStatus, TextsGoToTheLogOneLineEach) {
    secpeer::installEngine();   // the engine's message file
    security_verbose = 1;
    testing::internal::CaptureStderr();
    // The second argument follows GSS-API: 1 marks a general status code, 2 a code of the
    // mechanism.
    do_gss_display_status(GSS_S_BAD_NAME, 1);
    const std::string gss = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    // An unknown code and a zero code are captured together; the test asks only that something is
    // logged.
    do_gss_display_status(0xdeadbeefUL, 2);
    do_gss_display_status(0, 1);
    const std::string other = testing::internal::GetCapturedStderr();
    security_verbose = 0;
    EXPECT_FALSE(gss.empty());
    EXPECT_EQ(gss.back(), '\n');
    // The first newline stands next to last, so the text itself has no line break and the log adds
    // just one more.
    EXPECT_EQ(gss.find('\n'), gss.size() - 2) << gss;   // the line, then the log's own line end
    EXPECT_FALSE(other.empty());
}

// ---- the login program hook ----------------------------------------------------------------------

TEST(LoginProgram, RunsZrauthAndReturnsItsStatus) {
    installAs(ZRS_LOGIN_PROGRAM);
    setenv("ZRS_STANDIN_EXIT", "5", 1);
    // The result is the exit code 5 itself, not the wait status, which would be 1280.
    EXPECT_EQ(zrs_QZwUserSecurity("login"), 5);
    setenv("ZRS_STANDIN_EXIT", "0", 1);
    EXPECT_EQ(zrs_QZwUserSecurity("logout"), 0);
    // A null action is treated as a logout, which the third log line confirms.
    EXPECT_EQ(zrs_QZwUserSecurity(nullptr), 0);
    unsetenv("ZRS_STANDIN_EXIT");
    const std::vector<std::string> log = lines(kStandinLog);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "zrauth uid=0 tag= args=zrauth -login qzw_binary");
    EXPECT_EQ(log[1], "zrauth uid=0 tag= args=zrauth -logout qzw_binary");
    EXPECT_EQ(log[2], log[1]);
}

TEST(LoginProgram, MissingProgramGives222AndSignalGivesTheWaitStatus) {
    unlink(ZRS_LOGIN_PROGRAM);
    EXPECT_EQ(zrs_QZwUserSecurity("login"), 222);
    // A login program that is killed: a script that ends itself by a signal.
    qztest::writeFile(ZRS_LOGIN_PROGRAM, "#!/bin/sh\nkill -9 $$\n", 0755);
    // Here the raw wait status comes back, so a caller can tell death by a signal from an exit
    // code.
    const int status = zrs_QZwUserSecurity("login");
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

// ---- the client daemon's start ----------------------------------------------------------------------

class ClientDaemon : public ::testing::Test {
protected:
    // A ZRSERVER naming another machine makes this a client station, the condition for starting
    // the daemon.
    void SetUp() override {
        installAs(ZRS_CLIENTD_PROGRAM);
        setenv("ZRSERVER", "otherserver", 1);   // a client station
    }
    void TearDown() override {
        unsetenv("ZRSERVER");
        unsetenv("ZRS_STANDIN_TAG");
        if (running_ > 0) qztest::stopProgram(running_);
    }
    static void tag(const char* t) { setenv("ZRS_STANDIN_TAG", t, 1); }
    // Waits up to ten seconds, as the daemon may log after startup_clientd has returned. The whole
    // line is compared, so a daemon started with extra arguments would not count.
    static bool started(const std::string& t) {
        return qztest::eventually(
            [&] {
                for (const std::string& l : lines(kStandinLog))
                    if (l == "zrsecltd uid=0 tag=" + t + " args=" ZRS_CLIENTD_PROGRAM) return true;
                return false;
            },
            10000);
    }
    // Holds the sleeper a test started itself, for TearDown to stop; -1 means there is none.
    pid_t running_ = -1;
};

TEST_F(ClientDaemon, StartedOnAClientStationWithoutPidFile) {
    tag("first");
    EXPECT_EQ(startup_clientd(), 0);
    EXPECT_TRUE(started("first"));
}

TEST_F(ClientDaemon, NotStartedWhileThePidFileNamesARunningDaemon) {
    // The separate log keeps this sleeper's own line out of the one that is searched for started
    // daemons.
    running_ = startSleeper(ZRS_CLIENTD_PROGRAM, "/tmp/running.log");
    qztest::writeFile(ZRS_CLIENTD_PIDFILE, std::to_string(running_) + "\n");
    tag("second");
    EXPECT_EQ(startup_clientd(), 0);
    // A pid file naming another program does not count: the daemon starts.
    qztest::writeFile(ZRS_CLIENTD_PIDFILE, std::to_string(getpid()) + "\n");
    tag("third");
    EXPECT_EQ(startup_clientd(), 0);
    ASSERT_TRUE(started("third"));
    // That nothing was started can be judged only after a later event: once "third" is logged,
    // "second" should have been there too.
    for (const std::string& l : lines(kStandinLog)) EXPECT_EQ(l.find("tag=second"), std::string::npos) << l;
}

// An unreadable process id counts as no running daemon.
TEST_F(ClientDaemon, UnreadablePidFileDoesNotPreventTheStart) {
    qztest::writeFile(ZRS_CLIENTD_PIDFILE, "garbage\n");
    tag("fourth");
    EXPECT_EQ(startup_clientd(), 0);
    EXPECT_TRUE(started("fourth"));
}

TEST_F(ClientDaemon, NothingOnTheServerStation) {
    // Without ZRSERVER the station counts as the server, where the call succeeds but starts
    // nothing.
    unsetenv("ZRSERVER");
    tag("server");
    EXPECT_EQ(startup_clientd(), 0);
    // Then as a client, so that a wrongly started daemon would have logged first.
    setenv("ZRSERVER", "otherserver", 1);
    tag("client");
    EXPECT_EQ(startup_clientd(), 0);
    ASSERT_TRUE(started("client"));
    for (const std::string& l : lines(kStandinLog)) EXPECT_EQ(l.find("tag=server"), std::string::npos) << l;
}

// An ordinary user's login finds the station's client daemon or reports
// that it is missing; it never starts one of its own.
TEST_F(ClientDaemon, AUserNeverStartsOne) {
    tag("user");
    // Runs apart from the test process because dropping root cannot be taken back.
    const int status = secpeer::inClient([] {
        // Groups go first, since after giving up the user id the process may no longer change
        // them. 100 marks a failed change and differs from the 69 expected below.
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) return 100;
        return startup_clientd();
    });
    EXPECT_EQ(status, 69);
    // Then as root, so that a wrongly started daemon would have logged first.
    tag("root");
    EXPECT_EQ(startup_clientd(), 0);
    ASSERT_TRUE(started("root"));
    for (const std::string& l : lines(kStandinLog)) EXPECT_EQ(l.find("tag=user"), std::string::npos) << l;
}

}  // namespace
