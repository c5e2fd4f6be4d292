// XX Map and its manager going away under the real map program (zrlockd,
// dadi and xxmd real too): the status area along the bottom of the main
// window says so at once, the symbols XX Map keeps show an unknown status,
// the map program starts XX Map again, and what XX Map shows comes back in
// step. Afterwards Open Map switches maps and the status area still names
// the map; an XX Map that hangs and is killed while Open Map waits for its
// answer lets the map switch at once. A station stopped for a minute with
// the map open takes XX Map's manager and lock daemon with it: XX Map waits
// for them and comes back with every status. What the status area says is
// read from the screen (its two label windows), from the map program itself
// (its label's text) and from the map program's log, which records each
// notice.
#include "station/xxmap_station.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <tuple>

#include "qzguitest_geometry.h"
#include "station/open_map.h"
#include "station/operator_input.h"
#include "station/status_area.h"

namespace {

using namespace xxmapstation;

const std::string kHome = "Root";
const std::string kHold = kDir + "/hold";
const std::string kFail = kDir + "/fail";
// "within 2 s" of the operator's view, far above the few milliseconds a
// child's end takes to reach the status area.
constexpr int kNoticeMs = 2000;

// The running XX Map's process (the registration's command runs it under a
// shell), 0 when none runs.
pid_t xxmapPid() { return statusarea::runningProgram("xxmap"); }

class XxmapWatch : public XxmapStation {
protected:
    void SetUp() override {
        XxmapStation::SetUp();
        if (HasFatalFailure()) return;
        // The command as the station's wrapper runs it, but held back while
        // the hold file is there (the time an unknown status is looked at),
        // failing at once while the fail file is, and ending as the program
        // ended, so that the map program sees the real status.
        qztest::writeFile(kDir + "/run-xxmap",
                          "#!/bin/sh\nwhile [ -e " + kHold + " ]; do sleep 0.05; done\n[ -e " + kFail +
                              " ] && exit 3\n/usr/QZ/bin/xxmap 2>>" + kDir +
                              "/xxmap.err\ns=$?\necho $s >" + kDir + "/status\nexit $s\n",
                          0755);
    }
    void TearDown() override {
        unlink(kHold.c_str());
        unlink(kFail.c_str());
        status_.reset();
        hands_.reset();
        XxmapStation::TearDown();
    }

    void sitDown(const std::vector<std::string>& env = {}) {
        ASSERT_NO_FATAL_FAILURE(openMap(env));
        hands_.reset(new OperatorInput(xvfb_.display()));
        ASSERT_TRUE(hands_->ok());
        hands_->ignoreShell("COPYRIGHT INFORMATION");
        status_.reset(new statusarea::StatusArea(*hands_, kHome));
    }

    // A second map to switch to later, made by a run of its own.
    void makeSecondMap() {
        ASSERT_TRUE(startAndLogIn({"-map", "second", "-newmap"}, "alice,ops", kPassword));
        ASSERT_TRUE(errEventually("opened map 'second' as Read-Write.")) << err();
        ASSERT_TRUE(
            qztest::eventually([] { return report().find("ready app=XXQ Probe") != std::string::npos; }, 60000))
            << report();
        // XX Map joined and drew the manager's graph before that run ends.
        ASSERT_TRUE(showsEventually("symbol /Net/Alpha type=Cards:Generic status=2"));
        endRun();
        ASSERT_TRUE(qztest::eventually([] { return qztest::readFile(kDir + "/status") == "0\n"; }, 30000));
        unlink((kDir + "/status").c_str());
        unlink((kDir + "/probe.log").c_str());
    }

    // The net built, a second map made, and the operator at the first one
    // with XX Map drawing it; the two status lines as they show then.
    void sitDownBesideASecondMap(std::vector<unsigned long>* left, std::vector<unsigned long>* right) {
        buildNet();
        ASSERT_NO_FATAL_FAILURE(makeSecondMap());
        ASSERT_NO_FATAL_FAILURE(sitDown());
        ASSERT_TRUE(showsEventually("symbol /Net/Alpha type=Cards:Generic status=2"));
        *left = statusLine("status1");
        *right = statusLine("status2");
        ASSERT_FALSE(right->empty());
        ASSERT_FALSE(blank(*left)) << "the map's name";
        ASSERT_FALSE(blank(*right)) << "the map's mode";
    }

