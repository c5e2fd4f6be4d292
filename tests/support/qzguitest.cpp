/*
 * Runs GUI tests against a private X server and gives them input, waiting and comparison tools.
 * GuiTest::SetUp starts Xvfb through Xvfb::start, which may start openbox on it, then opens an Xt
 * context and a shell on that display; TearDown undoes this in reverse. The servers of one process
 * share a single authority file, and Xvfb::start puts it in XAUTHORITY before a client connects.
 * Input helpers send XTest events and then run the Xt queue through pumpPending, so the widgets
 * have reacted before the helper returns, while pumpUntil waits for a condition with a time limit.
 * Widget trees are turned into text for golden files, and screenshots go through the external
 * programs xwd and convert.
 */
#include "qzguitest.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <Xm/Xm.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/List.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/ToggleBG.h>
#include <X11/IntrinsicP.h>
#include <X11/ShellP.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <X11/Xauth.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "qztest.h"

// X, Xt and Motif keep per-display and per-class caches for the life of the
// process; none of them is the code under test.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this hook up by its C name, hence the extern "C". Each line drops the
    // leaks whose stack passes through that library.
    return "leak:libX11.so\n"
           "leak:libXt.so\n"
           "leak:libXm.so\n"
           "leak:libXext.so\n"
           "leak:libXmu.so\n"
           "leak:libXpm.so\n"
           "leak:libXtst.so\n"
           "leak:libXft.so\n";
}

namespace qzgui {

const char* const kFontPath = "/usr/share/fonts/X11/misc";

#ifndef QZGUI_ARTIFACT_DIR
#define QZGUI_ARTIFACT_DIR "test-artifacts"
#endif

// Tries each PATH entry in order and returns the first executable match. With PATH "/a:/b" the
// first round has at=0 and end=2 and tries "/a/name"; the second has at=3 and end=5 and tries
// "/b/name"; then at=6 is past the size of 5 and the loop ends. An unset PATH falls back to
// "/usr/bin:/bin".
std::string findProgram(const std::string& name) {
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t at = 0;
    while (at <= dirs.size()) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        std::string cand = dirs.substr(at, end - at) + "/" + name;
        if (access(cand.c_str(), X_OK) == 0) return cand;
        at = end + 1;
    }
    return "";
}

std::string Xvfb::findBinary() { return findProgram("Xvfb"); }

namespace {

// The server writes each compiled keymap to one file per keymap under
// /var/lib/xkb; servers of tests running side by side would write the same
// file at once. An isolated test gets a private directory there.
void privateKeymapDirectory() {
    // Mounts at most once per process, so a second server does not get a new empty directory laid
    // over the keymaps of the first. The flag is set before the mount, so a mount that fails is
    // not tried again.
    static bool done = false;
    if (done || !getenv("QZ_ISOLATED")) return;
    done = true;
    struct stat st;
    if (stat("/var/lib/xkb", &st) == 0 && S_ISDIR(st.st_mode))
        mount("qzgui-xkb", "/var/lib/xkb", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755");
}

// The cookie as the entry of the wildcard family with no display number: the
// server reads it at its start, before it has chosen its number, and a client
// finds it for whichever display it opens.
bool writeAuthority(const std::string& path) {
    unsigned char cookie[16];
    if (getrandom(cookie, sizeof cookie, 0) != static_cast<ssize_t>(sizeof cookie)) return false;
    // O_EXCL and O_NOFOLLOW make the open fail if something, even a symbolic link, already has
    // this name, and mode 0600 applies from the moment the file exists.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    FILE* f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        return false;
    }
    char family[] = "";
    char name[] = "MIT-MAGIC-COOKIE-1";
    // Zero initialisation matters here: address_length and number_length stay 0, and that is what
    // leaves the entry without an address or a display number. Xauth takes non-const char
    // pointers, so the strings are local arrays.
    Xauth entry{};
    entry.family = FamilyWild;
    entry.address = family;
    entry.number = family;
    entry.name = name;
    entry.name_length = sizeof name - 1;
    entry.data = reinterpret_cast<char*>(cookie);
    entry.data_length = sizeof cookie;
    bool ok = XauWriteAuth(f, &entry) == 1;
    // fclose comes first in the expression so that the file is closed even when the write failed.
    // Its result counts too, because buffered bytes may reach the disk only at that point.
    return fclose(f) == 0 && ok;
}

}  // namespace

