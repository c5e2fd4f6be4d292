// tools/run-map.sh on a prefix of its own, with a stand-in map program: the
// Xvfb it starts and the authority file that lets the operator's clients in,
// which Xvfb of an earlier run it takes again, the window manager on that
// Xvfb alone with the settings installed with the station, a map program
// already on the display however it was started, a link planted at the
// authority file, and what a member of group qz plants at the logs' names
// in the shared log directory while the script runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "planted.h"
#include "qztest.h"

// After the test framework: Xlib's macros would clash with it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

const std::string kPrefix = "/tmp/qz";
const std::string kAuthority = kPrefix + "/pids/qzw_run.xauth";
const std::string kLog = kPrefix + "/log/qzw_run.log";
const std::string kProgram = kPrefix + "/bin/qzw_binary";
const std::string kStarts = "/tmp/qzw-starts";

// The pid that the output names after the text, 0 for none.
pid_t pidAfter(const std::string& out, const std::string& text) {
    const size_t at = out.find(text);
    if (at == std::string::npos) return 0;
    const size_t pid = out.find(", pid ", at);
    return pid == std::string::npos ? 0 : static_cast<pid_t>(std::atoi(out.c_str() + pid + 6));
}

// Ends a program the script started in a session of its own (no child of
// the test's).
bool end(pid_t pid) {
    if (pid <= 0 || kill(pid, SIGTERM) != 0) return false;
    return qztest::eventually([pid] { return !qztest::processAlive(pid); }, 20000);
}

size_t starts() {
    const std::string s = qztest::readFile(kStarts);
    size_t n = 0;
    for (size_t at = s.find("started"); at != std::string::npos; at = s.find("started", at + 1)) ++n;
    return n;
}

// Whether a window manager manages the display's screen.
bool managed(const std::string& display, const std::string& authority) {
    return qztest::runProgram({"/usr/bin/xprop", "-display", display, "-root", "_NET_SUPPORTING_WM_CHECK"}, "",
                              {"XAUTHORITY=" + authority})
               .out.find("window id") != std::string::npos;
}

// "<what> :N, pid P" in the script's output: the display, "" for none.
std::string displayAfter(const std::string& out, const std::string& what) {
    const size_t at = out.find(what + " :");
    if (at == std::string::npos) return "";
    const size_t from = at + what.size() + 1;
    const size_t end = out.find_first_of(" ,", from);
    return out.substr(from, end - from);
}

bool opensWith(const std::string& display, const std::string& authority) {
    return qztest::runProgram({"/usr/bin/xdpyinfo", "-display", display}, "", {"XAUTHORITY=" + authority})
               .exitCode() == 0;
}

// An Xvfb of the test's that lets anyone in, once it answers; -1 when it
// never did.
pid_t openXvfb(const std::string& display) {
    const pid_t pid = qztest::startProgram({"/usr/bin/Xvfb", display, "-nolisten", "tcp", "-noreset"});
    if (pid > 0 && qztest::eventually([&] { return opensWith(display, "/dev/null"); }, 30000)) return pid;
    qztest::stopProgram(pid);
    return -1;
}

class RunMap : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* d : {"", "/bin", "/log", "/pids", "/security", "/conf", "/conf/openbox"})
            ASSERT_EQ(0, mkdir((kPrefix + d).c_str(), 0755)) << d;
        // What the installation puts there: the log opener, the maker of
        // root's directories and the window manager's settings.
        ASSERT_EQ(0, system(("cp " QZ_BUILD_DIR "/bin/qzlogrun " QZ_BUILD_DIR "/bin/qzsetmode " + kPrefix + "/bin/ && cp " QZ_SOURCE_DIR
                             "/tools/openbox/rc.xml " + kPrefix + "/conf/openbox/")
                                .c_str()));
        qztest::writeFile(kPrefix + "/security/secadmin.password", "secret\n", 0600);
        // The program tells its log what it was given and whether the
        // display opened for it, counts its starts, then stays as the
        // installed map program (a sleep by that name).
        qztest::writeFile(kPrefix + "/bin/qzw",
                          "#!/bin/sh\n"
                          "echo \"XAUTHORITY=$XAUTHORITY\"\n"
                          "/usr/bin/xdpyinfo >/dev/null 2>&1 && echo 'display opened'\n"
                          "echo started >>" + kStarts + "\n"
                          "echo 'Initialization complete'\n"
                          "exec " + kProgram + " 600\n",
                          0755);
        ASSERT_EQ(0, system(("cp /bin/sleep " + kProgram).c_str()));
    }

    qztest::RunResult run(const std::vector<std::string>& env = {}) {
        std::vector<std::string> all = {"-DISPLAY", "-XAUTHORITY"};
        all.insert(all.end(), env.begin(), env.end());
        return qztest::runScript(std::string(QZ_SOURCE_DIR) + "/tools/run-map.sh", {kPrefix}, all, 60000);
    }
    qztest::RunResult stop(const std::string& how) {
        return qztest::runScript(std::string(QZ_SOURCE_DIR) + "/tools/run-map.sh", {how, kPrefix},
                                 {"-DISPLAY", "-XAUTHORITY"}, 60000);
    }
};

