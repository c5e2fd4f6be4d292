// The configuration window as the operator meets it: its widget trees with
// and without the status box, as root and as another user, wholly on a
// 1024x768 screen; Apply driven through XTest with good and bad inputs and
// the settings file it leaves; the monitor restarted or left alone; Help
// showing its installed page; a first argument that is no keyword refused
// before any window opens.
#include "window_fixture.h"

#include <X11/XKBlib.h>
#include <X11/Shell.h>
#include <Xm/Xm.h>
#include <poll.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>

#include <map>
#include <string>
#include <vector>

#include "qzguitest_geometry.h"
#include "shpmon_control.h"
#include "shpmon_settings.h"

namespace {

using namespace shpmontest;

const char kStartFile[] =
    "# thresholds of this station\n"
    "PollingRate:::::600\n"
    "Filesystem:::90\n"
    "PageSpace:::80\n"
    "Notification:1\n"
    "DynamicIncrease:0\n";

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

TEST_F(ShpmonWindow, TreesAndPlacementAsRootAndAsAnotherUser) {
    struct Case {
        const char* golden;
        std::vector<std::string> args;
        bool root;
        std::string title;
        std::string messages;
    } cases[] = {
        {"status_root", {}, true, kTitle, ""},
        {"configuration_root", {"configuration"}, true, std::string(kTitle) + " Configuration", ""},
        {"status_other", {}, false, kTitle, "These fields are read-only.\nUser must be root to make changes."},
        {"with_increase_other", {"with_increase"}, false, std::string(kTitle) + " With_increase",
         "These fields are read-only.\nUser must be root to make changes."},
    };
    qztest::writeFile(kConf, kStartFile, 0644);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        start(c.args, c.root);
        ASSERT_TRUE(shown(c.title)) << ::testing::PrintToString(qzwstation::viewableTitles(server().display()));
        golden(c.title, c.golden);
        const std::vector<std::string> faults =
            qzgui::placementFaultsOnceShown(hands_->display(), {c.title}, 1024, 768);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
        // An operator reads a text by selecting it: an empty messages area
        // and insensitive fields select nothing.
        if (!c.messages.empty()) {
            EXPECT_EQ(c.messages, trimmed(read(c.title, "words")));
        }
        if (c.root) {
            EXPECT_EQ("90", read(c.title, kFields[0]));
            EXPECT_EQ("600", read(c.title, kFields[2]));
        }
        // A field the operator may type into stands out light from the
        // window's grey, its value dark on it; one he may not type into
        // looks as insensitive as it is.
        const long window = shades(c.title, "form").fill;
        ASSERT_GT(window, 0);
        const long margin = 3 * 65535 / 5;
        for (const char* field : kFields) {
            const Shades inside = shades(c.title, field);
            if (c.root) {
                EXPECT_GT(inside.fill, window + margin) << field << " looks like the window around it";
                EXPECT_LT(inside.darkest, inside.fill - 3 * margin) << field << ": its value is hard to read";
            } else {
                EXPECT_EQ(window, inside.fill) << field;
            }
        }
        if (!c.root) {
            // Apply is insensitive: a click reaches no callback, and the
            // file stays as it was.
            ASSERT_TRUE(press(c.title, 0));
            ASSERT_TRUE(hands_->caughtUp());
            EXPECT_EQ(kStartFile, qztest::readFile(kConf));
        }
        // Cancel ends the program, for anyone.
        ASSERT_TRUE(press(c.title, 1));
        EXPECT_EQ(0, ended());
    }
}

// The labels beside the fields and the buttons' texts are drawn in the
// foreground the toolkit works out from the window's grey66 (as its colour
// recalculation of the shell gives it), for root as for another user. The
// places of the texts are read inside the program (the label probe), their
// colours off the screen.
// The foreground the toolkit works out from a background, as a program of
// its own on that display computes it.
Pixel toolkitForeground(const char* display, Pixel background) {
    XtToolkitInitialize();
    XtAppContext app = XtCreateApplicationContext();
    int argc = 1;
    char name[] = "colours";
    char* argv[] = {name, nullptr};
    Display* d = XtOpenDisplay(app, display, name, "Colours", nullptr, 0, &argc, argv);
    if (!d) {
        XtDestroyApplicationContext(app);
        return 0;
    }
    Widget shell = XtVaAppCreateShell(name, "Colours", applicationShellWidgetClass, d, nullptr);
    Pixel fg = 0, top = 0, bottom = 0, select = 0;
    XmGetColors(DefaultScreenOfDisplay(d), DefaultColormap(d, DefaultScreen(d)), background, &fg, &top, &bottom, &select);
    XtDestroyWidget(shell);
    XtDestroyApplicationContext(app);
    return fg;
}