const std::string& Xvfb::authorityFile() {
    // The static initialiser runs once per process, so every server and client gets the same
    // cookie. A failure is kept as well: later calls return the same empty path without trying
    // again.
    static const std::string path = [] {
        std::string p = qztest::makeTempDir("qzgui-auth") + "/Xauthority";
        return writeAuthority(p) ? p : std::string();
    }();
    return path;
}

bool Xvfb::start(const ScreenSetup& screen) {
    // A repeated start first ends the server this object already runs; otherwise its pid would be
    // overwritten and nothing could stop it.
    stop();
    privateKeymapDirectory();
    std::string binary = findBinary();
    if (binary.empty()) {
        error_ = "Xvfb is not installed";
        return false;
    }
    const std::string& authority = authorityFile();
    if (authority.empty()) {
        error_ = std::string("cannot make the display's authority file: ") + strerror(errno);
        return false;
    }
    // Every connection of the test, and of the programs it starts, shows it.
    setenv("XAUTHORITY", authority.c_str(), 1);
    int p[2];
    // Both ends are created close-on-exec, and only the write end is opened up again below. The
    // child therefore inherits just the descriptor named in -displayfd and not the read end.
    if (pipe2(p, O_CLOEXEC) < 0) {
        error_ = std::string("pipe: ") + strerror(errno);
        return false;
    }
    fcntl(p[1], F_SETFD, 0);   // the server writes its display number here
    // An example is "1280x1024x24". With pseudoColor set, the depth field is ignored and 8 is
    // used, because the -cc 3 added below needs an 8-bit screen.
    std::string geometry = std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x" +
                           std::to_string(screen.pseudoColor ? 8 : screen.depth);
    // Without -noreset the server would reset itself whenever its last client disconnects.
    // WindowManager::manages opens and closes short connections, at times as the only client, so a
    // reset could come in the middle of startup.
    std::vector<std::string> argv{binary, "-displayfd", std::to_string(p[1]), "-auth", authority, "-nolisten",
                                  "tcp", "-screen", "0", geometry, "-fp", kFontPath, "-noreset"};
    if (screen.pseudoColor) {
        argv.push_back("-cc");
        argv.push_back("3");   // PseudoColor as the default visual
    }
    pid_ = qztest::startProgram(argv);
    // The parent's copy of the write end has to go before the reading starts. While it stays open,
    // a server that dies gives no end of file and the loop below would sit out its full timeout.
    close(p[1]);
    std::string number;
    char ch;
    for (;;) {
        pollfd pf{p[0], POLLIN, 0};
        // Reads byte by byte until the newline, so "12\n" gives the display ":12". The 30 seconds
        // apply to each byte; a timeout, an error or end of file also ends the loop, and an empty
        // number is then reported as a failure.
        if (poll(&pf, 1, 30000) <= 0 || read(p[0], &ch, 1) != 1 || ch == '\n') break;
        number += ch;
    }
    close(p[0]);
    if (pid_ <= 0 || number.empty()) {
        error_ = "Xvfb did not announce a display";
        stop();
        return false;
    }
    display_ = ":" + number;
    // The window manager can start only now that the display name is known. If it fails, its
    // reason is copied to this object's error_ and the server is stopped too, so a failed start
    // leaves no process behind.
    if (screen.windowManager && !wm_.start(display_, WindowManager::stationConfig())) {
        error_ = wm_.error();
        stop();
        return false;
    }
    return true;
}

// The window manager goes first because it is a client of this server. Resetting pid_ makes a
// second call, such as the one from the destructor, do nothing. display_ keeps its old value, so
// the pid and not the name tells whether a server is running.
void Xvfb::stop() {
    wm_.stop();
    if (pid_ > 0) qztest::stopProgram(pid_);
    pid_ = -1;
}

std::string WindowManager::stationConfig() { return QZGUI_OPENBOX_CONFIG; }

bool WindowManager::manages(const std::string& display) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (dpy == nullptr) return false;
    // With only_if_exists set to True, the result is None when no client has ever created this
    // atom on the server, and then no window manager can have announced itself.
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", True);
    bool found = false;
    if (check != None) {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        // A missing property still returns Success, only with no items, so n == 1 is the real
        // test.
        found = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type, &format, &n,
                                   &after, &data) == Success &&
                n == 1;
        if (data != nullptr) XFree(data);
    }
    XCloseDisplay(dpy);
    return found;
}

