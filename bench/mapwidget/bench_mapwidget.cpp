// The map widget with 5,000 icons and 5,000 connections on a private Xvfb:
// the time to show the map, 1,000 status changes each processed until the
// server is idle, and a rubber band over the whole map; beside raw Xlib
// drawing the same shapes in the same run, with the ratio ours / raw. The
// widget and the raw drawing take turns for several rounds; each figure is
// the median of its rounds with their spread, the ratio the median of each
// round's ratio to its own anchor round.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../figures.h"
#include "../x_leaks.h"
#include "../xvfb.h"
#include "mapwidget/MapWidgetP.h"

namespace {

const int kIcons = 5000, kConnections = 5000, kStatusChanges = 1000;
const int kRounds = 7;
const int kCols = 100, kStepX = 12, kStepY = 20, kRadius = 4;
const int kWidth = kCols * kStepX + 20, kHeight = (kIcons / kCols) * kStepY + 20;

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

qzbench::ScratchXvfb xvfb;

XtAppContext app;
Display* dpy;

// Handles everything until the server has nothing more for us.
void untilIdle() {
    for (;;) {
        XSync(dpy, False);
        if (!(XtAppPending(app) & XtIMXEvent)) return;
        while (XtAppPending(app) & XtIMXEvent) XtAppProcessEvent(app, XtIMXEvent);
    }
}

int iconX(int i) { return 10 + (i % kCols) * kStepX; }
int iconY(int i) { return 10 + (i / kCols) * kStepY; }
int partner(int i) { return (i + 1) % kIcons; }

struct Figures {
    double show = 0, status = 0, band = 0;
    // Of the band: pressing and stretching it, the release with the test of
    // the icons and the callback, then the wait until the server is idle.
    double bandDraw = 0, bandSelect = 0, bandWait = 0;
    int selected = 0;
};

int bandCount = 0;
void countBand(Widget, XtPointer, XtPointer call) {
    auto* cb = static_cast<QzmapSelectCallbackStruct*>(call);
    bandCount = cb->count;
    XtFree(reinterpret_cast<char*>(cb->slots));
    XtFree(reinterpret_cast<char*>(cb->userDatas));
}

XEvent buttonEvent(Widget w, int type, int x, int y) {
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.display = dpy;
    e.xbutton.window = XtWindow(w);
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.button = 1;
    return e;
}

Figures measureWidget(Widget shell) {
    Figures f;
    Widget map = XtVaCreateManagedWidget("map", QzmapWidgetClass, shell, "mapWidth", kWidth, "mapHeight", kHeight,
                                         "mapRadius", kRadius, "userShadows", False, nullptr);
    XtAddCallback(map, "multipleSelectionCallback", countBand, nullptr);
    XtRealizeWidget(shell);
    // Both sides draw into a window on top of the other: a covered window's
    // drawing is clipped away by the server and costs it nothing.
    XRaiseWindow(dpy, XtWindow(shell));
    untilIdle();
    int type = QzmapRegisterConnType("bench", LineSolid, 0, 0, 0, nullptr);
    std::vector<int> handles(kIcons);
    Clock::time_point t = Clock::now();
    QzmapSuspendDrawing(map, True);
    for (int i = 0; i < kIcons; ++i)
        handles[i] = QzmapAddIcon(map, -1, 0, iconX(i), iconY(i), False, iconConnectable, 2, nullptr, nullptr);
    for (int i = 0; i < kConnections; ++i)
        QzmapAddConnection(map, type, handles[i], handles[partner(i)], False, 0, 2, nullptr, nullptr);
    QzmapSuspendDrawing(map, False);
    XClearArea(dpy, XtWindow(map), 0, 0, 0, 0, True);
    untilIdle();
    f.show = msSince(t);

    t = Clock::now();
    for (int k = 0; k < kStatusChanges; ++k) {
        QzmapSetStatus(map, handles[(k * 7) % kIcons], 2 + k % 3);
        untilIdle();
    }
    f.status = msSince(t);

    t = Clock::now();
    XEvent press = buttonEvent(map, ButtonPress, 0, 0), drag = buttonEvent(map, MotionNotify, kWidth - 1, kHeight - 1),
           release = buttonEvent(map, ButtonRelease, kWidth - 1, kHeight - 1);
    drag.xmotion.x = kWidth - 1;
    drag.xmotion.y = kHeight - 1;
    XtCallActionProc(map, "Arm", &press, nullptr, 0);
    XtCallActionProc(map, "RubberBand", &drag, nullptr, 0);
    f.bandDraw = msSince(t);
    XtCallActionProc(map, "Disarm", &release, nullptr, 0);
    f.bandSelect = msSince(t) - f.bandDraw;
    untilIdle();
    f.band = msSince(t);
    f.bandWait = f.band - f.bandDraw - f.bandSelect;
    f.selected = bandCount;
    XtDestroyWidget(map);
    untilIdle();
    return f;
}

// The same pictures through Xlib alone: a filled, outlined square per icon, a
// line per connection; a status change clears the icon's area and paints
// whatever lies there again.
Figures measureRaw(Window win) {
    Figures f;
    XRaiseWindow(dpy, win);
    XSync(dpy, False);
    GC gc = XCreateGC(dpy, win, 0, nullptr);
    int scr = DefaultScreen(dpy);
    Pixel fill = 0x00ff00, edge = BlackPixel(dpy, scr);
    auto icon = [&](int i) {
        XPoint p[5] = {{short(iconX(i) - kRadius), short(iconY(i) - kRadius)},
                       {short(iconX(i) + kRadius), short(iconY(i) - kRadius)},
                       {short(iconX(i) + kRadius), short(iconY(i) + kRadius)},
                       {short(iconX(i) - kRadius), short(iconY(i) + kRadius)},
                       {short(iconX(i) - kRadius), short(iconY(i) - kRadius)}};
        XSetForeground(dpy, gc, fill);
        XFillPolygon(dpy, win, gc, p, 5, Complex, CoordModeOrigin);
        XSetForeground(dpy, gc, edge);
        XDrawLines(dpy, win, gc, p, 5, CoordModeOrigin);
    };
    auto line = [&](int i) {
        XSetForeground(dpy, gc, edge);
        XDrawLine(dpy, win, gc, iconX(i), iconY(i), iconX(partner(i)), iconY(partner(i)));
    };
    Clock::time_point t = Clock::now();
    XClearWindow(dpy, win);
    for (int i = 0; i < kConnections; ++i) line(i);
    for (int i = 0; i < kIcons; ++i) icon(i);
    XSync(dpy, False);
    f.show = msSince(t);

    t = Clock::now();
    for (int k = 0; k < kStatusChanges; ++k) {
        int i = (k * 7) % kIcons;
        XClearArea(dpy, win, iconX(i) - kRadius - 2, iconY(i) - kRadius - 2, 2 * kRadius + 5, 2 * kRadius + 5, False);
        line(i);
        line((i + kIcons - 1) % kIcons);
        icon(i);
        XSync(dpy, False);
    }
    f.status = msSince(t);

    // The band as an Xlib program draws it, the shapes the widget draws: an
    // XOR rectangle, empty at the press, drawn over again to erase it and
    // drawn at its new size on the motion, erased at the release; then the
    // icons wholly inside it are counted.
    XGCValues xv;
    xv.function = GXxor;
    xv.foreground = 0xd3d3d3 ^ BlackPixel(dpy, scr);
    xv.background = 0xd3d3d3;
    GC band = XCreateGC(dpy, win, GCFunction | GCForeground | GCBackground, &xv);
    t = Clock::now();
    XDrawRectangle(dpy, win, band, 0, 0, 0, 0);
    XDrawRectangle(dpy, win, band, 0, 0, 0, 0);
    XDrawRectangle(dpy, win, band, 0, 0, kWidth - 1, kHeight - 1);
    f.bandDraw = msSince(t);
    XDrawRectangle(dpy, win, band, 0, 0, kWidth - 1, kHeight - 1);
    int inside = 0;
    for (int i = 0; i < kIcons; ++i)
        inside += iconX(i) - kRadius >= 0 && iconX(i) + kRadius < kWidth && iconY(i) - kRadius >= 0 &&
                  iconY(i) + kRadius < kHeight;
    f.bandSelect = msSince(t) - f.bandDraw;
    XSync(dpy, False);
    f.band = msSince(t);
    f.bandWait = f.band - f.bandDraw - f.bandSelect;
    f.selected = inside;
    XFreeGC(dpy, band);
    XFreeGC(dpy, gc);
    return f;
}

// Anchor, ours and their ratio, each the median of the rounds with its spread;
// the ratio held to atMost where a goal is set (above 0).
bool report(const char* what, const qzbench::Figure& raw, const qzbench::Figure& ours, double atMost = 0) {
    qzbench::Figure ratio = ours.over(raw);
    printf("\n%s\n", what);
    printf("anchor  raw Xlib:    %s\n", raw.text("%.2f", " ms").c_str());
    printf("ours    map widget:  %s\n", ours.text("%.2f", " ms").c_str());
    printf("ratio   ours / raw:  %s\n", ratio.text("%.2f").c_str());
    qzbench::warnIfUntrusted(what, raw);
    qzbench::warnIfUntrusted(what, ours);
    qzbench::warnIfUntrusted(what, ratio);
    const std::string line = std::string("map widget / raw Xlib, ") + what;
    if (atMost > 0) return qzbench::goalLine({line.c_str(), " ms", "%.3f", true, atMost}, raw, ours, ratio);
    qzbench::figureLine(line.c_str(), " ms", "%.3f", raw, ours, ratio);
    return true;
}

}  // namespace