TEST_F(ShpmonWindow, TheLabelsAreDrawnInTheForegroundComputedOnGrey66) {
    qztest::writeFile(kConf, kStartFile, 0644);
    for (bool root : {true, false}) {
        SCOPED_TRACE(root ? "root" : "another user");
        start({}, root, qzgui::labelProbeEnv());
        ASSERT_TRUE(shown(kTitle));
        ASSERT_TRUE(hands_->caughtUp());
        screenshot(std::string("xrdshpmon-labels-") + (root ? "root" : "other"));
        Display* dpy = hands_->display();
        Window client = 0;
        for (const qzgui::TopLevel& t : qzgui::topLevelWindows(dpy))
            if (t.title == kTitle) client = t.client;
        ASSERT_NE(0u, client);
        std::vector<qzgui::LabelBox> labels;
        ASSERT_TRUE(qzgui::labelsOf(dpy, client, &labels));
        int left = 0, top = 0;
        Window child = 0;
        XTranslateCoordinates(dpy, client, DefaultRootWindow(dpy), 0, 0, &left, &top, &child);
        const long window = shades(kTitle, "form").fill;
        ASSERT_GT(window, 0);
        // The named colour grey66: 168 in each colour.
        EXPECT_EQ(3L * 168 * 257, window) << "the window's grey is not grey66's 168,168,168";
        const Colormap colormap = DefaultColormap(dpy, DefaultScreen(dpy));
        XColor grey{}, exact{};
        ASSERT_TRUE(XAllocNamedColor(dpy, colormap, "grey66", &grey, &exact));
        XColor computed{};
        computed.pixel = toolkitForeground(DisplayString(dpy), grey.pixel);
        XQueryColor(dpy, colormap, &computed);
        const long foreground = long(computed.red) + computed.green + computed.blue;
        ASSERT_NE(window, foreground);
        int read = 0;
        for (const qzgui::LabelBox& l : labels) {
            const qzgui::Box text = qzgui::intersect(l.drawn, l.visible);
            // Another user's toggles and buttons are insensitive on purpose.
            const bool label = l.path.find("radioButton") == std::string::npos &&
                               l.text != "Apply" && l.text != "Cancel" && l.text != "Help";
            if (text.width <= 0 || text.height <= 0 || (!root && !label)) continue;
            XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), left + text.x, top + text.y, unsigned(text.width),
                                      unsigned(text.height), AllPlanes, ZPixmap);
            ASSERT_NE(nullptr, image) << l.text;
            std::map<long, int> brightness;
            for (int y = 0; y < image->height; ++y)
                for (int x = 0; x < image->width; ++x) {
                    XColor c{};
                    c.pixel = XGetPixel(image, x, y);
                    XQueryColor(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), &c);
                    ++brightness[long(c.red) + c.green + c.blue];
                }
            XDestroyImage(image);
            // The text's pixels: all but the window's ground, and the
            // computed foreground.
            brightness.erase(window);
            const int drawn = brightness.count(foreground) ? brightness[foreground] : 1;
            EXPECT_EQ((std::map<long, int>{{foreground, drawn}}), brightness)
                << "\"" << l.text << "\" (" << l.path << ") is drawn in other colours than the toolkit's "
                << foreground;
            ++read;
        }
        EXPECT_GE(read, 5);
        ASSERT_TRUE(press(kTitle, 1));
        EXPECT_EQ(0, ended());
    }
}