bool WindowManager::start(const std::string& display, const std::string& configFile) {
    stop();
    // When another manager already serves the display, this returns true with pid_ still -1, so a
    // later stop() of this object leaves that manager alone.
    if (manages(display)) return true;
    const std::string openbox = findProgram("openbox");
    if (openbox.empty()) {
        error_ = "openbox is not installed (tools/setup-deps.sh installs it)";
        return false;
    }
    // Its log, its session records and whatever else it keeps go to
    // directories of the test's own, never the caller's home.
    const std::string own = qztest::makeTempDir("qzgui-openbox");
    pid_ = qztest::startProgram({openbox, "--sm-disable", "--config-file", configFile},
                                {"DISPLAY=" + display, "XAUTHORITY=" + Xvfb::authorityFile(), "HOME=" + own,
                                 "XDG_CACHE_HOME=" + own + "/cache", "XDG_CONFIG_HOME=" + own + "/config",
                                 "XDG_DATA_HOME=" + own + "/data", "XDG_STATE_HOME=" + own + "/state",
                                 "XDG_RUNTIME_DIR=" + own});
    if (pid_ <= 0) {
        error_ = "cannot start " + openbox;
        return false;
    }
    // The wait also ends when the process dies, so a crash at startup fails at once and not after
    // 30 seconds. Because of that second way out, manages() is asked again to learn which of the
    // two happened.
    if (!qztest::eventually([&] { return manages(display) || !qztest::processAlive(pid_); }, 30000) ||
        !manages(display)) {
        error_ = "openbox did not take the screen of " + display;
        stop();
        return false;
    }
    // It names itself before it manages: a window mapped in between stays
    // unframed. Ready is when a window mapped now gets a frame (mapped
    // again while it has none).
    Display* dpy = XOpenDisplay(display.c_str());
    if (dpy == nullptr) {
        error_ = "cannot open " + display;
        stop();
        return false;
    }
    // A framing window manager reparents a window into its frame, so a probe whose parent is no
    // longer the root has been framed. The probe lives on a connection of its own and is destroyed
    // on success and on timeout alike.
    const Window probe = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
    int polls = 0;
    const bool framed = qztest::eventually(
        [&] {
            // Remaps on polls 0, 20, 40 and so on. The polls in between leave the window mapped,
            // which gives the window manager time to frame it.
            if (polls++ % 20 == 0) {
                XUnmapWindow(dpy, probe);
                XMapWindow(dpy, probe);
            }
            XSync(dpy, False);
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int n = 0;
            if (XQueryTree(dpy, probe, &root, &parent, &children, &n) == 0) return false;
            if (children != nullptr) XFree(children);
            return parent != root;
        },
        30000);
    XDestroyWindow(dpy, probe);
    XCloseDisplay(dpy);
    if (!framed) {
        error_ = "openbox framed no window on " + display;
        stop();
        return false;
    }
    return true;
}

void WindowManager::stop() {
    if (pid_ > 0) qztest::stopProgram(pid_);
    pid_ = -1;
}

namespace {

// XmStringUnparse returns memory the caller owns, so it is copied into a std::string and freed
// here. XtFree accepts a null pointer.
std::string xmText(XmString s) {
    if (!s) return "";
    char* t = static_cast<char*>(XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0,
                                                 XmOUTPUT_ALL));
    std::string out = t ? t : "";
    XtFree(t);
    return out;
}

