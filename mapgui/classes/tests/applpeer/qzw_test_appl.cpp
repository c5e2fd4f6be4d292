// qzw_test_appl: a small Motif client that hands its top-level window to the
// map program the way map applications do, and logs what the map program
// does to it. Tests drive it through ApplPeer.
//
// usage: qzw_test_appl [options]
//   --title T               its title (default "qzw_test_appl")
//   --icon P,C,L,LC,TYPE    the five icon text properties (picture, colour,
//                           label, label colour, type number); an empty field
//                           leaves that property out (default ",,<title>,,1")
//   --no-icon-property      no icon property at all
//   --size WxH              its window's size (default 200x100)
//   --pid N                 the process id it announces and sends as its queue
//                           messages' type (default its own)
//   --standalone            ask for a window of its own
//   --leader WINDOW         join the main window of this embedded window
//   --resource K:NAME=VALUE one entry of the queue message sent before the
//                           announcement (repeatable)
//   --no-announce           wait for the "announce" command
//   --map-first             map before announcing (default: after)
//   --no-map                stay unmapped until "map"
//   --keep-on-delete        log a delete request but keep the window
//   --shell-class           the map applications' shell hands the window over
//                           when it is realized ("outside" with --standalone,
//                           the icon texts of --icon as its resources)
//
// Commands on standard input, one per line: announce, queue K:N=V ...,
// queue-raw COUNT K:N=V ..., change, map, unmap, resize W H, title T, destroy,
// quit. In entries, %XX stands for the byte of hex value XX (a space is %20).
// Log lines on standard output: ready window=<w> pid=<p>, announced,
// delete-window, closed, visibility <byte 0>, configure x= y= w= h=
// synthetic=<0|1>, mapped, unmapped, reparented parent=<w>, window-destroyed,
// destroyed, queued count=<n> entries=<m>, sigterm, error <text>.
#include "XzrApplShell.h"
#include "xzr_embed.h"

#include <Xm/Label.h>
#include <Xm/Xm.h>
#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Entry = XzrQueueEntry;

struct Options {
    std::string title = "qzw_test_appl";
    bool iconGiven = false;
    std::string icon;
    bool noIconProperty = false;
    int width = 200;
    int height = 100;
    int pid = 0;
    bool standalone = false;
    unsigned long leader = 0;
    std::vector<Entry> resources;
    bool announce = true;
    bool mapFirst = false;
    bool map = true;
    bool keepOnDelete = false;
    bool shellClass = false;
};

Options opts;
XtAppContext app = nullptr;
Display* dpy = nullptr;
Widget shell = nullptr;
Window win = 0;
int announcedPid = 0;
int signalPipe[2] = {-1, -1};
std::string inputBuffer;

Atom wmProtocols, wmDeleteWindow;

void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logLine(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    vfprintf(stdout, format, ap);
    va_end(ap);
    fputc('\n', stdout);
    fflush(stdout);
}

int xError(Display* d, XErrorEvent* e) {
    char text[128] = "";
    XGetErrorText(d, e->error_code, text, sizeof text);
    logLine("error x request=%d code=%d %s", e->request_code, e->error_code, text);
    return 0;
}

std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool parseEntry(const std::string& text, Entry* e) {
    size_t colon = text.find(':');
    size_t eq = text.find('=', colon == std::string::npos ? 0 : colon);
    if (colon == std::string::npos || eq == std::string::npos) return false;
    char* end = nullptr;
    std::string kind = text.substr(0, colon);
    e->kind = static_cast<int>(strtol(kind.c_str(), &end, 0));
    if (kind.empty() || *end) return false;
    e->name = unescape(text.substr(colon + 1, eq - colon - 1));
    e->value = unescape(text.substr(eq + 1));
    return true;
}

bool isNumber(const std::string& s, long* v) {
    if (s.empty()) return false;
    char* end = nullptr;
    *v = strtol(s.c_str(), &end, 0);
    return *end == 0;
}

