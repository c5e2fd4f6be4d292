// Starting commands as real child processes: their exit lines, restarts with
// the growing delay, the daemon check with a stub status program, which
// commands the start-up starts, and the environment each child gets.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CoreStage.h"
#include "appmgr/ActionEnv.h"
#include "appmgr/AppManager.h"
#include "appmgr/ChildSignals.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Command.h"
#include "qzguitest_fakes.h"
#include "qzwdb.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/XTimer.h"

namespace {

// Passed as the window by tests that have none. It is no real widget, so nothing may follow the
// pointer.
const Widget kNoWindow = reinterpret_cast<Widget>(-1);

void writeFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
    // The unnamed stream is closed at the end of this statement, so the text is written out before
    // the mode changes and a script can be run at once.
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
}

std::string readFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string, so callers that need the file check
    // for that.
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Adds the application "Tester", whose name the expected log lines carry and by which
// childEnvironment finds it.
class Commands : public corestage::Stage {
protected:
    void SetUp() override {
        Stage::SetUp();
        app = corestage::makeApp("Tester");
    }
    // Starts and waits until the process's end has been handled.
    void runToEnd(Command* c) {
        CmdInstance* inst = manager->startCommand(c, nullptr, nullptr, nullptr, nullptr, kNoWindow);
        // A failed assertion here leaves only this helper; the calling test goes on to its next
        // statement.
        ASSERT_NE(nullptr, inst);
        // The instance leaves the command's list once its end was handled, so an empty list is the
        // sign to wait for. The command has to end by itself within the 10 seconds.
        ASSERT_TRUE(corestage::pumpUntil([&] { return c->instances->size() == 0; }, 10000));
    }
    App* app = nullptr;
};

TEST_F(Commands, HowAProcessEndedIsLogged) {
    struct Case {
        const char* line;
        const char* expected;  // null: no line
    } cases[] = {
        {"sh -c 'exit 3'", ": Exit status 3\n"},
        {"sh -c 'kill -9 $$'", ": Died on signal 9\n"},
        {"/no/such/program", ": Exit status 127\n"},
        {"true", nullptr},
    };
    // A program that does not exist still counts as started: startCommand returns an instance, and
    // the failure shows only later as the child's exit status 127.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        corestage::logged().clear();
        Command* cmd = corestage::makeCommand(app, c.line, 0);
        CmdInstance* inst = manager->startCommand(cmd, nullptr, nullptr, nullptr, nullptr, kNoWindow);
        ASSERT_NE(nullptr, inst);
        // Copied now, because the instance is gone by the time the wait below returns.
        int pid = static_cast<int>(inst->pid);
        ASSERT_TRUE(corestage::pumpUntil([&] { return cmd->instances->size() == 0; }, 10000));
        EXPECT_EQ(nullptr, manager->instances->findPid(static_cast<unsigned int>(pid)));
        // With pid 812 the first case wants: 1 Command "sh -c 'exit 3'" (Tester) (pid 812): Exit
        // status 3, and a line end. For a null expectation the text is empty and can equal no line
        // that holds the word Command.
        std::string want = c.expected ? std::string("1 Command \"") + c.line + "\" (Tester) (pid " +
                                            std::to_string(pid) + ")" + c.expected
                                      : "";
        bool found = false;
        for (const std::string& l : corestage::logged())
            if (l.find("Command \"") != std::string::npos) found = found || l == want;
        EXPECT_EQ(c.expected != nullptr, found) << (corestage::logged().empty() ? "" : corestage::logged().back());
        // A found of false would also fit a line with the wrong text, so a quiet end is checked
        // again: no line about a command at all.
        if (!c.expected) {
            for (const std::string& l : corestage::logged()) EXPECT_EQ(std::string::npos, l.find("Command \""));
        }
    }
}