// Keeps a value on one line of the dump, where each line stands for one widget. The text a"b
// becomes "a\"b", and a newline becomes \n. Escaping the backslash as well keeps a real newline
// distinct from a typed backslash followed by n.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The label or value a widget shows, "" when it has none.
std::string valueOf(Widget w) {
    // The widget class decides the form of the value, and the first match returns. Text widgets
    // and text fields are separate Motif classes with separate getters, and both getters return a
    // string that must be freed here.
    if (XmIsText(w)) {
        char* t = XmTextGetString(w);
        std::string v = "text=" + quoted(t ? t : "");
        XtFree(t);
        return v;
    }
    if (XmIsTextField(w)) {
        char* t = XmTextFieldGetString(w);
        std::string v = "text=" + quoted(t ? t : "");
        XtFree(t);
        return v;
    }
    if (XmIsList(w)) {
        XmStringTable items = nullptr;
        int count = 0;
        int* sel = nullptr;
        int nsel = 0;
        // XtVaGetValues hands out the list's own item table, which must not be freed or changed.
        // XmListGetSelectedPos below is different: it allocates an array when it returns True, and
        // that one is freed. Its positions count from 1, so selected=[2] in items=["a","b"] means
        // "b".
        XtVaGetValues(w, XmNitems, &items, XmNitemCount, &count, nullptr);
        std::string v = "items=[";
        for (int i = 0; i < count; ++i) v += (i ? "," : "") + quoted(xmText(items[i]));
        v += "] selected=[";
        if (XmListGetSelectedPos(w, &sel, &nsel)) {
            for (int i = 0; i < nsel; ++i) v += (i ? "," : "") + std::to_string(sel[i]);
            XtFree(reinterpret_cast<char*>(sel));
        }
        return v + "]";
    }
    if (XmIsScale(w)) {
        int value = 0;
        XmScaleGetValue(w, &value);
        return "value=" + std::to_string(value);
    }
    if (XmIsRowColumn(w)) {
        unsigned char type = 0;
        XtVaGetValues(w, XmNrowColumnType, &type, nullptr);
        // Menu bars, pulldowns and plain row-columns have no value of their own; their children
        // appear as separate lines. An option menu shows the name of the chosen button widget, not
        // its label.
        if (type != XmMENU_OPTION) return "";
        Widget hist = nullptr;
        XtVaGetValues(w, XmNmenuHistory, &hist, nullptr);
        return "option=" + (hist ? quoted(XtName(hist)) : std::string("none"));
    }
    if (XmIsLabel(w) || XmIsLabelGadget(w)) {
        unsigned char type = XmSTRING;
        XtVaGetValues(w, XmNlabelType, &type, nullptr);
        std::string v;
        if (type == XmSTRING) {
            XmString s = nullptr;
            // Unlike the list items above, the label string comes back as a copy that belongs to
            // the caller, so it is freed after use.
            XtVaGetValues(w, XmNlabelString, &s, nullptr);
            v = "label=" + quoted(xmText(s));
            XmStringFree(s);
        } else {
            v = "label=pixmap";
        }
        // Toggle buttons derive from the label classes, so they arrive in this branch and get
        // their state added, as in label="Grid" set=1. The widget and the gadget each need their
        // own state function.
        if (XmIsToggleButton(w)) v += std::string(" set=") + (XmToggleButtonGetState(w) ? "1" : "0");
        if (XmIsToggleButtonGadget(w)) v += std::string(" set=") + (XmToggleButtonGadgetGetState(w) ? "1" : "0");
        return v;
    }
    return "";
}

void dumpInto(Widget w, int depth, std::string& out) {
    // Writes the widget's own line first, indented by two spaces per level, then its children,
    // then its popups. The order comes straight from Xt's internal arrays, so creating children in
    // another order changes the golden output.
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + describeWidget(w) + "\n";
    // Both class checks guard a read of private structures: only composites have a children array,
    // and only windowed widgets have a popup list. Gadgets pass neither and are leaves.
    if (XtIsComposite(w)) {
        CompositeWidget c = reinterpret_cast<CompositeWidget>(w);
        for (Cardinal i = 0; i < c->composite.num_children; ++i) dumpInto(c->composite.children[i], depth + 1, out);
    }
    if (XtIsWidget(w)) {
        for (Cardinal i = 0; i < w->core.num_popups; ++i) dumpInto(w->core.popup_list[i], depth + 1, out);
    }
}

}  // namespace

std::string describeWidget(Widget w) {
    std::ostringstream s;
    s << XtClass(w)->core_class.class_name << " " << XtName(w);
    // Objects without geometry get just their class and name. A full line looks like: XmPushButton
    // ok 10,20 80x30 managed sensitive label="OK". Shells leave out the position and keep the
    // size.
    if (XtIsRectObj(w)) {
        Position x = 0, y = 0;
        Dimension width = 0, height = 0;
        XtVaGetValues(w, XtNx, &x, XtNy, &y, XtNwidth, &width, XtNheight, &height, nullptr);
        if (!XtIsShell(w)) s << " " << x << "," << y;
        s << " " << width << "x" << height;
        s << (XtIsManaged(w) ? " managed" : " unmanaged");
        s << (XtIsSensitive(w) ? " sensitive" : " insensitive");
    }
    std::string v = valueOf(w);
    if (!v.empty()) s << " " << v;
    return s.str();
}

