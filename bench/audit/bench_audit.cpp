// An audit viewer reading an audit log of 100,000 records until the last is
// shown, beside the anchor: the same records read, formatted and set into a
// scrolled text of the same kind in one call. Both end when the server has
// drawn the text. A log five times as long follows, without a goal: how the
// viewer keeps answering once its text is tens of megabytes.
//
// How long input waits meanwhile is measured as input comes: a second
// connection to the server sends the program a stamped client message every
// millisecond, and the program's handler takes each one's age when the event
// loop reaches it. The longest age is the longest the window went without
// answering; the anchor's is its one call.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <X11/Intrinsic.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include "../figures.h"
#include "../xvfb.h"
#include "AuditRecords.h"
#include "AuditViewer.h"

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// The log lies in a directory of this run's own: runs of other trees beside
// this one (make bench runs it on the machine as it is) would otherwise write,
// truncate or remove the same file while this run's viewer reads it, and the
// viewer then showed a part of the log, or nothing.
std::string logDir;
std::string logFile() { return logDir + "/audit.log"; }

std::string field(const std::string& s, int width) {
    char b[8];
    std::snprintf(b, sizeof b, "%0*zu", width, s.size());
    return b + s;
}

std::string makeLog(int records) {
    std::string out;
    for (int i = 0; i < records; ++i) {
        const std::string body = "002" + std::string(i % 3 ? "LI" : "CH") + field("Tue Dec 29 10:00:00 2026", 3) +
                                 field("admin", 3) + field("root@station1", 3) +
                                 field("Setting AUDITLOG_NUM_FILE = " + std::to_string(i) + ".", 4) + "\n";
        char head[8];
        std::snprintf(head, sizeof head, "%5zu", body.size() + 5);
        out += head + body;
    }
    return out;
}

XtAppContext app;
Display* dpy;
Widget top;

const Clock::time_point kBase = Clock::now();
long usNow() { return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - kBase).count(); }
const char* kPingAtom = "BENCH_AUDIT_PING";