// A command owns its copy of its application's name: the copy goes with
// the command (the sanitizer build reports a leak or a second free), a copy
// of the command does not share it, and the name outlives a rename of the
// application while the command's process still runs.
TEST_F(Commands, ACommandOwnsItsApplicationsName) {
    auto* made = new Command;
    made->commandLine = strdup("sleep 1");
    made->appName = strdup("Owner");
    auto* copy = new Command(*made);
    // Copying duplicates the command line but leaves the name null. Neither object came from
    // makeCommand, so TearDown does not know them and both are deleted here.
    EXPECT_EQ(nullptr, copy->appName);
    EXPECT_STREQ("sleep 1", copy->commandLine);
    delete made;
    delete copy;

    App* owner = corestage::makeApp("Owner");
    Command* cmd = corestage::makeCommand(owner, "sh -c 'exit 4'", 0);
    CmdInstance* inst = manager->startCommand(cmd, nullptr, nullptr, nullptr, nullptr, kNoWindow);
    ASSERT_NE(nullptr, inst);
    int pid = static_cast<int>(inst->pid);
    // Renamed as the registration renames: the old text is freed.
    free(owner->name_);
    owner->name_ = strdup("Renamed");
    corestage::logged().clear();
    ASSERT_TRUE(corestage::pumpUntil([&] { return cmd->instances->size() == 0; }, 10000));
    EXPECT_TRUE(corestage::loggedContains("1 Command \"sh -c 'exit 4'\" (Owner) (pid " + std::to_string(pid) +
                                          "): Exit status 4\n"));
}

TEST_F(Commands, RestartsComeAfterOneThreeAndFiveSecondsWithIntervalZero) {
    // Zero is a valid interval and a negative one is refused with -1. The delays expected below
    // are those of interval 0, so the refused call must leave the setting alone.
    ASSERT_EQ(0, manager->setRestartInterval(0));
    EXPECT_EQ(-1, manager->setRestartInterval(-5));
    Command* cmd = corestage::makeCommand(app, "false", commandRestart);
    runToEnd(cmd);
    std::vector<unsigned int> delays;
    // The run above ended and set a timer of 1 second, which round 0 reads. Its restart fails
    // again and sets 3 for round 1, and that one sets 5 for round 2. The timer set at the end of
    // the last round is not read.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(corestage::pumpUntil([&] { return cmd->restartTimer != nullptr; }));
        delays.push_back(cmd->restartTimer->seconds);
        // The time-out fires now instead of after its delay.
        XTimer::xtimer->remove(cmd->restartTimer);
        // Cleared by hand, because the waits here take a non-null pointer as the sign that a new
        // timer was set.
        cmd->restartTimer = nullptr;
        corestage::logged().clear();
        restartTimeout(cmd, nullptr);
        EXPECT_TRUE(corestage::loggedContains("Restarting command \"false\" (Tester)\n"));
        // Waits for both the emptied list and the new timer, so the test does not depend on which
        // of them changes first.
        ASSERT_TRUE(corestage::pumpUntil([&] { return cmd->instances->size() == 0 && cmd->restartTimer; }, 10000));
    }
    EXPECT_EQ((std::vector<unsigned int>{1, 3, 5}), delays);
}

TEST_F(Commands, AnExitWithZeroStillRestartsAndAClearedRunningFlagStopsIt) {
    Command* cmd = corestage::makeCommand(app, "true", commandRestart);
    runToEnd(cmd);
    // The flag decides and not the exit status: "true" ends with 0 and is still due to run again.
    EXPECT_NE(nullptr, cmd->restartTimer);
    Command* other = corestage::makeCommand(app, "false", commandRestart);
    // Cleared only after the first command's timer was checked, so just the second command ends
    // with the flag off.
    manager->clearRunning();
    runToEnd(other);
    EXPECT_EQ(nullptr, other->restartTimer);
}

