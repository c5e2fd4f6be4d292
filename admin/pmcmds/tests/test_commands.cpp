// The commands against our process manager, for real: qzstart forks qzspmd,
// which starts test daemons from the start-up file; the tests read what the
// daemons recorded and what the commands printed and returned.
#include <gtest/gtest.h>
#include <limits.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "pmtest.h"
#include "qzsproto.h"
#include "qztest.h"

namespace {

// Whether the manager's set, as root's record names it, is there.
bool managerSetThere() {
    // The record is read as one kind character followed by the set's id. A file that is not there,
    // or one that does not yield both fields, counts as no set.
    FILE* f = fopen("/usr/QZ/pids/ipc." QZS_PMD_SEM_RECORD, "r");
    if (f == nullptr) return false;
    char kind = 0;
    int id = -1;
    const bool read = fscanf(f, "%c %d", &kind, &id) == 2;
    fclose(f);
    // The record can outlast the set it names, so the id is tried as well: GETVAL gives -1 once
    // the set is removed, and 0 or more while it exists.
    return read && semctl(id, 0, GETVAL) >= 0;
}

using qztest::binPath;
using qztest::runProgram;
using qztest::RunResult;

using pmtest::helperPath;
using pmtest::kRecord;
using pmtest::kWork;
using pmtest::pidFromFile;

// Ended, or a zombie nobody has reaped yet.
bool gone(pid_t pid) {
    // Signal 0 delivers nothing and only asks whether the process can be signalled. A pid of 0,
    // which pidFromFile gives when it finds none, must not reach kill, where 0 and negative
    // numbers address process groups.
    if (pid <= 0 || kill(pid, 0) < 0) return true;
    // Plain read(2): the process may end between open and read, which a
    // stream turns into an exception.
    std::string all;
    int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    // The process was there for kill but has been reaped since, so its /proc entry is gone.
    if (fd < 0) return true;
    char buf[512];
    ssize_t n = read(fd, buf, sizeof buf);
    close(fd);
    if (n <= 0) return true;
    all.assign(buf, static_cast<size_t>(n));
    // The command name stands in parentheses and may hold spaces or a ')' of its own, so the last
    // ')' is the one to look for. In "42 (a) b) Z 1" it is followed by a space and then by the
    // state letter, at paren + 2.
    auto paren = all.rfind(')');
    return paren != std::string::npos && paren + 2 < all.size() && all[paren + 2] == 'Z';
}

// The record is read afresh on each call while daemons may still append to it. A test that
// compares the positions of two lines therefore takes one snapshot and searches that twice.
std::vector<std::string> recordLines() {
    std::istringstream in(qztest::readFile(kRecord));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Gives the first position of an equal line, or -1. Since -1 is below every real position, an "a
// before b" check needs its own proof that a is there; a missing b makes the comparison fail by
// itself.
int indexOf(const std::vector<std::string>& lines, const std::string& line) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line) return static_cast<int>(i);
    return -1;
}

// Whole lines are compared, so "exec pm" does not match "exec pma".
bool recorded(const std::string& line) { return indexOf(recordLines(), line) >= 0; }

// Each test builds start-up lines with daemon(), writes them with writeStartupFile() and then runs
// the real commands. What the daemons did is read back from the shared record file and from their
// pid files, and TearDown ends whatever the test left running, using the names that daemon()
// collected.
class Commands : public ::testing::Test {
protected:
    // The directory is usually there from the test before, so the result of mkdir is not looked
    // at. The record is emptied because a line left by an earlier test would satisfy recorded().
    void SetUp() override {
        mkdir(kWork.c_str(), 0755);
        qztest::writeFile(kRecord, "");
    }