// The operator's side: its own connection, a stamped message each millisecond.
class Pinger {
public:
    Pinger(const std::string& display, Window target) {
        thread_ = std::thread([this, display, target] {
            Display* d = XOpenDisplay(display.c_str());
            if (!d) return;
            XEvent e = {};
            e.xclient.type = ClientMessage;
            e.xclient.window = target;
            e.xclient.message_type = XInternAtom(d, kPingAtom, False);
            e.xclient.format = 32;
            while (!stop_) {
                // The wire carries 32 bits of each value: microseconds since
                // the start fit for over an hour.
                e.xclient.data.l[0] = usNow() & 0xffffffffL;
                XSendEvent(d, target, False, NoEventMask, &e);
                XFlush(d);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            XCloseDisplay(d);
        });
    }
    ~Pinger() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

Atom pingAtom;
double oldestPing = 0;   // ms, since the last reset
int pings = 0;           // answered since the last reset

void resetPings() {
    oldestPing = 0;
    pings = 0;
}

void onPing(Widget, XtPointer, XEvent* e, Boolean*) {
    if (e->type != ClientMessage || e->xclient.message_type != pingAtom) return;
    const long sent = e->xclient.data.l[0] & 0xffffffffL;
    const long age = (usNow() - sent) & 0xffffffffL;
    oldestPing = std::max(oldestPing, age / 1000.0);
    ++pings;
}

void settle() {
    XSync(dpy, False);
    while (XtAppPending(app)) XtAppProcessEvent(app, XtIMAll);
    XSync(dpy, False);
}

// One size of log: the anchor and the viewer in turns; 0 when both showed
// the same text and input reached the viewer.
// A goal, when given, is held to the ratio viewer / anchor.
int measure(int records, int rounds, Widget anchorText, const qzbench::Goal* goal) {
    const std::string log = makeLog(records);
    const std::string file = logFile();
    FILE* f = std::fopen(file.c_str(), "w");
    if (!f || std::fwrite(log.data(), 1, log.size(), f) != log.size()) return 1;
    std::fclose(f);
    qzbench::Figure anchor, viewer, anchorWait, viewerWait;
    size_t anchorChars = 0, viewerChars = 0;
    int viewerPings = 1 << 30;
    double anchorWaited = 0, viewerWaited = 0;   // the last round's, up to its end
    const auto runAnchor = [&] {
        XmTextSetString(anchorText, const_cast<char*>(""));
        settle();
        resetPings();
        const auto t = Clock::now();
        // At its best: room for the whole text from the start.
        std::string text;
        text.reserve(log.size());
        AuditRecords reader(log);
        AuditRecord r;
        while (reader.next(&r) == AuditRecords::Record) appendAuditRecordText(r, text);
        XmTextSetString(anchorText, const_cast<char*>(text.c_str()));
        settle();
        anchorWaited = oldestPing;
        anchorChars = text.size();
        return msSince(t);
    };
    const auto runViewer = [&] {
        zrsadmin::AuditViewer v(top, 0, {});
        settle();
        resetPings();
        const auto t = Clock::now();
        v.openFile(file, false);
        // As the main loop would; once the reading is done it waits at most
        // until the next message.
        while (v.busy()) XtAppProcessEvent(app, XtIMAll);
        settle();
        const double ms = msSince(t);
        viewerWaited = oldestPing;
        viewerPings = std::min(viewerPings, pings);
        viewerChars = v.text().size();
        XtDestroyWidget(XtParent(v.dialog()));
        settle();
        return ms;
    };
    // One unrecorded round each warms the allocator and the text widgets.
    runAnchor();
    runViewer();
    qzbench::inTurns(rounds, {
        [&] {
            anchor.add(runAnchor());
            anchorWait.add(anchorWaited);
        },
        [&] {
            viewer.add(runViewer());
            viewerWait.add(viewerWaited);
        },
    });
    XmTextSetString(anchorText, const_cast<char*>(""));
    unlink(file.c_str());
    std::printf("audit log of %d records (%zu characters shown by the viewer, %zu by the anchor)\n", records,
                viewerChars, anchorChars);
    std::printf("  anchor: formatted and set in one call: %s\n", anchor.text("%.1f", " ms").c_str());
    std::printf("  viewer: read in slices from the event loop: %s\n", viewer.text("%.1f", " ms").c_str());
    std::printf("  longest wait of input: viewer %s; anchor %s\n", viewerWait.text("%.1f", " ms").c_str(),
                anchorWait.text("%.1f", " ms").c_str());
    if (viewerPings == 0) std::printf("  error: no input reached the viewer, its wait is not measured\n");
    const qzbench::Figure ratio = viewer.over(anchor);
    std::printf("  ratio viewer/anchor: %s\n", ratio.text("%.2f").c_str());
    qzbench::warnIfUntrusted("anchor", anchor);
    qzbench::warnIfUntrusted("viewer", viewer);
    const std::string shown = "audit viewer showing " + std::to_string(records) + " records in slices / in one call";
    if (goal) qzbench::goalLine(*goal, anchor, viewer, ratio);
    else qzbench::figureLine(shown.c_str(), " ms", "%.1f", anchor, viewer, ratio);
    const std::string waited =
        "audit viewer, " + std::to_string(records) + " records: longest wait of input / one call's";
    qzbench::figureLine(waited.c_str(), " ms", "%.1f", anchorWait, viewerWait, viewerWait.over(anchorWait));
    return viewerChars != anchorChars ? 2 : viewerPings == 0 ? 3 : 0;
}

}  // namespace

int main() {
    qzbench::ScratchXvfb xvfb;
    const std::string display = xvfb.start("1280x1024x24");
    if (display.empty()) {
        std::printf("bench_audit: no Xvfb\n");
        return 1;
    }
    setenv("DISPLAY", display.c_str(), 1);
    int argc = 1;
    char name[] = "bench_audit";
    char* argv[] = {name, nullptr};
    top = XtVaAppInitialize(&app, "Bench_audit", nullptr, 0, &argc, argv, nullptr, nullptr);
    XtVaSetValues(top, XmNwidth, 800, XmNheight, 600, nullptr);
    Arg args[2];
    XtSetArg(args[0], XmNeditMode, XmMULTI_LINE_EDIT);
    XtSetArg(args[1], XmNeditable, False);
    Widget anchorText = XmCreateScrolledText(top, const_cast<char*>("anchor"), args, 2);
    XtManageChild(anchorText);
    XtRealizeWidget(top);
    dpy = XtDisplay(top);
    pingAtom = XInternAtom(dpy, kPingAtom, False);
    XtAddEventHandler(top, NoEventMask, True, onPing, nullptr);
    settle();
    Pinger pinger(display, XtWindow(top));
    char dir[] = "/tmp/bench_audit.XXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("bench_audit: mkdtemp");
        return 1;
    }
    logDir = dir;
    const qzbench::Goal shown{"audit viewer showing 100000 records in slices / in one call", " ms", "%.1f", true,
                              1.5};
    const int goal = measure(100000, 9, anchorText, &shown);
    // Five times as long: the text widget's buffer past any size the
    // allocator might come to copy rather than map.
    const int longer = measure(500000, 5, anchorText, nullptr);
    rmdir(dir);
    return goal != 0 ? goal : longer;
}
