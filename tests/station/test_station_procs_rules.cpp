// The rules of tools/station-procs.shlib one by one, on processes and
// objects the test makes (no station installed): what root's tools take for
// a process of the station, how they hold, wait for and name it, and which
// of root's records of System V objects still name root's object.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "qztest.h"
#include "squatter.h"

namespace {

const std::string kTools = std::string(QZ_SOURCE_DIR) + "/tools/";
const std::string kRoot = "/usr/QZ";
const std::vector<std::string> kAsNobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};

// A script run with the rules read, as root's tools read them; $1... are args.
qztest::RunResult rules(const std::string& script, const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv = {"/bin/sh", "-c",
                                     "prefix=" + kRoot + "; here='" + kTools + "'; . '" + kTools +
                                         "station-procs.shlib'; " + script,
                                     "sh"};
    argv.insert(argv.end(), args.begin(), args.end());
    return qztest::runProgram(argv, "", {}, 60000);
}

// The start time of a process as the rules hold it ("PID:START").
std::string heldAs(pid_t pid) { return rules("pid_and_start \"$1\"", {std::to_string(pid)}).out; }

long long startOf(pid_t pid) {
    const std::string h = heldAs(pid);
    const size_t colon = h.find(':');
    return colon == std::string::npos ? -1 : std::atoll(h.c_str() + colon + 1);
}

// An installed program of the test's station: a copy of sleep at bin/NAME.
std::string installedSleep(const std::string& name) {
    const std::string path = kRoot + "/bin/" + name;
    mkdir(kRoot.c_str(), 0755);
    mkdir((kRoot + "/bin").c_str(), 0755);
    if (system(("cp /bin/sleep '" + path + "'").c_str()) != 0) return "";
    return path;
}

// A process that runs the program (its argv[0]) once it does.
pid_t running(const std::vector<std::string>& argv, const std::string& program) {
    const pid_t pid = qztest::startProgram(argv);
    if (pid > 0 && !qztest::eventually([&] { return qztest::executableOf(pid) == program; }, 20000)) {
        qztest::stopProgram(pid, SIGKILL);
        return -1;
    }
    return pid;
}

// A name reaches the terminal with every byte outside printable ASCII and
// the backslash as \ooo, a last newline too.
TEST(StationProcRules, ANameReachesTheTerminalEscapedWholly) {
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        {"/usr/QZ/bin/qzw_binary", "/usr/QZ/bin/qzw_binary"},
        {"a\nb\n", "a\\012b\\012"},
        {"a\n", "a\\012"},
        {"\n\n", "\\012\\012"},
        {"ax\nbx", "ax\\012bx"},
        {"a\\b", "a\\134b"},
        {"\\012", "\\134012"},
        {"/tmp/held\033]0;owned\007\033[2J", "/tmp/held\\033]0;owned\\007\\033[2J"},
        {"caf\xc3\xa9", "caf\\303\\251"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const qztest::RunResult r = rules("escaped \"$1\"", {c.name});
        EXPECT_EQ(0, r.exitCode()) << r.err;
        EXPECT_EQ(c.shown, r.out);
    }
}

// A record of root's names its process while the pid has the start time
// the record holds (a record of an earlier build has none, and its pid
// counts while it runs the program).
TEST(StationProcRules, ARecordNamesItsProcessOnlyAtItsStartTime) {
    const std::string program = installedSleep("qzw_binary");
    ASSERT_FALSE(program.empty());
    const pid_t map = running({program, "600"}, program);
    ASSERT_GT(map, 0);
    const long long start = startOf(map);
    ASSERT_GT(start, 0);
    mkdir((kRoot + "/pids").c_str(), 0755);
    const std::string record = kRoot + "/pids/qzw_run.7.pid";
    const std::string held = std::to_string(map) + ":" + std::to_string(start) + "\n";
    const struct {
        std::string line;
        std::string names;
    } cases[] = {
        {std::to_string(map) + " " + std::to_string(start), held},
        {std::to_string(map) + " " + std::to_string(start + 1), ""},
        {std::to_string(map) + " " + std::to_string(start - 1), ""},
        {std::to_string(map), held},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        qztest::writeFile(record, c.line + "\n");
        EXPECT_EQ(c.names, rules("recorded \"$1\"", {record}).out);
    }
    qztest::stopProgram(map, SIGKILL);
}

