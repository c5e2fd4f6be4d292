// A station for the map program run as a process of its own: the object
// database and the program's fields installed, the trace facility on, zrsecd
// with an operator who may run the program and one who may only read it, an
// X server, and the program on a terminal of the test's.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qzguitest.h"
#include "qzlookup.h"
#include "qztest.h"
#include "qzwdb.h"
#include "secdaemon.h"
#include "secprofiles.h"

extern char** environ;

namespace qzwstation {

const std::string kErrFile = "/tmp/qzw.err";
const std::string kTraceBase = "/tmp/qzwtrace";
const std::string kTraceFile = kTraceBase + ".TRC0";
const std::string kLogFile = "/usr/QZ/log/tracectl.LOG00";
const std::string kDaemonLog = "/usr/QZ/log/zorvane_daemon.log";
const std::string kManagerLog = "/usr/QZ/log/qzspmd.log";
const std::string kExploreFile = "/usr/QZ/tmp/zrd_explore";
const std::string kPauseMarker = "/usr/QZ/conf/.ZRpause";
const std::string kPassword = "Ma9s-and-more";

const char* const kSteps[] = {
    "Creating Dialog Shell",        "Connecting Server Directories", "Initializing Symbol Classes",
    "Starting Path Manager",        "Opening Database",              "Correcting UID",
    "Opening Atlas",                "Starting Application Manager",  "Registering Symbols",
    "Registering Applications",     "Starting Menu Manager",         "Initializing Menus",
    "Opening Map",                  "Starting Applications",         "Updating Initialization File",
    "Finished with Initialization"};

// A widget tree the program printed, as goldens hold it: the line numbers of
// the creating calls move with every edit and are masked; source paths are
// given from the source tree's top (a compiler cache may have made them
// relative to the build tree: "../../../../mapgui/..."); and the toolkit's
// tip shell and label are left out, since the toolkit makes them only once
// the pointer has crossed a widget with a tip, which depends on the timing.
// Whether a widget tree the program prints after offset `from` of its output
// is there whole: the toolkit's listing, which comes last, ends with an empty
// line. A busy machine can stop the program between two lines of it for
// longer than any pause a reader would take for the end.
inline bool widgetTreeComplete(const std::string& out, size_t from) {
    const size_t banner = out.find("printWidgetTree called.\n", from);
    if (banner == std::string::npos) return false;
    const size_t toolkit = out.find("This is XWindows version of the widget tree.\n", banner);
    return toolkit != std::string::npos && out.find("\n\n", toolkit) != std::string::npos;
}

inline std::string maskedWidgetTree(std::string tree) {
    const std::string top = std::string(QZ_SOURCE_DIR) + "/";
    for (size_t at = tree.find(top); at != std::string::npos; at = tree.find(top, at)) tree.erase(at, top.size());
    for (size_t at = tree.find("'../"); at != std::string::npos; at = tree.find("'../", at + 1))
        while (tree.compare(at + 1, 3, "../") == 0) tree.erase(at + 1, 3);
    for (size_t at = tree.find(" on line "); at != std::string::npos; at = tree.find(" on line ", at + 1)) {
        const size_t digits = at + 9;
        size_t end = digits;
        while (end < tree.size() && isdigit(static_cast<unsigned char>(tree[end]))) ++end;
        tree.replace(digits, end - digits, "N");
    }
    for (const char* tip : {"Widget 'TipShell'\n", "Widget 'TipLabel'\n"})
        for (size_t at = tree.find(tip); at != std::string::npos; at = tree.find(tip, at)) {
            const size_t start = tree.rfind('\n', at) + 1;
            tree.erase(start, tree.find('\n', at) + 1 - start);
        }
    return tree;
}

inline std::string hostName() {
    char name[256] = "";
    gethostname(name, sizeof name - 1);
    return name;
}

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

inline size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

inline bool fileEventually(const std::string& path, const std::string& part, int timeoutMs = 60000) {
    return qztest::eventually([&] { return contains(qztest::readFile(path), part); }, timeoutMs);
}

inline bool alive(pid_t pid) { return qztest::processAlive(pid); }

// A program whose controlling terminal is a pseudo-terminal of the test, so
// that what the program or its children ask on /dev/tty reaches the test;
// its standard error goes to a file.
class TerminalProgram {
public:
    TerminalProgram() = default;
    TerminalProgram(const TerminalProgram&) = delete;
    TerminalProgram& operator=(const TerminalProgram&) = delete;
    ~TerminalProgram() {
        if (pid_ > 0) qztest::stopProgram(pid_, SIGKILL);
        if (master_ >= 0) close(master_);
    }

    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
               const std::string& errPath) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
        const std::string slave = ptsname(master_);
        std::vector<std::string> args = argv;
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> cargs, cenv;
        for (auto& a : args) cargs.push_back(&a[0]);
        cargs.push_back(nullptr);
        for (auto& e : env) cenv.push_back(&e[0]);
        cenv.push_back(nullptr);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (err < 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            const int tty = open(slave.c_str(), O_RDWR);
            if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) _exit(126);
            dup2(tty, 0);
            dup2(tty, 1);
            dup2(err, 2);
            execve(cargs[0], cargs.data(), cenv.data());
            _exit(127);
        }
        close(err);
        return pid_ > 0;
    }

    // Reads the terminal until the text comes after what was waited for
    // before; false when the time runs out or the terminal closes.
    bool waitFor(const std::string& text, int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        size_t at;
        while ((at = transcript_.find(text, consumed_)) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0 || !readSome(static_cast<int>(left))) return false;
        }
        consumed_ = at + text.size();
        return true;
    }

    void type(const std::string& text) {
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = write(master_, text.data() + done, text.size() - done);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }

    // The wait status, or -1 while it still runs at the time-out.
    int wait(int timeoutMs) {
        const int status = qztest::waitExit(pid_, timeoutMs);
        if (status != -1) pid_ = -1;
        while (readSome(0)) {
        }
        return status;
    }

    pid_t pid() const { return pid_; }
    const std::string& transcript() const { return transcript_; }