TEST_F(Commands, TheDaemonCheckReadsTheDependencyFileStatusProgramAndRegistry) {
    mkdir("/usr/QZ/service", 0755);
    // The stub creates this file when it runs. The result alone cannot tell, since daemonsReady
    // comes both with and without a run of the status program.
    const std::string marker = "/tmp/zrstat-ran";
    struct Case {
        const char* name;
        const char* commandLine;
        const char* depend;  // null: no file
        const char* status;  // the stub's output; null: no stub
        const char* suf;     // null: no file
        int expected;
        bool statusRuns;
    } cases[] = {
        {"no dependency file", "/usr/QZ/bin/mapapp -x 5", nullptr, "", nullptr, daemonsReady, false},
        {"no line matches", "/usr/QZ/bin/mapapp -x 5", "other: trapd\n", "trapd --\n", nullptr, daemonsReady, false},
        {"the pattern is matched in the tail only", "/opt/run/mapapp", "run: trapd\n", "trapd --\n", nullptr,
         daemonsReady, false},
        {"both running", "/usr/QZ/bin/mapapp -x 5", "mapapp: qztopmd, trapd\n",
         "qztopmd running\ntrapd running\n", nullptr, daemonsReady, true},
        {"one stopped", "/usr/QZ/bin/mapapp -x 5", "mapapp: qztopmd, trapd\n", "qztopmd running\ntrapd --down\n",
         nullptr, daemonNotRunning, true},
        {"lines add up", "/usr/QZ/bin/mapapp -x 5", "mapapp: qztopmd\napp: trapd\n", "qztopmd up\ntrapd --\n",
         nullptr, daemonNotRunning, true},
        {"unlisted but registered", "/usr/QZ/bin/mapapp", "mapapp: qztopmd trapd\n", "qztopmd up\n",
         "0:trapd:/usr/QZ/bin/trapd\n1:other:x\n", daemonsReady, true},
        {"unlisted and not registered", "/usr/QZ/bin/mapapp", "mapapp: qztopmd trapd\n", "qztopmd up\n",
         "1:trapd:/usr/QZ/bin/trapd\n", daemonNotRegistered, true},
        {"unlisted and no registry", "/usr/QZ/bin/mapapp", "mapapp: trapd\n", "", nullptr, daemonsUnknown, true},
        {"no status program", "mapapp", "mapapp: trapd\n", nullptr, nullptr, daemonsReady, false},
        {"a command without slash is matched whole", "mapapp -v", "p -v: trapd\n", "trapd --\n", nullptr,
         daemonNotRunning, true},
    };
    // Patterns are looked for in the command line after its last slash, so "run" does not match
    // /opt/run/mapapp, while "mapapp" and "app" both match "mapapp -x 5" and their daemons are
    // required together. A daemon missing from the status output is sought in the registry, where
    // a line starting with 0 counts as registered and one starting with 1 does not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes only the files it names, so those of the case before must go first;
        // otherwise a null entry would not mean an absent file.
        unlink("/usr/QZ/conf/ZRappdepend.conf");
        unlink("/usr/QZ/conf/qzsuf");
        unlink("/usr/QZ/service/zrstat");
        unlink(marker.c_str());
        if (c.depend) writeFile("/usr/QZ/conf/ZRappdepend.conf", c.depend);
        if (c.suf) writeFile("/usr/QZ/conf/qzsuf", c.suf);
        // The status text lands inside single quotes as the format of the shell's printf, so a new
        // case must not put a quote or a percent sign in it.
        if (c.status)
            writeFile("/usr/QZ/service/zrstat",
                      std::string("#!/bin/sh\ntouch ") + marker + "\nprintf '" + c.status + "'\n", 0755);
        Command cmd;
        cmd.commandLine = strdup(c.commandLine);
        EXPECT_EQ(c.expected, cmd.checkDaemons());
        EXPECT_EQ(c.statusRuns, access(marker.c_str(), F_OK) == 0);
        // The status program's end is its own business, not a command's.
        EXPECT_EQ(0, child_pid[0]);
        // waitpid gives 0 when children still run and -1 when there are none. Only an ended child
        // that nobody reaped gives a positive number.
        EXPECT_LE(waitpid(-1, nullptr, WNOHANG), 0);
    }
    // Without a command line there is nothing to match, and the answer is unknown rather than
    // ready.
    Command none;
    EXPECT_EQ(daemonsUnknown, none.checkDaemons());
}

// Lines "word rest" of a file as a table of word to rest.
std::map<std::string, std::string> fields(const std::string& path) {
    std::map<std::string, std::string> out;
    std::istringstream in(readFile(path));
    for (std::string line; std::getline(in, line);) {
        // Only the first blank splits, so "fds 0 1 2" becomes "fds" with "0 1 2". A line without a
        // blank gets an empty value, and of two lines with the same word the later one stays.
        size_t blank = line.find(' ');
        out[line.substr(0, blank)] = blank == std::string::npos ? "" : line.substr(blank + 1);
    }
    return out;
}