// One window, Apply after Apply: each run clears the messages area, a
// failing check writes nothing and leaves the fields as typed, a good one
// writes the file (its comment kept) and shows the values it took.
TEST_F(ShpmonWindow, ApplyChecksTheFieldsAndWritesTheFile) {
    struct Case {
        const char* fs;
        const char* paging;
        const char* polling;
        std::string messages;
        bool written;
        int fsValue, pagingValue, pollValue;   // the file after a written case
        const char* pollShown;                 // the polling field afterwards
    } cases[] = {
        {"1", "100", "300", "The configuration has been updated.", true, 1, 100, 300, "300"},
        {"0", "50", "300", "Disk threshold must be between 1 and 100.\n     '0' is not a valid percentage.", false,
         0, 0, 0, "300"},
        {"101", "50", "300", "Disk threshold must be between 1 and 100.\n     '101' is not a valid percentage.",
         false, 0, 0, 0, "300"},
        {"abc", "50", "300", "Disk threshold must be between 1 and 100.\n     '0' is not a valid percentage.", false,
         0, 0, 0, "300"},
        {"50", "101", "300", "Paging threshold must be between 1 and 100.\n     '101' is not a valid percentage.",
         false, 0, 0, 0, "300"},
        {"50%", "60", "2 h", "Converted 2 h to 7200 seconds.\nThe configuration has been updated.", true, 50, 60,
         7200, "7200"},
        {"40", "30", "300 s", "The configuration has been updated.", true, 40, 30, 300, "300"},
        {"40", "30", "0 m", "Polling interval must be greater than zero.", false, 0, 0, 0, "0 m"},
        {"40", "30", "5 x", "Unknown time unit 'x'", false, 0, 0, 0, "5 x"},
    };
    qztest::writeFile(kConf, kStartFile, 0644);
    start({});
    ASSERT_TRUE(shown(kTitle));
    std::string lastWritten = kStartFile;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fs) + " / " + c.paging + " / " + c.polling);
        ASSERT_TRUE(hands_->typeInto(kTitle, {}, kFields[0], c.fs));
        ASSERT_TRUE(hands_->typeInto(kTitle, {}, kFields[1], c.paging));
        ASSERT_TRUE(hands_->typeInto(kTitle, {}, kFields[2], c.polling));
        ASSERT_TRUE(press(kTitle, 0));
        ASSERT_TRUE(hands_->caughtUp());
        std::string shownMessages;
        EXPECT_TRUE(qztest::eventually(
            [&] { return (shownMessages = trimmed(read(kTitle, "words"))) == c.messages; }, 20000))
            << shownMessages;
        EXPECT_EQ(c.pollShown, read(kTitle, kFields[2]));
        const std::string now = qztest::readFile(kConf);
        if (!c.written) {
            EXPECT_EQ(lastWritten, now);
            continue;
        }
        EXPECT_EQ(0u, now.find("# thresholds of this station\n")) << now;
        ShpSettings s = parseShpmonConf(now);
        EXPECT_EQ(c.fsValue, s.fsThreshold);
        EXPECT_EQ(c.pagingValue, s.pagingThreshold);
        EXPECT_EQ(c.pollValue, s.pollingRate);
        // The mode of the file stays: no monitor ran, none was chosen.
        EXPECT_EQ(without_increase, s.monitor);
        EXPECT_EQ(1, s.notification);
        // The backup holds what the file held before.
        EXPECT_EQ(lastWritten, qztest::readFile(std::string(kConf) + ".BAK"));
        lastWritten = now;
    }
    EXPECT_EQ(0, findmonitor()) << "no monitor is started while none runs and none was chosen";
    ASSERT_TRUE(press(kTitle, 1));
    EXPECT_EQ(0, ended());
}

// A missing file is created with the defaults; Events chosen in the window
// reaches the file.
TEST_F(ShpmonWindow, AMissingFileIsCreatedAndTheNotificationChoiceIsWritten) {
    start({});
    ASSERT_TRUE(shown(kTitle));
    EXPECT_EQ("97", read(kTitle, kFields[0]));
    EXPECT_EQ("87", read(kTitle, kFields[1]));
    EXPECT_EQ("300", read(kTitle, kFields[2]));
    std::vector<FoundWidget> kinds = hands_->findAll(kTitle, {"noticebox"}, "radioButton");
    ASSERT_EQ(2u, kinds.size());
    hands_->clickWidget(kinds[0]);
    ASSERT_TRUE(press(kTitle, 0));
    ASSERT_TRUE(qztest::eventually([] { return parseShpmonConf(qztest::readFile(kConf)).notification == 0; },
                                   20000))
        << qztest::readFile(kConf);
    ASSERT_TRUE(press(kTitle, 1));
    EXPECT_EQ(0, ended());
}

