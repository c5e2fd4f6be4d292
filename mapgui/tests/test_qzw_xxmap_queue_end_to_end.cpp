// The XX Map symbol creation queue against the real map program: a map
// application over the symbol classes (xxmap_queue_probe), started by the
// program from its registration, queues icons and connections on the open
// map's root submap and lists what the map holds. The queue is sent at its
// length trigger, by the timer once it stops growing, or when asked; a
// connection travels in the batch of the icons it joins, and a connection
// whose icon was cancelled is cancelled with it.
#include "station/qzw_station.h"

#include <errno.h>

#include <algorithm>
#include <cstring>

#include "station/map_app.h"

namespace {

using namespace qzwstation;

const std::string kDir = "/tmp/xxmap";
const std::string kReport = "Initialization complete, opened map 'default' as Read-Write.\n";

class QueueStation : public Operator {
protected:
    void SetUp() override {
        Operator::SetUp();
        if (HasFatalFailure()) return;
        qztest::RunResult r = qztest::runProgram(
            {"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/47-xxmap-fields.sh"}, "", {"PREFIX=/usr/QZ"},
            120000);
        ASSERT_EQ(0, r.exitCode()) << r.out << r.err;
        ASSERT_EQ(0, mkdir(kDir.c_str(), 0755)) << strerror(errno);
        qztest::writeFile("/usr/QZ/registration/C/xxq_probe.reg",
                          qztest::readFile(std::string(MAPGUI_TEST_DIR) + "/xxmap/xxq_probe.reg"));
        const char* path = getenv("PATH");
        savedPath_ = path != nullptr ? path : "/usr/bin:/bin";
        setenv("PATH", (std::string(QZW_TEST_MAPAPP_DIR) + ":" + savedPath_).c_str(), 1);
        ASSERT_TRUE(startAndLogIn({}, "alice,ops", kPassword, mapProgramEnvironment()));
        ASSERT_TRUE(errEventually(kReport)) << err();
        ASSERT_TRUE(qztest::eventually([] { return report().find("ready app=XXQ Probe") != std::string::npos; },
                                       60000))
            << report();
    }
    void TearDown() override {
        if (HasFailure()) std::fprintf(stderr, "--- probe\n%s", report().c_str());
        setenv("PATH", savedPath_.c_str(), 1);
        Operator::TearDown();
    }

    static std::string report() { return qztest::readFile(kDir + "/probe.log"); }
    // Whether the log comes to hold line: the trace daemon writes it after
    // the step that caused it has answered.
    static bool logged(const std::string& line) {
        return qztest::eventually([&] { return qztest::readFile(kLogFile).find(line) != std::string::npos; }, 20000);
    }
    virtual std::vector<std::string> mapProgramEnvironment() const { return {}; }

    // One step's lines, its "done" line left out; empty when it did not end.
    std::vector<std::string> step(const std::string& line) {
        std::vector<std::string> out = mapapp::MapApp("probe", kDir).step(line);
        if (!out.empty()) out.pop_back();
        return out;
    }

    // The map's symbols of the probe, sorted, and the queue's length last;
    // of the statuses ("status"), their sources ("source") and the
    // predecessors ("after") only those asked for.
    std::vector<std::string> listing(const std::vector<std::string>& keep = {}) {
        std::vector<std::string> l = step("list");
        if (l.empty()) return l;
        for (const std::string key : {"status", "source", "after"}) {
            if (std::find(keep.begin(), keep.end(), key) != keep.end()) continue;
            for (std::string& line : l) {
                const size_t at = line.find(" " + key + "=");
                if (at != std::string::npos) line.erase(at, line.find(' ', at + 1) - at);
            }
        }
        std::sort(l.begin(), l.end() - 1);
        return l;
    }