std::string entriesOf(const char* dir) {
    // Each name is followed by a blank. The result is empty for an empty directory and also for
    // one that cannot be opened, so a caller must make sure the directory exists.
    std::string names;
    if (DIR* d = opendir(dir)) {
        while (dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names += std::string(e->d_name) + " ";
        closedir(d);
    }
    return names;
}

// The status program runs as itself, not through a shell: a shell calls it
// by the path it was given and may stand between it and the program. It
// gets nothing of the program's open but 0-2 and no blocked signal, no file
// is made under /usr/QZ/tmp for its answer, and its end, signalled while
// its answer is still being read (the stub answers from a child of its own
// after it has ended), is never taken for a command's end.
// A status program that never answers holds the program up only for the
// check's limit: it is killed and reaped, and the daemons count as not ready.
TEST_F(Commands, AStatusProgramThatNeverAnswersIsGivenUp) {
    mkdir("/usr/QZ/service", 0755);
    // The exec keeps the process: the shell writes its own pid and then becomes the sleep, so the
    // pid in the file is that of the process the check has to kill.
    writeFile("/usr/QZ/service/zrstat", "#!/bin/sh\necho $$ > /tmp/zrstat-pid\nexec sleep 1000\n");
    ASSERT_EQ(0, chmod("/usr/QZ/service/zrstat", 0755));
    writeFile("/usr/QZ/conf/ZRappdepend.conf", "mapapp: qztopmd\n");
    // Long enough for the script to note its pid, and far below the 1000 seconds it would sleep.
    AppManager::appmgr->statusProgramLimitMs = 300;
    Command cmd;
    cmd.commandLine = strdup("/usr/QZ/bin/mapapp");
    EXPECT_NE(daemonsReady, cmd.checkDaemons());
    const std::string pid = readFile("/tmp/zrstat-pid");
    ASSERT_FALSE(pid.empty());
    errno = 0;
    // A child still running would give 0 and an unreaped one its pid. With ECHILD the process is
    // no longer a child of the test, so it was already waited for.
    EXPECT_EQ(-1, waitpid(static_cast<pid_t>(std::stol(pid)), nullptr, WNOHANG)) << "reaped by the check";
    EXPECT_EQ(ECHILD, errno);
    // Signal 0 sends nothing and only asks whether the process exists.
    EXPECT_NE(0, kill(static_cast<pid_t>(std::stol(pid)), 0)) << "no longer running";
    AppManager::appmgr->statusProgramLimitMs = 20000;
}

TEST_F(Commands, TheStatusProgramRunsAsItselfAndLeavesNothingBehind) {
    mkdir("/usr/QZ/service", 0755);
    // The directory has to exist for the check at the end of each case, since entriesOf returns
    // the same empty text for a missing one.
    mkdir("/usr/QZ/tmp", 01777);
    // A program of its own and not a script: for a script an interpreter would be started, and the
    // name and descriptors recorded would be the interpreter's.
    std::filesystem::copy_file(ZRSTAT_STUB, "/usr/QZ/service/zrstat",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(0, chmod("/usr/QZ/service/zrstat", 0755));
    writeFile("/usr/QZ/conf/ZRappdepend.conf", "mapapp: qztopmd, trapd\n");
    // One of the program's own descriptors that is not close-on-exec.
    int stray = dup2(2, 50);
    // dup2 leaves close-on-exec off on the copy, so 50 would appear among the status program's
    // descriptors unless the start closes it.
    ASSERT_EQ(50, stray);
    struct Case {
        const char* answer;
        int expected;
    } cases[] = {
        {"qztopmd running\ntrapd running\n", daemonsReady},
        {"qztopmd running\ntrapd --\n", daemonNotRunning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        writeFile("/tmp/zrstat-answer", c.answer);
        // Without this the record of the case before could pass for this run's, and the count of
        // "pid" below would prove nothing.
        unlink("/tmp/zrstat-record");
        initChildTable();
        Command cmd;
        cmd.commandLine = strdup("/usr/QZ/bin/mapapp -x 5");
        EXPECT_EQ(c.expected, cmd.checkDaemons());
        std::map<std::string, std::string> seen = fields("/tmp/zrstat-record");
        ASSERT_EQ(1u, seen.count("pid")) << "the status program did not run";
        EXPECT_EQ("zrstat", seen["argv0"]);
        EXPECT_EQ(std::to_string(getpid()), seen["parent"]);
        EXPECT_EQ("0 1 2", seen["fds"]);
        // Checked first because stoull throws on an empty text. The value is a hexadecimal mask
        // with one bit per signal, so 0 means that none is blocked.
        ASSERT_FALSE(seen["blocked"].empty());
        EXPECT_EQ(0ull, std::stoull(seen["blocked"], nullptr, 16));
        pid_t stub = static_cast<pid_t>(std::stol(seen["pid"]));
        // The stub ends about 200 ms before its child writes the answer. Had its end been noted as
        // a command's during that time, its pid would stand in one of these slots.
        for (int i = 0; i < childTableSize; ++i) EXPECT_NE(stub, child_pid[i]) << "slot " << i;
        // Reaped by the check itself: no zombie waits for the program's reaping.
        errno = 0;
        EXPECT_EQ(-1, waitpid(stub, nullptr, WNOHANG));
        EXPECT_EQ(ECHILD, errno);
        EXPECT_EQ("", entriesOf("/usr/QZ/tmp"));
    }
    close(stray);
}

TEST_F(Commands, WhatTheDaemonCheckSaysDecidesTheRestart) {
    mkdir("/usr/QZ/service", 0755);
    // The command is "false" with no slash, so the pattern matches it whole, and the status
    // program reports trapd as stopped.
    writeFile("/usr/QZ/conf/ZRappdepend.conf", "false: trapd\n");
    writeFile("/usr/QZ/service/zrstat", "#!/bin/sh\necho 'trapd --'\n", 0755);
    Command* cmd = corestage::makeCommand(app, "false", commandRestart);
    cmd->restartDelay = 2;
    restartTimeout(cmd, nullptr);
    EXPECT_TRUE(corestage::loggedContains("The required daemons are not running. \nRescheduling restart of command \"false\" (Tester)\n"));
    ASSERT_NE(nullptr, cmd->restartTimer);
    // A restartDelay of 2 gives 5 seconds. It is still 2 afterwards: a restart put off by the
    // daemon check does not lengthen the next wait.
    EXPECT_EQ(5u, cmd->restartTimer->seconds);
    EXPECT_EQ(2, cmd->restartDelay);
    // The status program now prints nothing and the registry lists only "other", so trapd is
    // neither listed nor registered. That turns the result from not running into not registered.
    writeFile("/usr/QZ/service/zrstat", "#!/bin/sh\n", 0755);
    writeFile("/usr/QZ/conf/qzsuf", "0:other:x\n");
    XTimer::xtimer->remove(cmd->restartTimer);
    cmd->restartTimer = nullptr;
    restartTimeout(cmd, nullptr);
    EXPECT_TRUE(corestage::loggedContains("The required daemons are not registered. \nDisabling command \"false\" (Tester)\n"));
    // A daemon that is not registered ends the restarts for good: the flag is taken off and no
    // timer is set, unlike the rescheduling above.
    EXPECT_EQ(0, cmd->flags & commandRestart);
    EXPECT_EQ(nullptr, cmd->restartTimer);
    // The list is still null because neither call got as far as starting a process.
    EXPECT_EQ(nullptr, cmd->instances);
}

TEST_F(Commands, TheStartUpStartsInitialCommandsAndInDaemonModeOnlyThoseThatRestart) {
    struct Case {
        int flags;
        bool daemon;
        bool started;
    } cases[] = {
        {commandInitial | commandShared, false, true},  {commandInitial | commandShared, true, false},
        {commandInitial | commandRestart, true, true},  {commandInitial | commandRestart, false, true},
        {commandShared | commandRestart, false, false}, {commandShared | commandRestart, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + (c.daemon ? " daemon" : " normal"));
        delete manager;
        // The new manager knows none of the applications made so far, so only this case's command
        // can be started by it. It is stored in the fixture's member, and TearDown deletes the
        // last one.
        manager = new AppManager;
        if (c.daemon) manager->setDaemonMode();
        App* a = corestage::makeApp("Starter");
        Command* cmd = corestage::makeCommand(a, "sleep 30", c.flags);
        corestage::logged().clear();
        manager->startInitialCommands();
        // The list is null when the command was never started, so the pointer is tested before the
        // size, here and in the checks below.
        EXPECT_EQ(c.started, cmd->instances && cmd->instances->size() == 1);
        EXPECT_EQ(c.started, corestage::loggedContains("1 Starting App Command \"sleep 30\" (Starter)"));
        // A running command is not started a second time.
        manager->startInitialCommands();
        EXPECT_EQ(c.started ? 1 : 0, cmd->instances ? cmd->instances->size() : 0);
        if (cmd->instances)
            for (_HashIter it(cmd->instances); _HashItem* e = it(); ++it)
                kill(static_cast<pid_t>(static_cast<CmdInstance*>(e->data())->pid), SIGKILL);
        // The killed process's end is handled while this case's manager still exists, not during
        // the next case.
        corestage::pumpUntil([&] { return !cmd->instances || cmd->instances->size() == 0; });
    }
}

TEST_F(Commands, AnActionsInitialCommandStartsWithTheActionsName) {
    auto* action = new Action;
    action->name_ = strdup("Ping");
    // Made without an application, because makeCommand would otherwise enter it as the
    // application's own command. The name it needs for the log line is set by hand on the next
    // line.
    action->command = corestage::makeCommand(nullptr, "sleep 30", commandInitial);
    action->command->appName = strdup(app->name_);
    app->actions_ = new ActionList;
    app->actions_->add(action);
    manager->startInitialCommands();
    // In the brackets an action's command shows the application and the action with a colon
    // between them, where an application's own command shows just the one name.
    EXPECT_TRUE(corestage::loggedContains("1 Starting Action Command \"sleep 30\" (Tester:Ping)"));
    ASSERT_NE(nullptr, action->command->instances);
    EXPECT_EQ(1, action->command->instances->size());
    free(action->name_);
    // Only the action is deleted here. Its command was noted by makeCommand, so TearDown kills the
    // sleep that still runs and frees the command.
    delete action;
}

// The environment of a child, from a command that writes it down.
std::map<std::string, std::string> childEnvironment(const std::string& file, pid_t* pid, std::string* key,
                                                    const QZwObjectIdList* selection, const char* menuItem,
                                                    const char* actionId) {
    // Needs the "Tester" application of the Commands fixture; the lookup goes by that name.
    App* app = AppManager::appmgr->findApp("Tester");
    Command* cmd = corestage::makeCommand(app, ("env > " + file).c_str(), 0);
    CmdInstance* inst = AppManager::appmgr->startCommand(cmd, selection, menuItem, actionId, nullptr, kNoWindow);
    std::map<std::string, std::string> vars;
    // A failed start gives an empty table and leaves pid and key as the caller set them.
    if (!inst) return vars;
    *pid = static_cast<pid_t>(inst->pid);
    *key = inst->sessionKey;
    // The pid and the key were copied before this wait, since the instance does not outlive it.
    // Afterwards the child has ended and its file is complete.
    corestage::pumpUntil([&] { return cmd->instances->size() == 0; }, 10000);
    std::istringstream in(readFile(file));
    for (std::string line; std::getline(in, line);) {
        // Split at the first equals sign, so a value may contain more of them. Lines without one
        // are passed over.
        size_t eq = line.find('=');
        if (eq != std::string::npos) vars[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return vars;
}

// Every start gets a key of its own, made afresh: 64 lower-case hexadecimal
// characters in its child's environment, never the key the program itself
// may have been started with.
TEST_F(Commands, EachStartGetsAKeyOfItsOwn) {
    // This key has the valid shape itself, 64 characters within a to f. The pattern below would
    // accept it, and only the direct comparison shows that it was not passed on.
    const std::string inherited(64, 'a');
    setenv("QZwSessionKey", inherited.c_str(), 1);
    const std::regex shape("[0-9a-f]{64}");
    std::set<std::string> keys;
    for (const char* file : {"/tmp/keyenv1", "/tmp/keyenv2", "/tmp/keyenv3"}) {
        SCOPED_TRACE(file);
        pid_t pid = 0;
        std::string key;
        auto vars = childEnvironment(file, &pid, &key, nullptr, nullptr, nullptr);
        EXPECT_TRUE(std::regex_match(key, shape)) << key;
        EXPECT_EQ(key, vars["QZwSessionKey"]);
        EXPECT_NE(inherited, key);
        keys.insert(key);
    }
    // A set keeps equal keys once, so a size of 3 means that all three differ.
    EXPECT_EQ(3u, keys.size()) << "two starts were given the same key";
    // Removed again so that later tests in this process do not start with it.
    unsetenv("QZwSessionKey");
}

// The Java clients' server is handed the held sockets in descriptors 3, 4,
// ...; each is first moved above those places. Where the descriptor limit
// leaves no room there, the start fails with the reason and no process runs
// (one would find the program's own descriptor in the held socket's place).
TEST_F(Commands, AServerThatCannotBeHandedTheHeldSocketsIsNotStarted) {
    ASSERT_EQ(0, system("mkdir -p /usr/QZ/bin"));
    const std::string ran = "/tmp/held-server-ran";
    writeFile("/usr/QZ/bin/JQZwServer", "#!/bin/sh\nls -l /proc/$$/fd > " + ran + "\n", 0755);
    const int held = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(held, 0);
    Command::keepHeldSocket(held);
    Command* cmd = corestage::makeCommand(app, "/usr/QZ/bin/JQZwServer", 0);
    // Forgets the calls recorded so far, so that the one dialog counted below comes from this
    // start.
    qzfake::clear();
    rlimit was{};
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &was));
    // No descriptor from 4 up: the one socket's move has no room.
    rlimit low = was;
    // With a limit of 4 the highest new descriptor is 3. Only the soft limit is lowered, so the
    // test may raise it again afterwards without special rights.
    low.rlim_cur = 4;
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &low));
    CmdInstance* inst = manager->startCommand(cmd, nullptr, nullptr, nullptr, nullptr, kNoWindow);
    // Put back before any result is looked at, as the checks and their messages may need
    // descriptors of their own.
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &was));
    EXPECT_EQ(nullptr, inst);
    const std::vector<qzfake::Call> shown = qzfake::callsTo("showErrorDialog");
    ASSERT_EQ(1u, shown.size());
    // EINVAL and not EMFILE: fcntl reports it when the lowest descriptor asked for is already at
    // or above the limit.
    EXPECT_NE(std::string::npos, shown[0].args[0].find(strerror(EINVAL))) << shown[0].args[0];
    EXPECT_TRUE(corestage::loggedContains("the held sockets cannot be handed to \"/usr/QZ/bin/JQZwServer\""));
    EXPECT_TRUE(!cmd->instances || cmd->instances->size() == 0) << "a process was started";
    if (inst) {
        // The old start: what the child had in the held socket's place.
        corestage::pumpUntil([&] { return access(ran.c_str(), F_OK) == 0; }, 10000);
        ADD_FAILURE() << readFile(ran);
    }
}