    // The manager goes first: it brings back a daemon that is killed under it, so killing the
    // daemons before it could leave new ones behind.
    void TearDown() override {
        pid_t manager = pidFromFile("/usr/QZ/pids/qzspmd.pid");
        if (manager > 0 && !gone(manager)) {
            kill(manager, SIGTERM);
            // SIGTERM lets the manager end in its own way; SIGKILL follows only when it is still
            // there after the wait.
            if (!qztest::eventually([&] { return gone(manager); }, 40000)) kill(manager, SIGKILL);
        }
        // The list also holds daemons that were never started. Without a pid file their pid reads
        // as 0, and the test for pid > 0 passes over them.
        for (const std::string& n : daemons_) {
            pid_t pid = pidFromFile(kRecord + "." + n + ".pid");
            if (pid > 0 && !gone(pid)) kill(pid, SIGKILL);
        }
        // Printed now because the SetUp of the next test empties the record.
        if (HasFailure()) {
            std::fprintf(stderr, "--- qzspmd.log\n%s--- record\n%s",
                         qztest::readFile("/usr/QZ/log/qzspmd.log").c_str(), qztest::readFile(kRecord).c_str());
        }
    }

    // A start-up file line for a test daemon run in the given mode.
    std::string daemon(const std::string& name, const std::string& flag, const std::string& depends = "",
                       const std::string& mode = "", int timeout = 0) {
        // The shell replaces itself with the daemon through exec, which keeps the pid. The process
        // the manager started is thus the one that writes the pid file, and the tests can compare
        // that pid with the one in a status reply.
        std::string script = kWork + "/" + name + ".sh";
        qztest::writeFile(script, "#!/bin/sh\nexec " + helperPath("pmcmds_pmtestd") + " " + name + " " +
                                      kRecord + " " + mode + "\n",
                          0755);
        // Remembered when the line is made, not when the daemon starts, so TearDown also finds a
        // daemon whose start went wrong halfway.
        daemons_.push_back(name);
        std::string t = timeout > 0 ? std::to_string(timeout) : "";
        // The mode goes into the script and not into this line. For daemon("pmslow",
        // "QZs_YES_START", "", "silent", 600) the line is
        // "0:pmslow:/tmp/pm/pmslow.sh:QZs_YES_START:::QZs_WELL_BEHAVED:600::"; a timeout of 0
        // leaves its field empty.
        return "0:" + name + ":" + script + ":" + flag + ":" + depends + "::QZs_WELL_BEHAVED:" + t + "::\n";
    }

    // Each test joins the lines of all its daemons and writes them in one call, before its first
    // command.
    void writeStartupFile(const std::string& lines) { qztest::writeFile("/usr/QZ/conf/qzsuf", lines); }

    // The arguments come by value, so putting the program's path in front as argv[0] does not
    // touch the caller's list.
    RunResult run(const std::string& command, std::vector<std::string> args = {}) {
        args.insert(args.begin(), binPath(command));
        return runProgram(args, "", {}, 90000);
    }

    // This is the pid the daemon wrote itself, so it changes when the daemon is started again. A
    // test that needs the old one has to keep it.
    pid_t daemonPid(const std::string& name) { return pidFromFile(kRecord + "." + name + ".pid"); }

    // Names given to daemon() in this test, for TearDown.
    std::vector<std::string> daemons_;
};