void sendQueue(long countWord, const std::vector<Entry>& entries) {
    if (entries.size() > kXzrMaxQueueEntries) {
        logLine("error more than %zu entries", kXzrMaxQueueEntries);
        return;
    }
    const char* key = getenv("EuiPid");
    const int error = xzrSendResources(announcedPid, countWord, entries);
    if (error == ENOENT && (key == nullptr || *key == '\0'))
        logLine("error no EuiPid");
    else if (error == ENOENT)
        logLine("error no queue under key %s errno=%d", key, error);
    else if (error != 0)
        logLine("error msgsnd errno=%d", error);
    else
        logLine("queued count=%d entries=%zu", static_cast<int>(countWord), entries.size());
}

void announce() {
    if (!opts.resources.empty()) sendQueue(static_cast<long>(opts.resources.size()), opts.resources);
    if (!xzrAnnounceWindow(dpy, win, announcedPid, opts.standalone, static_cast<Window>(opts.leader)))
        logLine("error no EuiConnectionLoc");
}

void setProperties() {
    xzrSetTitleProperty(dpy, win, opts.title);
    if (!opts.noIconProperty) {
        std::string icon = opts.iconGiven ? opts.icon : ",," + opts.title + ",,1";
        std::vector<std::string> fields;
        std::stringstream in(icon);
        std::string f;
        while (std::getline(in, f, ',')) fields.push_back(f);
        if (!icon.empty() && icon.back() == ',') fields.push_back("");
        xzrSetIconProperties(dpy, win, fields);
    }
    xzrSetSizeProperty(dpy, win, opts.width, opts.height);
}

void structureHandler(Widget, XtPointer, XEvent* ev, Boolean*) {
    switch (ev->type) {
    case ConfigureNotify:
        if (ev->xconfigure.window == win)
            logLine("configure x=%d y=%d w=%d h=%d synthetic=%d", ev->xconfigure.x, ev->xconfigure.y,
                    ev->xconfigure.width, ev->xconfigure.height, ev->xconfigure.send_event ? 1 : 0);
        break;
    case MapNotify:
        if (ev->xmap.window == win) logLine("mapped");
        break;
    case UnmapNotify:
        if (ev->xunmap.window == win) logLine("unmapped");
        break;
    case ReparentNotify:
        if (ev->xreparent.window == win) logLine("reparented parent=%lu", ev->xreparent.parent);
        break;
    case DestroyNotify:
        if (ev->xdestroywindow.window == win) logLine("window-destroyed");
        break;
    case ClientMessage:
        if (ev->xclient.message_type == wmProtocols && static_cast<Atom>(ev->xclient.data.l[0]) == wmDeleteWindow) {
            logLine("delete-window");
            if (!opts.keepOnDelete && shell) {
                XtDestroyWidget(shell);
                shell = nullptr;
                XSync(dpy, False);
                logLine("closed");
                exit(0);
            }
        } else if (ev->xclient.message_type == XA_INTEGER) {
            logLine("visibility %d", static_cast<unsigned char>(ev->xclient.data.b[0]));
        }
        break;
    default:
        break;
    }
}

std::vector<Entry> parseEntries(std::istringstream& in, bool* ok) {
    std::vector<Entry> entries;
    std::string word;
    *ok = true;
    while (in >> word) {
        Entry e;
        if (!parseEntry(word, &e)) {
            logLine("error bad entry %s", word.c_str());
            *ok = false;
            return {};
        }
        entries.push_back(e);
    }
    return entries;
}