    // The pixels of one of the two status lines ("status1", "status2") as
    // the screen shows them now; empty when the line is not on the screen.
    std::vector<unsigned long> statusLine(const std::string& name) { return status_->line(name); }
    static bool blank(const std::vector<unsigned long>& pixels) { return statusarea::StatusArea::blank(pixels); }
    void keep(const std::string& step) {
        EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/xxmap-watch-" + step + ".png"));
    }
    static bool logged(const std::string& part) { return qztest::readFile(kLogFile).find(part) != std::string::npos; }

    // A root graph with one vertex, normal.
    static void buildNet() {
        changeTopology([] {
            vadoCreateRootGraph(const_cast<char*>(kNet), "net", STAR_LAYOUT, nullptr, nullptr, "Net", nullptr);
            EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
            vadoCreateVertexInGraph(const_cast<char*>(kNet), "net", kEthernet, "alpha", nullptr, "Alpha", nullptr,
                                    STATUS_NORMAL);
            EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        });
    }

    // Waits until the status line differs from the pixels given, or equals
    // them; the time it took in *ms.
    ::testing::AssertionResult lineEventually(const std::string& name, const std::vector<unsigned long>& than,
                                              bool differs, int timeoutMs, long* ms = nullptr) {
        return status_->eventually(name, than, differs, timeoutMs, ms);
    }

