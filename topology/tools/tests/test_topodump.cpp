// topodump against a running dadi: the dump of every table, watch mode's
// three outputs written when the operator presses Enter or topodump is
// ended, the watching process never outliving it, and the option cases.
#include "gtmentryconsole.h"
#include "gtmtestentries.h"
#include "gtmtesttext.h"
#include "qzwdb.h"
#include "qztest.h"
#include "zrotsession.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using gtmtest::graph;

const char kSocket[] = "/usr/QZ/sockets/gtm.socket";
// topodump prints this on standard output, not standard error. It is the complete output of a
// refused command line and also the beginning of the -h text.
const char kShortUsage[] =
    "\nUse topodump as described below:\n\n\ttopodump -h  or\n\ttopodump [-g <filename>]  or\n"
    "\ttopodump [-o <filename>] [-d <filename>] [-p <filename>]\n"
    "\ttopodump without options provides a dadi database dump in stdout.\n\n";

// For runs that end by themselves: the dump, the help and the refusals. Watch mode needs its input
// held open and goes through Watcher.
qztest::RunResult topodump(std::vector<std::string> args) {
    args.insert(args.begin(), qztest::binPath("topodump"));
    return qztest::runProgram(args, "", {}, 60000);
}

// topodump in watch mode with its standard input and output on pipes.
struct Watcher {
    // A value of -1 means there is no process left to stop; the destructor relies on it.
    pid_t pid = -1;
    int in = -1, out = -1;
    // Everything read from the program so far. It is filled by waitFor, so a test sees new output
    // here only after calling that or exitStatus.
    std::string seen;

    explicit Watcher(const std::vector<std::string>& args) {
        int toChild[2], fromChild[2];
        // Close-on-exec keeps the parent's pipe ends out of the started program, while the dup2
        // copies on 0 and 1 do not inherit the flag and stay open. Otherwise topodump would itself
        // hold a write end of its own input, and closing in would not give it an end of file.
        EXPECT_EQ(0, pipe2(toChild, O_CLOEXEC));
        EXPECT_EQ(0, pipe2(fromChild, O_CLOEXEC));
        pid = fork();
        if (pid == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            std::vector<std::string> argv{qztest::binPath("topodump")};
            argv.insert(argv.end(), args.begin(), args.end());
            std::vector<char*> a;
            // The pointers lead into the strings of argv, so they are collected once that vector
            // is complete and no longer moves its elements.
            for (auto& s : argv) a.push_back(&s[0]);
            a.push_back(nullptr);
            execv(a[0], a.data());
            // Reached only if execv fails. _exit skips the exit handlers and buffered output that
            // the child copied from the test process.
            _exit(127);
        }
        // The child's ends are closed in the parent, so that the end of the program also closes
        // the last write end of its output.
        close(toChild[0]);
        close(fromChild[1]);
        in = toChild[1];
        out = fromChild[0];
        // waitFor reads until nothing is left; on a blocking pipe that last read would hang while
        // the program waits for Enter.
        fcntl(out, F_SETFL, O_NONBLOCK);
    }
    // Covers tests that stop early at a failed assertion: a watcher still running is killed, so
    // that it does not appear in the process counts of later tests.
    ~Watcher() {
        if (in >= 0) close(in);
        if (out >= 0) close(out);
        if (pid > 0 && qztest::processAlive(pid)) qztest::stopProgram(pid, SIGKILL);
    }
    // Each try drains the pipe and then searches all output so far, so a text split over two reads
    // is found, and one that came earlier matches at once. Returns false if the text has not come
    // when the time is up.
    bool waitFor(const std::string& text) {
        return qztest::eventually(
            [&] {
                char buf[4096];
                for (ssize_t n; (n = read(out, buf, sizeof buf)) > 0;) seen.append(buf, static_cast<size_t>(n));
                return seen.find(text) != std::string::npos;
            },
            20000);
    }
    // ASSERT_EQ leaves just this function when it fails; the calling test goes on and notices at
    // its next check.
    void pressEnter() { ASSERT_EQ(1, write(in, "\n", 1)); }
    int exitStatus() {
        // This is the raw wait status, so callers compare it with 0 or take it apart with
        // WIFEXITED and WEXITSTATUS.
        int st = qztest::waitExit(pid, 20000);
        // The empty text is found at once, so this is a single drain. Output still in the pipe
        // outlives the program and would otherwise be missing from seen.
        waitFor("");
        // The process has been waited for and its number may be given to another one, so the
        // destructor must not signal it.
        pid = -1;
        return st;
    }
};

