// Which processes root's tools take for the station's: root's alone. Another
// user (nobody, or a member of qz) runs the installed programs as itself,
// held by a preload that ignores SIGTERM and maps a removed file whose name
// holds " /usr/QZ/lib/": root's start, its map launcher and its uninstall
// neither signal it nor stop, refuse or skip anything of root's for it. An
// upgrade names what it leaves: another user's map program of the old
// build, a program started by hand that ended with its daemons, the command
// that turns the tracing that was on back on.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "installed_station.h"
#include "qztest.h"
#include "squatter.h"

namespace {

using installed::kRoot;
using installed::kTools;
using installed::tool;

const std::string kNotes = "/tmp/held";

// Who runs a held process: setpriv's options for the identity.
struct User {
    const char* what;
    std::vector<std::string> identity;  // empty: root, as the test
};

std::vector<User> users() {
    const group* qz = getgrnam("qz");
    const std::string member = qz ? "--groups=" + std::to_string(qz->gr_gid) : "--clear-groups";
    return {
        {"root", {}},
        {"nobody", {"--reuid=65534", "--regid=65534", "--clear-groups"}},
        {"a member of qz", {"--reuid=65534", "--regid=65534", member}},
    };
}

bool ready(pid_t pid) {
    struct stat st {};
    return stat((kNotes + "/ready." + std::to_string(pid)).c_str(), &st) == 0;
}

// Whether a held process was sent SIGTERM, SIGINT or SIGHUP.
bool signalled(pid_t pid) {
    struct stat st {};
    return stat((kNotes + "/signals." + std::to_string(pid)).c_str(), &st) == 0;
}

// An installed program run as the user and held by the preload (see
// held_program.cpp) once it is ready; -1 when it never was.
pid_t hold(const User& user, const std::string& program, std::vector<std::string> env = {}) {
    mkdir(kNotes.c_str(), 01777);
    chmod(kNotes.c_str(), 01777);
    std::vector<std::string> argv;
    if (!user.identity.empty()) {
        argv.push_back("/usr/bin/setpriv");
        argv.insert(argv.end(), user.identity.begin(), user.identity.end());
    }
    argv.push_back(program);
    env.insert(env.end(), {"LD_PRELOAD=" QZ_HELD_PRELOAD, "ASAN_OPTIONS=verify_asan_link_order=0",
                           "QZ_HELD_NOTES=" + kNotes, "QZ_HELD_PROGRAM=" + program});
    const pid_t pid = qztest::startProgram(argv, env);
    if (pid > 0 && qztest::eventually([pid, &program] { return ready(pid) && qztest::executableOf(pid) == program; }, 30000))
        return pid;
    if (pid > 0) qztest::stopProgram(pid, SIGKILL);
    return -1;
}

// The shared rule's answers for a process: "station" when root's tools
// take it for a process of the station, "replaced" when they take it to
// run the build installed before.
std::string judged(pid_t pid) {
    const qztest::RunResult r = qztest::runProgram(
        {"/bin/sh", "-c",
         "prefix=/usr/QZ; . '" + kTools + "station-procs.shlib'; station_program \"$1\" >/dev/null && echo station;"
         " runs_replaced \"$1\" && echo replaced; exit 0",
         "sh", std::to_string(pid)});
    return r.out + r.err;
}

// Each process held as each user, with each kind of removed file mapped:
// only root's processes are the station's, and only a mapping whose path is
// the installation's own replaced library or program makes one run the
// build installed before.
TEST(StationProcs, OnlyRootsProcessesHoldingTheInstallationsOwnReplacedFilesRunTheBuildBefore) {
    // The group the installation makes, for the member's rows.
    if (!getgrnam("qz")) {
        ASSERT_TRUE(qztest::overlayGroup("qz", 4321));
    }
    const struct {
        const char* map;  // the removed file the process holds, "" none
        bool replaced;    // for root's process
    } maps[] = {
        {"", false},
        {"/tmp/held-lib /usr/QZ/lib/libntl.so", false},
        {"/tmp/usr/QZ/lib/libntl.so", false},
        {"/usr/QZ/lib/libheld.so", true},
        {"/usr/QZ/bin/held-helper", true},
    };
    int held = 0;
    for (const User& user : users()) {
        for (const auto& m : maps) {
            // Only root may put a file in the installation's directories.
            if (!user.identity.empty() && std::string(m.map).compare(0, 8, "/usr/QZ/") == 0) continue;
            SCOPED_TRACE(std::string(user.what) + ", holding " + (*m.map ? m.map : "nothing removed"));
            // Each process its own directories in /tmp: another user's
            // would not be its to write.
            std::string path = m.map;
            if (path.compare(0, 5, "/tmp/") == 0) path.insert(5, std::to_string(++held) + "/");
            std::vector<std::string> env;
            if (!path.empty()) env.push_back("QZ_HELD_MAP=" + path);
            const pid_t pid = hold(user, kRoot + "/bin/qzspmd", env);
            ASSERT_GT(pid, 0);
            const bool root = user.identity.empty();
            EXPECT_EQ(std::string(root ? "station\n" : "") + (root && m.replaced ? "replaced\n" : ""), judged(pid));
            qztest::stopProgram(pid, SIGKILL);
        }
    }
}

// A process held by its pid and start time gets a signal only while it is
// still the process judged: a pid another process took since (another
// start time) or another user's process is left alone.
TEST(StationProcs, ASignalGoesOnlyToTheProcessAsJudged) {
    const pid_t roots = hold(users()[0], kRoot + "/bin/qzspmd");
    const pid_t nobodys = hold(users()[1], kRoot + "/bin/qzspmd");
    ASSERT_GT(roots, 0);
    ASSERT_GT(nobodys, 0);
    const auto send = [](pid_t pid, long long startShift) {
        return qztest::runProgram(
                   {"/bin/sh", "-c",
                    "prefix=/usr/QZ; . '" + kTools + "station-procs.shlib'; h=$(pid_and_start \"$1\") || exit 1;"
                    " send TERM '' \"$1:$((${h#*:} + $2))\"",
                    "sh", std::to_string(pid), std::to_string(startShift)})
            .exitCode();
    };
    EXPECT_EQ(0, send(roots, 1));
    EXPECT_EQ(0, send(nobodys, 0));
    EXPECT_FALSE(signalled(roots)) << "a pid that another process took since was signalled";
    EXPECT_FALSE(signalled(nobodys)) << "another user's process was signalled";
    EXPECT_EQ(0, send(roots, 0));
    EXPECT_TRUE(qztest::eventually([roots] { return signalled(roots); }, 10000)) << "root's own was not signalled";
    qztest::stopProgram(roots, SIGKILL);
    qztest::stopProgram(nobodys, SIGKILL);
}

// The pid after the text in a script's output, 0 for none.
pid_t pidAfter(const std::string& out, const std::string& text) {
    const size_t at = out.find(text);
    if (at == std::string::npos) return 0;
    const size_t pid = out.find(", pid ", at);
    return pid == std::string::npos ? 0 : static_cast<pid_t>(std::atoi(out.c_str() + pid + 6));
}

qztest::RunResult step(const std::string& script, const std::vector<std::string>& args,
                       const std::vector<std::string>& env = {}) {
    return qztest::runScript(kTools + script, args, env, 300000);
}

// The daemons qzstatus lists running, by name.
std::map<std::string, pid_t> daemonsRunning() {
    std::map<std::string, pid_t> found;
    std::istringstream in(tool("qzstatus").out);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(": running, pid ");
        if (at != std::string::npos) found[line.substr(0, at)] = std::atoi(line.c_str() + at + 15);
    }
    return found;
}