int main() {
    std::string display = xvfb.start("1280x1100x24");
    if (display.empty()) {
        fprintf(stderr, "bench_mapwidget: no Xvfb\n");
        return 1;
    }
    XtToolkitInitialize();
    app = XtCreateApplicationContext();
    int argc = 0;
    dpy = XtOpenDisplay(app, display.c_str(), "bench", "Bench", nullptr, 0, &argc, nullptr);
    if (!dpy) {
        xvfb.stop();
        return 1;
    }
    Widget shell = XtVaAppCreateShell("bench", "Bench", applicationShellWidgetClass, dpy, nullptr);
    Window raw = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, kWidth, kHeight, 0, 0, 0xd3d3d3);
    XMapWindow(dpy, raw);
    XSync(dpy, False);
    qzbench::Figure show[2], status[2], band[2];  // [0] the anchor, [1] ours
    qzbench::Figure bandDraw[2], bandSelect[2], bandWait[2];
    bool allFound = true;
    auto note = [&](int side, const Figures& f) {
        show[side].add(f.show);
        status[side].add(f.status);
        band[side].add(f.band);
        bandDraw[side].add(f.bandDraw);
        bandSelect[side].add(f.bandSelect);
        bandWait[side].add(f.bandWait);
        allFound = allFound && f.selected == kIcons;
    };
    // A warm-up round of each, then the rounds, the order swapped each round.
    measureWidget(shell);
    measureRaw(raw);
    for (int r = 0; r < kRounds; ++r) {
        if (r % 2) {
            note(0, measureRaw(raw));
            note(1, measureWidget(shell));
        } else {
            note(1, measureWidget(shell));
            note(0, measureRaw(raw));
        }
    }

    printf("map widget: %d icons, %d connections, radius %d, on Xvfb %s; %d rounds each, in turns\n", kIcons,
           kConnections, kRadius, display.c_str(), kRounds);
    printf("the band found every icon in every round: %s\n", allFound ? "yes" : "NO");
    report("show the map", show[0], show[1]);
    if (!report("select-all band", band[0], band[1], 3.0)) {
        // Where the band's time went, on each side, when the goal is missed.
        printf("why: of the band, drawing it %.3f ms (raw %.3f ms), the release testing the %d icons and calling "
               "back %.3f ms (raw counting them %.3f ms), the wait until the server is idle %.3f ms (raw %.3f ms); "
               "medians of the rounds\n",
               bandDraw[1].median(), bandDraw[0].median(), kIcons, bandSelect[1].median(), bandSelect[0].median(),
               bandWait[1].median(), bandWait[0].median());
    }
    report("1,000 status changes, each until idle", status[0], status[1]);
    XtDestroyApplicationContext(app);
    xvfb.stop();
    return allFound ? 0 : 1;
}