void runCommand(const std::string& line) {
    std::istringstream in(line);
    std::string word;
    if (!(in >> word)) return;
    bool ok = true;
    if (word == "announce") {
        announce();
        logLine("announced");
    } else if (word == "queue") {
        auto entries = parseEntries(in, &ok);
        if (ok) sendQueue(static_cast<long>(entries.size()), entries);
    } else if (word == "queue-raw") {
        long count = 0;
        std::string c;
        in >> c;
        if (!isNumber(c, &count)) {
            logLine("error queue-raw needs a count");
            return;
        }
        auto entries = parseEntries(in, &ok);
        if (ok) sendQueue(count, entries);
    } else if (word == "change") {
        if (!xzrNotifyChange(dpy, win, announcedPid)) logLine("error no EuiConnectionLoc");
    } else if (word == "map") {
        XMapWindow(dpy, win);
        XFlush(dpy);
    } else if (word == "unmap") {
        XUnmapWindow(dpy, win);
        XFlush(dpy);
    } else if (word == "resize") {
        int w = 0, h = 0;
        if (!(in >> w >> h) || w <= 0 || h <= 0) {
            logLine("error resize needs W H");
            return;
        }
        // Straight to the window, so the map program sees the request when it
        // holds the window, and Xt's own shell bookkeeping stays out of it.
        XResizeWindow(dpy, win, static_cast<unsigned>(w), static_cast<unsigned>(h));
        XFlush(dpy);
    } else if (word == "title") {
        std::string rest;
        std::getline(in, rest);
        size_t start = rest.find_first_not_of(' ');
        opts.title = start == std::string::npos ? "" : rest.substr(start);
        xzrSetTitleProperty(dpy, win, opts.title);
        XFlush(dpy);
    } else if (word == "destroy") {
        if (shell) XtDestroyWidget(shell);
        shell = nullptr;
        XSync(dpy, False);
        logLine("destroyed");
    } else if (word == "quit") {
        exit(0);
    } else {
        logLine("error unknown command %s", line.c_str());
    }
}