// One manager is taken through its whole life here, and each step relies on the state the step
// before it left: the second qzstart, for instance, finds two daemons already running because the
// first started them.
TEST_F(Commands, StartStatusPauseResumeStopInDependencyOrder) {
    // b is listed first but depends on a, so a must be up before b is run.
    writeStartupFile(daemon("pmb", "QZs_YES_START", "pma") + daemon("pma", "QZs_YES_START") +
                     daemon("pmidle", "QZs_NO_START"));

    RunResult start = run("qzstart");
    ASSERT_EQ(0, start.exitCode()) << start.out << start.err;
    // The count is 2 and not 3 because pmidle is marked QZs_NO_START and a plain qzstart passes
    // over it.
    EXPECT_NE(std::string::npos, start.out.find("qzspmd: 2 object managers started (pma, pmb)\n")) << start.out;
    EXPECT_EQ(std::string::npos, start.out.find("pma: started")) << "SUCCESS replies shown without -v";
    auto lines = recordLines();
    // Without this a missing "ready pma" would give -1 and pass the comparison below.
    ASSERT_GE(indexOf(lines, "ready pma"), 0);
    EXPECT_LT(indexOf(lines, "ready pma"), indexOf(lines, "exec pmb"));
    EXPECT_FALSE(recorded("exec pmidle"));

    RunResult status = run("qzstatus");
    ASSERT_EQ(0, status.exitCode()) << status.err;
    EXPECT_NE(std::string::npos, status.out.find("pma: running, pid " + std::to_string(daemonPid("pma"))))
        << status.out;
    EXPECT_NE(std::string::npos, status.out.find("pmb: running, pid " + std::to_string(daemonPid("pmb"))));
    EXPECT_NE(std::string::npos, status.out.find("pmidle: not running"));

    // A pause prints nothing when it succeeds, so the record, written by the daemons themselves,
    // is the evidence that it reached both of them.
    RunResult pause = run("zrpause");
    EXPECT_EQ(0, pause.exitCode()) << pause.out << pause.err;
    EXPECT_EQ("", pause.out) << "a pause's DONE is not shown";
    EXPECT_TRUE(recorded("pause pma"));
    EXPECT_TRUE(recorded("pause pmb"));
    EXPECT_NE(std::string::npos, run("qzstatus", {"pma"}).out.find("pma: paused"));

    RunResult resume = run("zrresume");
    EXPECT_EQ(0, resume.exitCode()) << resume.out << resume.err;
    EXPECT_EQ("", resume.out);
    EXPECT_TRUE(recorded("resume pma"));
    EXPECT_TRUE(recorded("resume pmb"));

    // A start says which it began and which ran already.
    RunResult again = run("qzstart");
    EXPECT_EQ(0, again.exitCode()) << again.out << again.err;
    EXPECT_NE(std::string::npos, again.out.find("qzspmd: 0 object managers started, 2 already running (pma, pmb)\n"))
        << again.out;
    // Naming pmidle starts it in spite of its QZs_NO_START, while pma only adds to the count of
    // those already running.
    RunResult idle = run("qzstart", {"pmidle", "pma"});
    EXPECT_EQ(0, idle.exitCode()) << idle.out << idle.err;
    EXPECT_NE(std::string::npos, idle.out.find("qzspmd: 1 object manager started (pmidle), 1 already running (pma)\n"))
        << idle.out;

    // Read before the stop, since the manager is expected to end with it and its pid file need not
    // outlast it.
    pid_t manager = pidFromFile("/usr/QZ/pids/qzspmd.pid");
    RunResult stop = run("qzstop", {"-v"});
    EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err;
    EXPECT_NE(std::string::npos, stop.out.find("pmb: stopped\n")) << stop.out;
    lines = recordLines();
    ASSERT_GE(indexOf(lines, "exit pmb"), 0);
    EXPECT_LT(indexOf(lines, "exit pmb"), indexOf(lines, "exit pma")) << "dependents stop first";
    EXPECT_TRUE(gone(daemonPid("pma")));
    EXPECT_TRUE(gone(daemonPid("pmb")));
    // Nothing is left to manage after a plain qzstop: the manager ends too.
    EXPECT_TRUE(qztest::eventually([&] { return gone(manager); }, 20000));
}