std::string listed(const std::map<std::string, pid_t>& daemons) {
    std::string s;
    for (const auto& [name, pid] : daemons) s += name + " " + std::to_string(pid) + "\n";
    return s;
}

std::vector<pid_t> rootsMapPrograms() {
    std::vector<pid_t> found;
    for (pid_t p : qztest::programsRunning([](const std::string& p) { return p == kRoot + "/bin/qzw_binary"; })) {
        struct stat st {};
        if (stat(("/proc/" + std::to_string(p)).c_str(), &st) == 0 && st.st_uid == 0) found.push_back(p);
    }
    return found;
}

// Each of the station's program kinds run by nobody and by a member, held
// as the squatter holds it (on root's display, for the map program), and
// then each of root's tools that judge the station's processes: the start
// over the running station, the map launcher's stop and start, the
// uninstall. None signals a squatter, and each does for root's station
// what it does with nobody else there.
TEST(StationProcs, AnotherUsersProcessesOfTheStationsProgramsMoveNothingOfRoots) {
    ASSERT_EQ(0, step("install-station.sh", {QZ_BUILD_DIR, kRoot}).exitCode());
    const qztest::RunResult started = step("run-station.sh", {kRoot});
    ASSERT_EQ(0, started.exitCode()) << started.out;
    const std::string display = installed::operatorDisplay(started.out);
    ASSERT_FALSE(display.empty()) << started.out;
    const std::string authority = kRoot + "/pids/qzw_run.xauth";
    const pid_t map = pidAfter(started.out, "map program on :");
    ASSERT_GT(map, 0) << started.out;
    const std::map<std::string, pid_t> daemons = daemonsRunning();
    ASSERT_GT(daemons.size(), 5u) << listed(daemons);

    std::vector<std::pair<std::string, pid_t>> squatters;
    int n = 0;
    for (const char* program : {"qzspmd", "zrsecltd", "ntl_reader", "qzw_binary"}) {
        for (const User& user : users()) {
            if (user.identity.empty()) continue;
            const std::string what = std::string(program) + " of " + user.what;
            const pid_t pid = hold(user, kRoot + "/bin/" + program,
                                   {"QZ_HELD_MAP=/tmp/held-" + std::to_string(++n) + " /usr/QZ/lib/libntl.so",
                                    "DISPLAY=" + display});
            ASSERT_GT(pid, 0) << what;
            squatters.emplace_back(what, pid);
        }
    }

    const std::vector<std::string> display_env = {"DISPLAY=" + display, "XAUTHORITY=" + authority};
    const struct {
        const char* caller;
        std::function<void()> run;
    } callers[] = {
        {"run-station.sh over the running station",
         [&] {
             const qztest::RunResult r = step("run-station.sh", {kRoot});
             EXPECT_EQ(0, r.exitCode()) << r.out;
             EXPECT_EQ(std::string::npos, r.out.find("installed before")) << r.out;
             EXPECT_NE(std::string::npos, r.out.find("map program already runs on " + display + ", pid " +
                                                     std::to_string(map) + ";"))
                 << r.out;
             EXPECT_EQ(listed(daemons), listed(daemonsRunning()));
             EXPECT_TRUE(qztest::processAlive(map));
         }},
        {"run-map.sh --stop, then run-map.sh on root's display",
         [&] {
             const qztest::RunResult stopped = step("run-map.sh", {"--stop", kRoot}, display_env);
             EXPECT_EQ(0, stopped.exitCode()) << stopped.out;
             EXPECT_EQ("map program, pid " + std::to_string(map) + ", ended\n", stopped.out);
             EXPECT_TRUE(qztest::eventually([&] { return !qztest::processAlive(map); }, 30000));
             const qztest::RunResult again = step("run-map.sh", {kRoot}, display_env);
             EXPECT_EQ(0, again.exitCode()) << again.out;
             const pid_t mine = pidAfter(again.out, "map program on " + display);
             EXPECT_GT(mine, 0) << again.out;
             EXPECT_EQ(std::vector<pid_t>{mine}, rootsMapPrograms()) << again.out;
         }},
        {"uninstall-station.sh",
         [&] {
             const qztest::RunResult r = step("uninstall-station.sh", {kRoot});
             EXPECT_EQ(0, r.exitCode()) << r.out;
             EXPECT_NE(std::string::npos, r.out.find("The station is stopped and removed from /usr/QZ.\n")) << r.out;
             for (const auto& [what, pid] : squatters)
                 EXPECT_NE(std::string::npos, r.out.find("uninstall: pid " + std::to_string(pid) + " "))
                     << what << " is not named\n" << r.out;
             EXPECT_TRUE(rootsMapPrograms().empty());
             struct stat st {};
             EXPECT_NE(0, stat((kRoot + "/bin/qzstart").c_str(), &st));
         }},
    };
    for (const auto& c : callers) {
        SCOPED_TRACE(c.caller);
        c.run();
        for (const auto& [what, pid] : squatters) {
            EXPECT_TRUE(qztest::processAlive(pid)) << what;
            EXPECT_FALSE(signalled(pid)) << what << " was signalled";
        }
    }
    for (const auto& [what, pid] : squatters) qztest::stopProgram(pid, SIGKILL);
}