void inputReady(XtPointer, int* fd, XtInputId* id) {
    char buf[1024];
    for (;;) {
        ssize_t n = read(*fd, buf, sizeof buf);
        if (n > 0) {
            inputBuffer.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {
            // The driver is gone: nobody reads the log any more.
            XtRemoveInput(*id);
            exit(0);
        }
        break;
    }
    size_t nl;
    while ((nl = inputBuffer.find('\n')) != std::string::npos) {
        std::string line = inputBuffer.substr(0, nl);
        inputBuffer.erase(0, nl + 1);
        runCommand(line);
    }
}

void onSigterm(int) {
    char b = 1;
    ssize_t r = write(signalPipe[1], &b, 1);
    (void)r;
}

void sigtermReady(XtPointer, int*, XtInputId*) {
    logLine("sigterm");
    exit(0);
}

int usage(const char* why) {
    fprintf(stderr, "qzw_test_appl: %s\n", why);
    return 2;
}

int parseOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--title" && value(&v)) {
            opts.title = v;
        } else if (a == "--icon" && value(&v)) {
            opts.icon = v;
            opts.iconGiven = true;
        } else if (a == "--no-icon-property") {
            opts.noIconProperty = true;
        } else if (a == "--size" && value(&v)) {
            if (sscanf(v.c_str(), "%dx%d", &opts.width, &opts.height) != 2 || opts.width <= 0 || opts.height <= 0)
                return usage("--size WxH");
        } else if (a == "--pid" && value(&v)) {
            opts.pid = atoi(v.c_str());
        } else if (a == "--standalone") {
            opts.standalone = true;
        } else if (a == "--leader" && value(&v)) {
            opts.leader = strtoul(v.c_str(), nullptr, 0);
        } else if (a == "--resource" && value(&v)) {
            Entry e;
            if (!parseEntry(v, &e)) return usage("--resource KIND:NAME=VALUE");
            opts.resources.push_back(e);
        } else if (a == "--no-announce") {
            opts.announce = false;
        } else if (a == "--map-first") {
            opts.mapFirst = true;
        } else if (a == "--no-map") {
            opts.map = false;
        } else if (a == "--keep-on-delete") {
            opts.keepOnDelete = true;
        } else if (a == "--shell-class") {
            opts.shellClass = true;
        } else {
            return usage(("unknown or incomplete option " + a).c_str());
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (int bad = parseOptions(argc, argv)) return bad;
    if (opts.resources.size() > kXzrMaxQueueEntries) return usage("too many --resource entries");
    announcedPid = opts.pid ? opts.pid : static_cast<int>(getpid());

    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return usage("no pipe");
    struct sigaction sa {};
    sa.sa_handler = onSigterm;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);

    XtSetLanguageProc(nullptr, nullptr, nullptr);
    int xtArgc = 1;
    char* xtArgv[] = {argv[0], nullptr};
    XtToolkitInitialize();
    app = XtCreateApplicationContext();
    dpy = XtOpenDisplay(app, nullptr, "qzw_test_appl", "QzwTestAppl", nullptr, 0, &xtArgc, xtArgv);
    if (!dpy) return usage("cannot open the display");
    XSetErrorHandler(xError);

    wmProtocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    wmDeleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", False);

    if (opts.shellClass) {
        // The icon's texts as the shell's resources; an empty one is left unset.
        std::vector<std::string> icon;
        std::stringstream in(opts.icon);
        for (std::string f; std::getline(in, f, ',');) icon.push_back(f);
        icon.resize(5);
        const String names[4] = {XzrNiconPicture, XzrNiconColor, XzrNiconLabel, XzrNiconLabelColor};
        Arg args[12];
        Cardinal n = 0;
        // XtSetArg names its first argument twice: the count moves apart.
        for (int i = 0; i < 4; ++i)
            if (!icon[i].empty()) {
                XtSetArg(args[n], names[i], const_cast<char*>(icon[i].c_str()));
                ++n;
            }
        if (!icon[4].empty()) {
            XtSetArg(args[n], XzrNiconType, atoi(icon[4].c_str()));
            ++n;
        }
        XtSetArg(args[n], XzrNeuiManaged, True);
        ++n;
        XtSetArg(args[n], XzrNoutside, opts.standalone ? True : False);
        ++n;
        shell = XtAppCreateShell("qzw_test_appl", "QzwTestAppl", xzrApplicationShellWidgetClass, dpy, args, n);
        XtVaSetValues(shell, XtNtitle, opts.title.c_str(), XtNwidth, opts.width, XtNheight, opts.height,
                      XtNmappedWhenManaged, False, XmNdeleteResponse, XmDO_NOTHING, nullptr);
        opts.announce = false;
    } else {
        shell = XtVaAppCreateShell("qzw_test_appl", "QzwTestAppl", applicationShellWidgetClass, dpy, XtNtitle,
                                   opts.title.c_str(), XtNwidth, opts.width, XtNheight, opts.height,
                                   XtNmappedWhenManaged, False, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    }
    XmString label = XmStringCreateLocalized(const_cast<char*>(opts.title.c_str()));
    Widget child = XtVaCreateManagedWidget("label", xmLabelWidgetClass, shell, XmNlabelString, label, XtNwidth,
                                           opts.width, XtNheight, opts.height, XmNrecomputeSize, False, nullptr);
    XmStringFree(label);
    (void)child;
    XtAddEventHandler(shell, StructureNotifyMask, True, structureHandler, nullptr);
    XtRealizeWidget(shell);
    win = XtWindow(shell);
    if (!opts.shellClass) setProperties();
    XSync(dpy, False);

    fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    XtAppAddInput(app, 0, reinterpret_cast<XtPointer>(XtInputReadMask), inputReady, nullptr);
    XtAppAddInput(app, signalPipe[0], reinterpret_cast<XtPointer>(XtInputReadMask), sigtermReady, nullptr);

    if (opts.map && opts.mapFirst) {
        XMapWindow(dpy, win);
        XSync(dpy, False);
    }
    if (opts.announce) announce();
    logLine("ready window=%lu pid=%d", static_cast<unsigned long>(win), announcedPid);
    if (opts.map && !opts.mapFirst) {
        XMapWindow(dpy, win);
        XFlush(dpy);
    }
    XtAppMainLoop(app);
    return 0;
}