TEST_F(RunMap, TheProgramGetsTheXvfbAndItsAuthority) {
    const qztest::RunResult r = run();
    ASSERT_EQ(0, r.exitCode()) << r.out;
    const std::string display = displayAfter(r.out, "Xvfb");
    ASSERT_FALSE(display.empty()) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("display authority: " + kAuthority)) << r.out;
    const std::string log = qztest::readFile(kLog);
    EXPECT_NE(std::string::npos, log.find("XAUTHORITY=" + kAuthority + "\ndisplay opened\n")) << log;
    EXPECT_TRUE(opensWith(display, kAuthority));
    EXPECT_FALSE(opensWith(display, "/dev/null"));
}

TEST_F(RunMap, AnEarlierXvfbIsTakenAgainOnlyWhileItWantsTheCookie) {
    const qztest::RunResult first = run();
    ASSERT_EQ(0, first.exitCode()) << first.out;
    const std::string display = displayAfter(first.out, "Xvfb");
    ASSERT_FALSE(display.empty()) << first.out;
    const qztest::RunResult again = run();
    ASSERT_EQ(0, again.exitCode()) << again.out;
    EXPECT_NE(std::string::npos, again.out.find("Xvfb " + display + " (started before)")) << again.out;

    // A server of the record's that lets anyone in is passed over.
    const pid_t open = openXvfb(":77");
    ASSERT_GT(open, 0);
    qztest::writeFile(kPrefix + "/pids/qzw_run.xvfb", "77 " + std::to_string(open) + "\n");
    const qztest::RunResult third = run();
    ASSERT_EQ(0, third.exitCode()) << third.out;
    const std::string fresh = displayAfter(third.out, "Xvfb");
    EXPECT_NE(":77", fresh) << third.out;
    EXPECT_EQ(std::string::npos, third.out.find("(started before)")) << third.out;
    EXPECT_TRUE(opensWith(fresh, kAuthority));
    EXPECT_FALSE(opensWith(fresh, "/dev/null"));
    qztest::stopProgram(open);
}