// Processes running the topodump program.
std::vector<pid_t> topodumps() {
    // The slash is part of the match, so a program called test_topodump is not counted.
    return qztest::processesRunning(
        [](const std::string& program) { return program.find("/topodump") != std::string::npos; });
}

// Each test gets a daemon of its own and a session, writer_, through which it feeds the daemon
// updates and queries.
class Topodump : public ::testing::Test {
protected:
    void SetUp() override {
        qztest::writeFile("/usr/QZ/conf/oid_to_protocol", qztest::readFile(SEED_OID_TO_PROTOCOL));
        ASSERT_EQ(0, QZwDbMakeDbDir("default"));
        // The daemon's service entry is given a port that is free now. This has to be done before
        // startDadi, as does the database directory.
        uint16_t port = qztest::freeLoopbackPort();
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "dadi " + std::to_string(port) + "/tcp\n"));
        startDadi();
    }
    void TearDown() override {
        // The session is closed while its daemon still runs, and the daemon is stopped afterwards.
        writer_.reset();
        if (pid_ > 0) qztest::stopProgram(pid_);
    }
    void startDadi() {
        pid_ = qztest::startProgram({qztest::binPath("dadi")}, {"QZD_IDLE_DEADLINE_MS=60000"});
        ASSERT_GT(pid_, 0);
        // The session opened next needs a daemon that is already listening; the process number
        // alone does not show that. On a timeout the daemon's log is printed.
        ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 20000)) << qztest::readFile("/usr/QZ/log/dadi.log");
        writer_.reset(new TopoMgrSessionAppl(noDataStorageAppl, nullptr, -1, nullptr));
        // A constructor has no result to return, so whether the session came up is read from the
        // library's error value right after it.
        ASSERT_EQ(0, GtmGetError());
    }
    void send(Entry e) { ASSERT_EQ(0, writer_->send7603Trap(e)); }
    // Updates go out without an answer; a query on the same line is
    // answered after the daemon applied them and notified the watchers.
    void settled() {
        TopoTables t(writer_.get());
        Entry q;
        q.setTableId(graphTableId);
        EntryLst rows;
        // The rows are not looked at; the arrival of the answer is what counts. Pressing Enter
        // without this wait could end a watch before the last updates reached it.
        t.queryEntry(q, rows, gtmQueryTable);
    }

    // The dump topodump should write: every table in its order, each as
    // the daemon answers its query.
    std::string expectedDump() {
        TopoTables t(writer_.get());
        // This must be the order in which topodump prints the tables, because the two texts are
        // compared as a whole.
        const tableIds order[] = {vertexTableId, simpleConnTableId, ulConnectionTableId, arcTableId,
                                  ulArcTableId,  graphTableId,      membersTableId,      maGraphTableId,
                                  aaGraphTableId, addGraphTableId,  addMembersTableId,   sapTableId};
        std::string text;
        for (tableIds id : order) {
            Entry q;
            q.setTableId(id);
            EntryLst rows;
            t.queryEntry(q, rows, gtmQueryTable);
            // Printed with EntryConsole::printList into a captured stream. The comparison is
            // therefore about which rows appear and in what order.
            text += gtmtest::captured([&](FILE* f) { EntryConsole::printList(rows, f); });
        }
        return text;
    }

    pid_t pid_ = -1;
    std::unique_ptr<TopoMgrSessionAppl> writer_;
};

