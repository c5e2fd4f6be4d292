// Help topics against the stand-in viewer and browser control that the
// install step puts in the test's private /usr/QZ: the arguments they get,
// one viewer per topic, a new viewer once the old one ended, the web-help
// map and command, and that reaping viewers leaves other children alone.
#include "qzguitest.h"

#include <X11/IntrinsicP.h>
#include <Xm/MessageB.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "ToolkitTestSupport.h"
#include "widgets/Dialogs.h"
#include "widgets/Help.h"
#include "widgets/WidgetShield.h"

namespace {

const char kLog[] = "/usr/QZ/tmp/helpviewer.log";

std::vector<std::string> logLines() {
    // The whole file is read afresh on each call, so a waiting loop sees lines that were added in
    // the meantime.
    std::vector<std::string> out;
    std::istringstream in(qztest::readFile(kLog));
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

struct Help : qzgui::GuiTest {
    void SetUp() override {
        for (const char* v : {"QZwHelpDir", "LANG", "HELPVIEWER_STAY", "HELPVIEWER_LOG"}) unsetenv(v);
        setenv("NLSPATH", "/nonexistent/%N", 1);
        GuiTest::SetUp();
        wsEnableByApp = 1;
        toplevel = topLevel();
        app_c = app();
        XtVaSetValues(toplevel, XmNwidth, 300, XmNheight, 200, nullptr);
        XtRealizeWidget(toplevel);
    }
    // The install step puts the stand-ins in place, as on a station.
    void installStandIns() {
        // A test that leaves this call out has no viewer to run, which
        // AViewerThatCannotRunSaysSoOnStandardOutput depends on.
        qztest::RunResult r = qztest::runProgram(
            {"/bin/sh", std::string(TOOLKIT_SOURCE_ROOT) + "/tools/install.d/84-helpviewer.sh"}, "",
            {"PREFIX=/usr/QZ", "BUILD=/nonexistent"});
        ASSERT_EQ(0, r.exitCode()) << r.err;
    }
    // A help directory with the topics given, as QZwHelpDir.
    std::string helpDir(const std::vector<std::string>& topics, const std::string& map = "") {
        std::string dir = qztest::makeTempDir("help");
        for (const std::string& t : topics) {
            std::string path = dir + "/" + t;
            // This makes one level at most, so a topic may contain a single slash: "a/b" needs the
            // directory a. For "x" the parent is the fresh directory itself, and the failing mkdir
            // does no harm.
            mkdir(path.substr(0, path.rfind('/')).c_str(), 0755);
            qztest::writeFile(path, "help text\n");
        }
        if (!map.empty()) qztest::writeFile(dir + "/dhelpmap", map);
        setenv("QZwHelpDir", dir.c_str(), 1);
        return dir;
    }
    Widget lastDialog(const char* name) {
        // Walks the popup list from its end, so the newest dialog of that name wins. The test
        // comes before the decrement, which keeps the unsigned index from wrapping when the list
        // is empty.
        for (Cardinal i = toplevel->core.num_popups; i-- > 0;) {
            Widget shell = toplevel->core.popup_list[i];
            if (Widget w = XtNameToWidget(shell, name)) return w;
        }
        return nullptr;
    }
    std::string messageOf(Widget box) { return tktest::labelOf(XmMessageBoxGetChild(box, XmDIALOG_MESSAGE_LABEL)); }
    bool waitLines(size_t n) {
        return pumpUntil([&] { return logLines().size() >= n; });
    }
    // The viewer of a topic is gone once the program has collected it.
    bool waitEnded(const char* topic) {
        // The probe is the kill call itself, which returns -1 when no viewer is known for the
        // topic. Waiting is therefore not passive: a viewer that is still running can be ended by
        // it.
        return pumpUntil([&] { return killHelpProcess(topic) == -1; });
    }
    // The viewer is told the process id of this program. Option and number form one argument,
    // hence a single pair of brackets: for process 4321 the text is "[-QZWPIDNEXT 4321]".
    std::string pidArg() { return "[-QZWPIDNEXT " + std::to_string(getpid()) + "]"; }
};

TEST_F(Help, OneViewerPerTopicAndANewOneAfterItEnded) {
    installStandIns();
    std::string dir = helpDir({"a/b"});
    // The first viewer has to be still running when the same topic is requested again, or that
    // request would simply start another one.
    setenv("HELPVIEWER_STAY", "1", 1);
    help_CB(toplevel, const_cast<char*>("a/b"), nullptr);
    ASSERT_TRUE(waitLines(1));
    EXPECT_EQ("qzhelp [-topic] [" + dir + "/a/b] " + pidArg(), logLines()[0]);

    // The same topic again while its viewer runs: a notice, no second viewer.
    help_CB(toplevel, const_cast<char*>("a/b"), nullptr);
    Widget box = lastDialog("Information");
    ASSERT_NE(nullptr, box);
    std::string msg = messageOf(box);
    // Just the beginning is compared, since the process id that follows differs from run to run.
    EXPECT_EQ(0u, msg.find("Help screen for a/b is already displayed (pid ")) << msg;
    pumpPending();
    EXPECT_EQ(1u, logLines().size());

    // The operator closes the viewer; the next request starts a new one.
    EXPECT_EQ(0, killHelpProcess("a/b"));
    // Until the ended viewer has been collected, its topic still counts as displayed and a new
    // request would bring up the notice again.
    ASSERT_TRUE(waitEnded("a/b"));
    help_CB(toplevel, const_cast<char*>("a/b"), nullptr);
    ASSERT_TRUE(waitLines(2));
    EXPECT_EQ(logLines()[0], logLines()[1]);
    EXPECT_EQ(-1, killHelpProcess("not/running"));
    killHelpProcesses();
    EXPECT_TRUE(waitEnded("a/b"));

    // Viewers are collected by the event loop: no child handler was installed.
    struct sigaction sa;
    sigaction(SIGCHLD, nullptr, &sa);
    EXPECT_EQ(SIG_DFL, sa.sa_handler);
}

TEST_F(Help, AMissingHelpFileShowsAnErrorAndStartsNothing) {
    // With a working viewer in place, an empty log shows that the missing help file stopped the
    // start, not a missing program.
    installStandIns();
    std::string dir = helpDir({});
    help_CB(toplevel, const_cast<char*>("no/such"), nullptr);
    Widget box = lastDialog("Error");
    ASSERT_NE(nullptr, box);
    EXPECT_EQ("Help file does not exist: " + dir + "/no/such.", messageOf(box));
    pumpPending();
    EXPECT_TRUE(logLines().empty());
    help_CB(toplevel, nullptr, nullptr);   // no topic: nothing at all
    EXPECT_TRUE(logLines().empty());
}

TEST_F(Help, AViewerThatCannotRunSaysSoOnStandardOutput) {
    std::string dir = helpDir({"x"});
    std::string outPath = qztest::makeTempDir("out") + "/stdout";
    // Text still buffered must go to the real standard output before descriptor 1 is switched to
    // the file.
    fflush(stdout);
    int saved = dup(1);
    int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    close(fd);
    help_CB(toplevel, const_cast<char*>("x"), nullptr);
    // Restored right after the call. A child started in between keeps the file as its standard
    // output, so its message may arrive later, which is why the file is polled.
    dup2(saved, 1);
    close(saved);
    ASSERT_TRUE(pumpUntil([&] { return !qztest::readFile(outPath).empty(); }));
    ASSERT_TRUE(waitEnded("x"));
    EXPECT_EQ("cannot execute /usr/QZ/bin/qzhelp -topic " + dir + "/x\n", qztest::readFile(outPath));
}

TEST_F(Help, CollectingViewersLeavesOtherChildrenTheirExitStatus) {
    installStandIns();
    helpDir({"t"});
    // Empties the buffers so that the forked child holds no second copy of unwritten output.
    fflush(nullptr);
    pid_t other = fork();
    if (other == 0) _exit(7);
    help_CB(toplevel, const_cast<char*>("t"), nullptr);
    ASSERT_TRUE(waitLines(1));
    ASSERT_TRUE(waitEnded("t"));
    int status = 0;
    // The child has exited with 7 and waits to be collected. Had the library waited for any child
    // instead of its own viewers, this waitpid would fail with ECHILD.
    ASSERT_EQ(other, waitpid(other, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(7, WEXITSTATUS(status));
}

// The children of this process whose command is `comm`.
std::vector<pid_t> childrenNamed(const std::string& comm) {
    std::vector<pid_t> out;
    DIR* d = opendir("/proc");
    while (dirent* e = d ? readdir(d) : nullptr) {
        pid_t pid = atoi(e->d_name);
        // Names that are not numbers, such as "self", become 0 and are skipped.
        if (pid <= 0) continue;
        std::string stat = qztest::readFile("/proc/" + std::string(e->d_name) + "/stat");
        // The command may itself contain brackets, so the last one ends it. In "123 (sleep) S 45"
        // it is at index 10: the name is the 5 characters from index 5, and reading from index 12
        // skips the state S and gives parent 45.
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::string name = stat.substr(stat.find('(') + 1, close - stat.find('(') - 1);
        int ppid = 0;
        sscanf(stat.c_str() + close + 2, "%*c %d", &ppid);
        if (name == comm && ppid == getpid()) out.push_back(pid);
    }
    if (d) closedir(d);
    return out;
}

TEST_F(Help, AViewerCollectedElsewhereCountsAsEnded) {
    installStandIns();
    helpDir({"t"});
    setenv("HELPVIEWER_STAY", "1", 1);
    help_CB(toplevel, const_cast<char*>("t"), nullptr);
    ASSERT_TRUE(waitLines(1));
    std::vector<pid_t> viewers;
    // A viewer told to stay shows up as a direct child with the command "sleep". Its log line can
    // appear before that, hence the polling.
    ASSERT_TRUE(qztest::eventually([&] { return (viewers = childrenNamed("sleep")).size() == 1; }, 10000));
    // Another part of the program collects the viewer before the event loop
    // looks: ECHILD for us.
    kill(viewers[0], SIGTERM);
    ASSERT_EQ(viewers[0], waitpid(viewers[0], nullptr, 0));
    EXPECT_EQ(-1, killHelpProcess("t"));
}

TEST_F(Help, TheWebHelpMapNamesPagesForTopics) {
    // The first entry for a topic wins, blanks or tabs separate, and further words are ignored.
    // The long comment has 199 characters before " t2 p2": a reader taking lines in pieces of that
    // size would mistake the rest for a mapping of t2. The last line has no newline and must still
    // count.
    std::string map =
        "# topic page\n"
        "#commented/topic hidden.html\n"
        "\n"
        "alone\n"
        "security/pager\tpager.html extra words\n"
        "security/pager second.html\n"
        "  spaced/topic   spaced.html  \n"
        "#" + std::string(198, 'x') + " t2 p2\n"
        "last/line last.html";
    helpDir({}, map);
    struct Case {
        const char* topic;
        int result;
        const char* page;
    } cases[] = {
        {"security/pager", 0, "pager.html"},
        {"spaced/topic", 0, "spaced.html"},
        {"last/line", 0, "last.html"},
        {"commented/topic", 1, ""},
        {"#commented/topic", 1, ""},
        {"alone", 1, ""},
        {"t2", 1, ""},
        {"unknown", 1, ""},
    };
    for (const Case& c : cases) {
        char page[200] = "";
        EXPECT_EQ(c.result, lookupWebHelp(c.topic, page)) << c.topic;
        EXPECT_STREQ(c.page, page) << c.topic;
    }
    // A page name is cut to 199 characters.
    helpDir({}, "long " + std::string(250, 'p') + "\n");
    char page[200];
    EXPECT_EQ(1, lookupWebHelp("long", page)) << "a line over 199 characters is no mapping";
    // Topic, blank and page make 5 + 190 = 195 characters, which fits the limit of 199; the line
    // before had 255 and was refused.
    helpDir({}, "long " + std::string(190, 'p') + "\n");
    EXPECT_EQ(0, lookupWebHelp("long", page));
    EXPECT_EQ(std::string(190, 'p'), page);

    // No map: 1, and the buffer is left as it was.
    helpDir({});
    strcpy(page, "untouched");
    EXPECT_EQ(1, lookupWebHelp("security/pager", page));
    EXPECT_STREQ("untouched", page);
}

TEST_F(Help, AWebMappedTopicGoesToTheBrowserTheSecondTime) {
    installStandIns();
    std::string dir = helpDir({}, "web/topic page.html\n");
    // The first viewer must still be running at the second request, since that is what sends the
    // topic to the browser.
    setenv("HELPVIEWER_STAY", "1", 1);
    // Web-mapped topics need no help file.
    help_CB(toplevel, const_cast<char*>("web/topic"), nullptr);
    ASSERT_TRUE(waitLines(1));
    EXPECT_EQ("qzhelp [-topic] [" + dir + "/web/topic] " + pidArg(), logLines()[0]);
    unsetenv("HELPVIEWER_STAY");
    help_CB(toplevel, const_cast<char*>("web/topic"), nullptr);
    ASSERT_TRUE(waitLines(2));
    EXPECT_EQ("netscapeRemote [-raise] [-remote] [openURL(file:/usr/QZ/online_help/C/page.html)]", logLines()[1]);
    // A result of 0 shows that the first viewer was still running and known after the browser had
    // been started.
    EXPECT_EQ(0, killHelpProcess("web/topic"));
    EXPECT_TRUE(waitEnded("web/topic"));
}

TEST_F(Help, TheWebHelpCommandFollowsTheLanguage) {
    installStandIns();
    mkdir("/usr/QZ/online_help", 0755);
    // "de" has a directory and "fr" has none, so "fr" falls back to C, as an unset or empty LANG
    // does. C itself is not created here: it is used without being looked for.
    mkdir("/usr/QZ/online_help/de", 0755);
    struct Case {
        const char* lang;
        const char* dir;
    } cases[] = {{nullptr, "C"}, {"", "C"}, {"de", "de"}, {"fr", "C"}};
    size_t n = 0;
    for (const Case& c : cases) {
        if (c.lang)
            setenv("LANG", c.lang, 1);
        else
            unsetenv("LANG");
        showWebHelp("index.html");
        // The log keeps growing over the cases, so the wait is for one line more each time, and
        // the newest is the last.
        ASSERT_TRUE(waitLines(++n));
        EXPECT_EQ(std::string("netscapeRemote [-raise] [-remote] [openURL(file:/usr/QZ/online_help/") + c.dir +
                      "/index.html)]",
                  logLines().back());
    }
}

TEST_F(Help, TheHelpDirectoryComesFromTheEnvironmentOrTheLanguage) {
    mkdir("/usr/QZ/help", 0755);
    mkdir("/usr/QZ/help/de", 0755);
    struct Case {
        const char* helpDir;
        const char* lang;
        const char* want;
    } cases[] = {
        {nullptr, nullptr, "/usr/QZ/help/C/"},
        {nullptr, "de", "/usr/QZ/help/de/"},
        {nullptr, "xx", "/usr/QZ/help/C/"},
        {"/tmp/h", "de", "/tmp/h/"},
        {"/tmp/h/", nullptr, "/tmp/h/"},
    };
    // QZwHelpDir takes precedence over LANG and gets no language directory. A closing slash is
    // added if missing, so "/tmp/h" and "/tmp/h/" give the same result.
    for (const Case& c : cases) {
        if (c.helpDir)
            setenv("QZwHelpDir", c.helpDir, 1);
        else
            unsetenv("QZwHelpDir");
        if (c.lang)
            setenv("LANG", c.lang, 1);
        else
            unsetenv("LANG");
        EXPECT_STREQ(c.want, getHelpDirectory()) << (c.helpDir ? c.helpDir : "-") << " " << (c.lang ? c.lang : "-");
    }
    // A language too long for any path is no directory: C.
    setenv("LANG", std::string(5000, 'l').c_str(), 1);
    // The directory is appended in place, so the buffer needs room for a whole path. Unlike
    // getHelpDirectory, this adds no closing slash.
    char path[PATH_MAX] = "/usr/QZ/help";
    appendLanguageDir(path);
    EXPECT_STREQ("/usr/QZ/help/C", path);
}

TEST_F(Help, TheHelpDirectoryResourceIsReadOnce) {
    XrmDatabase db = XtDatabase(display());
    // The entry must be in the database before getHelpDirectory first reads it. The second entry
    // replaces it there, yet the answer stays the same because the first value was kept.
    XrmPutLineResource(&db, "*helpDirectory: /opt/helptexts");
    EXPECT_STREQ("/opt/helptexts/C/", getHelpDirectory());
    XrmPutLineResource(&db, "*helpDirectory: /elsewhere");
    EXPECT_STREQ("/opt/helptexts/C/", getHelpDirectory());
}

}  // namespace