// Adds an object database to the command tests, so that a start can be given a selection of real,
// named objects.
class Environment : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        mkdir("/tmp/db", 0700);
        // The order matters: the database is made, then opened, then given the name field under
        // which objects() creates its objects.
        ASSERT_EQ(0, QZwDbMakeDbAt("/tmp/db"));
        ASSERT_EQ(0, QZwDbInitAt("/tmp/db"));
        QZwDbCreateField("Selection Name", qzwStringField, QZW_NAME_FIELD);
    }
    QZwObjectIdList* objects(int n, const std::string& prefix) {
        // The returned list points into this fixture's members, so a second call overwrites the
        // selection of the first. Use one before asking for the next.
        ids.clear();
        for (int i = 0; i < n; ++i) {
            QZwObjectId id = QZwDbCreateObjectBySelectionName((prefix + std::to_string(i + 1)).c_str());
            EXPECT_NE(0u, id);
            ids.push_back(id);
        }
        list.count = n;
        // Taken after the loop, since push_back may move the vector's storage.
        list.object_ids = ids.data();
        return &list;
    }
    std::vector<QZwObjectId> ids;
    QZwObjectIdList list{0, nullptr};
};

TEST_F(Environment, AChildLearnsItsSelectionItemActionAndOwnPid) {
    pid_t pid = 0;
    std::string key;
    auto twelve = childEnvironment("/tmp/env12", &pid, &key, objects(12, "node"), "Tools->Ping", "Ping");
    EXPECT_EQ("12", twelve["QZwNumSelections"]);
    std::string all;
    for (int i = 1; i <= 12; ++i) all += "node" + std::to_string(i) + " ";
    EXPECT_EQ(all, twelve["QZwSelections"]);
    // Only the first ten objects get a variable of their own, while QZwSelections and the count
    // cover all twelve.
    EXPECT_EQ("node10", twelve["QZwSelection10"]);
    EXPECT_EQ(0u, twelve.count("QZwSelection11"));
    EXPECT_EQ("Tools->Ping", twelve["QZwMenuItem"]);
    EXPECT_EQ("Ping", twelve["QZwActionID"]);
    EXPECT_EQ(std::to_string(pid), twelve["_QZwAPiId"]);
    EXPECT_EQ(key, twelve["QZwSessionKey"]);
    EXPECT_EQ(getenv("QZwSessionLoc"), twelve["QZwSessionLoc"]);
    // The pid is set for the child alone; the program's own environment keeps 0.
    EXPECT_STREQ("0", getenv("_QZwAPiId"));

    // A later start of three objects and no action: nothing of the first
    // start reaches it.
    auto three = childEnvironment("/tmp/env3", &pid, &key, objects(3, "host"), nullptr, nullptr);
    EXPECT_EQ("3", three["QZwNumSelections"]);
    EXPECT_EQ("host1 host2 host3 ", three["QZwSelections"]);
    EXPECT_EQ("host3", three["QZwSelection3"]);
    // The first start set this variable to "node4", so finding it here would mean that values leak
    // from one start into the next.
    EXPECT_EQ(0u, three.count("QZwSelection4"));
    EXPECT_EQ(0u, three.count("QZwMenuItem"));
    // The count comes first because reading a missing key from the map yields an empty text too. A
    // missing action gives a variable that is present but empty, whereas a missing menu item gives
    // none.
    ASSERT_EQ(1u, three.count("QZwActionID"));
    EXPECT_EQ("", three["QZwActionID"]);
    EXPECT_EQ(std::to_string(pid), three["_QZwAPiId"]);
    EXPECT_EQ(64u, three["QZwSessionKey"].size());
}