private:
    bool readSome(int timeoutMs) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return timeoutMs > 0;
        char buf[512];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return false;
        transcript_.append(buf, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    std::string transcript_;
    size_t consumed_ = 0;
};

inline qztest::RunResult tool(const std::string& name, const std::vector<std::string>& args = {},
                       const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv = {qztest::binPath(name)};
    argv.insert(argv.end(), args.begin(), args.end());
    return qztest::runProgram(argv, "", env, 120000);
}

// What the map daemon needs of a test: its wrapper among the test's programs
// (the build installs it beside them only when it installs the station) and
// the X server its setting names, display 3 over TCP (it listens on no local
// socket), reached by the host's name. The server's pid once it listens, -1
// when it does not.
inline pid_t startMapDaemonDisplay() {
    qztest::writeFile(qztest::binPath("zorvaned.spmd"),
                      qztest::readFile(QZ_SOURCE_DIR "/mapgui/model/src/start/zorvaned-spmd.sh"), 0755);
    qztest::writeFile("/usr/QZ/conf/zorvaned.conf", "display=3\n");
    const pid_t xvfb = qztest::startProgram({qzgui::Xvfb::findBinary(), ":3", "-listen", "tcp", "-nolisten", "unix",
                                             "-screen", "0", "1024x768x24", "-fp", qzgui::kFontPath, "-noreset"});
    if (qztest::waitForTcpPort(6003, 30000)) return xvfb;
    qztest::stopProgram(xvfb);
    return -1;
}

// The lines of the trace file that the process wrote, their texts only.
inline std::vector<std::string> tracedBy(pid_t pid) {
    std::vector<std::string> out;
    std::istringstream in(qztest::readFile(kTraceFile));
    const std::string mark = "[" + std::to_string(pid) + "]: ";
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(mark);
        if (at != std::string::npos && contains(line, " ss=80 TRACE PROC ")) out.push_back(line.substr(at + mark.size()));
    }
    return out;
}