// Without -v a command shows its failures, and a start its DONE too; the
// words of a stop are for whoever asks with -v. A status counts only the
// daemons the start-up file has.
TEST_F(Commands, RepliesShownAsAskedAndStatusCountsOnlyKnownDaemons) {
    writeStartupFile(daemon("pma", "QZs_YES_START") + daemon("pmb", "QZs_YES_START"));
    ASSERT_EQ(0, run("qzstart").exitCode());

    // The unknown name costs one failure, exit status 1, but does not keep pma from being
    // reported.
    RunResult status = run("qzstatus", {"nosuchd", "pma"});
    EXPECT_EQ(1, status.exitCode()) << status.out << status.err;
    EXPECT_NE(std::string::npos, status.out.find("nosuchd: not in the start-up file\n")) << status.out;
    EXPECT_NE(std::string::npos, status.out.find("pma: running")) << status.out;
    // pmb is running too but was not asked for, and nosuchd is not in the file, so only pma is
    // counted.
    EXPECT_NE(std::string::npos, status.out.find("): 1 object manager, 1 running\n")) << status.out;
    RunResult none = run("qzstatus", {"nosuchd"});
    EXPECT_EQ(1, none.exitCode()) << none.out;
    EXPECT_NE(std::string::npos, none.out.find("): 0 object managers, 0 running\n")) << none.out;

    // With no output to go by, the "exit pmb" line in the record shows that the silent stop did
    // its work.
    RunResult quiet = run("qzstop", {"pmb"});
    EXPECT_EQ(0, quiet.exitCode()) << quiet.out << quiet.err;
    EXPECT_EQ("", quiet.out);
    EXPECT_TRUE(recorded("exit pmb"));
    RunResult told = run("qzstop", {"-v", "pma"});
    EXPECT_EQ(0, told.exitCode()) << told.out << told.err;
    EXPECT_NE(std::string::npos, told.out.find("qzspmd: 1 object manager stopped (pma)\n")) << told.out;
    // A failure is shown without -v, and counted.
    RunResult unknown = run("qzstop", {"nosuchd"});
    EXPECT_EQ(1, unknown.exitCode()) << unknown.out;
    EXPECT_NE(std::string::npos, unknown.out.find("nosuchd: not in the start-up file")) << unknown.out;
}

// A mistyped option is refused before anything is asked of the manager: the
// daemons keep running under the same processes.
TEST_F(Commands, UnknownOptionsLeaveTheRunningStationAlone) {
    // pmidle is in the file only to give an accepted "qzstart -x pmidle" something to start; its
    // "exec" line would then appear in the record.
    writeStartupFile(daemon("pma", "QZs_YES_START") + daemon("pmidle", "QZs_NO_START"));
    ASSERT_EQ(0, run("qzstart").exitCode());
    const pid_t pma = daemonPid("pma");
    ASSERT_GT(pma, 0);

    struct Refused {
        const char* command;
        std::vector<std::string> args;
        // Looked for as a part of stderr, so a row may give just the beginning of the usage text.
        const char* usage;
    };
    // In the second row the bad option stands between a good one and a known name, which shows
    // that the whole command is refused and not just the one word. The -o of the third row is an
    // option of qzstart but not of qzstop.
    for (const Refused& c : {Refused{"qzstop", {"-x"}, "syntax: qzstop\n    [-d]\n    [-v]\n"},
                             Refused{"qzstop", {"-v", "--all", "pma"}, "syntax: qzstop\n"},
                             Refused{"qzstop", {"-o", "/bin/true"}, "syntax: qzstop\n"},
                             Refused{"qzstatus", {"-x"}, "syntax: qzstatus\n    [-d]\n"},
                             Refused{"qzstart", {"-x", "pmidle"}, "syntax: qzstart\n"}}) {
        const RunResult r = run(c.command, c.args);
        EXPECT_EQ(1, r.exitCode()) << c.command << " " << c.args[0] << "\n" << r.out << r.err;
        EXPECT_NE(std::string::npos, r.err.find(c.usage)) << c.command << " " << c.args[0] << "\n" << r.err;
    }
    EXPECT_FALSE(gone(pma));
    EXPECT_FALSE(recorded("exec pmidle"));
    const RunResult status = run("qzstatus");
    // The pid was taken before the refused commands, so finding it here rules out a stop followed
    // by a new start.
    EXPECT_NE(std::string::npos, status.out.find("pma: running, pid " + std::to_string(pma))) << status.out;
}