TEST_F(Topodump, DumpModeWritesEveryTableAsTheDaemonAnswersIt) {
    send(gtmtest::vertex("alpha", gtmCreate));
    send(gtmtest::vertex("beta", gtmCreate));
    send(graph("net", gtmCreate));
    send(gtmtest::member("1.3.6.1.4.1.99.13.1", "net", "alpha", 1, gtmCreate));
    const std::string expected = expectedDump();
    // Guards against two empty dumps being equal: the entries sent above must really be in the
    // expected text.
    ASSERT_NE(expected.find("alpha"), std::string::npos) << expected;

    qztest::RunResult plain = topodump({});
    EXPECT_EQ(plain.exitCode(), 0) << plain.err;
    EXPECT_EQ(plain.out, expected);

    // -g appends: two runs, two dumps.
    for (int run = 0; run < 2; ++run) {
        qztest::RunResult g = topodump({"-g", "/tmp/dump.txt"});
        EXPECT_EQ(g.exitCode(), 0) << g.err;
        // With -g, standard output carries just this notice and the dump goes to the file.
        EXPECT_EQ(g.out, "topodump: Data from -g option will be printed in /tmp/dump.txt file\n");
    }
    EXPECT_EQ(qztest::readFile("/tmp/dump.txt"), expected + expected);

    // A link planted at the file's name is not followed: standard output
    // takes the dump and the link's target stays as it was.
    qztest::writeFile("/tmp/target.txt", "kept\n");
    ASSERT_EQ(0, symlink("/tmp/target.txt", "/tmp/planted.txt"));
    qztest::RunResult linked = topodump({"-g", "/tmp/planted.txt"});
    EXPECT_EQ(linked.exitCode(), 0) << linked.err;
    EXPECT_EQ(qztest::readFile("/tmp/target.txt"), "kept\n");
    // The fallback is not an error: the exit code is 0, and the notice and the full dump both come
    // on standard output.
    EXPECT_EQ(linked.out, "topodump: Unable to open file /tmp/planted.txt. The stdout will be used instead\n" + expected);
}

TEST_F(Topodump, WatchModeWritesWhatArrivedUntilEnter) {
    send(gtmtest::vertex("before", gtmCreate));
    Watcher w({"-o", "/tmp/all.txt", "-d", "/tmp/debug.txt", "-p", "/tmp/replay.cpp"});
    // The prompt is the sign that the watch is on. Updates meant to be seen are sent after it,
    // while "before" was sent ahead of the start and must be missing from all three files.
    ASSERT_TRUE(w.waitFor("Press <enter> to finish : \n\n")) << w.seen;
    EXPECT_EQ(w.seen.find("topodump: Data from -o option will be printed in /tmp/all.txt file\n"
                          "topodump: Data from -d option will be printed in /tmp/debug.txt file\n"
                          "topodump: Program from -p option will be printed in /tmp/replay.cpp file\n"),
              0u)
        << w.seen;
    send(gtmtest::vertex("watched", gtmCreate));
    send(graph("seen-net", gtmCreate));
    // The vertex is made and removed again within the watch, yet its name is expected in every
    // output. The files record the changes that arrived, not the state at the end.
    send(gtmtest::vertex("watched", gtmDelete));
    settled();
    w.pressEnter();
    EXPECT_EQ(w.exitStatus(), 0);
    EXPECT_NE(w.seen.find("Generating readble dadi dump file ...\nGenerating debugging input file ...\n"
                          "Generating vado api program file ...\n"),
              std::string::npos)
        << w.seen;
    const std::string all = qztest::readFile("/tmp/all.txt"), debug = qztest::readFile("/tmp/debug.txt"),
                      program = qztest::readFile("/tmp/replay.cpp");
    for (const std::string* text : {&all, &debug, &program}) {
        EXPECT_NE(text->find("watched"), std::string::npos) << *text;
        EXPECT_NE(text->find("seen-net"), std::string::npos) << *text;
        // Only what changed while it watched.
        EXPECT_EQ(text->find("before"), std::string::npos) << *text;
    }
    EXPECT_NE(program.find("vado.h"), std::string::npos);
    // Both the program and its watching process must be gone once the exit status is in.
    EXPECT_TRUE(topodumps().empty());
}