std::string dumpWidgetTree(Widget root) {
    std::string out;
    if (root) dumpInto(root, 0, out);
    return out;
}

::testing::AssertionResult matchesGolden(const std::string& path, const std::string& actual) {
    // Unset, empty and "0" all mean compare; any other value rewrites the file, and the test then
    // passes whatever the content.
    const char* update = getenv("QZGUI_UPDATE_GOLDEN");
    if (update && *update && strcmp(update, "0") != 0) {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << actual;
        if (!f) return ::testing::AssertionFailure() << "cannot rewrite golden file " << path;
        return ::testing::AssertionSuccess();
    }
    // Binary mode and a plain string comparison make the check exact to the byte, including the
    // final newline.
    std::ifstream f(path, std::ios::binary);
    if (!f) return ::testing::AssertionFailure() << "no golden file " << path << "; actual:\n" << actual;
    std::string expected((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (expected == actual) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "differs from golden file " << path << " (QZGUI_UPDATE_GOLDEN=1 rewrites it)\n"
                                         << "expected:\n" << expected << "actual:\n" << actual;
}

std::string artifactDir() {
    const char* env = getenv("QZGUI_ARTIFACT_DIR");
    std::string dir = env && *env ? env : QZGUI_ARTIFACT_DIR;
    std::string partial;
    size_t at = 0;
    // Creates each parent in turn: for "/a/b" the first round makes "/a" and the second, where
    // find returns npos, makes "/a/b". Searching from at + 1 steps over a leading slash. The
    // result of mkdir is not looked at, since the directory often exists already; a real failure
    // shows when a file is written there.
    while (at != std::string::npos) {
        at = dir.find('/', at + 1);
        partial = dir.substr(0, at);
        if (!partial.empty()) mkdir(partial.c_str(), 0755);
    }
    return dir;
}

// Parameterised tests have slashes in their names, which would be read as directories:
// "Sizes/DialogTest.Opens/0" becomes "Sizes_DialogTest.Opens_0". With no test running, the name is
// "outside-test".
std::string currentTestFileName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "outside-test";
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return name;
}

bool screenshotDisplay(const std::string& display, const std::string& pngPath) {
    // Tests running side by side can take a shot under the same name, and
    // each runs in a pid namespace of its own: each works on files made
    // unique by the file system and renames the picture into place, so one
    // never converts or deletes another's half-written dump.
    auto ownFile = [&](const char* suffix) {
        // mkstemps replaces the six X characters in place and needs the suffix length to find
        // them. The file sits beside pngPath, which keeps the later rename within one directory.
        std::string name = pngPath + ".XXXXXX" + suffix;
        const int fd = mkstemps(&name[0], static_cast<int>(strlen(suffix)));
        if (fd < 0) return std::string();
        fchmod(fd, 0644);   // kept as an artefact, read by whoever looks at the run
        close(fd);
        return name;
    };
    const std::string xwdPath = ownFile(".xwd");
    const std::string partPath = ownFile(".part");
    bool ok = !xwdPath.empty() && !partPath.empty();
    qztest::RunResult r;
    if (ok) {
        r = qztest::runProgram({findProgram("xwd"), "-root", "-silent", "-display", display, "-out", xwdPath});
        ok = r.exitCode() == 0;
    }
    // The format prefixes are needed because the output name ends in ".part", which tells convert
    // nothing about the wanted format.
    if (ok) ok = (r = qztest::runProgram({findProgram("convert"), "xwd:" + xwdPath, "png:" + partPath})).exitCode() == 0;
    if (!ok) fprintf(stderr, "no screenshot %s: exit %d: %s\n", pngPath.c_str(), r.exitCode(), r.err.c_str());
    if (ok && rename(partPath.c_str(), pngPath.c_str()) != 0) {
        fprintf(stderr, "no screenshot %s: %s\n", pngPath.c_str(), strerror(errno));
        ok = false;
    }
    // Clean-up runs on success and failure alike. After a successful rename the ".part" name no
    // longer exists, and that unlink simply fails without effect.
    if (!xwdPath.empty()) unlink(xwdPath.c_str());
    if (!partPath.empty()) unlink(partPath.c_str());
    return ok;
}

// ---- the fixture ------------------------------------------------------------

void GuiTest::SetUp() {
    // A missing server is a broken machine, not a reason to skip.
    ASSERT_TRUE(xvfb_.start(screen())) << xvfb_.error();
    // If the server assertion above fails, SetUp returns before this point and app_, dpy_ and top_
    // stay null. TearDown still runs and relies on those null values.
    XtToolkitInitialize();
    app_ = XtCreateApplicationContext();
    int argc = 0;
    dpy_ = XtOpenDisplay(app_, xvfb_.display().c_str(), "qzguitest", "QzGuiTest", nullptr, 0, &argc, nullptr);
    ASSERT_NE(nullptr, dpy_) << "cannot open " << xvfb_.display();
    top_ = XtVaAppCreateShell("qzguitest", "QzGuiTest", applicationShellWidgetClass, dpy_, nullptr);
}

// The order matters. The screenshot needs the windows and the server still there, and the context
// is destroyed before the server stops, since Xlib by default ends the process when a connection
// breaks.
void GuiTest::TearDown() {
    if (HasFailure() && !xvfb_.display().empty() && xvfb_.pid() > 0)
        screenshotDisplay(xvfb_.display(), artifactDir() + "/" + currentTestFileName() + "-failed.png");
    if (app_) XtDestroyApplicationContext(app_);   // closes the display too
    app_ = nullptr;
    dpy_ = nullptr;
    top_ = nullptr;
    xvfb_.stop();
}

bool GuiTest::pumpUntil(const std::function<bool()>& pred, int timeoutMs) {
    bool expired = false;
    // XtAppProcessEvent blocks until something arrives, so the timer both marks the deadline and
    // wakes the loop on an idle display.
    XtIntervalId t = XtAppAddTimeOut(
        app_, static_cast<unsigned long>(timeoutMs), [](XtPointer p, XtIntervalId*) { *static_cast<bool*>(p) = true; },
        &expired);
    while (!pred() && !expired) XtAppProcessEvent(app_, XtIMAll);
    // A timer that has fired is already gone and must not be removed again. One still pending has
    // to be removed, because it points at the local variable expired. The predicate is called once
    // more after the loop, so it must give the same answer when asked twice.
    if (!expired) XtRemoveTimeOut(t);
    return pred();
}

namespace {
// An Xt event dispatcher receives only the event and no user data, so the work travels through
// this pointer. It is set only while duringDispatch runs its XtDispatchEvent.
const std::function<void()>* dispatchedWork = nullptr;
Boolean runDispatchedWork(XEvent*) {
    if (dispatchedWork) (*dispatchedWork)();
    return True;
}
}  // namespace

void GuiTest::duringDispatch(const std::function<void()>& fn) {
    // A dispatcher of our own for one client message: XtDispatchEvent counts
    // the dispatch around it, whatever window the event names.
    XtEventDispatchProc previous = XtSetEventDispatcher(dpy_, ClientMessage, runDispatchedWork);
    // This event is built locally and never sent to the server; it only gives XtDispatchEvent
    // something to route to runDispatchedWork.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = dpy_;
    event.xclient.format = 8;
    dispatchedWork = &fn;
    XtDispatchEvent(&event);
    dispatchedWork = nullptr;
    // Puts the earlier dispatcher back so that real client messages, such as a window manager's
    // close request, reach Xt again.
    XtSetEventDispatcher(dpy_, ClientMessage, previous);
}

void GuiTest::callCallbacks(Widget w, const char* callbackName, XtPointer callData) {
    duringDispatch([&] { XtCallCallbacks(w, callbackName, callData); });
}

void GuiTest::pumpPending() {
    // The round trip makes the server process all earlier requests, synthetic input included, so
    // the events they cause are in the queue before the loop looks. Timers are masked out: a
    // repeating one could keep the loop busy, and one that is not yet due could block it.
    XSync(dpy_, False);
    while (XtAppPending(app_) & ~XtIMTimer) XtAppProcessEvent(app_, XtIMAll & ~XtIMTimer);
}

bool GuiTest::waitViewable(Widget w, int timeoutMs) {
    // Climbs from the widget to its nearest shell and realizes that shell if needed. IsViewable
    // below is stricter than mapped: every ancestor window must be mapped too.
    Widget shell = w;
    while (shell && !XtIsShell(shell)) shell = XtParent(shell);
    if (shell && !XtIsRealized(shell)) XtRealizeWidget(shell);
    return pumpUntil(
        [&] {
            if (!XtIsRealized(w) || !XtWindow(w)) return false;
            XWindowAttributes a;
            XSync(dpy_, False);
            return XGetWindowAttributes(dpy_, XtWindow(w), &a) && a.map_state == IsViewable;
        },
        timeoutMs);
}

void GuiTest::centreOf(Widget w, int* x, int* y) const {
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XtNwidth, &width, XtNheight, &height, nullptr);
    Position rx = 0, ry = 0;
    // Integer halves are used, so an 81x30 widget is hit at 40,15 from its own corner before the
    // translation to root coordinates.
    XtTranslateCoords(w, static_cast<Position>(width / 2), static_cast<Position>(height / 2), &rx, &ry);
    *x = rx;
    *y = ry;
}

