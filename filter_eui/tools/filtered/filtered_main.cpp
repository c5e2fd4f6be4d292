// filtered: the event filter editor. It lists the rules of a filter file and
// shows, deletes and copies them; started for one rule it shows only that
// rule. It serves the map program's action "filtered" when the map program
// started it, and works without one.
#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <Xm/Xm.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "filter_lang.h"
#include "WindowPlace.h"
#include "filtered.h"
#include "qzwapi.h"
#include "widgets/ColorConverter.h"
#include "widgets/Help.h"

// toplevel is the shared GUI library's: its dialogs and help find the
// program's shell through it.
Widget mainForm = nullptr;
std::string currentpath;
XtAppContext context = nullptr;
int qzwErr = -1;

namespace {

const char kUsage[] = "usage: filtered  [-f filename]  [-r rulename]]  [-e]\n";

struct ApplResources {
    char* filterDir;
};
ApplResources _applResources;

XtResource kResources[] = {
    {const_cast<char*>("filterDir"), const_cast<char*>("FilterDir"), XtRString, sizeof(char*),
     XtOffsetOf(ApplResources, filterDir), XtRString, const_cast<char*>("/usr/QZ/filters/filter.samples")},
};

// The 41 by 41 icon: a funnel.
Pixmap makeIcon(Display* dpy) {
    const int size = 41, stride = (size + 7) / 8;
    unsigned char bits[stride * size] = {};
    for (int y = 4; y < 37; ++y) {
        int half = y < 22 ? 18 - (y - 4) : 3;
        for (int x = 20 - half; x <= 20 + half; ++x)
            bits[y * stride + x / 8] |= static_cast<unsigned char>(1 << (x % 8));
    }
    return XCreateBitmapFromData(dpy, RootWindow(dpy, DefaultScreen(dpy)), reinterpret_cast<char*>(bits), size,
                                 size);
}

void raiseMainWindowCB(void*, const char*, const char*, QZwObjectIdList*, int, char**) {
    if (toplevel && XtIsRealized(toplevel)) {
        XMapRaised(XtDisplay(toplevel), XtWindow(toplevel));
        XFlush(XtDisplay(toplevel));
    }
}

void endSessionCB(void*, int, ...) {
    killHelpProcesses();
    std::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (!filteredAuthorized()) return 1;
    all_of_them = _filteredMsg(1, 19, "ALL");
    if (std::getenv("FILTER_TRACE")) {
        traceEnabled = 1;
        logFile = "/usr/QZ/log/filtered.trace." + std::to_string(getpid());
        traceLine("Filter editor, filtered, starting PID = %d.", static_cast<int>(getpid()));
    }

    const char* file = nullptr;
    const char* rule = nullptr;
    bool edit = false;
    opterr = 0;
    int c;
    while ((c = getopt(argc, argv, "?ef:r:")) != -1) {
        switch (c) {
        case 'e': edit = true; break;
        case 'f': file = optarg; break;
        case 'r': rule = optarg; break;
        default: std::fputs(kUsage, stderr); return 2;
        }
    }
    if (optind < argc) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    qzwErr = QZwInit();
    if (qzwErr == 0) {
        QZwAddCallback(1, nullptr, reinterpret_cast<QZwCallbackProc>(endSessionCB), nullptr);
        QZwAddCallback(4, nullptr, reinterpret_cast<QZwCallbackProc>(endSessionCB), nullptr);
        QZwAddActionCallback("filtered", raiseMainWindowCB, nullptr);
    }

    const char* title = _filteredMsg(1, 35, "Filter Editor");
    toplevel = XtVaAppInitialize(&context, "Filtered", nullptr, 0, &argc, argv, nullptr, XmNtitle, title, nullptr);
    zrInitColorConverter(context);
    XtVaSetValues(toplevel, XmNiconPixmap, makeIcon(XtDisplay(toplevel)), XmNiconName, title, nullptr);
    if (file) {
        currentpath = file;
    } else {
        XtGetApplicationResources(toplevel, &_applResources, kResources, XtNumber(kResources), nullptr, 0);
        currentpath = _applResources.filterDir ? _applResources.filterDir : "/usr/QZ/filters/filter.samples";
    }
    traceLine("Filter directory = %s", currentpath.c_str());

    int report = 0;
    std::string content;
    int readStatus = rule ? readRule(rule, currentpath, &content) : 0;
    if (!rule || readStatus != ZRFILTER_OK) {
        int listStatus = createMainWindow(currentpath.c_str());
        report = readStatus != ZRFILTER_OK ? readStatus : listStatus;
    } else {
        if (edit)
            openRuleEditor(rule, 0);
        else
            showFilterDisplay(rule, &content, toplevel, 0);
        warnMalformedRule(currentpath, rule, toplevel);
    }
    Widget fileNotFound = nullptr;
    if (report != 0) {
        const std::string text =
            filledText(_filteredMsg(1, 36, "Error while reading rule from file:\n%s"), zrFilterStatusText(report));
        fileNotFound = createMessageDialog(1, _filteredMsg(1, 37, "Error Reading Rule"), text.c_str(),
                                           "WarningDialog", mainForm, nullptr, nullptr);
    }
    createFileDialog();
    // Over the map program's window that started it, below its title and
    // menu bar, else in the middle of the screen, rather than at the corner
    // where the map's window is; each
    // box and the file selection over the window it belongs to.
    qzplace::placeEveryDialog(XtDisplay(toplevel));
    XtVaSetValues(toplevel, XmNmappedWhenManaged, False, nullptr);
    XtRealizeWidget(toplevel);
    qzplace::placeBelowMapBarsNow(toplevel);
    XtMapWidget(toplevel);
    addDeleteWindowCallback(toplevel, CloseCB);
    if (fileNotFound) XtManageChild(fileNotFound);
    log("filtered entering QZwXtAppMainLoop.");
    QZwXtAppMainLoop(context);
    // Only a session that is over ends the loop: the map program went
    // without an end of session (killed, or its connection lost).
    log("filtered ending.");
    endSessionCB(nullptr, 1);
    return 0;
}