// With no manager running, qzstart hands an option it does not know to the
// manager it starts, which refuses it: no daemon starts.
TEST_F(Commands, AnOptionNoneKnowsStartsNothing) {
    writeStartupFile(daemon("pma", "QZs_YES_START"));
    const RunResult r = run("qzstart", {"-x"});
    // The tests expect 101 when a command finds no manager to talk to. Other failures are counted
    // in the exit status, as the 1 and 2 elsewhere in these tests show.
    EXPECT_EQ(101, r.exitCode()) << r.out << r.err;
    EXPECT_NE(std::string::npos, r.err.find("qzstart: qzspmd is not running, it may have failed to start\n")) << r.err;
    EXPECT_FALSE(recorded("exec pma"));
    // The reason for the refusal is in the manager's log, while qzstart itself only reports that
    // no manager is running.
    EXPECT_NE(std::string::npos, qztest::readFile("/usr/QZ/log/qzspmd.log").find("unknown argument -x"));
}

TEST_F(Commands, FailedStartUpsAreReportedAndCounted) {
    // pmbad fails its start-up; pmdep depends on it and cannot start either.
    writeStartupFile(daemon("pmok", "QZs_YES_START") + daemon("pmbad", "QZs_YES_START", "", "fail") +
                     daemon("pmdep", "QZs_NO_START", "pmbad"));

    // pmbad is not named; it is tried only because pmdep needs it.
    RunResult start = run("qzstart", {"pmok", "pmdep"});
    // The 2 is made up of pmbad, which failed, and pmdep, which was not run because of it. pmok
    // adds nothing and stays up, as the status below shows.
    EXPECT_EQ(2, start.exitCode()) << start.out << start.err;
    EXPECT_NE(std::string::npos, start.out.find("pmbad: start-up failed: cannot start pmbad")) << start.out;
    EXPECT_NE(std::string::npos, start.out.find("pmdep: not started: pmbad is not running")) << start.out;
    EXPECT_FALSE(recorded("exec pmdep"));

    RunResult status = run("qzstatus");
    EXPECT_NE(std::string::npos, status.out.find("pmok: running")) << status.out;
    EXPECT_NE(std::string::npos, status.out.find("pmbad: not running")) << status.out;

    // Unknown names are failures too, each counted.
    RunResult unknown = run("qzstart", {"nosuch1", "nosuch2"});
    EXPECT_EQ(2, unknown.exitCode()) << unknown.out;
    EXPECT_NE(std::string::npos, unknown.out.find("nosuch1: not in the start-up file"));
}

TEST_F(Commands, InterruptedStartSendsAbortAndEnds) {
    // In mode "silent" the daemon records its exec but does not report, so the start is still open
    // when the signal comes.
    writeStartupFile(daemon("pmslow", "QZs_YES_START", "", "silent", 600));
    // run() would return only after qzstart had ended, and the signal has to arrive while it
    // waits.
    pid_t cmd = qztest::startProgram({binPath("qzstart")});
    ASSERT_GT(cmd, 0);
    // The manager runs the daemon and waits for a report that never comes.
    ASSERT_TRUE(qztest::eventually([] { return recorded("exec pmslow"); }, 30000));
    // Both waits make sure the request is being worked on. A SIGINT sent earlier could end qzstart
    // before there was a start to abort.
    ASSERT_TRUE(qztest::eventually([] { return qztest::readFile("/usr/QZ/log/qzspmd.log").find("started") !=
                                                   std::string::npos; },
                                   10000));
    kill(cmd, SIGINT);
    int status = qztest::waitExit(cmd, 60000);
    ASSERT_NE(-1, status) << "qzstart still waits after SIGINT";
    // qzstart has to catch the signal and exit by itself; had SIGINT killed it, WIFEXITED would be
    // false.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(1, WEXITSTATUS(status)) << "the aborted start counts as one failure";
    EXPECT_NE(std::string::npos, qztest::readFile("/usr/QZ/log/qzspmd.log").find("ABORT"));
}