void GuiTest::moveTo(int x, int y) {
    XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), x, y, 0);
    pumpPending();
}

void GuiTest::moveTo(Widget w) {
    int x, y;
    centreOf(w, &x, &y);
    moveTo(x, y);
}

// The pointer's arrival is handled first, so the widget has seen it enter before the press. The
// presses then follow with no delay and no event handling in between, which keeps two clicks close
// enough to count as a double click.
void GuiTest::clicks(int x, int y, int button, int times) {
    moveTo(x, y);
    for (int i = 0; i < times; ++i) {
        XTestFakeButtonEvent(dpy_, static_cast<unsigned>(button), True, 0);
        XTestFakeButtonEvent(dpy_, static_cast<unsigned>(button), False, 0);
    }
    pumpPending();
}

void GuiTest::click(int x, int y, int button) { clicks(x, y, button, 1); }
void GuiTest::doubleClick(int x, int y, int button) { clicks(x, y, button, 2); }

void GuiTest::click(Widget w, int button) {
    int x, y;
    centreOf(w, &x, &y);
    clicks(x, y, button, 1);
}

void GuiTest::doubleClick(Widget w, int button) {
    int x, y;
    centreOf(w, &x, &y);
    clicks(x, y, button, 2);
}

void GuiTest::drag(int fromX, int fromY, int toX, int toY, int button) {
    moveTo(fromX, fromY);
    XTestFakeButtonEvent(dpy_, static_cast<unsigned>(button), True, 0);
    // The press is handled before the first motion, so whatever the widget sets up on a press is
    // in place. The multiplication comes before the division below: from 10 to 20 the steps are
    // 12, 15, 17 and 20, and the last one lands exactly on the target.
    pumpPending();
    // Intermediate steps so that drag thresholds are crossed as a hand would.
    for (int i = 1; i <= 4; ++i) moveTo(fromX + (toX - fromX) * i / 4, fromY + (toY - fromY) * i / 4);
    XTestFakeButtonEvent(dpy_, static_cast<unsigned>(button), False, 0);
    pumpPending();
}