// The registry's list: "map host" entries; empty without the object.
inline std::vector<std::string> registryEntries() {
    std::vector<std::string> out;
    const QZwObjectId id = QZwDbSelectionNameToObjectId("mapdb");
    const QZwFieldId field = QZwDbFieldNameToFieldId("mapdbList");
    if (!id || !field) return out;
    QZwFieldValue* v = QZwDbGetFieldValue(id, field);
    if (v && v->is_list && v->un.list_val)
        for (int i = 0; i < v->un.list_val->count; ++i)
            out.emplace_back(v->un.list_val->list[i].un.string_val ? v->un.list_val->list[i].un.string_val : "");
    if (v) QZwDbFreeFieldValue(v);
    return out;
}

// A station as the install steps leave it, for the map program: the host
// name resolves to loopback (and "beta", another host, to another loopback
// address), the object database with the base and the map program's
// fields, the map program's directories, and the trace facility with the
// map program's procedure trace on.
class Station : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qztest::overlayGroup("qz", 4242));
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 " + hostName() + " localhost\n127.0.0.2 beta\n"));
        for (const char* step : {"40-object-database.sh", "46-map-program.sh"}) {
            qztest::RunResult r = qztest::runProgram(
                {"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/" + step}, "", {"PREFIX=/usr/QZ"}, 120000);
            ASSERT_EQ(0, r.exitCode()) << step << "\n" << r.out << r.err;
        }
        ASSERT_EQ(0, QZwDbInit()) << QZwErrorMsg(QZwError());
        qztest::RunResult st = tool("tracectl", {"-st"});
        ASSERT_EQ(0, st.exitCode()) << st.err;
        qztest::RunResult tn = tool("tracectl", {"-tn", "PROC", "-e", "QZW", "QZEXTERNAL", "-f", kTraceBase});
        ASSERT_EQ(0, tn.exitCode()) << tn.err;
    }

    void TearDown() override {
        if (HasFailure()) {
            std::fprintf(stderr, "--- trace\n%s--- log\n%s--- %s\n%s--- %s\n%s", qztest::readFile(kTraceFile).c_str(),
                         qztest::readFile(kLogFile).c_str(), kDaemonLog.c_str(), qztest::readFile(kDaemonLog).c_str(),
                         kManagerLog.c_str(), qztest::readFile(kManagerLog).c_str());
        }
    }
};

// An operator's station: zrsecd with alice, whose group may run the map
// program, and bob, whose group may only read it.
class Operator : public Station {
protected:
    // The operator's screen: make run's window manager on it, so that the
    // program's windows are framed, placed, stacked and focused as an
    // operator sees them (read a place from the server, never assume it).
    virtual qzgui::ScreenSetup screen() const { return qzgui::ScreenSetup::standard(); }
    void SetUp() override {
        Station::SetUp();
        if (HasFatalFailure()) return;
        uint16_t port = 0;
        ASSERT_TRUE(secpeer::prepareDaemon(&port));
        ASSERT_EQ(0, system("install -d -m 01733 /usr/QZ/security/cache"));
        chmod("/usr/QZ/sockets", 0755);
        qztest::writeFile("/tmp/admin.pw", "Adm1nPassw0rd\n", 0600);
        qztest::RunResult init = tool("zrsecinit", {"-p", "/tmp/admin.pw"});
        ASSERT_EQ(0, init.exitCode()) << init.out << init.err;
        ASSERT_TRUE(secpeer::writeUser({"alice", kPassword, {"ops"}}));
        ASSERT_TRUE(secpeer::writeUser({"bob", kPassword, {"guests"}}));
        ASSERT_TRUE(secpeer::writeGroup("ops"));
        ASSERT_TRUE(secpeer::writeGroup("guests"));
        ASSERT_TRUE(secpeer::writeDomain("ops", "maps", {{"qzw_binary", "x"}}));
        ASSERT_TRUE(secpeer::writeDomain("guests", "maps", {{"qzw_binary", "r"}}));
        ASSERT_TRUE(secpeer::startZrsecd(&zrsecd_, {}));
        ASSERT_TRUE(xvfb_.start(screen())) << xvfb_.error();
    }

