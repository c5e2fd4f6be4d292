// The launcher of a client station's program: with security off the
// process becomes the remote starter (the recording stand-in here), whose
// command words, once it has put in the display and the title, are the
// program's own arguments whatever they hold; a level that is neither on
// nor off returns; the error dialog says why a start failed and closes
// itself when its time is up.
#include "qzguitest.h"
#include "qztest.h"
#include "recorded_words.h"

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "ErrDiag.h"
#include "RemoteLaunch.h"

namespace {

const char kLog[] = "/tmp/rsam.log";
const int kSecurityOff = 23;

std::vector<char*> argvOf(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    return argv;
}

struct Launcher : qzgui::ProgramTest {
    void SetUp() override {
        setenv("NLSPATH", "/nonexistent/%N", 1);
        ProgramTest::SetUp();
    }
    static void installStarter() {
        qztest::RunResult r = qztest::runProgram(
            {"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/85-remote-starters.sh"}, "",
            {"PREFIX=/usr/QZ", "BUILD=/nonexistent"});
        ASSERT_EQ(0, r.exitCode()) << r.err;
    }
    // Runs body in a child on the test's display (its error dialog's time
    // made short); the child's exit code.
    int onDisplay(const std::function<void()>& body) {
        const std::string resources = qztest::makeTempDir("xrd") + "/XRd";
        qztest::writeFile(resources, "XRd*timeout: 700\n");
        pid_t child = fork();
        if (child < 0) return -1;
        if (child == 0) {
            setenv("DISPLAY", server().display().c_str(), 1);
            setenv("XAUTHORITY", qzgui::Xvfb::authorityFile().c_str(), 1);
            setenv("XENVIRONMENT", resources.c_str(), 1);
            body();
            _exit(3);
        }
        std::string out;
        EXPECT_TRUE(qztest::eventually(
            [&] {
                out.clear();
                return xdotool({"search", "--onlyvisible", "--name", "Ruleset Editor"}, &out) == 0 && !out.empty();
            },
            20000));
        screenshot();
        const int status = qztest::waitExit(child, 20000);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(Launcher, TheStartersCommandHoldsEachArgumentFollowedByOneBlank) {
    struct Case {
        std::vector<std::string> argv;
        std::string command;
    };
    const std::vector<Case> cases = {
        {{"zrrsEdit"}, "-C /usr/QZ/bin/zrrsEdit  -display %s -title %s"},
        {{"zrrsEdit", "-install", "/usr/QZ/conf/rulesets/my.rs"},
         "-C /usr/QZ/bin/zrrsEdit -install /usr/QZ/conf/rulesets/my.rs  -display %s -title %s"},
        // What the starter's shell or its format would take is quoted, and
        // a "%" doubled.
        {{"zrrsEdit", "my rules.rs", "100%", "it's", ""},
         "-C /usr/QZ/bin/zrrsEdit 'my rules.rs' '100%%' 'it'\\''s' ''  -display %s -title %s"},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv = argvOf(c.argv);
        const std::vector<std::string> words = zrsremote::rsamArguments(
            "/usr/QZ/bin/zrrsEdit", "Ruleset Editor", "server1", int(argv.size() - 1), argv.data());
        ASSERT_EQ(5u, words.size());
        EXPECT_EQ("/usr/QZ/bin/zrrsEdit", words[0]);
        EXPECT_EQ("-P /usr/QZ/bin/zrrsEdit", words[1]);
        EXPECT_EQ(c.command, words[2]);
        EXPECT_EQ("-T \"Ruleset Editor for server1\"", words[3]);
        EXPECT_EQ("server1", words[4]);
    }
}

TEST_F(Launcher, SecurityOffBecomesTheStarterAndEveryArgumentArrivesAsTheSameWord) {
    installStarter();
    unlink(kLog);
    const std::vector<std::string> args = {"zrrsEdit", "-install", "my rules.rs", "it's", "100%",
                                           "\"quoted\"", "$HOME;ls", "%s%d"};
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("HELPVIEWER_LOG", kLog, 1);
        std::vector<char*> argv = argvOf(args);
        zrsremote::launchAtLevel(kSecurityOff, "localhost", "/usr/QZ/bin/zrrsEdit", "Ruleset Editor",
                                 int(argv.size() - 1), argv.data());
        _exit(3);   // returned: not what security off does
    }
    int status = qztest::waitExit(child, 30000);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(0, WEXITSTATUS(status)) << "the process did not become the starter";

    std::vector<std::string> words = qztest::recordedWords(qztest::readFile(kLog));
    ASSERT_EQ(4u, words.size()) << qztest::readFile(kLog);
    EXPECT_EQ("-P /usr/QZ/bin/zrrsEdit", words[0]);
    EXPECT_EQ("-T \"Ruleset Editor for localhost\"", words[2]);
    EXPECT_EQ("localhost", words[3]);
    ASSERT_EQ(0u, words[1].rfind("-C ", 0));

    // The starter formats the command with the display and the title and
    // runs it with its shell: the words the program then gets.
    const std::string format = words[1].substr(3);
    const std::string script = "cmd=$(printf \"$1\" :0 'Ruleset Editor'); eval \"set -- $cmd\"; shift; "
                               "for a; do printf '<%s>\\n' \"$a\"; done";
    qztest::RunResult r = qztest::runProgram({"/bin/sh", "-c", script, "sh", format});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    std::string expected;
    for (size_t i = 1; i < args.size(); ++i) expected += "<" + args[i] + ">\n";
    expected += "<-display>\n<:0>\n<-title>\n<Ruleset>\n<Editor>\n";
    EXPECT_EQ(expected, r.out) << format;
}

TEST_F(Launcher, AStarterThatCannotRunShowsTheErrorDialog) {
    // No /usr/QZ/bin/rsam: the dialog says why, and ends the process with 1.
    unlink("/usr/QZ/bin/rsam");
    EXPECT_EQ(1, onDisplay([] {
        std::vector<std::string> words = {"zrrsEdit"};
        std::vector<char*> argv = argvOf(words);
        zrsremote::launchAtLevel(kSecurityOff, "srv", "/usr/QZ/bin/zrrsEdit", "Ruleset Editor", 1, argv.data());
    }));
}

TEST_F(Launcher, OtherLevelsReturn) {
    std::vector<std::string> words = {"zrsec_admin"};
    std::vector<char*> argv = argvOf(words);
    for (int level : {24, 4, 6, 0})
        zrsremote::launchAtLevel(level, "server1", "/usr/QZ/bin/zrsec_admin", "T", 1, argv.data());
    SUCCEED();
}

TEST_F(Launcher, TheErrorDialogSaysWhyAndClosesItselfWhenItsTimeIsUp) {
    EXPECT_EQ(1, onDisplay([] { errDiag(_xkq_libMsg(1, 81, "Authorization denied."), "Ruleset Editor for srv"); }));
}

TEST_F(Launcher, TheCataloguesTextsAreKeptOnce) {
    const char* first = _xkq_libMsg(1, 78, "Remote execution failed: ");
    EXPECT_STREQ("Remote execution failed: ", first);
    EXPECT_EQ(first, _xkq_libMsg(1, 78, "another default"));
}

}  // namespace
