// xrdshpmon: the window that sets the file-system and paging-space monitor's
// thresholds, its polling interval and its notification, and starts, stops
// or restarts the monitor. A map application: the map raises it through the
// action "xrdshpmon" and its session's end ends it.
#include <X11/Intrinsic.h>
#include <Xm/Xm.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "copy_paste.h"
#include "qzwapi.h"
#include "qzwsession.h"
#include "shpmon_control.h"
#include "shpmon_window.h"
#include "WindowPlace.h"
#include "widgets/ColorConverter.h"
#include "xhf_text.h"
#include "xrdshpmon_msg.h"

namespace {

Widget toplevel = nullptr;
bool realized = false;

void raiseWindowCB(void* userData, const char*, const char*, QZwObjectIdList*, int, char**) {
    auto* data = static_cast<shpdata*>(userData);
    if (!realized) return;
    XRaiseWindow(XtDisplay(data->shell), XtWindow(data->shell));
    XFlush(XtDisplay(data->shell));
}

void qzwcallback(void* userData, int eventKind, ...) {
    auto* data = static_cast<shpdata*>(userData);
    if (eventKind == 1) quit(data);
    XhfTextWrite(data->messages, "unknown qzw event '", false);
    XhfTextWriteInt(data->messages, eventKind, false);
    XhfTextWrite(data->messages, "'\n", false);
}

}  // namespace

void quit(shpdata* data) {
    if (data && data->flag.mapSession) QZwDone();
    std::exit(0);
}

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // The keyword first: a wrong one ends the program with its usage before
    // it reads or writes anything.
    const char* const kUsage =
        "usage: xrdshpmon [configuration | with_increase | without_increase | none] [X toolkit options]\n";
    static const char* const kKeywords[] = {"configuration", "with_increase", "without_increase", "none"};
    if (argc >= 2 && std::find_if(std::begin(kKeywords), std::end(kKeywords), [&](const char* k) {
                         return std::strcmp(k, argv[1]) == 0;
                     }) == std::end(kKeywords)) {
        std::fprintf(stderr, "%s%s%s' -- exiting\n", argv[0], _xkq_libMsg(1, 5, ":  unknown keyword '"), argv[1]);
        std::fputs(kUsage, stderr);
        return 1;
    }

    auto* data = new shpdata;
    data->paths = shpmonPaths();
    data->flag.configOnly = 0;
    data->flag.mapSession = QZwInit() >= 0;
    data->flag.root = geteuid() == 0;

    ShpSettings s;
    std::string why;
    if (!readShpmonConf(data->paths, &s, &why)) quit(data);
    data->fsThreshold = s.fsThreshold;
    data->pagingThreshold = s.pagingThreshold;
    data->pollingRate = s.pollingRate;
    data->notification = s.notification;
    data->monitor = s.monitor;
    data->origmonitor = s.origmonitor;

    data->flag.showStatus = argc < 2;
    std::string keyword;
    if (argc >= 2) {
        keyword = argv[1];
        if (keyword == "configuration") {
            data->flag.configOnly = 1;
        } else if (keyword == "with_increase") {
            data->monitor = with_increase;
        } else if (keyword == "without_increase") {
            data->monitor = without_increase;
        } else if (keyword == "none") {
            data->monitor = none;
        }
        keyword[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(keyword[0])));
    }
    // Only the operator's choice of "No Monitor" stops one: a mode of none
    // from the keyword or from no monitor running leaves it alone.
    if (findmonitor() == 0) data->monitor = none;

    XtAppContext app;
    toplevel = XtVaAppInitialize(&app, "XRd", nullptr, 0, &argc, argv, nullptr, nullptr);
    data->shell = toplevel;
    zrInitColorConverter(app);
    addcopypasteactions(toplevel);
    if (data->flag.mapSession) {
        QZwAddCallback(1, nullptr, reinterpret_cast<QZwCallbackProc>(qzwcallback), data);
        QZwAddActionCallback("xrdshpmon", raiseWindowCB, data);
    }

    std::string title = bName;
    if (!keyword.empty()) title += " " + keyword;
    XtVaSetValues(toplevel, XmNtitle, title.c_str(), XmNiconName, title.c_str(), nullptr);

    Display* dpy = XtDisplay(toplevel);
    XColor exact, shown;
    if (XAllocNamedColor(dpy, DefaultColormapOfScreen(XtScreen(toplevel)), "grey66", &shown, &exact))
        data->background = shown.pixel;
    else
        data->background = WhitePixelOfScreen(XtScreen(toplevel));
    XmChangeColor(toplevel, data->background);

    createwindow(data);
    // Over the map program's window that started it, wholly on the screen,
    // rather than at the screen's corner.
    qzplace::placeOverMapOnFirstPopup(toplevel);
    XtRealizeWidget(toplevel);
    realized = true;
    if (data->flag.mapSession) {
        // The loop returns once the session is over.
        QZwXtAppMainLoop(app);
        quit(data);
    }
    XtAppMainLoop(app);
    return 0;
}