    void TearDown() override {
        if (HasFailure() && program_) {
            std::fprintf(stderr, "--- terminal\n%s\n--- stderr\n%s", program_->transcript().c_str(),
                         qztest::readFile(kErrFile).c_str());
            // What the operator saw when it went wrong (a box waiting, say).
            qzgui::screenshotDisplay(xvfb_.display(),
                                     qzgui::artifactDir() + "/" + qzgui::currentTestFileName() + "-failed.png");
        }
        endRun();
        xvfb_.stop();
        secpeer::stopZrsecd(zrsecd_);
        Station::TearDown();
    }

    // Starts the program on a terminal of its own and answers the login
    // program's two questions.
    ::testing::AssertionResult startAndLogIn(const std::vector<std::string>& args, const std::string& login,
                                             const std::string& password,
                                             const std::vector<std::string>& extraEnv = {}) {
        std::vector<std::string> argv = {qztest::binPath("qzw_binary")};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> env = {"DISPLAY=" + xvfb_.display(), "ZRPAUSECHECKINTERVAL=1000"};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        endRun();
        program_.reset(new TerminalProgram);
        if (!program_->start(argv, env, kErrFile)) return ::testing::AssertionFailure() << "cannot start";
        if (!program_->waitFor("Login: ", 60000)) return ::testing::AssertionFailure() << "no login question";
        program_->type(login + "\n");
        if (!program_->waitFor("Password: ", 20000)) return ::testing::AssertionFailure() << "no password question";
        program_->type(password + "\n");
        return ::testing::AssertionSuccess();
    }

    // Ends the program if it still runs; what it wrote holds no report of
    // the sanitizers.
    void endRun() {
        if (!program_) return;
        program_.reset();
        EXPECT_TRUE(secpeer::noSanitizerReport(err()));
    }

    static std::string err() { return qztest::readFile(kErrFile); }

    // Asks the running program for its widget tree (SIGUSR2: its shield
    // prints the registry and the toolkit's tree on standard error) and keeps
    // what it printed, from the call's banner to the blank line that ends
    // the toolkit's listing.
    ::testing::AssertionResult takeWidgetTree() {
        const size_t before = err().size();
        if (!program_ || kill(program_->pid(), SIGUSR2) != 0)
            return ::testing::AssertionFailure() << "no program to ask";
        const std::string banner = "printWidgetTree called.\n";
        std::string seen;
        if (!qztest::eventually([&] { return widgetTreeComplete(seen = err(), before); }, 20000))
            return ::testing::AssertionFailure() << "no whole widget tree printed";
        const size_t start = seen.find(banner, before);
        const size_t end = seen.find("\n\n", seen.find("This is XWindows version of the widget tree.\n", start));
        tree_ = seen.substr(start, end + 2 - start);
        return ::testing::AssertionSuccess();
    }

    // The widget tree takeWidgetTree kept, masked as goldens hold it.
    std::string widgetTreeDump() const { return maskedWidgetTree(tree_); }
    static bool errEventually(const std::string& part) { return fileEventually(kErrFile, part); }

    // The user's session of the security service, as the login cache holds it.
    static bool sessionOpen() { return !qztest::readFile("/usr/QZ/security/cache/U0." + hostName()).empty(); }

    // The X server goes away under the running program, which ends.
    int endByClosingTheDisplay() {
        xvfb_.stop();
        return program_->wait(30000);
    }

    std::unique_ptr<TerminalProgram> program_;
    std::string tree_;
    qzgui::Xvfb xvfb_;
    pid_t zrsecd_ = -1;
};


}  // namespace qzwstation