TEST_F(Topodump, OnlyTheProgramWithP) {
    Watcher w({"-p", "/tmp/only.cpp"});
    ASSERT_TRUE(w.waitFor("Press <enter> to finish")) << w.seen;
    send(gtmtest::vertex("solo", gtmCreate));
    settled();
    close(w.in);  // the end of the input ends the watch as Enter does
    // Marks the descriptor as closed, so that the destructor does not close the same number again
    // after it may have been reused.
    w.in = -1;
    EXPECT_EQ(w.exitStatus(), 0);
    EXPECT_EQ(w.seen.find("Generating readble"), std::string::npos) << w.seen;
    EXPECT_NE(w.seen.find("Generating vado api program file ...\n"), std::string::npos) << w.seen;
    EXPECT_NE(qztest::readFile("/tmp/only.cpp").find("solo"), std::string::npos);
    // This name is the -o file of the test above, so the check needs a /tmp that does not keep
    // that test's files.
    EXPECT_EQ(access("/tmp/all.txt", F_OK), -1);
}

// The program -p writes, compiled against the graph API and run against an
// emptied daemon, makes the topology it watched being made.
TEST_F(Topodump, TheReplayProgramRebuildsWhatItWatched) {
    Watcher w({"-p", "/tmp/replay.cpp"});
    ASSERT_TRUE(w.waitFor("Press <enter> to finish")) << w.seen;
    for (const char* name : {"host-a", "host-b", "router"}) send(gtmtest::vertex(name, gtmCreate));
    send(graph("campus", gtmCreate));
    settled();
    w.pressEnter();
    ASSERT_EQ(w.exitStatus(), 0);
    // The daemon's state after the watched updates, kept as the reference for the rebuilt one. The
    // next line makes sure that it is not empty.
    const std::string first = topodump({}).out;
    ASSERT_NE(first.find("router"), std::string::npos) << first;

    // The order matters: close the session, stop the daemon, remove its database, start again.
    // Removing the files under a running daemon would not empty what it holds in memory.
    writer_.reset();
    ASSERT_EQ(0, WEXITSTATUS(qztest::stopProgram(pid_)));
    // The daemon is already stopped; with the old number left here, TearDown would try to stop it
    // again if the restart failed.
    pid_ = -1;
    ASSERT_EQ(0, system("rm -rf /usr/QZ/databases/default/gtmdb"));
    startDadi();
    // Without this check a daemon that kept its old data would make the final comparison pass even
    // if the replay program did nothing.
    ASSERT_EQ(topodump({}).out.find("router"), std::string::npos) << "dadi was not emptied";

    const std::string dir = qztest::makeTempDir("replay");
    // The run path built into the program lets it find the shared library without an environment
    // setting. Compiler messages go to cc.out, which is shown with the generated source if the
    // build fails.
    std::string cmd = gtmtest::compileCommand(std::string("-fpermissive -w ") + GTM_PROGRAM_FLAGS, GTM_VADO_INCLUDES,
                                              "/tmp/replay.cpp") +
                      " " + GTM_LIBZROT + " -Wl,-rpath," + GTM_LIBDIR + " -o " + dir + "/replay > " + dir +
                      "/cc.out 2>&1";
    ASSERT_EQ(0, system(cmd.c_str())) << qztest::readFile(dir + "/cc.out") << qztest::readFile("/tmp/replay.cpp");
    qztest::RunResult run = qztest::runProgram({dir + "/replay"});
    ASSERT_EQ(0, run.exitCode()) << run.out << run.err;
    settled();
    EXPECT_EQ(topodump({}).out, first);
}