TEST_F(Environment, AnObjectWithoutANameIsUnknownAndAnEmptySelectionIsZero) {
    QZwObjectId bare = QZwDbCreateObject(nullptr);
    ASSERT_NE(0u, bare);
    QZwObjectIdList one{1, &bare};
    pid_t pid;
    std::string key;
    auto vars = childEnvironment("/tmp/envu", &pid, &key, &one, nullptr, nullptr);
    // The blank after each name is there for a single object too, but not in the numbered
    // variable.
    EXPECT_EQ("UNKNOWN ", vars["QZwSelections"]);
    EXPECT_EQ("UNKNOWN", vars["QZwSelection1"]);
    QZwObjectIdList empty{0, nullptr};
    vars = childEnvironment("/tmp/enve", &pid, &key, &empty, nullptr, nullptr);
    EXPECT_EQ("0", vars["QZwNumSelections"]);
    EXPECT_EQ("", vars["QZwSelections"]);
}

TEST_F(Environment, AHugeSelectionIsCutAtAWholeNameAndTheStartSucceeds) {
    std::string longName(1000, 'n');
    // The names have 1001 to 1003 characters, and with their blanks all 200 come to 200692, well
    // over the limit checked below.
    QZwObjectIdList* sel = objects(200, longName);
    pid_t pid;
    std::string key;
    auto vars = childEnvironment("/tmp/envbig", &pid, &key, sel, std::string(20000, 'm').c_str(), nullptr);
    ASSERT_FALSE(vars.empty());
    EXPECT_EQ("200", vars["QZwNumSelections"]);
    const std::string& s = vars["QZwSelections"];
    // Linux refuses to start a program when one environment string, its ending null included,
    // exceeds 32 pages, here 131072 bytes. The first 130 names take 130412 characters and still
    // fit with the variable's name; a further one would not.
    EXPECT_LT(s.size() + strlen("QZwSelections="), 32u * 4096u);
    // The lower bound shows that the list is cut near the limit and not dropped or cut far too
    // early.
    EXPECT_GT(s.size(), 100000u);
    // Every name in it is whole.
    std::istringstream words(s);
    int n = 0;
    for (std::string w; words >> w; ++n) {
        EXPECT_EQ(0u, w.find(longName));
        // The number after the long prefix must be the word's own position, so names are neither
        // skipped nor reordered, and one cut within its digits or its prefix would fail.
        EXPECT_EQ(std::to_string(n + 1), w.substr(longName.size()));
    }
    EXPECT_LT(n, 200);
    EXPECT_EQ(' ', s.back());
    // The 20000 characters are cut to 8179: with the 12 of the name and equals sign that makes
    // 8191, or 8192 bytes with the ending null.
    EXPECT_EQ(8191u, strlen("QZwMenuItem=") + vars["QZwMenuItem"].size());
}

}  // namespace
