// The map program as a station runs it, as a process of its own: an
// operator's X client that logs its user in on the terminal, and the map
// daemon zorvaned that the process manager starts, pauses, resumes and
// stops. Everything around it is real: the object database, qzspmd and its
// commands, zrsecd with zrauth, the trace facility and an X server.
#include "station/qzw_station.h"

// After the test framework: Xlib's macros would clash with it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "station/operator_input.h"

namespace {

using namespace qzwstation;

TEST_F(Operator, LogsInOnTheTerminalRunsTheSixteenStepsAndOpensTheDefaultMap) {
    // The install step's base fields hold the program's three fields; two
    // are taken away (an older database): the program makes those and uses
    // the third as it is.
    const QZwFieldId existing = QZwDbFieldNameToFieldId("QZW Maps Exists");
    ASSERT_NE(0u, existing);
    for (const char* name : {"QZW Maps Managed", "QZW isMetaConn"}) {
        ASSERT_EQ(0, QZwDbDeleteField(QZwDbFieldNameToFieldId(name))) << name;
        ASSERT_EQ(0u, QZwDbFieldNameToFieldId(name));
    }
    ASSERT_EQ(0u, QZwDbSelectionNameToObjectId("mapdb"));

    ASSERT_TRUE(startAndLogIn({}, "alice,ops", kPassword));
    const std::string report = "Initialization complete, opened map 'default' as Read-Write.\n";
    ASSERT_TRUE(errEventually(report)) << err();
    EXPECT_EQ("qzw: pause interval reset to 1000\n" + report, err());
    EXPECT_FALSE(contains(program_->transcript(), kPassword)) << "the password is asked with echo off";
    EXPECT_TRUE(sessionOpen());

    EXPECT_EQ(existing, QZwDbFieldNameToFieldId("QZW Maps Exists"));
    struct Made {
        const char* name;
        int type;
        unsigned flags;
    } made[] = {{"QZW Maps Managed", qzwIntField, 0}, {"QZW isMetaConn", qzwBooleanField, QZW_CAPABILITY_FIELD}};
    for (const Made& m : made) {
        SCOPED_TRACE(m.name);
        QZwFieldInfo* info = QZwDbGetFieldInfo(QZwDbFieldNameToFieldId(m.name));
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(m.type, info->field_type);
        EXPECT_EQ(m.flags, info->field_flags);
        free(info->field_name);
        free(info);
    }
    EXPECT_NE(0u, QZwDbSelectionNameToObjectId("mapdb"));
    EXPECT_EQ(std::vector<std::string>{"default " + hostName()}, registryEntries());

    ASSERT_TRUE(qztest::eventually([&] { return tracedBy(program_->pid()).size() >= 16; }, 20000));
    EXPECT_EQ(std::vector<std::string>(std::begin(kSteps), std::end(kSteps)), tracedBy(program_->pid()));

    // The marker file of a hot backup pauses the program; its removal resumes it.
    qztest::writeFile(kPauseMarker, "");
    EXPECT_TRUE(errEventually("\nqzw : About to pause.  \n")) << err();
    ASSERT_EQ(0, unlink(kPauseMarker.c_str()));
    EXPECT_TRUE(errEventually("qzw : About to resume.  \n")) << err();
    EXPECT_EQ(1u, count(err(), "About to pause")) << err();

    // A broken X connection ends the program.
    const int status = endByClosingTheDisplay();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(1, WEXITSTATUS(status));
}

// One account has one session on a station: a logout of the same account in
// another shell ends it, and the map program tells the operator (a notice
// that closes by itself), logs why and ends. Its end logs off as every
// end does; the refusal of a session already gone goes to the log alone.
TEST_F(Operator, ALogoutOfTheSameAccountElsewhereIsToldLoggedAndEndsTheProgram) {
    // The informative records kept too (the map program's records pass
    // through the external subsystem's port).
    const qztest::RunResult informative = tool("tracectl", {"-l", "I", "E", "-e", "QZW", "QZEXTERNAL"});
    ASSERT_EQ(0, informative.exitCode()) << informative.out << informative.err;
    ASSERT_TRUE(startAndLogIn({}, "alice,ops", kPassword));
    ASSERT_TRUE(errEventually("Initialization complete, opened map 'default' as Read-Write.\n")) << err();
    ASSERT_TRUE(sessionOpen());
    // The status area as the operator finds it once the map is open.
    EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/status-area-idle.png"));

    qztest::RunResult logout = tool("zrauth", {"-logout"});
    ASSERT_EQ(0, logout.exitCode()) << logout.out << logout.err;
    EXPECT_FALSE(sessionOpen());
    ASSERT_TRUE(qztest::eventually(
        [&] {
            for (const std::string& t : viewableTitles(xvfb_.display()))
                if (t == "Session Ended") return true;
            return false;
        },
        20000))
        << err();
    EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/session-ended-notice.png"));
    // Nobody answers: the notice closes by itself and the program ends.
    const int status = program_->wait(60000);
    EXPECT_NE(-1, status) << err();
    EXPECT_TRUE(fileEventually(kLogFile, "Ending: the user's session was ended by a logout of this account", 20000))
        << qztest::readFile(kLogFile);
    // Its end logged off as every end does; the refusal, the session being
    // gone, went to the log and not to the terminal.
    EXPECT_TRUE(fileEventually(kLogFile, "Logout after the session ended: zrauth: not logged on", 20000))
        << qztest::readFile(kLogFile);
    EXPECT_FALSE(contains(err(), "zrauth: ")) << err();
}

// A plain SIGTERM (a stop from the station's tools) ends the program
// without the notice.
TEST_F(Operator, AStopThatIsNoLogoutEndsTheProgramWithoutTheNotice) {
    ASSERT_TRUE(startAndLogIn({}, "alice,ops", kPassword));
    ASSERT_TRUE(errEventually("Initialization complete, opened map 'default' as Read-Write.\n")) << err();
    ASSERT_EQ(0, kill(program_->pid(), SIGTERM));
    EXPECT_NE(-1, program_->wait(30000)) << err();
    EXPECT_FALSE(contains(qztest::readFile(kLogFile), "session was ended")) << qztest::readFile(kLogFile);
}

// Refusals end the program with status 1 before any start-up step runs.
TEST_F(Operator, RefusedUsersEndWithStatusOne) {
    struct Case {
        const char* what;
        std::string login;
        std::string password;
        std::vector<std::string> messages;   // on standard error, in this order
        std::string logged;                  // the log record of the refusal, "" for none
    } cases[] = {
        {"a group that may not run the program",
         "bob,guests",
         kPassword,
         {"zrs_isClientAuthorized(): permission denied for \"qzw_binary\".\n", " authorized=0, status=0.\n"},
         "qzw_binary permission denied: zrs_isClientAuthorized ended with authorized = 0 and status = 0.\n"},
        {"a wrong password", "alice,ops", "not-the-password", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string logBefore = qztest::readFile(kLogFile);
        ASSERT_TRUE(startAndLogIn({}, c.login, c.password));
        const pid_t pid = program_->pid();
        const int status = program_->wait(60000);
        ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << err();
        EXPECT_EQ(1, WEXITSTATUS(status)) << err();
        size_t at = 0;
        for (const std::string& m : c.messages) {
            at = err().find(m, at);
            EXPECT_NE(std::string::npos, at) << m << " missing from\n" << err();
        }
        if (c.messages.empty()) {
            EXPECT_FALSE(contains(err(), "permission denied")) << err();
        }
        if (!c.logged.empty()) {
            EXPECT_TRUE(fileEventually(kLogFile, "[" + std::to_string(pid) + "]: " + c.logged, 20000))
                << qztest::readFile(kLogFile);
        } else {
            EXPECT_EQ(logBefore, qztest::readFile(kLogFile));
        }
        EXPECT_TRUE(tracedBy(pid).empty()) << "no start-up step ran";
        EXPECT_EQ(0u, QZwDbSelectionNameToObjectId("mapdb"));
        // The refused process logged its user out again (or never in).
        EXPECT_FALSE(sessionOpen());
    }
}

// Which map the command line's name opens, in the registry of the real
// object database; a name of no map is refused, unless -newmap asks for it
// to be made.
TEST_F(Operator, TheMapNameChoosesTheMapTheRegistryAllows) {
    // "far" belongs to beta, another host.
    const QZwFieldId list = QZwDbFieldNameToFieldId("mapdbList");
    const QZwFieldId stamp = QZwDbFieldNameToFieldId("mapdbTimeStamp");
    ASSERT_NE(0u, list);
    ASSERT_NE(0u, stamp);
    const QZwObjectId registry = QZwDbCreateObjectBySelectionName("mapdb");
    ASSERT_NE(0u, registry);
    ASSERT_EQ(0, QZwDbSetFieldIntegerValue(registry, stamp, 1));
    char farEntry[] = "far beta";
    QZwListFieldEntry entry{};
    entry.un.string_val = farEntry;
    QZwListFieldValue entries{1, &entry};
    QZwFieldValue value{};
    value.is_list = 1;
    value.field_type = qzwStringField;
    value.un.list_val = &entries;
    ASSERT_EQ(0, QZwDbSetFieldValue(registry, list, &value)) << QZwErrorMsg(QZwError());

    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string err;                       // what the program has written once it is done
        int status;                            // -1: it runs on with the map open
        std::vector<std::string> registered;   // the registry afterwards
    } cases[] = {
        {"a name with a slash", {"-map", "../maps/ops"},
         "Invalid Map Name... ../maps/ops\nOpening Default map \n"
         "Initialization complete, opened map 'default' as Read-Write.\n",
         -1, {"far beta", "default " + hostName()}},
        {"a name of no map", {"-map", "Ops_2.new"},
         "There is no map named Ops_2.new.\nTo make it, start the map program with: qzw -map Ops_2.new -newmap\n"
         "(or File, New Map... in the map program).\n",
         1, {"far beta", "default " + hostName()}},
        {"a map of this host made", {"-map", "Ops_2.new", "-newmap"},
         "Initialization complete, opened map 'Ops_2.new' as Read-Write.\n", -1,
         {"far beta", "default " + hostName(), "Ops_2.new " + hostName()}},
        {"a map of this host", {"-map", "Ops_2.new"},
         "Initialization complete, opened map 'Ops_2.new' as Read-Write.\n", -1,
         {"far beta", "default " + hostName(), "Ops_2.new " + hostName()}},
        {"a map of another host", {"-map", "far"}, "Could not open map: far.  Map exists on machine: beta\n", 1,
         {"far beta", "default " + hostName(), "Ops_2.new " + hostName()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(startAndLogIn(c.args, "alice,ops", kPassword));
        if (c.status < 0) {
            ASSERT_TRUE(errEventually("Initialization complete")) << err();
            EXPECT_TRUE(alive(program_->pid()));
            endRun();
        } else {
            // The program says why on the screen too, and ends once the
            // operator has read it.
            EXPECT_TRUE(OperatorInput(xvfb_.display()).answerBoxWhenShown("ERROR", 30000));
            const int status = program_->wait(60000);
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(c.status, WEXITSTATUS(status));
            // The first case's process opened the session: a later one
            // leaves it to its owner.
            EXPECT_TRUE(sessionOpen());
        }
        EXPECT_EQ("qzw: pause interval reset to 1000\n" + c.err, err());
        EXPECT_EQ(c.registered, registryEntries());
    }
    // Started without a terminal (by a script), under the session opened
    // before: the refusal goes to standard error alone and the program ends
    // at once, with no box waiting for an OK nobody gives.
    const qztest::RunResult script =
        qztest::runProgram({"/usr/bin/setsid", "-w", qztest::binPath("qzw_binary"), "-map", "Ops_3.none"}, "",
                           {"DISPLAY=" + xvfb_.display(), "ZRPAUSECHECKINTERVAL=1000"}, 60000);
    EXPECT_EQ(1, script.exitCode()) << script.err;
    EXPECT_NE(std::string::npos, script.err.find("There is no map named Ops_3.none.\n")) << script.err;
    EXPECT_TRUE(secpeer::noSanitizerReport(script.err));
    // The map of another host started so (from a desktop menu, say): the
    // box all the same, and status 1 once the operator has read it.
    const pid_t menu = qztest::startProgram(
        {"/usr/bin/setsid", "-w", "/bin/sh", "-c", "exec \"$0\" -map far </dev/null 2>/tmp/far.err",
         qztest::binPath("qzw_binary")},
        {"DISPLAY=" + xvfb_.display(), "ZRPAUSECHECKINTERVAL=1000"});
    ASSERT_GT(menu, 0);
    EXPECT_TRUE(OperatorInput(xvfb_.display()).answerBoxWhenShown("ERROR", 30000));
    const int menuStatus = qztest::waitExit(menu, 60000);
    ASSERT_TRUE(WIFEXITED(menuStatus)) << menuStatus;
    EXPECT_EQ(1, WEXITSTATUS(menuStatus));
    const std::string menuErr = qztest::readFile("/tmp/far.err");
    EXPECT_NE(std::string::npos, menuErr.find("Could not open map: far.  Map exists on machine: beta\n")) << menuErr;
    EXPECT_TRUE(secpeer::noSanitizerReport(menuErr));
    // The maps opened were made in the map database; the other host's was not.
    for (const char* map : {"default", "Ops_2.new"}) {
        struct stat st {};
        EXPECT_EQ(0, stat((std::string(_QZmapdbDirName()) + "/" + map).c_str(), &st)) << map;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << map;
    }
    EXPECT_NE(0, access((std::string(_QZmapdbDirName()) + "/far").c_str(), F_OK));
}

// The first start-up step's dialog shell and the home submap's window (a
// shell of its own while no framework view holds it), as the program's
// widget shield lists their widgets when asked (SIGUSR2, the shield's debug
// switch on), and the screen once the start-up has finished.
TEST_F(Operator, TheWidgetTreeAndTheScreenAfterStartUp) {
    ASSERT_TRUE(startAndLogIn({}, "alice,ops", kPassword, {"QZwWidgetShieldDebug=1"}));
    ASSERT_TRUE(errEventually("Initialization complete")) << err();
    ASSERT_TRUE(qztest::eventually([&] { return tracedBy(program_->pid()).size() >= 16; }, 20000));
    EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/qzw-after-start-up.png"));

    ASSERT_TRUE(takeWidgetTree()) << err();
    const int status = endByClosingTheDisplay();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    const std::string tree = widgetTreeDump();
    ASSERT_FALSE(tree.empty()) << err();
    EXPECT_TRUE(qzgui::matchesGolden(std::string(MAPGUI_TEST_DIR) + "/golden/start_up_tree.txt", tree));
}

// The map daemon: the install step's entry in the start-up file names the
// wrapper, which gives the daemon the display number of its setting; the
// display is the station's X server over TCP (it listens on no local
// socket), reached by the host's name.
class MapDaemon : public Station {
protected:
    void SetUp() override {
        Station::SetUp();
        if (HasFatalFailure()) return;
        char target[64] = "";
        ASSERT_EQ(10, readlink(qztest::binPath("zorvaned").c_str(), target, sizeof target - 1))
            << "the install step links the daemon's name to the program";
        EXPECT_STREQ("qzw_binary", target);
        ASSERT_EQ("0:zorvaned:" + qztest::binPath("zorvaned.spmd") + ":QZs_NO_START::::120:tcp/127.0.0.1/7000::\n",
                  qztest::readFile("/usr/QZ/conf/qzsuf"));
        xvfb_ = startMapDaemonDisplay();
        ASSERT_GT(xvfb_, 0) << "no X server on display 3";
    }

    void TearDown() override {
        const pid_t manager = pidIn("/usr/QZ/pids/qzspmd.pid");
        if (manager > 0 && kill(manager, SIGTERM) == 0) qztest::eventually([&] { return !alive(manager); }, 30000);
        if (xvfb_ > 0) qztest::stopProgram(xvfb_);
        Station::TearDown();
    }

    static pid_t pidIn(const std::string& path) { return static_cast<pid_t>(atoi(qztest::readFile(path).c_str())); }

    static std::string status() { return tool("qzstatus", {"zorvaned"}).out; }

    pid_t xvfb_ = -1;
};

TEST_F(MapDaemon, StartedPausedResumedAndStoppedByTheProcessManager) {
    qztest::RunResult start = tool("qzstart", {"zorvaned"}, {"ZRPAUSECHECKINTERVAL=1000"});
    ASSERT_EQ(0, start.exitCode()) << start.out << start.err;
    const std::string running = "zorvaned: running, pid ";
    ASSERT_TRUE(contains(status(), running)) << status();
    const pid_t daemon = static_cast<pid_t>(atoi(status().c_str() + status().find(running) + running.size()));

    // Before its output is redirected the daemon writes on the manager's.
    EXPECT_TRUE(contains(qztest::readFile(kManagerLog), "qzw daemon:  Display = " + hostName() + ":3\n"));
    // The first report, at once; the second, with the map, in the daemon log.
    EXPECT_TRUE(contains(qztest::readFile(kManagerLog), "zorvaned: running: Initialization complete\n"));
    const std::string report = "Initialization complete, opened map 'default' as Read-Write.\n";
    ASSERT_TRUE(fileEventually(kDaemonLog, report));
    EXPECT_EQ("zorvaned: started by qzspmd,\nredirecting output to " + kDaemonLog +
                  ".\nqzw: pause interval reset to 1000\n" + report,
              qztest::readFile(kDaemonLog));
    EXPECT_EQ(std::vector<std::string>{"default " + hostName()}, registryEntries());

    // The process-id file: a plain file of root's, readable by all.
    struct stat st {};
    ASSERT_EQ(0, lstat(kExploreFile.c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(0644u, st.st_mode & 07777);
    EXPECT_EQ(0u, st.st_uid);
    EXPECT_EQ(std::to_string(daemon) + "\n", qztest::readFile(kExploreFile));

    // The marker file pauses the daemon by itself; the manager is not told.
    qztest::writeFile(kPauseMarker, "");
    EXPECT_TRUE(fileEventually(kDaemonLog, "\nqzw : About to pause.  \n"));
    EXPECT_TRUE(contains(status(), running));
    ASSERT_EQ(0, unlink(kPauseMarker.c_str()));
    EXPECT_TRUE(fileEventually(kDaemonLog, "qzw : About to resume.  \n"));

    // The manager's pause is answered with "pause done" (only that answer
    // makes the daemon paused to the manager); with no marker file the
    // daemon's own check takes its pause back at the next round.
    qztest::RunResult pause = tool("zrpause");
    EXPECT_EQ(0, pause.exitCode()) << pause.out << pause.err;
    EXPECT_TRUE(contains(status(), "zorvaned: paused, pid " + std::to_string(daemon))) << status();
    EXPECT_TRUE(qztest::eventually([] { return count(qztest::readFile(kDaemonLog), "About to resume") == 2; }, 30000))
        << qztest::readFile(kDaemonLog);
    qztest::RunResult resume = tool("zrresume");
    EXPECT_EQ(0, resume.exitCode()) << resume.out << resume.err;
    EXPECT_TRUE(contains(status(), running + std::to_string(daemon))) << status();

    // A stop the manager asked for is no failure; the file goes with the daemon.
    qztest::RunResult stop = tool("qzstop", {"-v"});
    EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err;
    EXPECT_TRUE(contains(stop.out, "zorvaned: stopped\n")) << stop.out;
    EXPECT_TRUE(fileEventually(kManagerLog, "zorvaned: pid " + std::to_string(daemon) + " ended, exit status 0\n"));
    EXPECT_TRUE(contains(qztest::readFile(kManagerLog), "zorvaned: reports its end: Normal termination\n"));
    EXPECT_NE(0, access(kExploreFile.c_str(), F_OK));
    EXPECT_FALSE(alive(daemon));
    EXPECT_TRUE(secpeer::noSanitizerReport(qztest::readFile(kDaemonLog)));
}

// The port the manager holds for the map daemon is the Java clients'
// server's alone: an application the daemon starts with the map, any other
// than that server (in daemon mode one it starts again should it end), runs
// without the listener (nor the word that it has it), so it cannot take
// root's clients' connections off it.
TEST_F(MapDaemon, AnApplicationItStartsIsNotHandedTheHeldListener) {
    const std::string out = "/tmp/held-probe.out";
    qztest::writeFile("/tmp/held-probe",
                      "#!/bin/sh\n"
                      "for f in /proc/$$/fd/*; do echo \"$f $(readlink $f)\"; done > " + out + ".new\n"
                      "env | grep QZSPMD_ >> " + out + ".new\n"
                      "mv " + out + ".new " + out + "\n"
                      "exec sleep 1000\n",
                      0755);
    ASSERT_EQ(0, system("install -d -m 0755 /usr/QZ/registration /usr/QZ/registration/C"));
    qztest::writeFile("/usr/QZ/registration/C/HeldProbe",
                      "Application \"HeldProbe\"\n{\n    Version \"1.0\";\n    Command -Initial -Restart \"/tmp/held-probe\";\n}\n");
    qztest::RunResult start = tool("qzstart", {"zorvaned"});
    ASSERT_EQ(0, start.exitCode()) << start.out << start.err;
    ASSERT_TRUE(qztest::eventually([&] { return access(out.c_str(), F_OK) == 0; }, 60000))
        << qztest::readFile(kDaemonLog);
    const std::string seen = qztest::readFile(out);
    EXPECT_EQ(std::string::npos, seen.find("socket:")) << seen;
    EXPECT_EQ(std::string::npos, seen.find("QZSPMD_SOCKETS")) << seen;
    qztest::RunResult stop = tool("qzstop");
    EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err;
}

// The manager gone: the daemon's next read fails, its final message cannot
// go either, and it ends with the messages of both, its file removed.
TEST_F(MapDaemon, EndsWhenTheProcessManagerGoesAway) {
    qztest::RunResult start = tool("qzstart", {"zorvaned"});
    ASSERT_EQ(0, start.exitCode()) << start.out << start.err;
    const std::string running = "zorvaned: running, pid ";
    const std::string now = status();
    ASSERT_TRUE(contains(now, running)) << now;
    const pid_t daemon = static_cast<pid_t>(atoi(now.c_str() + now.find(running) + running.size()));
    ASSERT_TRUE(fileEventually(kDaemonLog, "Initialization complete, opened map"));
    ASSERT_EQ(0, access(kExploreFile.c_str(), F_OK));

    const pid_t manager = pidIn("/usr/QZ/pids/qzspmd.pid");
    ASSERT_GT(manager, 0);
    ASSERT_EQ(0, kill(manager, SIGKILL));
    EXPECT_TRUE(qztest::eventually([&] { return !alive(daemon); }, 30000));
    EXPECT_TRUE(contains(qztest::readFile(kDaemonLog),
                         "qzw daemon: QZsReceive command failed\nqzw daemon: Unsuccessful disconnect from QZspmd\n"))
        << qztest::readFile(kDaemonLog);
    EXPECT_NE(0, access(kExploreFile.c_str(), F_OK));
    EXPECT_TRUE(secpeer::noSanitizerReport(qztest::readFile(kDaemonLog)));
}

// The wrapper as the process manager runs it (no arguments), with a stand-in
// for the daemon beside it that records its arguments and its process.
TEST(MapDaemonWrapper, PassesTheDisplayNumberOfTheSettingAndKeepsTheProcess) {
    const std::string dir = qztest::makeTempDir("wrapper");
    qztest::writeFile(dir + "/zorvaned.spmd",
                      qztest::readFile(QZ_SOURCE_DIR "/mapgui/model/src/start/zorvaned-spmd.sh"), 0755);
    qztest::writeFile(dir + "/zorvaned", "#!/bin/sh\necho \"$$ $*\" >" + dir + "/record\n", 0755);
    struct Case {
        const char* what;
        const char* setting;   // null: no file
        const char* args;
    } cases[] = {
        {"no setting", nullptr, "-spmd 0"},
        {"a number", "display=3\n", "-spmd 3"},
        {"the last line counts", "display=3\ndisplay=12\n", "-spmd 12"},
        {"not a number", "display=:3\n", "-spmd 0"},
        {"other settings around it", "# the map daemon\ncolour=4\ndisplay=7  \n", "-spmd 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink("/usr/QZ/conf/zorvaned.conf");
        if (c.setting) qztest::writeFile("/usr/QZ/conf/zorvaned.conf", c.setting);
        const pid_t pid = qztest::startProgram({dir + "/zorvaned.spmd"});
        ASSERT_GT(pid, 0);
        const int st = qztest::waitExit(pid, 30000);
        ASSERT_TRUE(WIFEXITED(st));
        EXPECT_EQ(0, WEXITSTATUS(st));
        EXPECT_EQ(std::to_string(pid) + " " + c.args + "\n", qztest::readFile(dir + "/record"));
    }
}

}  // namespace