// Ended by a signal, topodump ends its watching process too, which writes
// what it collected: no special session is left for the daemon to buffer.
TEST_F(Topodump, ASignalEndsTheWatchingProcessWithIt) {
    Watcher w({"-o", "/tmp/killed.txt"});
    ASSERT_TRUE(w.waitFor("Press <enter> to finish")) << w.seen;
    send(gtmtest::vertex("last-words", gtmCreate));
    settled();
    // Two processes, topodump and the one that watches for it. The count makes sure that there is
    // a second process whose end can be tested.
    ASSERT_EQ(2u, topodumps().size());
    kill(w.pid, SIGTERM);
    int st = w.exitStatus();
    // topodump catches the signal and exits with its number as the exit code, so for SIGTERM the
    // status is a normal exit with 15 and not a death by signal.
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == SIGTERM) << st;
    // The watching process may end a little after its parent, hence the repeated check. The file
    // is read once both are gone, since that process writes it on its way out.
    EXPECT_TRUE(qztest::eventually([] { return topodumps().empty(); }, 10000));
    EXPECT_NE(qztest::readFile("/tmp/killed.txt").find("last-words"), std::string::npos);

    // Killed outright, the parent takes the child with it all the same.
    Watcher hard({"-o", "/tmp/hard.txt"});
    ASSERT_TRUE(hard.waitFor("Press <enter> to finish")) << hard.seen;
    ASSERT_EQ(2u, topodumps().size());
    // SIGKILL cannot be caught, so the parent gets no chance to end its child; the child has to go
    // without its help. What the file holds in this case is not checked.
    kill(hard.pid, SIGKILL);
    hard.exitStatus();
    EXPECT_TRUE(qztest::eventually([] { return topodumps().empty(); }, 10000));
}

TEST_F(Topodump, CommandLineCases) {
    // Every refusal is expected on standard output with exit code 1. In the last case neither file
    // can be opened, both options fall back to standard output, and that counts as the same file
    // given twice.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {"-g with a watch option", {"-g", "out", "-o", "out2"}, 1, kShortUsage},
        {"a file name that begins with -", {"-o", "-x"}, 1, kShortUsage},
        {"an unknown option", {"-@"}, 1, kShortUsage},
        {"a word after the options", {"-o", "f", "word"}, 1, kShortUsage},
        {"-o and -d on one file", {"-o", "/tmp/same", "-d", "/tmp/same"}, 1,
         "topodump: Data from -o option will be printed in /tmp/same file\n"
         "topodump: Data from -d option will be printed in /tmp/same file\n"
         "topodump: Please specify different files for options -o and -d\n"},
        {"-o and -d both on standard output", {"-o", "/no/such/a", "-d", "/no/such/b"}, 1,
         "topodump: Unable to open file /no/such/a. The stdout will be used instead\n"
         "topodump: Unable to open file /no/such/b. The stdout will be used instead\n"
         "topodump: Please specify different files for options -o and -d\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qztest::RunResult r = topodump(c.args);
        EXPECT_EQ(r.exitCode(), c.status) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    // A refused command line must not leave a watching process behind.
    EXPECT_TRUE(topodumps().empty());
}

// -h anywhere, an option's argument included, prints the whole help and
// does nothing else: not even the daemon is asked.
TEST(TopodumpAlone, HelpComesFirstAndADaemonThatIsNotThereIsAFailure) {
    // This test does not use the fixture, so it starts no daemon. Here -h stands where -o expects
    // a file name and still counts as the request for help.
    qztest::RunResult help = topodump({"-o", "-h"});
    EXPECT_EQ(help.exitCode(), 0);
    // rfind with position 0 tests whether the output begins with the short usage; the longer
    // explanation follows it.
    EXPECT_EQ(help.out.rfind(kShortUsage, 0), 0u) << help.out;
    EXPECT_NE(help.out.find("arriving in dadi just after dadi processed it.\n\n"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");

    // With no daemon to connect to, the same bare command that gives a dump elsewhere must fail,
    // with the message on standard error and nothing on standard output that could be taken for an
    // empty dump.
    qztest::RunResult none = topodump({});
    EXPECT_EQ(none.exitCode(), 1);
    EXPECT_NE(none.err.find("topodump: Unable to start connection with dadi\n"), std::string::npos) << none.err;
    EXPECT_EQ(none.out, "");
}

}  // namespace