// Only a root's process of this mount namespace runs the station's program:
// the same program run in a namespace of its own is another station's, and
// another user's is that user's.
TEST(StationProcRules, AProcessOfAnotherMountNamespaceOrUserIsNoneOfTheStations) {
    const std::string program = installedSleep("qzspmd");
    ASSERT_FALSE(program.empty());
    std::vector<std::string> asNobody = kAsNobody;
    asNobody.insert(asNobody.end(), {program, "600"});
    const struct {
        const char* what;
        std::vector<std::string> argv;
        const char* judged;  // station_program, then users_station_program
    } cases[] = {
        {"root's, here", {program, "600"}, "station /usr/QZ/bin/qzspmd\n"},
        {"root's, in a mount namespace of its own", {"/usr/bin/unshare", "--mount", program, "600"}, ""},
        {"nobody's, here", asNobody, "user's /usr/QZ/bin/qzspmd\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t pid = running(c.argv, program);
        ASSERT_GT(pid, 0);
        const qztest::RunResult r =
            rules("p=$(station_program \"$1\") && echo \"station $p\"; p=$(users_station_program \"$1\") && "
                  "echo \"user's $p\"; exit 0",
                  {std::to_string(pid)});
        EXPECT_EQ(c.judged, r.out) << r.err;
        qztest::stopProgram(pid, SIGKILL);
    }
}

// The wait for held processes ends when each is gone, ended (a zombie), a
// pid another process took (another start time) or another user's process
// now; it goes on for one that is still root's process as held.
TEST(StationProcRules, TheWaitIsForRootsProcessesAsHeldAlone) {
    const pid_t roots = qztest::startProgram({"/bin/sleep", "600"});
    std::vector<std::string> asNobody = kAsNobody;
    asNobody.insert(asNobody.end(), {"/bin/sleep", "600"});
    const pid_t nobodys = running(asNobody, "/usr/bin/sleep");
    const pid_t ended = qztest::startProgram({"/bin/true"});
    ASSERT_GT(roots, 0);
    ASSERT_GT(nobodys, 0);
    ASSERT_GT(ended, 0);
    ASSERT_TRUE(qztest::eventually([&] { return !qztest::processAlive(ended); }, 20000));
    ASSERT_TRUE(qztest::eventually([&] { return startOf(roots) > 0 && startOf(nobodys) > 0; }, 20000));
    const std::string root = std::to_string(roots) + ":";
    const struct {
        const char* what;
        std::string held;
        int status;  // of gone_within
    } cases[] = {
        {"root's as held", root + std::to_string(startOf(roots)), 1},
        {"root's by its pid", std::to_string(roots), 1},
        {"a pid another process took", root + std::to_string(startOf(roots) + 1), 0},
        {"another user's", std::to_string(nobodys) + ":" + std::to_string(startOf(nobodys)), 0},
        {"a zombie", std::to_string(ended), 0},
        {"gone", "999999999:1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.status, rules("gone_within 3 \"$1\"", {c.held}).exitCode());
    }
    qztest::stopProgram(roots, SIGKILL);
    qztest::stopProgram(nobodys, SIGKILL);
    qztest::stopProgram(ended, SIGKILL);
}

