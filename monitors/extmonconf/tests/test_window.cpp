// The real extmonconf on the test's own X server under the station's window
// manager, beside a real zrsecd with security off, driven through XTest as
// an operator drives it: an application added and its form filled, Apply
// writing the file, the set-up question copying the feeder, writing its
// registration file and running the real qzaddobj (its start-up line seen),
// the start question running qzstart (a recording stand-in: no process
// manager runs here); a feeder's socket (the test's own listener) told of
// the change by OK, which then ends the program; Delete refused while the
// feeder runs, done once it stopped. A refused user and a wrong command
// line get no window. The form's and the three dialogs' widget trees
// against their goldens, each on the screen over the window, and every
// Help showing its installed page.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AdminScreen.h"
#include "qzguitest.h"
#include "qzguitest_geometry.h"
#include "qztest.h"
#include "security_off.h"
#include "station/help_pages.h"
#include "station/operator_input.h"
#include "station/widget_probe.h"

namespace {

using qzwstation::FoundWidget;

const char kTitle[] = "Extmon Configuration Program";
const std::string kErrors = "/tmp/extmonconf.err";
const char kSetUp[] = "Extmon Confirmation";
const char kStart[] = "Start Extmon Application";
const char kConfDir[] = "/usr/QZ/conf/extmon";
const char kFeeder[] = "#!/bin/sh\n# the feeder as the station installs it\nexit 0\n";
// Records each start, answers with the status the test put in place.
const char kQzstart[] =
    "#!/bin/sh\n"
    "echo \"$*\" >> /tmp/qzstart.calls\n"
    "[ -f /tmp/qzstart.status ] && exit $(cat /tmp/qzstart.status)\n"
    "exit 0\n";

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// A feeder's notification socket: every connection's bytes, one line each.
class FeederSocket {
public:
    explicit FeederSocket(const std::string& path) : path_(path) {
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
        ok_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 8) == 0;
        if (ok_) thread_ = std::thread([this] { serve(); });
    }
    ~FeederSocket() { stop(); }
    bool ok() const { return ok_; }
    // Stopped as a feeder stops: its socket file removed.
    void stop() {
        if (fd_ < 0) return;
        shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        close(fd_);
        fd_ = -1;
        unlink(path_.c_str());
    }
    bool heard(const std::string& what, int timeoutMs = 20000) {
        return qztest::eventually([&] { return qztest::readFile(log()).find(what + "\n") != std::string::npos; },
                                  timeoutMs);
    }
    std::string log() const { return "/tmp/feeder.heard"; }

private:
    void serve() {
        for (;;) {
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            std::string got;
            char buf[64];
            ssize_t n;
            while ((n = read(c, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
            close(c);
            std::string all = qztest::readFile(log());
            qztest::writeFile(log(), all + got + "\n");
        }
    }
    std::string path_;
    int fd_ = -1;
    bool ok_ = false;
    std::thread thread_;
};

class ExtmonconfWindow : public qzgui::ProgramTest {
protected:
    // The smallest screen an operator has.
    qzgui::ScreenSetup screen() const override { return qzgui::ScreenSetup::managed(1024, 768); }
    // Whether the station's install step has set up the font names its
    // programs ask for before the X server starts, as on an installed
    // station.
    virtual bool stationFonts() const { return true; }
    void SetUp() override {
        // The server's fonts are read when it starts: the layer comes first.
        if (stationFonts()) {
            ASSERT_NO_FATAL_FAILURE(installStationFonts());
        } else {
            ASSERT_NO_FATAL_FAILURE(plainFonts());
        }
        ProgramTest::SetUp();
        for (const char* d : {"/usr/QZ", "/usr/QZ/conf", "/usr/QZ/lrf", "/usr/QZ/sockets", "/usr/QZ/log"})
            mkdir(d, 0755);
        mkdir(kConfDir, 0700);
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n10.9.8.7 agenthost\n"));
        secPort_ = qztest::freeLoopbackPort();
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrsecd " + std::to_string(secPort_) + "/tcp\n"));
        qztest::writeFile("/usr/QZ/bin/extmon", kFeeder, 0750);
        qztest::writeFile("/usr/QZ/bin/qzstart", kQzstart, 0755);
        hands_.reset(new qzwstation::OperatorInput(server().display()));
        ASSERT_TRUE(hands_->ok());
    }
    void TearDown() override {
        if (HasFailure()) screenshot(qzgui::currentTestFileName() + "-seen");
        if (pid_ > 0) qztest::stopProgram(pid_, 9, 1000);
        if (secPid_ > 0) qztest::stopProgram(secPid_);
        hands_.reset();
        ProgramTest::TearDown();
    }
    // The X server's misc font directory (its font path) is the machine's
    // own, outside the test's namespace: each case writes into a private
    // layer over it, so that what the machine's directory holds (the
    // station's alias where make run installed it, or not) decides nothing.
    static constexpr const char* kFonts = "/usr/share/fonts/X11/misc";
    static void layFonts() {
        ASSERT_NE(nullptr, getenv("QZ_ISOLATED")) << "the case would change the machine's fonts";
        const std::string layer = qztest::makeTempDir("fontlayer");
        ASSERT_EQ(0, mkdir((layer + "/upper").c_str(), 0755));
        ASSERT_EQ(0, mkdir((layer + "/work").c_str(), 0755));
        const std::string options =
            std::string("lowerdir=") + kFonts + ",upperdir=" + layer + "/upper,workdir=" + layer + "/work";
        ASSERT_EQ(0, mount("overlay", kFonts, "overlay", 0, options.c_str())) << strerror(errno);
    }
    // The names the station's alias file gives.
    static std::vector<std::string> stationFontNames() {
        std::vector<std::string> names;
        std::istringstream in(qztest::readFile(std::string(QZ_SOURCE_DIR) + "/monitors/conf/qz-station.alias"));
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string name;
            if (words >> name && name[0] != '!') names.push_back(name);
        }
        return names;
    }
    // A server as another machine's: the directory's aliases without the
    // names the station's install step adds.
    static void plainFonts() {
        ASSERT_NO_FATAL_FAILURE(layFonts());
        const std::vector<std::string> station = stationFontNames();
        ASSERT_FALSE(station.empty());
        std::istringstream in(qztest::readFile(std::string(kFonts) + "/fonts.alias"));
        std::string kept;
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string name;
            words >> name;
            if (std::find(station.begin(), station.end(), name) == station.end()) kept += line + "\n";
        }
        qztest::writeFile(std::string(kFonts) + "/fonts.alias", kept, 0644);
        ASSERT_EQ(std::string::npos, qztest::readFile(std::string(kFonts) + "/fonts.alias").find("courb12"));
    }
    // The install step of the program run as the station's install runs it,
    // into the layer (the namespace's /etc is its own already).
    static void installStationFonts() {
        ASSERT_NO_FATAL_FAILURE(layFonts());
        const std::string fonts = kFonts;
        const qztest::RunResult step = qztest::runProgram(
            {"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/79-extmonconf.sh"}, "",
            {"PREFIX=" + qztest::makeTempDir("prefix"), "PATH=/usr/sbin:/usr/bin:/sbin:/bin", "QZ_FONTS_LAYERED=1"});
        ASSERT_EQ(0, step.exitCode()) << step.out << step.err;
        ASSERT_NE(std::string::npos, qztest::readFile(fonts + "/fonts.alias").find("courb12"))
            << step.out << step.err;
    }
    void startSecurity() {
        secPid_ = startSecurityOff(secPort_);
        ASSERT_GT(secPid_, 0);
    }
    std::vector<std::string> env() const {
        std::vector<std::string> e = displayEnv();
        e.push_back("NLSPATH=/nonexistent/%N");
        e.push_back("LANG=C");
        return e;
    }
    void start() {
        // Its standard error kept, as make run keeps the map's programs' in
        // qzw_run.log.
        pid_ = qztest::startProgram({"/bin/sh", "-c", "exec \"$0\" 2>>" + kErrors, qztest::binPath("extmonconf")},
                                    env());
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(zrsadmin_test::shown(*hands_, kTitle))
            << ::testing::PrintToString(qzwstation::viewableTitles(server().display()));
    }
    int ended(int timeoutMs = 30000) {
        int status = qztest::waitExit(pid_, timeoutMs);
        if (status == -1) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string field(const std::string& name) { return zrsadmin_test::textOf(*hands_, kTitle, {}, name); }
    // The message area once it shows the text (what it shows otherwise).
    std::string messagesOnce(const std::string& want) {
        std::string seen;
        qztest::eventually([&] { return (seen = trimmed(field("Messagetext"))) == trimmed(want); }, 20000);
        return seen;
    }
    bool type(const std::string& name, const std::string& text) {
        return hands_->typeInto(kTitle, {}, name, text) && hands_->caughtUp();
    }
    bool press(const std::string& name) { return hands_->clickWidget(kTitle, {}, name) && hands_->caughtUp(); }
    // The list's line at that place (from 0): a click on the first, then
    // Down and the select key.
    bool pick(int line) {
        FoundWidget list;
        if (!hands_->find(kTitle, {}, "selectionlist", &list)) return false;
        hands_->pastDoubleClick();
        hands_->click({list.widget.x + 30, list.widget.y + 8});
        if (!hands_->clickSettled(list.shell.window)) return false;
        for (int i = 0; i < line; ++i) hands_->key(XK_Down);
        if (line > 0) hands_->key(XK_space);
        return hands_->caughtUp();
    }
    // A key pressed with the pointer over the topmost window of that title.
    bool keyOn(const std::string& title, KeySym key) {
        std::vector<Window> shown;
        if (!qztest::eventually(
                [&] { return !(shown = zrsadmin_test::windowsTitled(hands_->display(), title)).empty(); }, 20000))
            return false;
        XWindowAttributes a{};
        if (!XGetWindowAttributes(hands_->display(), shown.back(), &a)) return false;
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(hands_->display(), shown.back(), DefaultRootWindow(hands_->display()), a.width / 2,
                              a.height / 2, &x, &y, &child);
        hands_->moveTo({x, y});
        hands_->key(key);
        return hands_->caughtUp();
    }
    // The window's tree against its golden, the placement checked, and a
    // screenshot beside it.
    void golden(const std::string& title, const std::string& name) {
        EXPECT_TRUE(zrsadmin_test::treeMatches(*hands_, title, name + ".txt"));
        const std::vector<std::string> faults =
            qzgui::placementFaultsOnceShown(hands_->display(), {kTitle, title}, 1024, 768);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
        screenshot("extmonconf-" + name);
    }
    bool windowUp(const std::string& title) {
        const std::vector<std::string> t = qzwstation::viewableTitles(server().display());
        return std::find(t.begin(), t.end(), title) != t.end();
    }

    std::unique_ptr<qzwstation::OperatorInput> hands_;
    pid_t pid_ = -1;
    int secPort_ = 0;
    pid_t secPid_ = -1;
};

TEST_F(ExtmonconfWindow, ARefusedUserAndAWrongCommandLineGetNoWindow) {
    // No security daemon answers: the permission cannot be granted.
    qztest::RunResult r = qztest::runProgram({qztest::binPath("extmonconf")}, "", env(), 30000);
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ(0u, r.err.find("Execute permission denied: ")) << r.err;
    EXPECT_TRUE(qzwstation::viewableTitles(server().display()).empty());
    startSecurity();
    for (const char* word : {"-bogus", "lan1"}) {
        SCOPED_TRACE(word);
        r = qztest::runProgram({qztest::binPath("extmonconf"), word}, "", env(), 30000);
        EXPECT_EQ(1, r.exitCode());
        EXPECT_EQ("Correct syntax: " + qztest::binPath("extmonconf") + "\n", r.err);
        EXPECT_TRUE(qzwstation::viewableTitles(server().display()).empty());
    }
    EXPECT_EQ("", qztest::readFile("/tmp/qzstart.calls")) << "nothing is started for a refused command line";
}

// The whole set-up of a new application, as the operator goes through it.
// The fallback font is courb12, and on the installed station the X server
// knows the name: an alias of the base fonts' bold fixed font of the same
// size, which the window is drawn in.
TEST_F(ExtmonconfWindow, TheFallbackFontCourb12ResolvesOnTheStationsServer) {
    Display* d = display();
    ASSERT_NE(nullptr, d);
    XFontStruct* font = XLoadQueryFont(d, "courb12");
    ASSERT_NE(nullptr, font) << "the server has no font courb12";
    XFontStruct* bold = XLoadQueryFont(d, "-misc-fixed-bold-r-normal--13-120-75-75-c-70-iso8859-1");
    ASSERT_NE(nullptr, bold);
    EXPECT_EQ(bold->max_bounds.width, font->max_bounds.width);
    EXPECT_EQ(bold->ascent + bold->descent, font->ascent + font->descent);
    XFreeFont(d, font);
    XFreeFont(d, bold);
    startSecurity();
    start();
    EXPECT_EQ(std::string::npos, qztest::readFile(kErrors).find("Cannot convert")) << qztest::readFile(kErrors);
    screenshot("extmonconf-courb12");
}

// A server the install step has not told of the name (another machine's):
// the toolkit says it cannot convert courb12, the font the window asks for,
// and the window still comes.
class ExtmonconfOnAPlainServer : public ExtmonconfWindow {
protected:
    bool stationFonts() const override { return false; }
};

TEST_F(ExtmonconfOnAPlainServer, AsksForCourb12) {
    XFontStruct* font = XLoadQueryFont(display(), "courb12");
    EXPECT_EQ(nullptr, font) << "the plain server knows courb12";
    if (font) XFreeFont(display(), font);
    startSecurity();
    start();
    EXPECT_NE(std::string::npos,
              qztest::readFile(kErrors).find("Cannot convert string \"courb12\" to type FontStruct"))
        << qztest::readFile(kErrors);
}

TEST_F(ExtmonconfWindow, AnApplicationAddedWrittenSetUpRegisteredAndStarted) {
    startSecurity();
    start();
    golden(kTitle, "form");
    EXPECT_EQ("QZORS_M\n", qztest::readFile("/tmp/qzstart.calls")) << "the registration service is started first";
    // Its resources name only fonts the station has.
    EXPECT_EQ(std::string::npos, qztest::readFile(kErrors).find("Cannot convert")) << qztest::readFile(kErrors);

    // Names that cannot be a program's, a file's and a start-up line's.
    struct Refused {
        const char* typed;
    } refused[] = {{"two words"}, {"a/b"}, {"-dash"}, {""}};
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(type("addnametext", c.typed));
        ASSERT_TRUE(press("addnamebutton"));
        EXPECT_EQ(std::string("New application name (") + c.typed + ") is invalid or not specified",
                  messagesOnce(std::string("New application name (") + c.typed + ") is invalid or not specified"));
    }
    ASSERT_TRUE(type("addnametext", "lan1"));
    ASSERT_TRUE(press("addnamebutton"));
    EXPECT_EQ("Creating a new file (/usr/QZ/conf/extmon/lan1)", messagesOnce("Creating a new file (/usr/QZ/conf/extmon/lan1)"));
    EXPECT_EQ("lan1", field("selagent"));
    EXPECT_EQ("30", field("Upinttext"));
    EXPECT_EQ("marble", field("Commtext"));
    EXPECT_EQ("500", field("Tracefilesizetext"));

    // A host that does not resolve: nothing written.
    ASSERT_TRUE(type("Hosttext", "no-such-host.invalid"));
    ASSERT_TRUE(type("Porttext", "7001"));
    ASSERT_TRUE(press("applybutton"));
    EXPECT_EQ("Host name or address is invalid or unknown\n(no-such-host.invalid)",
              messagesOnce("Host name or address is invalid or unknown\n(no-such-host.invalid)"));
    struct stat st;
    EXPECT_NE(0, stat("/usr/QZ/conf/extmon/lan1", &st));

    ASSERT_TRUE(type("Hosttext", "agenthost"));
    ASSERT_TRUE(type("Commtext", "s3cret"));
    ASSERT_TRUE(type("Autostarttext", ""));
    ASSERT_TRUE(press("applybutton"));
    ASSERT_TRUE(zrsadmin_test::shown(*hands_, kSetUp));
    EXPECT_EQ("Configuration file (/usr/QZ/conf/extmon/lan1) has been updated or created.",
              messagesOnce("Configuration file (/usr/QZ/conf/extmon/lan1) has been updated or created."));
    // Auto start and sequence left empty: not in the file.
    EXPECT_EQ("host  agenthost\nport  7001\ncommunity  s3cret\nupdateinterval  30\ntrace  n\ntracefilesize  500\n",
              qztest::readFile("/usr/QZ/conf/extmon/lan1"));
    ASSERT_EQ(0, stat("/usr/QZ/conf/extmon/lan1", &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    golden(kSetUp, "setup_question");

    // Yes: the copy, the registration file, qzaddobj's start-up line.
    ASSERT_TRUE(zrsadmin_test::answerTop(*hands_, kSetUp, XK_Return));
    ASSERT_TRUE(zrsadmin_test::shown(*hands_, kStart));
    EXPECT_EQ(kFeeder, qztest::readFile("/usr/QZ/bin/OMlan1"));
    ASSERT_EQ(0, stat("/usr/QZ/bin/OMlan1", &st));
    EXPECT_EQ(0750u, st.st_mode & 07777);
    EXPECT_EQ("OMlan1:/usr/QZ/bin/OMlan1:\nQZs_NO_START:dadi::QZs_WELL_BEHAVED:15:\n",
              qztest::readFile("/usr/QZ/lrf/OMlan1.lrf"));
    EXPECT_EQ("0:OMlan1:/usr/QZ/bin/OMlan1:QZs_NO_START:dadi::QZs_WELL_BEHAVED:15:::\n",
              qztest::readFile("/usr/QZ/conf/qzsuf"));
    EXPECT_EQ("Configuration file (/usr/QZ/conf/extmon/lan1) has been updated or created.\n"
              "The executable and LRF file for (OMlan1) program have been copied.",
              trimmed(field("Messagetext")));
    golden(kStart, "start_question");

    // Yes again: qzstart with the program's name; Apply leaves the window up.
    ASSERT_TRUE(zrsadmin_test::answerTop(*hands_, kStart, XK_Return));
    ASSERT_TRUE(qztest::eventually(
        [] { return qztest::readFile("/tmp/qzstart.calls") == "QZORS_M\nOMlan1\n"; }, 20000))
        << qztest::readFile("/tmp/qzstart.calls");
    EXPECT_TRUE(qztest::eventually(
        [&] {
            return trimmed(field("Messagetext")).find("QZSTART command has been issued to start the OMlan1 program.") !=
                   std::string::npos;
        },
        20000))
        << field("Messagetext");
    EXPECT_EQ(-1, ended(500)) << "Apply keeps the window";
    ASSERT_TRUE(press("cancelbutton"));
    EXPECT_EQ(0, ended());
}

// A step that fails stops the set-up: an unregistered feeder is never
// offered to start, and a failed start does not end the program.
TEST_F(ExtmonconfWindow, AFailedRegistrationOrStartStopsThere) {
    startSecurity();
    qztest::writeFile(std::string(kConfDir) + "/lan2", "host agenthost\nport 7002\n", 0600);
    const std::string realAdd = qztest::readFile("/usr/QZ/bin/qzaddobj");
    qztest::writeFile("/usr/QZ/bin/qzaddobj", "#!/bin/sh\necho refused >&2\nexit 1\n", 0755);
    start();
    ASSERT_TRUE(pick(0));
    ASSERT_EQ("lan2", field("selagent"));
    ASSERT_TRUE(press("okbutton"));
    ASSERT_TRUE(zrsadmin_test::answerTop(*hands_, kSetUp, XK_Return));
    EXPECT_NE(std::string::npos,
              messagesOnce("Configuration file (/usr/QZ/conf/extmon/lan2) has been updated or created.\n"
                           "Command (/usr/QZ/bin/qzaddobj /usr/QZ/lrf/OMlan2.lrf) ended with status 1")
                  .find("ended with status 1"));
    EXPECT_FALSE(windowUp(kStart));
    EXPECT_EQ("", qztest::readFile("/usr/QZ/conf/qzsuf"));

    // Registered for real, but the start fails: told, and the window stays.
    qztest::writeFile("/usr/QZ/bin/qzaddobj", realAdd, 0755);
    qztest::writeFile("/tmp/qzstart.status", "3\n");
    ASSERT_TRUE(press("okbutton"));
    ASSERT_TRUE(zrsadmin_test::answerTop(*hands_, kSetUp, XK_Return));
    ASSERT_TRUE(zrsadmin_test::answerTop(*hands_, kStart, XK_Return));
    EXPECT_TRUE(qztest::eventually(
        [&] {
            return field("Messagetext").find("Command (/usr/QZ/bin/qzstart OMlan2) ended with status 3") !=
                   std::string::npos;
        },
        20000))
        << field("Messagetext");
    EXPECT_EQ(-1, ended(1500)) << "OK ends the program only once the start was issued";
    ASSERT_TRUE(press("cancelbutton"));
    EXPECT_EQ(0, ended());
}

// Beside a running feeder: OK writes, tells it and ends; Delete is refused
// until it stops.
TEST_F(ExtmonconfWindow, ARunningFeederIsToldAndCannotBeDeleted) {
    startSecurity();
    qztest::writeFile(std::string(kConfDir) + "/lan1",
                      "host  agenthost\nport  7001\ncommunity  s3cret\nupdateinterval  30\nautostart  y\n"
                      "trace  n\ntracefilesize  500\n",
                      0600);
    // A file with an empty line: what came before it is shown.
    qztest::writeFile(std::string(kConfDir) + "/lan3", "host agenthost\n\nport 7003\n", 0600);
    qztest::writeFile("/usr/QZ/bin/OMlan1", kFeeder, 0750);
    qztest::writeFile("/usr/QZ/lrf/OMlan1.lrf", "OMlan1:/usr/QZ/bin/OMlan1:\nQZs_NO_START:dadi::QZs_WELL_BEHAVED:15:\n");
    ASSERT_EQ(0, qztest::runProgram({"/usr/QZ/bin/qzaddobj", "/usr/QZ/lrf/OMlan1.lrf"}, "", {}, 60000).exitCode());
    FeederSocket feeder("/usr/QZ/sockets/OMlan1.socket");
    ASSERT_TRUE(feeder.ok());

    start();
    ASSERT_TRUE(pick(1));
    ASSERT_EQ("lan3", field("selagent"));
    EXPECT_EQ("Information from (/usr/QZ/conf/extmon/lan3) file are displayed\n"
              "Configuration file (/usr/QZ/conf/extmon/lan3) contains invalid data",
              messagesOnce("Information from (/usr/QZ/conf/extmon/lan3) file are displayed\n"
                           "Configuration file (/usr/QZ/conf/extmon/lan3) contains invalid data"));
    EXPECT_EQ("agenthost", field("Hosttext"));
    EXPECT_EQ("", field("Porttext"));

    ASSERT_TRUE(pick(0));
    ASSERT_EQ("lan1", field("selagent"));
    EXPECT_EQ("y", field("Autostarttext"));
    ASSERT_TRUE(press("deletebutton"));
    EXPECT_EQ("Application (lan1) is running, cannot delete it at this time.",
              messagesOnce("Application (lan1) is running, cannot delete it at this time."));
    EXPECT_EQ(kFeeder, qztest::readFile("/usr/QZ/bin/OMlan1"));

    ASSERT_TRUE(type("Upinttext", "5"));
    ASSERT_TRUE(press("okbutton"));
    EXPECT_TRUE(feeder.heard("configfileupdate")) << qztest::readFile(feeder.log());
    EXPECT_EQ(0, ended());
    EXPECT_NE(std::string::npos, qztest::readFile(std::string(kConfDir) + "/lan1").find("\nupdateinterval  5\n"));

    // Stopped: Delete takes the file, the copy, the registration.
    feeder.stop();
    start();
    ASSERT_TRUE(pick(0));
    ASSERT_TRUE(press("deletebutton"));
    EXPECT_EQ("(lan1) has been deleted.", messagesOnce("(lan1) has been deleted."));
    struct stat st;
    EXPECT_NE(0, stat((std::string(kConfDir) + "/lan1").c_str(), &st));
    EXPECT_NE(0, stat("/usr/QZ/bin/OMlan1", &st));
    EXPECT_NE(0, stat("/usr/QZ/lrf/OMlan1.lrf", &st));
    EXPECT_EQ("1:OMlan1:/usr/QZ/bin/OMlan1:QZs_NO_START:dadi::QZs_WELL_BEHAVED:15:::\n",
              qztest::readFile("/usr/QZ/conf/qzsuf"));
    EXPECT_EQ("", field("selagent"));
    EXPECT_EQ("", field("Hosttext"));
    // Nothing selected any more.
    ASSERT_TRUE(press("deletebutton"));
    EXPECT_EQ("No Application has been selected - please select or add one.",
              messagesOnce("No Application has been selected - please select or add one."));
    ASSERT_TRUE(press("cancelbutton"));
    EXPECT_EQ(0, ended());
}

// Help without its pages shows the error box; with the station's help in
// place each Help opens the viewer at its page.
TEST_F(ExtmonconfWindow, EveryHelpShowsItsInstalledPage) {
    startSecurity();
    start();
    ASSERT_TRUE(press("helpbutton"));
    ASSERT_TRUE(qztest::eventually([&] { return zrsadmin_test::countShown(*hands_, kTitle) == 2; }, 20000));
    golden(kTitle, "error_box");
    ASSERT_TRUE(zrsadmin_test::answerTop(*hands_, kTitle, XK_Return));
    ASSERT_TRUE(qztest::eventually([&] { return zrsadmin_test::countShown(*hands_, kTitle) == 1; }, 20000));

    ASSERT_TRUE(qzwstation::installStationHelp(QZHELP_VIEWER, QZ_SOURCE_DIR));
    ASSERT_TRUE(press("helpbutton"));
    EXPECT_TRUE(qzwstation::windowShows(server().display(), "Help: Extmon Configuration Program"));
    screenshot("extmonconf-help");
    // Closed as the operator closes it, out of the way of the form.
    ASSERT_TRUE(zrsadmin_test::closeFromTheWindowManager(hands_->display(), "Help: Extmon Configuration Program"));
    ASSERT_TRUE(zrsadmin_test::gone(*hands_, "Help: Extmon Configuration Program"));

    ASSERT_TRUE(type("addnametext", "lan9"));
    ASSERT_TRUE(press("addnamebutton"));
    ASSERT_TRUE(type("Hosttext", "agenthost"));
    ASSERT_TRUE(type("Porttext", "7009"));
    ASSERT_TRUE(press("applybutton"));
    ASSERT_TRUE(keyOn(kSetUp, XK_F1));
    EXPECT_TRUE(qzwstation::windowShows(server().display(), "Help: Setting Up a Feeder Application"));
    ASSERT_TRUE(zrsadmin_test::closeFromTheWindowManager(hands_->display(), "Help: Setting Up a Feeder Application"));
    ASSERT_TRUE(zrsadmin_test::gone(*hands_, "Help: Setting Up a Feeder Application"));
    ASSERT_TRUE(zrsadmin_test::answerTop(*hands_, kSetUp, XK_Return));
    ASSERT_TRUE(keyOn(kStart, XK_F1));
    EXPECT_TRUE(qzwstation::windowShows(server().display(), "Help: Starting a Feeder Application"));
    const std::vector<std::string> faults = qzgui::placementFaultsOnceShown(
        hands_->display(), {kTitle, kStart, "Help: Starting a Feeder Application"}, 1024, 768);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    // No: nothing started.
    ASSERT_TRUE(zrsadmin_test::answerTop(*hands_, kStart, XK_Escape));
    EXPECT_EQ("QZORS_M\n", qztest::readFile("/tmp/qzstart.calls"));
    ASSERT_TRUE(press("cancelbutton"));
    EXPECT_EQ(0, ended());
}

}  // namespace