// A running monitor is restarted by Apply (the old one gone), stopped when
// "No Monitor" is chosen, and never touched with "configuration" or "none".
TEST_F(ShpmonWindow, ApplyRestartsStopsOrLeavesTheMonitor) {
    qztest::writeFile(kConf, kStartFile, 0644);
    const pid_t first = startMonitor();
    ASSERT_GT(first, 0);
    ASSERT_TRUE(qztest::eventually([&] { return findmonitor() == first; }, 30000));

    // "configuration" never touches it; "none" writes the file and stops
    // nothing.
    struct Leaves {
        const char* keyword;
        const char* title;
        const char* fs;
    } leaves[] = {
        {"configuration", " Configuration", "70"},
        {"none", " None", "71"},
    };
    for (const Leaves& c : leaves) {
        SCOPED_TRACE(c.keyword);
        start({c.keyword});
        const std::string title = std::string(kTitle) + c.title;
        ASSERT_TRUE(shown(title));
        ASSERT_TRUE(hands_->typeInto(title, {}, kFields[0], c.fs));
        ASSERT_TRUE(press(title, 0));
        ASSERT_TRUE(qztest::eventually(
            [&] { return parseShpmonConf(qztest::readFile(kConf)).fsThreshold == std::atoi(c.fs); }, 20000));
        EXPECT_EQ(without_increase, parseShpmonConf(qztest::readFile(kConf)).monitor);
        EXPECT_EQ(first, findmonitor());
        ASSERT_TRUE(press(title, 1));
        EXPECT_EQ(0, ended());
    }

    start({});
    ASSERT_TRUE(shown(kTitle));
    ASSERT_TRUE(press(kTitle, 0));
    pid_t second = 0;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            second = findmonitor();
            return second != 0 && second != first;
        },
        30000));
    EXPECT_FALSE(qztest::processAlive(first));

    std::vector<FoundWidget> modes = hands_->findAll(kTitle, {"statusbox"}, "radioButton");
    ASSERT_EQ(3u, modes.size());
    hands_->clickWidget(modes[2]);
    ASSERT_TRUE(press(kTitle, 0));
    std::string messages;
    EXPECT_TRUE(qztest::eventually(
        [&] {
            return (messages = trimmed(read(kTitle, "words"))) ==
                   "The configuration has been updated.\nShpmon has been terminated.";
        },
        30000))
        << messages;
    EXPECT_EQ(0, findmonitor());
    // "No Monitor" keeps the file's own mode for the next start.
    EXPECT_EQ(without_increase, parseShpmonConf(qztest::readFile(kConf)).monitor);
    ASSERT_TRUE(press(kTitle, 1));
    EXPECT_EQ(0, ended());
}

// Bells that reach the display, counted from XKB's bell notifications on a
// connection of their own.
class Bells {
public:
    explicit Bells(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {
        int opcode, error, major = XkbMajorVersion, minor = XkbMinorVersion;
        ok_ = dpy_ && XkbQueryExtension(dpy_, &opcode, &event_, &error, &major, &minor) &&
              XkbSelectEvents(dpy_, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
        if (dpy_) XSync(dpy_, False);
    }
    ~Bells() {
        if (dpy_) XCloseDisplay(dpy_);
    }
    bool ok() const { return ok_; }
    // Reads notifications until count came or timeoutMs passed.
    int wait(int count, int timeoutMs) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            while (rung_ < count && XPending(dpy_)) {
                XEvent e;
                XNextEvent(dpy_, &e);
                if (e.type == event_ && reinterpret_cast<XkbEvent*>(&e)->any.xkb_type == XkbBellNotify) ++rung_;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              std::chrono::steady_clock::now());
            if (rung_ >= count || left.count() <= 0) return rung_;
            pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left.count()));
        }
    }

private:
    Display* dpy_;
    bool ok_ = false;
    int event_ = 0;
    int rung_ = 0;
};