namespace {
// This flag is atomic because the second thread in dragBoxTo reads it. The one set by noteBoxGone
// is used by the test's thread alone and can be a plain bool.
void noteBoxDragStart(Widget, XtPointer flag, XtPointer) { static_cast<std::atomic<bool>*>(flag)->store(true); }
void noteBoxGone(Widget, XtPointer flag, XtPointer) { *static_cast<bool*>(flag) = true; }
}  // namespace

bool GuiTest::dragBoxTo(Widget box, int fromX, int fromY, int x, int y, const std::function<bool()>& done) {
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    bool gone = false;  // a dropped icon may go with its drop
    XtAddCallback(box, const_cast<char*>("dragCallback"), noteBoxDragStart, &started);
    XtAddCallback(box, XtNdestroyCallback, noteBoxGone, &gone);
    const std::string name = xvfb_.display();
    // The thread opens its own connection and never touches dpy_, which the main thread is using.
    // It holds references to started and finished, so it must be joined before this function
    // returns.
    std::thread hand([name, x, y, &started, &finished] {
        if (Display* d = XOpenDisplay(name.c_str())) {
            // Waits up to 500 times 10 ms, about 5 seconds. If no drag has begun by then it goes
            // on anyway, so the button is still released and does not stay down for later input.
            for (int i = 0; i < 500 && !started.load(); ++i) usleep(10000);
            // Once the drag has begun the hand goes on: the drag takes the
            // pointer's events from its queue whether the server sent them
            // before its grab or after, and each move is the server's
            // before the next is sent. Past the point and back, so that
            // the release lands on it.
            XTestFakeMotionEvent(d, -1, x + 1, y + 1, 0);
            XSync(d, False);
            XTestFakeMotionEvent(d, -1, x, y, 0);
            XSync(d, False);
            XTestFakeButtonEvent(d, 2, False, 0);
            XSync(d, False);
            XCloseDisplay(d);
        }
        // Set even when the connection could not be opened, so the waiting loop in the main thread
        // does not depend on it.
        finished.store(true);
    });
    XTestFakeMotionEvent(dpy_, -1, fromX, fromY, 0);
    XSync(dpy_, False);
    pumpPending();
    XTestFakeButtonEvent(dpy_, 2, True, 0);
    XSync(dpy_, False);
    pumpPending();
    // Moves 4, 8 and 12 pixels away from the press on both axes to get past a drag threshold, and
    // stops as soon as the box reports its start.
    for (int step = 1; step <= 3 && !started.load(); ++step) {
        XTestFakeMotionEvent(dpy_, -1, fromX + 4 * step, fromY + 4 * step, 0);
        XSync(dpy_, False);
        pumpPending();
    }
    // The hand's end wakes no event here: short slices see it.
    for (int slice = 0; slice < 300 && !done() && !finished.load(); ++slice) pumpUntil(done, 50);
    // Until this point the thread may still be using the local flags; destroying a joinable
    // std::thread would also terminate the process.
    hand.join();
    // What the release caused may still be queued.
    pumpUntil(done, 2000);
    // Both callbacks point at local variables, so they must not outlive this call. If the box was
    // destroyed during the drop, its callback lists went with it and the widget pointer may not be
    // used any more.
    if (!gone) {
        XtRemoveCallback(box, const_cast<char*>("dragCallback"), noteBoxDragStart, &started);
        XtRemoveCallback(box, XtNdestroyCallback, noteBoxGone, &gone);
    }
    return done();
}