    std::unique_ptr<OperatorInput> hands_;
    std::unique_ptr<statusarea::StatusArea> status_;
};

// XX Map killed: the status area says so within 2 s, its symbols show
// unknown while it is away, it is started again and shows the manager's
// statuses once more; the status area is back to the map's mode. Then Open
// Map switches to another map, and the status area names that map rather
// than going blank as XX Map brings it in step.
TEST_F(XxmapWatch, AKilledXxMapIsToldShownUnknownAndStartedAgainAndOpenMapStillSwitches) {
    std::vector<unsigned long> idleLeft, idleRight;
    ASSERT_NO_FATAL_FAILURE(sitDownBesideASecondMap(&idleLeft, &idleRight));
    keep("idle");

    const pid_t first = xxmapPid();
    ASSERT_GT(first, 0);
    qztest::writeFile(kHold, "");
    ASSERT_EQ(0, kill(first, SIGKILL));
    long ms = 0;
    ASSERT_TRUE(lineEventually("status2", idleRight, true, 30000, &ms));
    EXPECT_LT(ms, kNoticeMs) << "the status area told it late";
    EXPECT_TRUE(qztest::eventually([] { return logged("XX Map went away (exit status 137): restart scheduled for 1 seconds."); },
                                   10000))
        << qztest::readFile(kLogFile);
    // Held back: nobody keeps the symbols, they show unknown.
    EXPECT_TRUE(showsEventually("symbol /Net/Alpha type=Cards:Generic status=1"));
    keep("xxmap-gone");

    unlink(kHold.c_str());
    ASSERT_TRUE(qztest::eventually([&] { return xxmapPid() > 0 && xxmapPid() != first; }, 30000))
        << "XX Map was not started again\n"
        << qztest::readFile(kLogFile);
    EXPECT_TRUE(showsEventually("symbol /Net/Alpha type=Cards:Generic status=2"));
    EXPECT_TRUE(lineEventually("status2", idleRight, false, 30000)) << "the map's mode is shown again";
    EXPECT_TRUE(logged("XX Map is back.")) << qztest::readFile(kLogFile);
    keep("xxmap-back");

    // Open Map: the second map.
    OperatorInput& h = *hands_;
    ASSERT_TRUE(openmap::openSecondMap(h, kHome));
    // XX Map brings the second map in step with the manager: its graph's
    // symbol is drawn, normal.
    ASSERT_TRUE(qztest::eventually(
        [&] {
            FoundWidget drawing;
            return h.submapDrawing(kHome, &drawing) && h.patches(drawing.widget, "green").size() == 1;
        },
        60000));
    keep("open-map");
    ASSERT_TRUE(lineEventually("status1", idleLeft, true, 30000)) << "the left line names the new map";
    const std::vector<unsigned long> left = statusLine("status1");
    const std::vector<unsigned long> right = statusLine("status2");
    EXPECT_FALSE(blank(left)) << "the status area went blank";
    EXPECT_FALSE(blank(right)) << "the status area went blank";
    EXPECT_EQ(idleRight, right) << "the second map is read-write too";
}

// XX Map hangs (stopped) and Open Map of the second map waits for its
// answer to the close: the map stays, the dialog up. The operator kills
// the hung XX Map. Its end answers for it: the map switches at once, not at
// the close time-out (60 s, far above the moment a connection's end takes
// to be seen), the log names the application that ended unanswered, and XX
// Map is started again on the map now open, which it brings in step.
TEST_F(XxmapWatch, AnXxMapKilledWhileOpenMapWaitsForItLetsTheMapSwitchAtOnceAndIsStartedAgain) {
    std::vector<unsigned long> idleLeft, idleRight;
    ASSERT_NO_FATAL_FAILURE(sitDownBesideASecondMap(&idleLeft, &idleRight));
    const pid_t first = xxmapPid();
    ASSERT_GT(first, 0);
    ASSERT_EQ(0, kill(first, SIGSTOP));

    // The warning answered, the close runs: it waits for XX Map, the
    // dialog up.
    ASSERT_TRUE(openmap::askForSecondMap(*hands_, kHome));
    const std::vector<RemoteShell> during = hands_->shells();
    EXPECT_TRUE(
        std::any_of(during.begin(), during.end(), [](const RemoteShell& s) { return s.title == "Available Maps"; }));
    keep("close-waits");
    ASSERT_EQ(0, kill(first, SIGKILL));
    const auto killed = std::chrono::steady_clock::now();
    // The switch done: the old map's dialogs close with it, the Available
    // Maps dialog among them.
    ASSERT_TRUE(qztest::eventually(
        [&] {
            for (const RemoteShell& s : hands_->shells())
                if (s.title == "Available Maps") return false;
            return true;
        },
        90000))
        << "the map never switched";
    const long switchedMs = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed).count());
    EXPECT_LT(switchedMs, 20000) << "the close waited for the killed XX Map";
    keep("switched");
    for (const char* line : {"XX Map ended before it answered the map close.",
                             "XX Map went away (exit status 137): restart scheduled for 1 seconds."})
        EXPECT_TRUE(qztest::eventually([&] { return logged(line); }, 10000)) << line << "\n"
                                                                             << qztest::readFile(kLogFile);
    // Started again, on the second map: its graph drawn, normal, and the
    // status area back to the map's mode.
    ASSERT_TRUE(qztest::eventually([&] { return xxmapPid() > 0 && xxmapPid() != first; }, 30000))
        << "XX Map was not started again\n"
        << qztest::readFile(kLogFile);
    EXPECT_TRUE(qztest::eventually([] { return logged("XX Map is back."); }, 30000)) << qztest::readFile(kLogFile);
    FoundWidget drawing;
    EXPECT_TRUE(qztest::eventually(
        [&] { return hands_->submapDrawing(kHome, &drawing) && hands_->patches(drawing.widget, "green").size() == 1; },
        60000));
    EXPECT_TRUE(lineEventually("status2", idleRight, false, 30000)) << "the map's mode is shown again";
    EXPECT_NE(idleLeft, statusLine("status1"));
    keep("back-on-second");
}