// Below a root's process, root's processes are root's tree (waited for and
// signalled); another user's process there, and what runs below it, is
// listed apart.
TEST(StationProcRules, AnotherUsersProcessBelowRootsIsNotOfRootsTree) {
    // root's shell: a root's sleep, and nobody's shell with nobody's sleep.
    const pid_t top = qztest::startProgram(
        {"/bin/sh", "-c",
         "/bin/sleep 600 & /usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups /bin/sh -c "
         "'/bin/sleep 600 & wait' & wait"});
    ASSERT_GT(top, 0);
    const auto byUser = [](pid_t below) {
        const std::string list = rules("tree_with_owners \"$1\"", {std::to_string(below)}).out;
        std::map<std::string, int> n;
        std::istringstream in(list);
        for (std::string held, whose; in >> held >> whose;) {
            const pid_t pid = std::atoi(held.c_str());
            const std::string prog = qztest::executableOf(pid);
            n[whose + (prog.size() > 6 && prog.compare(prog.size() - 6, 6, "/sleep") == 0 ? " sleep" : " shell")]++;
        }
        return n;
    };
    const std::map<std::string, int> want = {{"root shell", 1}, {"root sleep", 1}, {"other shell", 1}, {"other sleep", 1}};
    std::map<std::string, int> got;
    EXPECT_TRUE(qztest::eventually(
        [&] {
            got = byUser(top);
            return got == want;
        },
        20000))
        << [&] {
               std::string s;
               for (const auto& [k, v] : got) s += k + " " + std::to_string(v) + "\n";
               return s;
           }();
    // tree_of is root's part, users_in_tree_of the rest; together the tree.
    const std::string all = rules("tree_with_owners \"$1\" | cut -d' ' -f1 | sort", {std::to_string(top)}).out;
    const std::string split =
        rules("{ tree_of \"$1\"; users_in_tree_of \"$1\"; } | sort", {std::to_string(top)}).out;
    EXPECT_EQ(all, split);
    const std::string roots = rules("tree_of \"$1\"", {std::to_string(top)}).out;
    std::istringstream in(roots);
    for (std::string held; in >> held;)
        EXPECT_EQ("0", rules("real_uid \"$1\"", {held.substr(0, held.find(':'))}).out.substr(0, 1)) << held;
    rules("for h in $(tree_with_owners \"$1\" | cut -d: -f1); do kill -9 $h; done", {std::to_string(top)});
    qztest::stopProgram(top, SIGKILL);
}

// A record that cannot be written (the file-size limit makes the write
// fail) is no record, and nothing is left beside its name.
TEST(StationProcRules, ARecordThatCannotBeWrittenLeavesNothing) {
    const std::string dir = "/tmp/records";
    ASSERT_EQ(0, system(("rm -rf " + dir + " && mkdir -p " + dir).c_str()));
    const qztest::RunResult r = rules("trap '' XFSZ; ulimit -f 0; record_process \"$1\" '' $$", {dir + "/qzw_run.wm"});
    EXPECT_NE(0, r.exitCode()) << r.out << r.err;
    EXPECT_EQ("", qztest::runProgram({"/bin/ls", "-A", dir}).out);
    // Without the limit it is written whole.
    const qztest::RunResult w = rules("record_process \"$1\" :5 $$ && cat \"$1\"", {dir + "/qzw_run.wm"});
    EXPECT_EQ(0, w.exitCode()) << w.err;
    EXPECT_EQ(0u, w.out.find(":5 ")) << w.out;
    EXPECT_EQ("qzw_run.wm\n", qztest::runProgram({"/bin/ls", "-A", dir}).out);
}