TEST_F(Commands, DaemonKilledFromOutsideComesBackAndSaysWhy) {
    // pmvictim serves the first half of the test and pmstubborn, which does not leave when told
    // to, the second.
    writeStartupFile(daemon("pmvictim", "QZs_YES_START") + daemon("pmstubborn", "QZs_YES_START", "", "noexit"));
    ASSERT_EQ(0, run("qzstart").exitCode());
    pid_t victim = daemonPid("pmvictim");
    ASSERT_GT(victim, 0);
    kill(victim, SIGKILL);
    ASSERT_TRUE(qztest::eventually(
        [&] {
            // Read again on every try, because the file keeps the old pid until the restarted
            // daemon writes its own.
            const pid_t now = daemonPid("pmvictim");
            // The comparison comes first, so qzstatus is not run while the old pid is still in the
            // file. If 500 was killed and 612 took its place, the reply must hold "pid 612, 1
            // restart, last cause: killed by signal 9".
            return now != victim &&
                   run("qzstatus").out.find("pmvictim: running, pid " + std::to_string(now) +
                                            ", 1 restart, last cause: killed by signal 9\n") != std::string::npos;
        },
        30000))
        << run("qzstatus").out;

    // One that ignores EXIT and SIGTERM is still stopped, by SIGKILL.
    RunResult stop = run("qzstop", {"-v", "pmstubborn"});
    EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err;
    EXPECT_NE(std::string::npos, stop.out.find("pmstubborn: stopped by SIGKILL")) << stop.out;
    // SIGKILL cannot be caught, so the daemon must have written this line before it: it was asked
    // to exit first.
    EXPECT_TRUE(recorded("exit pmstubborn"));
    EXPECT_TRUE(gone(daemonPid("pmstubborn")));
}

TEST_F(Commands, StoppingOneDaemonLeavesTheManagersSemaphoreAndTheManagerRemovesItAtItsEnd) {
    writeStartupFile(daemon("zrsecd", "QZs_YES_START") + daemon("trapd", "QZs_YES_START"));
    ASSERT_EQ(0, run("qzstart").exitCode());
    pid_t manager = pidFromFile("/usr/QZ/pids/qzspmd.pid");
    ASSERT_GT(manager, 0);

    // trapd keeps running, so the manager still has something to manage and must stay.
    EXPECT_EQ(0, run("qzstop", {"zrsecd"}).exitCode());
    EXPECT_TRUE(managerSetThere()) << "stopping one daemon took the manager's semaphore away";
    // So the next qzstart finds the manager instead of starting a second one.
    RunResult again = run("qzstart", {"zrsecd"});
    EXPECT_EQ(0, again.exitCode()) << again.out << again.err;
    // The same pid in the file means no second manager has taken the first one's place.
    EXPECT_EQ(manager, pidFromFile("/usr/QZ/pids/qzspmd.pid"));
    EXPECT_EQ(std::string::npos, qztest::readFile("/usr/QZ/log/qzspmd.log").find("another qzspmd is running"));

    EXPECT_EQ(0, run("qzstop").exitCode());
    // The set is removed when the manager ends, so looking for it any earlier could still find it.
    ASSERT_TRUE(qztest::eventually([&] { return gone(manager); }, 20000));
    EXPECT_FALSE(managerSetThere());
}

// Commands that end before any manager is involved.
struct ArgCase {
    // Becomes the last part of the test's name, so labels must be unique within the table and
    // consist of letters, digits and underscores.
    const char* label;
    const char* command;
    std::vector<std::string> args;
    int status;
    const char* err;
};

// GoogleTest finds this by the argument's type and prints the label instead of the bytes of the
// struct.
void PrintTo(const ArgCase& c, std::ostream* os) { *os << c.label; }


class CommandArguments : public ::testing::TestWithParam<ArgCase> {};

// This does not use the Commands fixture: no start-up file is written, because these commands are
// to end while reading their arguments.
TEST_P(CommandArguments, EndAsTold) {
    const ArgCase& c = GetParam();
    std::vector<std::string> argv = c.args;
    argv.insert(argv.begin(), binPath(c.command));
    RunResult r = runProgram(argv);
    EXPECT_EQ(c.status, r.exitCode());
    EXPECT_NE(std::string::npos, r.err.find(c.err)) << r.err;
}

