// topodelete on objects a feeder put into the topology: the records applied
// by the feeders' own applier to a running dadi, xxmd making their objects
// in the real object database; the real program on the test's X server
// under the window manager beside a real zrsecd, its warning box answered
// as the operator answers it. A graph with its members, a box with its
// vertex, a vertex, an arc, Cancel, an object outside the topology, and the
// lines and summary printed.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "AdminScreen.h"
#include "feeder_topology.h"
#include "qzguitest.h"
#include "qzguitest_geometry.h"
#include "qztest.h"
#include "security_off.h"
#include "station/operator_input.h"

namespace {

// Writable arrays, not const, because the feedertopo helpers take the protocol as char*. kNet is
// the protocol of net1 and net2, kBox that of box1.
char kNet[] = "1.3.6.1.4.1.99.13.2";
char kBox[] = "1.3.6.1.4.1.99.13.5";
const char kBoxTitle[] = "QZ Windows WARNING";

using feedertopo::hasVertex;

int arcsIn(const char* graph) { return feedertopo::arcsIn(kNet, graph); }

// Builds the world the program needs in layers: the X server with its window manager, the topology
// daemons, the security server, then the operator's input. TearDown takes them down in reverse.
class TopoDeleteProgram : public qzgui::ProgramTest {
protected:
    // The same 1024 by 768 is passed to the placement check in run(), so the two have to change
    // together.
    qzgui::ScreenSetup screen() const override { return qzgui::ScreenSetup::managed(1024, 768); }
    void SetUp() override {
        ProgramTest::SetUp();
        topo_.start();
        // The ASSERTs inside start() only leave start() itself. Without this check SetUp would go
        // on with daemons that never came up.
        if (HasFatalFailure()) return;
        secPort_ = qztest::freeLoopbackPort();
        // The services entry gives zrsecd the port just picked, and it is in place before the
        // server starts.
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrsecd " + std::to_string(secPort_) + "/tcp\n"));
        secPid_ = startSecurityOff(secPort_);
        ASSERT_GT(secPid_, 0);
        hands_.reset(new qzwstation::OperatorInput(server().display()));
        ASSERT_TRUE(hands_->ok());
    }
    void TearDown() override {
        // Taken first, while the windows of the failed test can still be on the screen.
        if (HasFailure()) screenshot(qzgui::currentTestFileName() + "-seen");
        // The input helper works on the display of the server, so it goes before
        // ProgramTest::TearDown().
        hands_.reset();
        if (secPid_ > 0) qztest::stopProgram(secPid_);
        topo_.stop();
        ProgramTest::TearDown();
    }
    int apply(const std::string& record) { return topo_.apply(record); }
    // The database hands over an allocated string, freed here after copying. A null result becomes
    // an empty name, which the deletion test asserts against before it runs the program.
    std::string selectionOf(QZwObjectId id) {
        char* s = QZwDbObjectIdToSelectionName(id);
        std::string out = s ? s : "";
        std::free(s);
        return out;
    }
    // What one run left behind: the exit code, or -1 when the process did not exit normally, and
    // the two output streams kept apart.
    struct Run {
        int status;
        std::string out, err;
    };
    // topodelete on the selection name, its box answered with OK (the
    // default is Cancel) or with Escape.
    Run run(const std::string& selection, bool ok) {
        std::vector<std::string> env = displayEnv();
        // No catalogue can be found under this path, so the messages come out in their built-in
        // wording, which the expected texts spell out.
        env.push_back("NLSPATH=/nonexistent/%N");
        // The argument after the script becomes $0 of the shell, so the selection name arrives
        // quoted as one word and is never parsed as shell text. The shell passes on the status of
        // topodelete, its last command.
        pid_t pid = qztest::startProgram({"/bin/sh", "-c", qztest::binPath("topodelete") +
                                                                " -S \"$0\" >/tmp/td.out 2>/tmp/td.err",
                                          selection},
                                         env);
        EXPECT_TRUE(zrsadmin_test::shown(*hands_, kBoxTitle));
        // Checked while the box is still waiting for its answer, since either answer closes it.
        const std::vector<std::string> faults = qzgui::placementFaultsOnceShown(hands_->display(), {kBoxTitle}, 1024, 768);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
        screenshot("topodelete-warning");
        if (ok)
            EXPECT_TRUE(hands_->answerOkWhenShown("WARNING"));
        else
            EXPECT_TRUE(zrsadmin_test::answerTop(*hands_, kBoxTitle, XK_Escape));
        // The output files are read only after the program has ended, when both are complete.
        int status = qztest::waitExit(pid, 60000);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, qztest::readFile("/tmp/td.out"),
                qztest::readFile("/tmp/td.err")};
    }