// A record of root's names an object while the one at its id has its key and
// was made by root, whoever owns it now: one another user made and gave to
// root stays, one root made and gave away goes.
TEST(StationProcRules, ARecordedObjectIsRemovedOnlyWhileRootMadeIt) {
    std::random_device draw;
    const auto make = [&](qztest::IpcKind kind, key_t key) {
        switch (kind) {
        case qztest::IpcKind::shm: return shmget(key, 64, IPC_CREAT | IPC_EXCL | 0600);
        case qztest::IpcKind::sem: return semget(key, 1, IPC_CREAT | IPC_EXCL | 0600);
        case qztest::IpcKind::msg: return msgget(key, IPC_CREAT | IPC_EXCL | 0600);
        }
        return -1;
    };
    // The object's owner set to uid (its creator stays).
    const auto giveTo = [](qztest::IpcKind kind, int id, uid_t uid) {
        switch (kind) {
        case qztest::IpcKind::shm: {
            shmid_ds ds{};
            if (shmctl(id, IPC_STAT, &ds) != 0) return false;
            ds.shm_perm.uid = uid;
            return shmctl(id, IPC_SET, &ds) == 0;
        }
        case qztest::IpcKind::sem: {
            semid_ds ds{};
            if (semctl(id, 0, IPC_STAT, &ds) != 0) return false;
            ds.sem_perm.uid = uid;
            return semctl(id, 0, IPC_SET, &ds) == 0;
        }
        case qztest::IpcKind::msg: {
            msqid_ds ds{};
            if (msgctl(id, IPC_STAT, &ds) != 0) return false;
            ds.msg_perm.uid = uid;
            return msgctl(id, IPC_SET, &ds) == 0;
        }
        }
        return false;
    };
    const auto there = [](qztest::IpcKind kind, int id) {
        switch (kind) {
        case qztest::IpcKind::shm: { shmid_ds ds{}; return shmctl(id, IPC_STAT, &ds) == 0; }
        case qztest::IpcKind::sem: { semid_ds ds{}; return semctl(id, 0, IPC_STAT, &ds) == 0; }
        case qztest::IpcKind::msg: { msqid_ds ds{}; return msgctl(id, IPC_STAT, &ds) == 0; }
        }
        return false;
    };
    mkdir(kRoot.c_str(), 0755);
    mkdir((kRoot + "/pids").c_str(), 0755);
    const struct {
        qztest::IpcKind kind;
        char letter;
    } kinds[] = {{qztest::IpcKind::shm, 'm'}, {qztest::IpcKind::sem, 's'}, {qztest::IpcKind::msg, 'q'}};
    for (const auto& k : kinds) {
        for (const bool rootMadeIt : {true, false}) {
            SCOPED_TRACE(std::string(1, k.letter) + (rootMadeIt ? ", made by root, given to nobody"
                                                               : ", made by nobody, given to root"));
            const key_t key = static_cast<key_t>(draw() & 0x7fffffff);
            int id;
            if (rootMadeIt) {
                id = make(k.kind, key);
                ASSERT_GE(id, 0);
                ASSERT_TRUE(giveTo(k.kind, id, 65534));
            } else {
                id = qztest::madeAs({}, [&] {
                    const int made = make(k.kind, key);
                    return made >= 0 && giveTo(k.kind, made, 0) ? made : -1;
                });
                ASSERT_GE(id, 0);
            }
            key_t recordedKey = 0;
            long long ctime = 0;
            ASSERT_TRUE(qztest::ipcIdentity(id, k.kind, &recordedKey, &ctime));
            const std::string name = std::string("rule.") + k.letter;
            qztest::writeIpcRecord(name.c_str(), k.letter, id, recordedKey, ctime);
            const qztest::RunResult r = rules("remove_recorded_ipc \"$1\"", {name});
            EXPECT_EQ(0, r.exitCode()) << r.err;
            EXPECT_EQ(!rootMadeIt, there(k.kind, id)) << r.err;
            unlink((kRoot + "/pids/ipc." + name).c_str());
            if (!there(k.kind, id)) continue;
            if (k.kind == qztest::IpcKind::shm) shmctl(id, IPC_RMID, nullptr);
            if (k.kind == qztest::IpcKind::sem) semctl(id, 0, IPC_RMID);
            if (k.kind == qztest::IpcKind::msg) msgctl(id, IPC_RMID, nullptr);
        }
    }
}

}  // namespace