// The manager's proxy killed: XX Map loses its session and tells the map
// program so as it ends; the status area says XX Map waits for its manager
// and the symbols show unknown until the manager is back, when the map
// program's next start of XX Map brings them in step. Until then each start
// ends the same way, never counted as a failing application.
TEST_F(XxmapWatch, AGoneManagerIsToldAndItsSymbolsShowUnknownUntilItIsBack) {
    buildNet();
    ASSERT_NO_FATAL_FAILURE(sitDown());
    ASSERT_TRUE(showsEventually("symbol /Net/Alpha type=Cards:Generic status=2"));
    const std::vector<unsigned long> idleRight = statusLine("status2");
    ASSERT_FALSE(idleRight.empty());

    ASSERT_EQ(0, kill(xxmd_, SIGKILL));
    qztest::waitExit(xxmd_, 30000);
    xxmd_ = -1;
    unlink(kXxmdSocket);
    EXPECT_TRUE(lineEventually("status2", idleRight, true, 30000));
    EXPECT_TRUE(qztest::eventually([] { return logged("XX Map went away (its manager is gone)"); }, 30000))
        << qztest::readFile(kLogFile);
    EXPECT_TRUE(showsEventually("symbol /Net/Alpha type=Cards:Generic status=1"));
    // The map program tries again meanwhile, more than five times if need
    // be: the manager's absence is not XX Map's failure. Its pace grows to
    // one start every 5 s and no further, so that XX Map is back within
    // moments of its manager however long that was away.
    EXPECT_TRUE(qztest::eventually([] { return logged("restart scheduled for 5 seconds."); }, 60000))
        << qztest::readFile(kLogFile);
    // Three starts without the manager so far: the wait is the map
    // program's to tell (once a minute), never a line of XX Map's each start.
    const std::string said = qztest::readFile(kDir + "/xxmap.err");
    EXPECT_EQ(std::string::npos, said.find("does not answer")) << said;
    keep("manager-gone");
    EXPECT_FALSE(logged("not started again")) << qztest::readFile(kLogFile);
    EXPECT_FALSE(logged("restart scheduled for 8 seconds.")) << qztest::readFile(kLogFile);

    // The manager back (as the process manager restarts it).
    xxmd_ = qztest::startProgram({qztest::binPath("xxmd")}, {"XXMD_REPLY_TIMEOUT_MS=3000"});
    ASSERT_GT(xxmd_, 0);
    ASSERT_TRUE(qztest::waitForUnixSocket(kXxmdSocket, 20000));
    EXPECT_TRUE(showsEventually("symbol /Net/Alpha type=Cards:Generic status=2"));
    EXPECT_TRUE(lineEventually("status2", idleRight, false, 60000)) << "the map's mode is shown again";
    keep("manager-back");
    // A change made now is followed: XX Map listens again.
    changeTopology([] {
        vadoChangeVertexStatus(kEthernet, "alpha", STATUS_CRITICAL);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    EXPECT_TRUE(qztest::eventually(
        [] {
            for (const std::string& l : shown())
                if (l.rfind("symbol /Net/Alpha ", 0) == 0) return l.find(" status=2") == std::string::npos &&
                                                                    l.find(" status=1") == std::string::npos;
            return false;
        },
        60000));
}

// An XX Map that fails at every start: the map program tries five times
// within the ten minutes, with delays of 1, 2, 4 and 8 s, and then leaves
// it stopped and says so in the status area, which keeps saying it.
TEST_F(XxmapWatch, AnXxMapThatKeepsFailingIsLeftStoppedAfterFiveTriesAndToldSo) {
    buildNet();
    ASSERT_NO_FATAL_FAILURE(sitDown());
    ASSERT_TRUE(showsEventually("symbol /Net/Alpha type=Cards:Generic status=2"));
    const pid_t first = xxmapPid();
    ASSERT_GT(first, 0);
    qztest::writeFile(kFail, "");
    ASSERT_EQ(0, kill(first, SIGKILL));
    EXPECT_TRUE(qztest::eventually([] { return logged("XX Map ended 5 times within 10 minutes: not started again."); },
                                   120000))
        << qztest::readFile(kLogFile);
    const std::string log = qztest::readFile(kLogFile);
    for (const char* line : {"XX Map went away (exit status 137): restart scheduled for 1 seconds.",
                             "XX Map went away (exit status 3): restart scheduled for 2 seconds.",
                             "XX Map went away (exit status 3): restart scheduled for 4 seconds.",
                             "XX Map went away (exit status 3): restart scheduled for 8 seconds."})
        EXPECT_NE(std::string::npos, log.find(line)) << line << "\n" << log;
    EXPECT_EQ(std::string::npos, log.find("restart scheduled for 16 seconds.")) << log;
    EXPECT_TRUE(showsEventually("symbol /Net/Alpha type=Cards:Generic status=1"));
    const std::vector<unsigned long> givenUp = statusLine("status2");
    EXPECT_FALSE(blank(givenUp));
    keep("xxmap-given-up");
    // Nothing starts it again: the map program keeps no timer for it. A
    // change of the manager's reaches nobody, and the status area stays.
    unlink(kFail.c_str());
    changeTopology([] {
        vadoChangeVertexStatus(kEthernet, "alpha", STATUS_CRITICAL);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    EXPECT_TRUE(showsEventually("symbol /Net/Alpha type=Cards:Generic status=1"));
    EXPECT_EQ(0, xxmapPid());
    EXPECT_EQ(givenUp, statusLine("status2"));
}

// The station's daemons as the install leaves them, under the process
// manager (zrlockd, dadi, and xxmd depending on both), for a station stop:
// qzstop, a pause, qzstart.
class XxmapStationStop : public XxmapWatch {
protected:
    void SetUp() override {
        XxmapWatch::SetUp();
        if (HasFatalFailure()) return;
        for (pid_t* p : {&xxmd_, &dadi_, &lockd_}) {
            qztest::stopProgram(*p);
            *p = -1;
        }
        for (const char* step : {"62-dadi.sh", "64-zrlockd.sh", "69-xxmd.sh"}) {
            qztest::RunResult r = qztest::runProgram(
                {"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/" + step}, "", {"PREFIX=/usr/QZ"}, 120000);
            ASSERT_EQ(0, r.exitCode()) << step << r.out << r.err;
        }
        ASSERT_NO_FATAL_FAILURE(startStation());
    }
    void TearDown() override {
        XxmapWatch::TearDown();
        tool("qzstop");
        const pid_t manager = static_cast<pid_t>(atoi(qztest::readFile("/usr/QZ/pids/qzspmd.pid").c_str()));
        if (manager > 0 && kill(manager, SIGTERM) == 0) qztest::waitExit(manager, 30000);
    }

    static void startStation() {
        const qztest::RunResult start = tool("qzstart", {}, kDaemonEnv);
        ASSERT_EQ(0, start.exitCode()) << start.out << start.err << qztest::readFile(kManagerLog);
        ASSERT_TRUE(qztest::waitForUnixSocket(kXxmdSocket, 30000)) << qztest::readFile(kManagerLog);
    }

    // A root graph whose members show three different statuses.
    static void buildStatuses() {
        changeTopology([] {
            vadoCreateRootGraph(const_cast<char*>(kNet), "net", STAR_LAYOUT, nullptr, nullptr, "Net", nullptr);
            EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
            for (const auto& [name, label, status] :
                 {std::tuple<const char*, const char*, vadoStatusType>{"alpha", "Alpha", STATUS_NORMAL},
                  {"beta", "Beta", STATUS_CRITICAL},
                  {"gamma", "Gamma", STATUS_MARGINAL}}) {
                vadoCreateVertexInGraph(const_cast<char*>(kNet), "net", kEthernet, name, nullptr, label, nullptr, status);
                EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
            }
        });
    }

    // The symbols XX Map shows, with their statuses.
    static std::vector<std::string> symbols() {
        std::vector<std::string> out;
        for (const std::string& l : shown())
            if (l.rfind("symbol ", 0) == 0) out.push_back(l);
        return out;
    }
    static bool allUnknown(const std::vector<std::string>& lines) {
        return !lines.empty() && std::all_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.size() > 9 && l.compare(l.size() - 9, 9, " status=1") == 0;
        });
    }
    static std::string listed(const std::vector<std::string>& lines) {
        std::string all;
        for (const std::string& l : lines) all += l + "\n";
        return all;
    }

    // The text of the status area's right line, as the map program holds
    // it (the label probe preloaded into it answers); empty when blank.
    std::string rightLine() {
        FoundWidget found;
        if (!hands_->find(kHome, {"frameStatus2"}, "status2", &found, 5000)) return "";
        std::vector<qzgui::LabelBox> labels;
        if (!qzgui::labelsOf(hands_->display(), found.shell.window, &labels)) return "";
        for (const qzgui::LabelBox& l : labels) {
            const std::string tail = "status2";
            if (l.path.size() >= tail.size() && l.path.compare(l.path.size() - tail.size(), tail.size(), tail) == 0)
                return l.text;
        }
        return "";
    }

    static inline const std::vector<std::string> kDaemonEnv = {"XXMD_REPLY_TIMEOUT_MS=3000",
                                                               "QZD_IDLE_DEADLINE_MS=600000"};
};

// qzstop with the map open, a minute away, qzstart: XX Map loses its
// manager with the station, and each start meanwhile finds xxmd and zrlockd
// gone. It waits for them: the status area says so the whole minute, no end
// is counted as a failure and it is never given up. Once the station is
// back every symbol shows the status it showed before, and a change is
// followed again.
TEST_F(XxmapStationStop, AfterAMinutesStopXxMapWaitsForTheStationAndShowsEveryStatusAgain) {
    buildStatuses();
    ASSERT_NO_FATAL_FAILURE(sitDown(qzgui::labelProbeEnv()));
    std::vector<std::string> before;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            before = symbols();
            return before.size() == 4 && std::none_of(before.begin(), before.end(), [](const std::string& l) {
                       return l.find(" status=1") != std::string::npos;
                   });
        },
        60000))
        << listed(before);
    // Three members, three statuses: each must come back as its own.
    ASSERT_TRUE(has(before, "symbol /Net/Alpha type=Cards:Generic status=2")) << listed(before);
    std::string idle;
    ASSERT_TRUE(qztest::eventually([&] { return !(idle = rightLine()).empty(); }, 30000)) << "no mode shown";
    keep("station-up");

    const qztest::RunResult stop = tool("qzstop");
    ASSERT_EQ(0, stop.exitCode()) << stop.out << stop.err;
    ASSERT_TRUE(qztest::eventually(
        [] {
            return statusarea::runningProgram("xxmd") == 0 && statusarea::runningProgram("dadi") == 0 &&
                   statusarea::runningProgram("zrlockd") == 0;
        },
        30000))
        << qztest::readFile(kManagerLog);
    std::vector<std::string> away;
    EXPECT_TRUE(qztest::eventually([&] { return allUnknown(away = symbols()); }, 30000)) << listed(away);

    // The minute the station is away, watched all along (each look a round
    // trip to the map program, a few a second).
    const std::string waiting = "XX Map: waiting for its manager, its symbols are unknown";
    std::vector<std::string> notices;
    const auto stopped = std::chrono::steady_clock::now();
    auto last = stopped - std::chrono::seconds(1);
    ASSERT_TRUE(qztest::eventually(
        [&] {
            const auto now = std::chrono::steady_clock::now();
            if (now - last < std::chrono::milliseconds(250)) return false;
            last = now;
            // A look the map program could not answer in time (a loaded
            // machine) tells nothing of the line.
            const std::string line = rightLine();
            if (!line.empty() && (notices.empty() || notices.back() != line)) notices.push_back(line);
            return now - stopped >= std::chrono::seconds(60) || logged("not started again");
        },
        120000));
    keep("station-away");
    EXPECT_FALSE(logged("not started again")) << qztest::readFile(kLogFile);
    EXPECT_EQ(std::vector<std::string>{waiting}, notices) << "the status area said otherwise:\n" << listed(notices);
    const std::string log = qztest::readFile(kLogFile);
    for (const char* counted : {"XX Map went away (exit status", "XX Map went away (signal"})
        EXPECT_EQ(std::string::npos, log.find(counted)) << counted << "\n" << log;
    EXPECT_TRUE(logged("XX Map went away (its manager is gone)")) << log;

    ASSERT_NO_FATAL_FAILURE(startStation());
    std::vector<std::string> back;
    EXPECT_TRUE(qztest::eventually([&] { return (back = symbols()) == before; }, 60000))
        << "before the stop:\n" << listed(before) << "now:\n" << listed(back) << qztest::readFile(kLogFile);
    EXPECT_TRUE(qztest::eventually([&] { return rightLine() == idle; }, 30000)) << rightLine();
    EXPECT_TRUE(logged("XX Map is back.")) << qztest::readFile(kLogFile);
    keep("station-back");
    // XX Map listens again.
    changeTopology([] {
        vadoChangeVertexStatus(kEthernet, "alpha", STATUS_CRITICAL);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    EXPECT_TRUE(qztest::eventually(
        [] {
            for (const std::string& l : symbols())
                if (l.rfind("symbol /Net/Alpha ", 0) == 0)
                    return l.find(" status=2") == std::string::npos && l.find(" status=1") == std::string::npos;
            return false;
        },
        60000))
        << listed(symbols());
}

}  // namespace