// The Xvfb started here gets a window manager, once, which keeps its own
// log with the station's, not in the caller's home; a display of the
// operator's gets none.
TEST_F(RunMap, TheXvfbStartedHereAloneGetsTheWindowManager) {
    const std::string home = qztest::makeTempDir("run-map-home");
    const qztest::RunResult first = run({"HOME=" + home, "-XDG_CACHE_HOME"});
    ASSERT_EQ(0, first.exitCode()) << first.out;
    const std::string display = displayAfter(first.out, "Xvfb");
    const pid_t wm = pidAfter(first.out, "window manager on " + display);
    ASSERT_GT(wm, 0) << first.out;
    EXPECT_EQ("openbox", qztest::executableOf(wm).substr(qztest::executableOf(wm).rfind('/') + 1));
    EXPECT_NE(std::string::npos, qztest::commandLineOf(wm).find("--config-file " + kPrefix + "/conf/openbox/rc.xml"))
        << "the window manager does not read the installed settings: " << qztest::commandLineOf(wm);
    EXPECT_TRUE(managed(display, kAuthority));
    const std::string wmLogs = kPrefix + "/pids/openbox";
    struct stat log {};
    EXPECT_TRUE(qztest::eventually([&] { return lstat((wmLogs + "/openbox.log").c_str(), &log) == 0; }, 20000))
        << "the window manager keeps no log in " << wmLogs;
    EXPECT_TRUE(S_ISREG(log.st_mode));
    struct stat dir {};
    ASSERT_EQ(0, lstat(wmLogs.c_str(), &dir));
    EXPECT_TRUE(S_ISDIR(dir.st_mode));
    EXPECT_EQ(0u, dir.st_uid);
    EXPECT_EQ(0750u, dir.st_mode & 07777);
    struct stat cache {};
    EXPECT_NE(0, lstat((home + "/.cache").c_str(), &cache)) << "the window manager wrote in the caller's home";
    // Again, the program gone: the same manager serves the second start.
    ASSERT_TRUE(end(pidAfter(first.out, "map program on")));
    const qztest::RunResult again = run();
    ASSERT_EQ(0, again.exitCode()) << again.out;
    EXPECT_EQ(std::string::npos, again.out.find("window manager on")) << again.out;
    EXPECT_TRUE(qztest::processAlive(wm));
    EXPECT_EQ(2u, starts());

    // The operator's own display, here an Xvfb of the test's: left as it is.
    const pid_t own = openXvfb(":78");
    ASSERT_GT(own, 0);
    const qztest::RunResult mine = qztest::runScript(std::string(QZ_SOURCE_DIR) + "/tools/run-map.sh", {kPrefix},
                                                     {"DISPLAY=:78", "-XAUTHORITY"}, 60000);
    ASSERT_EQ(0, mine.exitCode()) << mine.out;
    EXPECT_NE(std::string::npos, mine.out.find("map program on :78, pid ")) << mine.out;
    EXPECT_EQ(std::string::npos, mine.out.find("window manager")) << mine.out;
    EXPECT_FALSE(managed(":78", "/dev/null"));
    qztest::stopProgram(own);
}

// A map program on the display is found by its record, by its process
// (started by qzw in a shell: no record) and, with no process of this
// installation, by its windows on the server; none starts a second.
TEST_F(RunMap, AMapProgramAlreadyOnTheDisplayStartsNoSecond) {
    const qztest::RunResult first = run();
    ASSERT_EQ(0, first.exitCode()) << first.out;
    const std::string display = displayAfter(first.out, "Xvfb");
    const pid_t program = pidAfter(first.out, "map program on " + display);
    ASSERT_GT(program, 0) << first.out;
    EXPECT_EQ(kProgram, qztest::executableOf(program));
    ASSERT_EQ(1u, starts());

    const qztest::RunResult recorded = run();
    EXPECT_EQ(0, recorded.exitCode()) << recorded.out;
    EXPECT_NE(std::string::npos, recorded.out.find("map program already runs on " + display + ", pid " +
                                                   std::to_string(program) + "; no second one is started\n"))
        << recorded.out;

    // Started by qzw in a shell of the operator's: no record of a run.
    ASSERT_TRUE(end(program));
    const pid_t byHand =
        qztest::startProgram({kPrefix + "/bin/qzw"}, {"DISPLAY=" + display, "XAUTHORITY=" + kAuthority});
    ASSERT_GT(byHand, 0);
    ASSERT_TRUE(qztest::eventually([&] { return qztest::executableOf(byHand) == kProgram; }, 20000));
    unlink((kPrefix + "/pids/qzw_run." + display.substr(1) + ".pid").c_str());
    const qztest::RunResult shell = run();
    EXPECT_EQ(0, shell.exitCode()) << shell.out;
    EXPECT_NE(std::string::npos, shell.out.find("map program already runs on " + display + ", pid " +
                                                std::to_string(byHand) + "; no second one is started\n"))
        << shell.out;
    qztest::stopProgram(byHand);

    // Another installation's or user's: only its windows are seen.
    setenv("XAUTHORITY", kAuthority.c_str(), 1);
    Display* dpy = XOpenDisplay(display.c_str());
    ASSERT_NE(nullptr, dpy);
    const Window window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 100, 100, 0, 0, 0);
    XClassHint hint{const_cast<char*>("qzw_binary"), const_cast<char*>("QZw")};
    XSetClassHint(dpy, window, &hint);
    XMapWindow(dpy, window);
    XSync(dpy, False);
    const qztest::RunResult windows = run();
    EXPECT_EQ(0, windows.exitCode()) << windows.out;
    EXPECT_NE(std::string::npos,
              windows.out.find("map program already runs on " + display +
                               " (its windows are there); no second one is started\n"))
        << windows.out;
    XCloseDisplay(dpy);
    unsetenv("XAUTHORITY");
    // Its windows gone, the next run starts one.
    const qztest::RunResult freed = run();
    EXPECT_EQ(0, freed.exitCode()) << freed.out;
    EXPECT_NE(std::string::npos, freed.out.find("map program on " + display + ", pid ")) << freed.out;
    EXPECT_EQ(3u, starts()) << "the first run, qzw by hand and the last";
}