void GuiTest::drag(Widget from, Widget to, int button) {
    int fx, fy, tx, ty;
    centreOf(from, &fx, &fy);
    centreOf(to, &tx, &ty);
    drag(fx, fy, tx, ty, button);
}

void GuiTest::type(const std::string& text) {
    KeyCode shift = XKeysymToKeycode(dpy_, XK_Shift_L);
    for (char c : text) {
        KeySym sym = c == '\n' ? XK_Return : c == '\t' ? XK_Tab : static_cast<KeySym>(static_cast<unsigned char>(c));
        KeyCode code = XKeysymToKeycode(dpy_, sym);
        // A character that no key of the current keymap produces is skipped silently.
        if (code == 0) continue;
        // Compares the key's unshifted symbol with the wanted one. For 'a' they are equal and no
        // Shift is sent; for 'A' the same key gives 'a' first, so Shift is held around the stroke.
        bool shifted = XkbKeycodeToKeysym(dpy_, code, 0, 0) != sym;
        if (shifted) XTestFakeKeyEvent(dpy_, shift, True, 0);
        XTestFakeKeyEvent(dpy_, code, True, 0);
        XTestFakeKeyEvent(dpy_, code, False, 0);
        if (shifted) XTestFakeKeyEvent(dpy_, shift, False, 0);
    }
    pumpPending();
}

int GuiTest::xdotool(const std::vector<std::string>& args, std::string* out) {
    std::vector<std::string> argv{findProgram("xdotool")};
    argv.insert(argv.end(), args.begin(), args.end());
    qztest::RunResult r = qztest::runProgram(argv, "", displayEnv());
    if (out) *out = r.out;
    return r.exitCode();
}

std::string GuiTest::screenshot(const std::string& name) {
    // xwd reads the screen over another connection, so drawing requests still buffered here must
    // reach the server first. Pending Xt events are not handled, so a test that expects a redraw
    // has to pump before this call.
    XSync(dpy_, False);
    std::string path = artifactDir() + "/" + (name.empty() ? currentTestFileName() : name) + ".png";
    return screenshotDisplay(xvfb_.display(), path) ? path : "";
}

::testing::AssertionResult GuiTest::treeMatchesGolden(const std::string& path, Widget w) {
    // Lets queued resizes and other changes settle first, so the dump shows the state after them.
    pumpPending();
    return matchesGolden(path, dumpWidgetTree(w ? w : top_));
}

}  // namespace qzgui