    feedertopo::FeederTopology topo_;
    pid_t secPid_ = -1;
    int secPort_ = 0;
    std::unique_ptr<qzwstation::OperatorInput> hands_;
};

// The layout: net1 holds net2, box1, the vertices v7, v8 and v9 and the arc between v7 and v8;
// net2 holds v1, v3 and their arc; box1 holds v2. The cases share this one topology, so each
// deletes only what the later ones do not need.
TEST_F(TopoDeleteProgram, DeletesWhatAFeederMadeKindByKind) {
    const int net1 = apply("%S10%P1.3.6.1.4.1.99.13.2%Pnet1%P1%P0%P0%Pnet one%P0%E");
    const int net2 = apply("%S11%P1.3.6.1.4.1.99.13.2%Pnet1%P1.3.6.1.4.1.99.13.2%Pnet2%P1%P0%P0%P0%P0%E");
    const int v1 = apply("%S16%P1.3.6.1.4.1.99.13.2%Pnet2%P6%Pv1%P0%P0%P0%P1%E");
    const int v3 = apply("%S16%P1.3.6.1.4.1.99.13.2%Pnet2%P6%Pv3%P0%P0%P0%P1%E");
    const int arc = apply("%S15%P1.3.6.1.4.1.99.13.2%Pnet2%P7%P6%Pv1%P6%Pv3%P1%P0%P0%P0%P1%E");
    const int box = apply("%S12%P1.3.6.1.4.1.99.13.2%Pnet1%P1.3.6.1.4.1.99.13.5%Pbox1%P1%P0%P0%P0%P0%E");
    const int v2 = apply("%S13%P1.3.6.1.4.1.99.13.5%Pbox1%P6%Pv2%P0%P0%P0%P1%E");
    const int v9 = apply("%S16%P1.3.6.1.4.1.99.13.2%Pnet1%P6%Pv9%P0%P0%P0%P1%E");
    const int v7 = apply("%S16%P1.3.6.1.4.1.99.13.2%Pnet1%P6%Pv7%P0%P0%P0%P1%E");
    const int v8 = apply("%S16%P1.3.6.1.4.1.99.13.2%Pnet1%P6%Pv8%P0%P0%P0%P1%E");
    const int arc78 = apply("%S15%P1.3.6.1.4.1.99.13.2%Pnet1%P7%P6%Pv7%P6%Pv8%P1%P0%P0%P0%P1%E");
    // The session opened in start() creates objects synchronously, so each result is an object id
    // above 0. Anything else shows the applier's trace.
    for (int id : {net1, net2, v1, v3, arc, box, v2, v9, v7, v8, arc78}) ASSERT_GT(id, 0) << topo_.appliedTrace();
    // The test process needs the database itself, for selectionOf() and for creating printer7.
    // Error 20 is tolerated here just as TopoDelete::run() tolerates it.
    ASSERT_EQ(0, QZwDbInit() < 0 && QZwError() != 20 ? -1 : 0);
    const std::string tail = "topodelete: program terminated\n";

    // Cancel: nothing deleted, said so.
    Run r = run(selectionOf(v9), false);
    EXPECT_EQ(0, r.status) << r.err;
    // There is no "Selected object" line in the expected text. TopoDelete::run() prints that line
    // just before it deletes, so a cancelled program must end without getting that far.
    EXPECT_EQ("(0)  objects deleted.\n" + tail, r.out);
    // v9 has to survive the Cancel, because the first case below deletes it.
    EXPECT_TRUE(hasVertex(kNet, "net1", "v9"));

    // Each case gives the printed lines in their exact order, members before their container and
    // the totals last. The arc lines name the ends the other way round from the records: the arc
    // applied as v7 to v8 is reported as (v8 v7).
    struct Case {
        const char* what;
        int object;
        std::vector<std::string> lines;   // after the selection line, before the tail
        std::function<bool()> gone;
    } cases[] = {
        {"a vertex", v9, {"Vertex object (6 v9) deleted", "(1) vertex objects deleted."},
         [] { return !hasVertex(kNet, "net1", "v9"); }},
        {"an arc", arc78, {"Arc object (v8 v7) deleted", "(1) arc objects deleted."},
         [] { return arcsIn("net1") == 0 && hasVertex(kNet, "net1", "v7"); }},
        {"a box with its vertex", box,
         {"Vertex object (6 v2) deleted", "Box object (1.3.6.1.4.1.99.13.5 box1) deleted",
          "(1) vertex objects deleted.", "(1) box graph objects deleted."},
         [] { return feedertopo::boxesIn(kNet, "net1") == 0 && !hasVertex(kBox, "box1", "v2"); }},
        {"a graph with two vertices and their arc", net2,
         {"Arc object (v3 v1) deleted", "Vertex object (6 v1) deleted", "Vertex object (6 v3) deleted",
          "Graph object (1.3.6.1.4.1.99.13.2 net2) deleted", "(1) arc objects deleted.",
          "(2) vertex objects deleted.", "(1) graph objects deleted."},
         [] { return feedertopo::graphsIn(kNet, "net1") == 0 && !hasVertex(kNet, "net2", "v1"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fetched before the run, because afterwards the object may be gone from the database and
        // have no name left.
        const std::string name = selectionOf(c.object);
        ASSERT_FALSE(name.empty());
        r = run(name, true);
        EXPECT_EQ(0, r.status) << r.err;
        std::string want = "Selected object name=(" + name + ") id=(" + std::to_string(c.object) + ")\n";
        for (const std::string& l : c.lines) want += l + "\n";
        // The whole output is compared, so an extra line, a missing one or a changed order fails
        // the case.
        EXPECT_EQ(want + tail, r.out) << r.err;
        // xxmd takes the objects out of the database in its own time.
        EXPECT_TRUE(qztest::eventually(c.gone, 20000))
            << "arcs " << arcsIn("net1");
    }

    // An object of the database that is no topology object: 9.
    QZwObjectId plain = QZwDbCreateObjectBySelectionName("printer7");
    ASSERT_NE(0u, plain);
    // The warning box comes up for this name too: run() waits for it and answers OK before the
    // object is looked up and turned down.
    r = run("printer7", true);
    EXPECT_EQ(9, r.status);
    EXPECT_EQ("Selected Object is not in GTM database\n", r.err);
    // The summary is printed after a failed run as well, with a count of 0.
    EXPECT_EQ("(0)  objects deleted.\n" + tail, r.out);
    // No such object at all: the database's failure, 5.
    r = run("no-such-object", true);
    EXPECT_EQ(5, r.status);
    // Only the start is compared, since the database's own error text follows it.
    EXPECT_EQ(0u, r.err.find("><Cannot get object ID for (no-such-object) : ")) << r.err;
}

// None of these runs gets as far as the warning box, so they are started directly instead of
// through run(), which would wait for it.
TEST_F(TopoDeleteProgram, CommandLinesAndARefusedUser) {
    struct Case {
        std::vector<std::string> args;
        // A missing name, a missing option and an extra argument all end with 20, an unknown
        // option with 255. The syntax line is the same for all four.
        int status;
    } cases[] = {{{}, 20}, {{"-S"}, 20}, {{"-X", "name"}, 255}, {{"-S", "a", "b"}, 20}};
    for (const Case& c : cases) {
        std::vector<std::string> argv = {qztest::binPath("topodelete")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        qztest::RunResult r = qztest::runProgram(argv, "", displayEnv(), 30000);
        EXPECT_EQ(c.status, r.exitCode()) << ::testing::PrintToString(c.args);
        EXPECT_EQ("Correct syntax: " + qztest::binPath("topodelete") + " <-S object-selection-name>\n", r.err);
    }
    qztest::stopProgram(secPid_);
    // Keeps TearDown from stopping the same process a second time.
    secPid_ = -1;
    qztest::RunResult r = qztest::runProgram({qztest::binPath("topodelete"), "-S", "x"}, "", displayEnv(), 30000);
    // Status 1, and not the 5 of an unknown name, shows that permission is settled before the
    // database is asked about x.
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ(0u, r.err.find("Execute permission denied: ")) << r.err;
    // The refusal must come without a window: no warning box may be left on the screen.
    EXPECT_TRUE(qzwstation::viewableTitles(server().display()).empty());
}

}  // namespace