// The copy and paste actions bound by the operator's resources to the
// messages area: copy puts its selection in cut buffer 0; paste into the
// read-only area rings the bell and changes nothing.
TEST_F(ShpmonWindow, CopyAndPasteGoThroughCutBufferZero) {
    const std::string resources = "/tmp/xrdshpmon-resources";
    qztest::writeFile(resources, "*words.translations: #override <Btn3Down>: copy()\\n<Btn2Down>: paste()\n");
    qztest::writeFile(kConf, kStartFile, 0644);
    XStoreBytes(hands_->display(), "before", 6);
    XSync(hands_->display(), False);
    start({}, true, {"XENVIRONMENT=" + resources});
    ASSERT_TRUE(shown(kTitle));
    ASSERT_TRUE(hands_->typeInto(kTitle, {}, kFields[0], "0"));
    ASSERT_TRUE(press(kTitle, 0));
    const std::string message = "Disk threshold must be between 1 and 100.\n     '0' is not a valid percentage.";
    std::string selected;
    ASSERT_TRUE(qztest::eventually([&] { return trimmed(selected = read(kTitle, "words")) == message; }, 20000))
        << selected;

    // The sweep that read it left it selected: button 3 copies it.
    FoundWidget words;
    ASSERT_TRUE(hands_->find(kTitle, {}, "words", &words));
    hands_->clickWidget(words, 3);
    ASSERT_TRUE(hands_->caughtUp());
    std::string buffer;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            int n = 0;
            char* bytes = XFetchBytes(hands_->display(), &n);
            buffer = bytes ? std::string(bytes, n) : "";
            if (bytes) XFree(bytes);
            return buffer == selected;
        },
        20000))
        << buffer;

    Bells bells(server().display());
    ASSERT_TRUE(bells.ok());
    hands_->clickWidget(words, 2);
    ASSERT_TRUE(hands_->caughtUp());
    EXPECT_EQ(1, bells.wait(1, 20000));
    EXPECT_EQ(message, trimmed(read(kTitle, "words")));
}

// A settings file that cannot be written (its backup's place held by a
// directory) is said in the messages area; nothing claims the update, the
// file keeps its text and the running monitor is left alone.
TEST_F(ShpmonWindow, AFailedWriteIsSaidAndTouchesNothing) {
    qztest::writeFile(kConf, kStartFile, 0644);
    const std::string bak = std::string(kConf) + ".BAK";
    ASSERT_EQ(0, mkdir(bak.c_str(), 0755));
    qztest::writeFile(bak + "/keep", "x");
    const pid_t monitor = startMonitor();
    ASSERT_GT(monitor, 0);
    ASSERT_TRUE(qztest::eventually([&] { return findmonitor() == monitor; }, 30000));
    start({});
    ASSERT_TRUE(shown(kTitle));
    ASSERT_TRUE(hands_->typeInto(kTitle, {}, kFields[0], "55"));
    ASSERT_TRUE(press(kTitle, 0));
    std::string messages;
    ASSERT_TRUE(qztest::eventually(
        [&] { return (messages = read(kTitle, "words")).find("xrdshpmon: ") == 0; }, 20000))
        << messages;
    EXPECT_EQ(std::string::npos, messages.find("The configuration has been updated.")) << messages;
    EXPECT_EQ(kStartFile, qztest::readFile(kConf));
    EXPECT_EQ(monitor, findmonitor());
    EXPECT_TRUE(stopMonitor(monitor));
}

TEST_F(ShpmonWindow, HelpShowsTheInstalledPage) {
    ASSERT_TRUE(qzwstation::installStationHelp(QZHELP_VIEWER, QZ_SOURCE_DIR));
    start({});
    ASSERT_TRUE(shown(kTitle));
    ASSERT_TRUE(press(kTitle, 2));
    const std::string page = std::string("Help: ") + kTitle;
    EXPECT_TRUE(shown(page, 30000)) << qzwstation::describeShells(hands_->shells(), {});
    EXPECT_FALSE(screenshot("xrdshpmon-help").empty());
    const std::vector<std::string> faults =
        qzgui::placementFaultsOnceShown(hands_->display(), {kTitle, page}, 1024, 768);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

// Only the first argument is looked at, and it must be a keyword: a toolkit
// option there, or a keyword in another case, ends the program at once.
TEST_F(ShpmonWindow, AFirstArgumentThatIsNoKeywordIsRefusedBeforeAnyWindow) {
    const std::vector<std::vector<std::string>> cases = {
        {"-display", ":0"},
        {"bogus"},
        {"Configuration"},
        {""},
    };
    qztest::writeFile(kConf, kStartFile, 0644);
    for (const auto& args : cases) {
        std::vector<std::string> argv = {qztest::binPath("xrdshpmon")};
        argv.insert(argv.end(), args.begin(), args.end());
        qztest::RunResult r = qztest::runProgram(argv, "", env());
        EXPECT_EQ(1, r.exitCode()) << args[0];
        EXPECT_EQ(argv[0] + ":  unknown keyword '" + args[0] +
                      "' -- exiting\nusage: xrdshpmon [configuration | with_increase | without_increase | none] [X "
                      "toolkit options]\n",
                  r.err)
            << args[0];
        EXPECT_TRUE(qzwstation::viewableTitles(server().display()).empty());
        EXPECT_EQ(kStartFile, qztest::readFile(kConf));
    }
}

}  // namespace