// --stop ends the map program that its record names and removes the
// record. A record that outlived its program (it ended with a log-off) and
// whose pid another process has taken since is removed, and that process is
// left alone. --stop-all ends the Xvfb and the window manager too.
TEST_F(RunMap, TheStopEndsTheMapProgramAndNeverAProcessThatTookItsPid) {
    const qztest::RunResult first = run();
    ASSERT_EQ(0, first.exitCode()) << first.out;
    const std::string display = displayAfter(first.out, "Xvfb");
    const std::string record = kPrefix + "/pids/qzw_run." + display.substr(1) + ".pid";
    const pid_t program = pidAfter(first.out, "map program on " + display);
    const pid_t xvfb = pidAfter(first.out, "Xvfb " + display);
    const pid_t wm = pidAfter(first.out, "window manager on " + display);
    ASSERT_GT(program, 0) << first.out;
    ASSERT_GT(xvfb, 0) << first.out;
    ASSERT_GT(wm, 0) << first.out;

    // The program ends; its record stays and its pid goes to another process.
    ASSERT_TRUE(end(program));
    const pid_t other = qztest::startProgram({"/bin/sleep", "600"});
    ASSERT_GT(other, 0);
    qztest::writeFile(record, std::to_string(other) + "\n");
    const qztest::RunResult stale = stop("--stop");
    EXPECT_EQ(0, stale.exitCode()) << stale.out << stale.err;
    EXPECT_EQ("no map program runs on " + display + " (its record names pid " + std::to_string(other) +
                  ", which is not the map program); record removed\nno map program runs\n",
              stale.out);
    EXPECT_TRUE(qztest::processAlive(other));
    struct stat st {};
    EXPECT_NE(0, lstat(record.c_str(), &st));

    // A program that runs is ended; the Xvfb and its window manager stay.
    const qztest::RunResult second = run();
    ASSERT_EQ(0, second.exitCode()) << second.out;
    const pid_t running = pidAfter(second.out, "map program on " + display);
    ASSERT_GT(running, 0) << second.out;
    const qztest::RunResult ended = stop("--stop");
    EXPECT_EQ(0, ended.exitCode()) << ended.out << ended.err;
    EXPECT_EQ("map program, pid " + std::to_string(running) + ", ended\n", ended.out);
    EXPECT_FALSE(qztest::processAlive(running));
    EXPECT_NE(0, lstat(record.c_str(), &st));
    EXPECT_TRUE(qztest::processAlive(xvfb));
    EXPECT_TRUE(qztest::processAlive(wm));

    // --stop-all: the program, then what was started for it.
    const qztest::RunResult third = run();
    ASSERT_EQ(0, third.exitCode()) << third.out;
    const pid_t last = pidAfter(third.out, "map program on " + display);
    ASSERT_GT(last, 0) << third.out;
    const qztest::RunResult all = stop("--stop-all");
    EXPECT_EQ(0, all.exitCode()) << all.out << all.err;
    EXPECT_EQ("map program, pid " + std::to_string(last) + ", ended\nthe window manager, pid " + std::to_string(wm) +
                  ", ended\nthe Xvfb, pid " + std::to_string(xvfb) + ", ended\n",
              all.out);
    for (pid_t p : {last, wm, xvfb}) EXPECT_FALSE(qztest::processAlive(p)) << p;
    for (const char* f : {"/pids/qzw_run.wm", "/pids/qzw_run.xvfb"}) EXPECT_NE(0, lstat((kPrefix + f).c_str(), &st)) << f;
    EXPECT_TRUE(qztest::processAlive(other));
    qztest::stopProgram(other);
}