// Help asked for alone succeeds with 0, and so does "-d -?", since -d is a known option. "-h x"
// and the joined "-hv" end with 1, although the usage text they print is the same.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandArguments,
    ::testing::Values(ArgCase{"pause_with_argument", "zrpause", {"x"}, 1, "syntax: zrpause has no parameters.\n"},
                      ArgCase{"resume_with_argument", "zrresume", {"-v"}, 1, "syntax: zrresume has no parameters.\n"},
                      ArgCase{"pause_help", "zrpause", {"-h"}, 0, "syntax: zrpause has no parameters.\n"},
                      ArgCase{"resume_usage", "zrresume", {"-?"}, 0, "syntax: zrresume has no parameters.\n"},
                      ArgCase{"pause_help_and_more", "zrpause", {"-h", "x"}, 1, "syntax: zrpause has no parameters.\n"},
                      ArgCase{"start_usage", "qzstart", {"-?"}, 0, "syntax: qzstart\n    [-d]\n    [-o qzspmd path]"},
                      ArgCase{"stop_usage", "qzstop", {"-d", "-?"}, 0, "syntax: qzstop\n    [-d]\n    [-v]\n"},
                      ArgCase{"status_usage", "qzstatus", {"-?"}, 0, "syntax: qzstatus\n    [-d]\n    [object"},
                      ArgCase{"status_help", "qzstatus", {"-h"}, 0, "syntax: qzstatus\n    [-d]\n    [object"},
                      ArgCase{"start_help", "qzstart", {"-h"}, 0, "syntax: qzstart\n    [-d]\n    [-o qzspmd path]"},
                      ArgCase{"stop_help_joined", "qzstop", {"-hv"}, 1, "syntax: qzstop\n    [-d]\n    [-v]\n"},
                      ArgCase{"stop_unknown_option", "qzstop", {"-x"}, 1, "syntax: qzstop\n    [-d]\n    [-v]\n"},
                      ArgCase{"status_unknown_option", "qzstatus", {"-d", "-k"}, 1, "syntax: qzstatus\n"}),
    [](const ::testing::TestParamInfo<ArgCase>& i) { return std::string(i.param.label); });

TEST(CommandsUnreachable, StopWithoutManagerGivesUp) {
    RunResult r = runProgram({binPath("qzstop"), "trapd"}, "", {}, 90000);
    EXPECT_EQ(101, r.exitCode());
    // Compared in full and not searched, so anything else on stderr fails the test too.
    EXPECT_EQ("qzstop: qzspmd is not running, use qzstart to start qzspmd\n", r.err);
}

TEST(CommandsUnreachable, StartRunsTheGivenManagerWithPassedOptions) {
    // A manager that only records how it was run and ends: qzstart keeps trying,
    // then tells that the manager may have failed to start.
    std::string record = qztest::makeTempDir("pm") + "/manager";
    // readlink does not end its result with a NUL. The buffer is zeroed and one byte is held back,
    // so self is a proper string whatever the length.
    char self[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    std::string recorder = std::string(self).substr(0, std::string(self).rfind('/') + 1) + "pmcmds_execrecorder";
    // -o and its path, -d and the name trapd are for qzstart itself. "-x value -y" is not, and has
    // to reach the manager in the same order.
    RunResult r = runProgram({binPath("qzstart"), "-o", recorder, "-x", "value", "-y", "-d", "trapd"}, "",
                             {"QZW_RECORD=" + record}, 90000);
    EXPECT_EQ(101, r.exitCode());
    EXPECT_NE(std::string::npos, r.err.find("qzstart: qzspmd is not running, it may have failed to start\n"))
        << r.err;
    EXPECT_NE(std::string::npos, r.err.find("qzstart: exec(" + recorder + " -x value -y)\n")) << r.err;
    // The recorder writes its environment after the arguments, so the text is cut at "PATH=". What
    // is left must match exactly, which also shows that neither -d nor trapd was passed on.
    EXPECT_EQ("argv[0]=" + recorder + "\nargv[1]=-x\nargv[2]=value\nargv[3]=-y\n",
              qztest::readFile(record).substr(0, qztest::readFile(record).find("PATH=")));
}

}  // namespace