    std::string savedPath_;
};

TEST_F(QueueStation, IconsWaitForTheTriggerAndGoInOneBatch) {
    step("config 3 600000");
    EXPECT_EQ(std::vector<std::string>{"queued a index=0"}, step("icon a"));
    EXPECT_EQ(std::vector<std::string>{"queued b index=1"}, step("icon b"));
    EXPECT_EQ(std::vector<std::string>{"count=0 queued=2"}, listing()) << "below the trigger nothing is sent";
    // The third request reaches the trigger: the call sends the batch and
    // answers -1, the queue having gone with it.
    EXPECT_EQ(std::vector<std::string>{"queued c index=-1"}, step("icon c"));
    EXPECT_EQ((std::vector<std::string>{"symbol a", "symbol b", "symbol c", "count=3 queued=0"}), listing());
}

TEST_F(QueueStation, AQuietQueueIsSentByTheTimer) {
    // Far from the trigger, a short first delay: the tick after it that
    // finds the queue no longer growing sends it.
    step("config 100 200");
    step("icon a");
    step("icon b");
    EXPECT_TRUE(qztest::eventually(
        [&] { return listing() == std::vector<std::string>{"symbol a", "symbol b", "count=2 queued=0"}; }, 30000))
        << report();
}

TEST_F(QueueStation, ATimerTickWaitsAnotherSecondWhileTheQueueGrows) {
    // The first delay far off: the ticks here are the test's, run in one go.
    step("config 100 600000");
    step("icon a");
    // A tick that finds the queue grown waits; one that finds it as the
    // last one left it sends it.
    EXPECT_EQ((std::vector<std::string>{"tick queued=1", "tick queued=2", "tick queued=0"}), step("ticks + b + +"));
    EXPECT_EQ((std::vector<std::string>{"symbol a", "symbol b", "count=2 queued=0"}), listing());
    // The tick that waits sets the toolkit's timer a second ahead: it
    // sends the queue that stopped growing with no further tick of ours.
    EXPECT_EQ(std::vector<std::string>{"tick queued=1"}, step("ticks c +"));
    EXPECT_TRUE(qztest::eventually(
        [&] { return listing() == std::vector<std::string>{"symbol a", "symbol b", "symbol c", "count=3 queued=0"}; },
        30000))
        << report();
}

TEST_F(QueueStation, ABoxsProtocolsNameItsOneChildSubmap) {
    struct Case {
        const char* what;
        std::string step, child;
    };
    // Layout algorithm 3 is the map's style 1; an unknown one the default 2.
    const Case cases[] = {
        {"both protocols named", "boxsubmaps r1 3 Box,IP Node", "child name=r1@Box layout=1"},
        {"the first protocol without a name", "boxsubmaps r2 3 -Box,IP Node", "child name=r2@IP Node layout=1"},
        {"an unknown layout algorithm", "boxsubmaps r3 42 Box", "child name=r3@Box layout=2"},
        {"no protocol with a name", "boxsubmaps r4 3 -Box,-IP Node", "child none"},
        {"no protocol at all", "boxsubmaps r5 3", "child none"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::vector<std::string>{c.child}, step(c.step)) << c.what;
    // The trace daemon writes the log after the step has answered.
    for (const char* line : {"Cannot determine the name of the object.", "Cannot determine the protocol of the object.",
                             "Invalid layout algorithm specified."})
        EXPECT_TRUE(logged(line)) << line << "\n" << qztest::readFile(kLogFile);
}

TEST_F(QueueStation, AGraphTakenFromItsLastSubmapGetsItsChildSubmapBackAndABoxLosesOnlyItsProtocolsSymbols) {
    struct Case {
        const char* what;
        std::string kind, after;
    };
    // The probe has no line to the lock daemon: an object marked deleted,
    // whose removal takes the semaphore, is left as it was.
    const Case cases[] = {
        {"a graph still in the topology", "graph", "symbols=0 child=name=g-graph layout=1 object=kept"},
        {"a graph merged into another", "merged", "symbols=0 child=none object=kept"},
        {"a deleted graph without the semaphore", "deleted", "symbols=1 child=none object=kept"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::vector<std::string>{"unmember g-" + c.kind + " " + c.after},
                  step("unmember g-" + c.kind + " " + c.kind))
            << c.what;
    EXPECT_TRUE(logged("Function Submap::removeObject : Error in semaphore lock.")) << qztest::readFile(kLogFile);
    // Of a box's symbols, those of the protocol go; one the protocol does
    // not record stays.
    EXPECT_EQ(std::vector<std::string>{"unprotocol p symbols=1"}, step("unprotocol p"));
}

TEST_F(QueueStation, AConnectionTravelsWithItsQueuedIconsAndGoesWithACancelledOne) {
    step("config 100 600000");
    step("icon a");
    step("icon b");
    EXPECT_EQ(std::vector<std::string>{"queued ab index=2"}, step("conn ab a b"));
    step("icon c");
    step("icon d");
    step("conn cd c d");
    step("cancel c");
    step("flush");
    EXPECT_EQ((std::vector<std::string>{"symbol a", "symbol ab from=a to=b", "symbol b", "symbol d",
                                        "count=4 queued=0"}),
              listing());
}

TEST_F(QueueStation, AViewsChangesReachItsQueuedRequestsAndItsSymbols) {
    step("config 100 600000");
    step("icon a");
    step("label a queued-a");
    step("flush");
    EXPECT_EQ((std::vector<std::string>{"symbol queued-a", "count=1 queued=0"}), listing())
        << "a queued request takes the label with it";
    // The flush gave the view its new symbol: the next change goes to the map.
    step("label a shown-a");
    step("status a 4");
    EXPECT_EQ((std::vector<std::string>{"symbol shown-a status=4", "count=1 queued=0"}), listing({"status"}));
    // The same status again sends nothing and changes nothing.
    step("status a 4");
    EXPECT_EQ((std::vector<std::string>{"symbol shown-a status=4", "count=1 queued=0"}), listing({"status"}));
    step("delete a");
    EXPECT_EQ(std::vector<std::string>{"count=0 queued=0"}, listing());
}

TEST_F(QueueStation, StatusesSetInABatchReachTheMapTogetherAtItsEnd) {
    step("config 100 600000");
    step("icon a");
    step("icon b");
    step("flush");
    step("status a 2");
    step("status b 2");
    step("statusbatch begin");
    step("status a 4");
    step("status b 3");
    // Back to what the map still shows: the status held back is the one
    // compared, or b would keep the 3.
    step("status b 2");
    EXPECT_EQ((std::vector<std::string>{"symbol a status=2", "symbol b status=2", "count=2 queued=0"}),
              listing({"status"}))
        << "nothing reaches the map before the batch ends";
    step("statusbatch end");
    EXPECT_EQ((std::vector<std::string>{"symbol a status=4", "symbol b status=2", "count=2 queued=0"}),
              listing({"status"}));
}

TEST_F(QueueStation, DeletingAConnectionKeepsTheEndsAnotherConnectionUses) {
    step("config 100 600000");
    for (const char* n : {"a", "b", "c", "d", "e"}) step(std::string("icon ") + n);
    step("conn ab a b");
    step("conn bc b c");
    step("conn de d e");
    step("flush");
    ASSERT_EQ(8u, listing().size() - 1) << report();
    // With its shared ends kept, b stays for bc; a goes with ab.
    EXPECT_EQ(std::vector<std::string>{"view ab symbols=1 pending=0"}, step("view ab"));
    step("delconn ab keep");
    EXPECT_EQ((std::vector<std::string>{"symbol b", "symbol bc from=b to=c", "symbol c", "symbol d",
                                        "symbol de from=d to=e", "symbol e", "count=6 queued=0"}),
              listing());
    // Without, both ends go whatever else uses them.
    step("view de");
    step("delconn de all");
    EXPECT_EQ((std::vector<std::string>{"symbol b", "symbol bc from=b to=c", "symbol c", "count=3 queued=0"}),
              listing());
}

TEST_F(QueueStation, AMergedObjectLeavesTheMapWithItsSymbols) {
    step("config 100 600000");
    step("icon a");
    step("icon b");
    step("flush");
    EXPECT_EQ(std::vector<std::string>{"purged a parents=0 object=gone"}, step("purge a"));
    EXPECT_EQ((std::vector<std::string>{"symbol b", "count=1 queued=0"}), listing());
}

TEST_F(QueueStation, AConnectionInSequenceBringsItsEndsTogetherInTheQueue) {
    step("config 100 600000");
    for (const char* n : {"a", "b", "c"}) step(std::string("icon ") + n);
    // The second end stands before the first: the first moves to it, the
    // second and everything between move one place on, and the connection
    // still joins the icons it named.
    EXPECT_EQ(std::vector<std::string>{"queued ca index=3 c=0 a=1"}, step("seq ca c a"));
    step("flush");
    // Icons without a position follow each other in the batch's order: c,
    // then a directly after it, then b.
    EXPECT_EQ((std::vector<std::string>{"symbol a after=c", "symbol b after=a", "symbol c after=",
                                        "symbol ca from=c to=a", "count=4 queued=0"}),
              listing({"after"}));
}

// The ids in a box's symbol-list field and the ids of its symbols on the
// map, from the probe's "field" line.
struct FieldLine {
    std::string ids, shown;
};

FieldLine fieldOf(const std::vector<std::string>& lines) {
    FieldLine f;
    if (lines.size() != 1) return f;
    const std::string& l = lines.front();
    const size_t i = l.find(" ids="), s = l.find(" shown=");
    if (i == std::string::npos || s == std::string::npos) return f;
    f.ids = l.substr(i + 5, s - i - 5);
    f.shown = l.substr(s + 7);
    return f;
}

TEST_F(QueueStation, ABoxsSymbolListFieldFollowsItsSymbolsAndItsMaps) {
    step("config 100 600000");
    step("watch");
    step("bicon a");
    step("bicon b");
    step("flush");
    // The flush records each new symbol in its box's field for the map.
    FieldLine a = fieldOf(step("field a"));
    ASSERT_FALSE(a.shown.empty()) << report();
    EXPECT_EQ(a.shown, a.ids);
    // Saved as another map: the other map's field gets the same ids; the
    // map deleted: its field goes.
    step("savedas copy");
    EXPECT_EQ(a.shown, fieldOf(step("field a copy")).ids);
    step("deletedmap copy");
    EXPECT_EQ("", fieldOf(step("field a copy")).ids);
    // A symbol deleted behind the view (as the operator does) leaves the
    // field when the map confirms the deletion.
    EXPECT_EQ(std::vector<std::string>{"rawdelete rc=0"}, step("rawdelete a"));
    EXPECT_TRUE(qztest::eventually([&] { return fieldOf(step("field a")).ids.empty(); }, 20000)) << report();
    FieldLine b = fieldOf(step("field b"));
    EXPECT_FALSE(b.ids.empty());
    EXPECT_EQ(b.shown, b.ids) << "the other box keeps its field";
}

TEST_F(QueueStation, AnAcknowledgedMembersBoxTakesTheWorstStatusAroundIt) {
    step("config 100 600000");
    for (const char* n : {"box", "member", "calm", "alarmed"}) step(std::string("icon ") + n);
    step("flush");
    struct Case {
        const char* what;
        int calm, alarmed;
        std::string box;
    };
    // Statuses as the symbols show them: 1, 2 and 3 are worse in the order
    // 3 over 1 over 2; the member's own symbol counts too.
    const Case cases[] = {
        {"a critical neighbour", 1, 3, "3"},
        {"an unknown one among normal ones", 2, 1, "1"},
        {"only normal ones", 2, 2, "2"},
    };
    // The box stands beside its member here, so its own status counts:
    // each case starts it over.
    for (const Case& c : cases) {
        step("status box 2");
        step("status member 2");
        step("status calm " + std::to_string(c.calm));
        step("status alarmed " + std::to_string(c.alarmed));
        step("acknowledge member box");
        std::string seen;
        for (const std::string& l : listing({"status"}))
            if (l.rfind("symbol box ", 0) == 0) seen = l.substr(l.find("status=") + 7);
        EXPECT_EQ(c.box, seen) << c.what;
    }
}

TEST_F(QueueStation, AConfigurationChangeTakesEffectAndMovesBoxStatusesToTheirSymbols) {
    step("config 100 600000");
    step("bicon box");
    step("icon plain");
    step("flush");
    // The flush settings alone: in force, no box touched.
    EXPECT_EQ(std::vector<std::string>{"config trigger=7 timeout=5000 perProtocol=0"}, step("appconfig 7 5 0"));
    EXPECT_EQ((std::vector<std::string>{"symbol box source=2", "symbol plain source=2", "count=2 queued=0"}),
              listing({"source"}));
    // Statuses per protocol: the box's symbols take their own; back again,
    // the compound.
    EXPECT_EQ(std::vector<std::string>{"config trigger=7 timeout=5000 perProtocol=1"}, step("appconfig 7 5 1"));
    EXPECT_EQ((std::vector<std::string>{"symbol box source=3", "symbol plain source=2", "count=2 queued=0"}),
              listing({"source"}));
    step("appconfig 7 5 0");
    EXPECT_EQ((std::vector<std::string>{"symbol box source=2", "symbol plain source=2", "count=2 queued=0"}),
              listing({"source"}));
    // The new trigger holds: every seventh request sends a batch of seven.
    for (int batch = 0; batch < 2; ++batch) {
        for (int i = 1; i < 7; ++i)
            EXPECT_EQ(std::vector<std::string>{"queued q" + std::to_string(batch * 7 + i) + " index=" +
                                               std::to_string(i - 1)},
                      step("icon q" + std::to_string(batch * 7 + i)));
        EXPECT_EQ(std::vector<std::string>{"queued q" + std::to_string(batch * 7 + 7) + " index=-1"},
                  step("icon q" + std::to_string(batch * 7 + 7)));
        EXPECT_EQ("count=" + std::to_string(2 + 7 * (batch + 1)) + " queued=0", listing().back());
    }
    // The new time-out holds too: a quiet queue below the trigger goes by
    // the timer, a second after the first request at the earliest.
    step("appconfig 7 1 0");
    step("icon late");
    EXPECT_TRUE(qztest::eventually([&] { return listing().back() == "count=17 queued=0"; }, 30000)) << report();
}

// Error 3 the map program answers by its test knob to its first
// descriptions: the queue sends the items so refused once more, on their
// own, and handles those the second call makes as if the first had; an
// item refused again is logged with its label and left out.
struct Error3Case {
    const char* what;
    int refused;                      // descriptions the map program refuses
    std::string relabel;              // a view relabelled after the flush
    std::vector<std::string> listed;  // then the map's symbols
    std::vector<std::string> logged;  // labels logged as not created
};

void PrintTo(const Error3Case& c, std::ostream* os) { *os << c.what; }

class QueueAnsweredError3 : public QueueStation, public ::testing::WithParamInterface<Error3Case> {
protected:
    std::vector<std::string> mapProgramEnvironment() const override {
        return {"QZW_TEST_CREATE_ERROR3=" + std::to_string(GetParam().refused)};
    }
};

TEST_P(QueueAnsweredError3, RefusedItemsAreSentOnceMore) {
    const Error3Case& c = GetParam();
    SCOPED_TRACE(c.what);
    step("config 100 600000");
    for (const char* name : {"a", "b", "c"}) step(std::string("icon ") + name);
    step("flush");
    // The program answered error 3 to as many descriptions as it was told,
    // the retry's among them.
    const std::string err = QueueStation::err();
    size_t answered = 0;
    for (size_t at = 0; (at = err.find("(QZW_TEST_CREATE_ERROR3)", at)) != std::string::npos; ++at) ++answered;
    EXPECT_EQ(static_cast<size_t>(c.refused), answered) << err;
    // The view of a retried item holds its new symbol: a change through it
    // reaches that symbol on the map and no other.
    step("label " + c.relabel + " " + c.relabel + "-shown");
    EXPECT_EQ(c.listed, listing());
    for (const std::string& name : c.logged)
        EXPECT_TRUE(logged("Function Symbol::flush : " + name + ": Out of memory or invalid element.")) << name;
    const std::string log = qztest::readFile(kLogFile);
    for (const char* name : {"a", "b", "c"}) {
        const std::string line = std::string("Function Symbol::flush : ") + name + ": Out of memory or invalid element.";
        const bool logged = std::find(c.logged.begin(), c.logged.end(), name) != c.logged.end();
        EXPECT_EQ(logged, log.find(line) != std::string::npos) << name << "\n" << log;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueueAnsweredError3,
    ::testing::Values(
        Error3Case{"the first refused, made by the retry", 1, "a",
                   {"symbol a-shown", "symbol b", "symbol c", "count=3 queued=0"}, {}},
        Error3Case{"the first two refused, each view given its own symbol", 2, "b",
                   {"symbol a", "symbol b-shown", "symbol c", "count=3 queued=0"}, {}},
        Error3Case{"all refused, the first again in the retry", 4, "c",
                   {"symbol b", "symbol c-shown", "count=2 queued=0"}, {"a"}}),
    [](const ::testing::TestParamInfo<Error3Case>& i) {
        return std::string(i.param.refused == 1 ? "First" : i.param.refused == 2 ? "FirstTwo" : "AllAndFirstAgain");
    });

}  // namespace