// Another user's process of the installed map program, on the display the
// script uses, is that user's: the stop leaves it running, and the launcher
// starts root's own program beside it instead of taking it for root's.
TEST_F(RunMap, AnotherUsersMapProgramIsNeitherEndedNorTakenForRoots) {
    const qztest::RunResult first = run();
    ASSERT_EQ(0, first.exitCode()) << first.out;
    const std::string display = displayAfter(first.out, "Xvfb");
    const pid_t program = pidAfter(first.out, "map program on " + display);
    ASSERT_GT(program, 0) << first.out;
    const pid_t users = qztest::startProgram(
        {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", kProgram, "600"},
        {"DISPLAY=" + display});
    ASSERT_GT(users, 0);
    ASSERT_TRUE(qztest::eventually([&] { return qztest::executableOf(users) == kProgram; }, 20000));

    const qztest::RunResult stopped = stop("--stop");
    EXPECT_EQ(0, stopped.exitCode()) << stopped.out;
    EXPECT_EQ("map program, pid " + std::to_string(program) + ", ended\n", stopped.out);
    EXPECT_TRUE(qztest::processAlive(users));

    const qztest::RunResult again = run();
    EXPECT_EQ(0, again.exitCode()) << again.out;
    EXPECT_EQ(std::string::npos, again.out.find("already runs")) << again.out;
    const pid_t mine = pidAfter(again.out, "map program on " + display);
    EXPECT_GT(mine, 0) << again.out;
    EXPECT_NE(users, mine);
    EXPECT_EQ(2u, starts());
    EXPECT_TRUE(qztest::processAlive(users));
    qztest::stopProgram(users);
}

// A window manager that an earlier build's launcher started runs without
// the cache setting, and writes its own log in the caller's home: the next
// run starts it again with the setting, and says so.
TEST_F(RunMap, AWindowManagerOfAnEarlierLauncherIsStartedAgainWithTheCacheSetting) {
    const qztest::RunResult first = run();
    ASSERT_EQ(0, first.exitCode()) << first.out;
    const std::string display = displayAfter(first.out, "Xvfb");
    ASSERT_TRUE(end(pidAfter(first.out, "map program on " + display)));
    ASSERT_TRUE(end(pidAfter(first.out, "window manager on " + display)));
    const std::string home = qztest::makeTempDir("run-map-home");
    const pid_t old = qztest::startProgram({"/usr/bin/env", "-u", "XDG_CACHE_HOME", "HOME=" + home, "/usr/bin/setsid",
                                            "openbox", "--sm-disable", "--config-file",
                                            kPrefix + "/conf/openbox/rc.xml"},
                                           {"DISPLAY=" + display, "XAUTHORITY=" + kAuthority});
    ASSERT_GT(old, 0);
    ASSERT_TRUE(qztest::eventually([&] { return managed(display, kAuthority); }, 30000));
    // The earlier launcher's record: the display and the pid.
    qztest::writeFile(kPrefix + "/pids/qzw_run.wm", display.substr(1) + " " + std::to_string(old) + "\n");

    const qztest::RunResult again = run({"HOME=" + home});
    ASSERT_EQ(0, again.exitCode()) << again.out;
    EXPECT_NE(std::string::npos,
              again.out.find("the window manager on " + display + ", pid " + std::to_string(old) +
                             ", runs without the station's cache setting: started again with it\n"))
        << again.out;
    const size_t newLine = again.out.find("\nwindow manager on " + display + ", pid ");
    ASSERT_NE(std::string::npos, newLine) << again.out;
    const pid_t fresh = static_cast<pid_t>(std::atoi(again.out.c_str() + again.out.find(", pid ", newLine) + 6));
    EXPECT_NE(old, fresh);
    EXPECT_TRUE(qztest::eventually([&] { return !qztest::processAlive(old); }, 20000));
    const std::string environ = qztest::readFile("/proc/" + std::to_string(fresh) + "/environ");
    EXPECT_NE(std::string::npos, environ.find(std::string("XDG_CACHE_HOME=") + kPrefix + "/pids" + '\0'));
    EXPECT_TRUE(managed(display, kAuthority));
    // And the next run keeps the one with the setting.
    const qztest::RunResult third = run({"HOME=" + home});
    EXPECT_EQ(std::string::npos, third.out.find("window manager")) << third.out;
    EXPECT_TRUE(qztest::processAlive(fresh));
}

TEST_F(RunMap, ALinkAtTheAuthorityFileIsNeitherFollowedNorKept) {
    qztest::writeFile("/tmp/victim", "keep\n", 0644);
    ASSERT_EQ(0, symlink("/tmp/victim", kAuthority.c_str()));
    const qztest::RunResult r = run();
    ASSERT_EQ(0, r.exitCode()) << r.out;
    EXPECT_EQ("keep\n", qztest::readFile("/tmp/victim"));
    struct stat st {};
    ASSERT_EQ(0, lstat(kAuthority.c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(0600u, st.st_mode & 07777);
    EXPECT_TRUE(opensWith(displayAfter(r.out, "Xvfb"), kAuthority));
}

// A member of group qz re-plants a thing at a log's name in the shared log
// directory all the while the script runs (the log is made afresh at each
// run, so a thing planted once would simply be replaced): the script ends,
// nothing of root's output reaches the thing, and no link is followed.
TEST_F(RunMap, WhatAMemberPlantsAtALogNameNeitherHangsTheScriptNorGetsItsOutput) {
    ASSERT_TRUE(qztest::plantableDirectory(kPrefix + "/log"));
    // The member's own file, which the hard link names.
    const std::string own = kPrefix + "/log/own";
    ASSERT_EQ(0, qztest::plantAsMember(qztest::plantedThings()[3], own));
    struct Kind {
        const char* what;
        std::function<void(const std::string& name)> plant;
    };
    const std::vector<Kind> kinds = {
        {"a FIFO", [](const std::string& name) { mkfifo(name.c_str(), 0666); }},
        {"a link to a root-only file", [](const std::string& name) { symlink(qztest::kRootOnly, name.c_str()); }},
        {"a hard link of the member's own file", [own](const std::string& name) { link(own.c_str(), name.c_str()); }},
    };
    for (const char* log : {"qzw_run.log", "Xvfb.log", "openbox.log"}) {
        for (const Kind& k : kinds) {
            SCOPED_TRACE(std::string(k.what) + " at " + log);
            const std::string name = kPrefix + "/log/" + log;
            const pid_t loop = qztest::loopAsMember([&k, name] { k.plant(name); });
            ASSERT_GT(loop, 0);
            const qztest::RunResult r = run();
            kill(loop, SIGKILL);
            qztest::eventually([loop] { return !qztest::processAlive(loop); }, 10000);
            // The script may find the name taken for good by the loop and
            // say so; it never waits on what is there.
            EXPECT_NE(-1, r.status) << "the script hung on what was planted\n" << r.out;
            EXPECT_TRUE(r.exitCode() == 0 || r.exitCode() == 1) << r.out;
            EXPECT_TRUE(qztest::linkTargetsUntouched()) << r.out;
            EXPECT_EQ(qztest::plantedText(), qztest::readFile(own)) << r.out;
            const std::string display = displayAfter(r.out, "Xvfb");
            if (r.exitCode() == 0) {
                struct stat st {};
                ASSERT_EQ(0, lstat(kLog.c_str(), &st)) << r.out;
                EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_uid == 0 && st.st_nlink == 1) << r.out;
                EXPECT_NE(std::string::npos, qztest::readRegular(kLog).find("Initialization complete")) << r.out;
            }
            // The next row starts its own Xvfb and window manager, which
            // make their logs afresh.
            end(pidAfter(r.out, "map program on"));
            end(pidAfter(r.out, "window manager on " + display));
            end(pidAfter(r.out, "Xvfb " + display));
            unlink((kPrefix + "/pids/qzw_run.xvfb").c_str());
            unlink(name.c_str());
        }
    }
}

}  // namespace