// The subsystem lines of the trace section of tracectl -ss, in order.
std::string tracedSubsystems() {
    const std::string report = tool("tracectl", {"-ss"}).out;
    const size_t at = report.find("Tracing Information:");
    std::vector<std::string> lines;
    std::istringstream in(at == std::string::npos ? "" : report.substr(at));
    bool listing = false;
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 15, "Subsystem Name:") == 0) {
            listing = true;
        } else if (listing && !line.empty()) {
            std::istringstream words(line);
            std::string name, mask;
            words >> name >> mask;
            lines.push_back(name + " " + mask);
        }
    }
    std::sort(lines.begin(), lines.end());
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// The commands the start prints to turn the tracing that was on back on,
// each as its words.
std::vector<std::vector<std::string>> tracingCommands(const std::string& out) {
    std::vector<std::vector<std::string>> commands;
    const size_t at = out.find("  It is turned on again with:\n");
    if (at == std::string::npos) return commands;
    std::istringstream in(out.substr(at));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && line.compare(0, 4, "    ") == 0) {
        std::istringstream words(line);
        std::vector<std::string> argv;
        for (std::string w; words >> w;) argv.push_back(w);
        commands.push_back(argv);
    }
    return commands;
}

// An upgrade (each program that runs and each library replaced by another
// file at its name, then the installation) over a station with an
// operator's map program of its own running, a program of the station
// started by hand that ends with the process manager, and tracing on at two
// masks: the start restarts root's station, names the operator's program and
// leaves it running, names the program that ended and says so in its status,
// and prints the commands that turn the tracing back on as it was.
TEST(StationProcs, AnUpgradeNamesWhatItLeavesAndHowToTurnTracingOnAgain) {
    // The trace facility's generation word as an installation made it while
    // the group qz could not be looked up yet: root's, of group root, mode
    // 0600, recorded. The station's start makes its own in its place, and
    // the purge at the end leaves no object of the station.
    std::random_device draw;
    const int earlier = shmget(static_cast<key_t>(draw() & 0x7fffffff), 64, IPC_CREAT | IPC_EXCL | 0600);
    ASSERT_GE(earlier, 0);
    key_t key = 0;
    long long ctime = 0;
    ASSERT_TRUE(qztest::ipcIdentity(earlier, qztest::IpcKind::shm, &key, &ctime));
    qztest::writeIpcRecord("ntl.generation", 'm', earlier, key, ctime);

    ASSERT_EQ(0, step("install-station.sh", {QZ_BUILD_DIR, kRoot}).exitCode());
    const qztest::RunResult started = step("run-station.sh", {kRoot});
    ASSERT_EQ(0, started.exitCode()) << started.out;
    const std::string display = installed::operatorDisplay(started.out);
    ASSERT_FALSE(display.empty()) << started.out;
    const pid_t manager = installed::runningPid("pmd") > 0 ? qztest::parentOf(installed::runningPid("pmd")) : 0;
    ASSERT_GT(manager, 0) << tool("qzstatus").out;
    ASSERT_EQ(kRoot + "/bin/qzspmd", qztest::executableOf(manager));
    for (const std::vector<std::string>& on :
         {std::vector<std::string>{"-tn", "PROC", "-e", "QZW", "SNMP", "-f", "/tmp/uptrace"},
          std::vector<std::string>{"-tn", "STATE", "ERROR", "-e", "SECURITY"}}) {
        const qztest::RunResult r = tool("tracectl", on);
        ASSERT_EQ(0, r.exitCode()) << r.out << r.err;
    }
    const std::string traced = tracedSubsystems();
    ASSERT_NE(std::string::npos, traced.find("SECURITY ")) << traced;

    const pid_t operators = hold(users()[1], kRoot + "/bin/qzw_binary", {"DISPLAY=" + display});
    ASSERT_GT(operators, 0);
    const pid_t byHand = hold(users()[0], kRoot + "/bin/opmail", {"QZ_HELD_UNTIL=" + std::to_string(manager)});
    ASSERT_GT(byHand, 0);
    // A program of no installation whose name holds terminal control
    // sequences, with a library of the station loaded.
    const std::string controls = "/tmp/held\033]0;owned\007\033[2J";
    ASSERT_EQ(0, system(("cp /bin/sleep '" + controls + "'").c_str()));
    const pid_t loaded = hold(users()[0], controls, {"QZ_HELD_MAP=/usr/QZ/lib/libheld.so"});
    ASSERT_GT(loaded, 0);

    // Another build's files in place of everything that runs.
    std::string files;
    for (pid_t p : qztest::processesRunning([](const std::string& p) { return p.compare(0, 8, "/usr/QZ/") == 0; }))
        files += " '" + qztest::executableOf(p) + "'";
    const std::string other = "for f in $(printf '%s\\n'" + files +
                              " | sort -u) /usr/QZ/lib/*.so*; do cp \"$f\" \"$f.other\" && printf x >>\"$f.other\" &&"
                              " mv -f \"$f.other\" \"$f\" || exit 1; done";
    ASSERT_EQ(0, system(other.c_str())) << other;
    ASSERT_EQ(0, step("install-station.sh", {QZ_BUILD_DIR, kRoot}).exitCode());

    const qztest::RunResult upgraded = step("run-station.sh", {kRoot});
    EXPECT_EQ(1, upgraded.exitCode()) << upgraded.out;
    EXPECT_NE(std::string::npos, upgraded.out.find("The process manager (pid " + std::to_string(manager) + ")"))
        << upgraded.out;
    EXPECT_NE(std::string::npos,
              upgraded.out.find("run-station: these programs of the station, started by hand, ended with the build "
                                "installed before; start them again:\n  " +
                                std::to_string(byHand) + " /usr/QZ/bin/opmail\n"))
        << upgraded.out;
    EXPECT_EQ(std::string::npos, upgraded.out.find("Every process of the station runs the installed build.")) << upgraded.out;
    EXPECT_NE(std::string::npos,
              upgraded.out.find("run-station: pid " + std::to_string(operators) +
                                " /usr/QZ/bin/qzw_binary (uid 65534) runs the build installed before as another user"))
        << upgraded.out;
    EXPECT_NE(std::string::npos,
              upgraded.out.find("run-station: pid " + std::to_string(loaded) +
                                " /tmp/held\\033]0;owned\\007\\033[2J runs the station's libraries as installed before"))
        << upgraded.out;
    EXPECT_EQ(std::string::npos, upgraded.out.find('\033')) << "a control character reached the terminal";
    EXPECT_TRUE(qztest::processAlive(operators));
    EXPECT_FALSE(signalled(operators));
    EXPECT_FALSE(signalled(byHand)) << "the program started by hand ended with the manager, not by a signal";

    EXPECT_EQ("", tracedSubsystems());
    const std::vector<std::vector<std::string>> commands = tracingCommands(upgraded.out);
    ASSERT_EQ(2u, commands.size()) << upgraded.out;
    for (const std::vector<std::string>& c : commands) {
        const qztest::RunResult r = qztest::runProgram(c, "", {}, 60000);
        EXPECT_EQ(0, r.exitCode()) << r.out << r.err;
    }
    EXPECT_EQ(traced, tracedSubsystems()) << upgraded.out;
    EXPECT_NE(std::string::npos, tool("tracectl", {"-ss"}).out.find("/tmp/uptrace")) << tool("tracectl", {"-ss"}).out;
    qztest::stopProgram(operators, SIGKILL);
    qztest::stopProgram(loaded, SIGKILL);
    const qztest::RunResult purged = qztest::runScript(kTools + "uninstall-station.sh", {kRoot}, {"PURGE=1"}, 300000);
    EXPECT_EQ(0, purged.exitCode()) << purged.out;
    EXPECT_TRUE(qztest::eventually([] { return installed::sysvIpc().empty(); }, 30000)) << installed::sysvIpc();
}

}  // namespace
