// An audit viewer reading an audit log of 100,000 records until the last is
// shown, beside the anchor: the same records read, formatted and set into a
// scrolled text of the same kind in one call. Both end when the server has
// drawn the text. The viewer's longest pass of the event loop is reported
// too: it is how long input waits while the file comes in.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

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

const char* kFile = "/tmp/bench_audit.log";
const int kRecords = 100000;

std::string field(const std::string& s, int width) {
    char b[8];
    std::snprintf(b, sizeof b, "%0*zu", width, s.size());
    return b + s;
}

std::string makeLog() {
    std::string out;
    for (int i = 0; i < kRecords; ++i) {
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

void settle() {
    XSync(dpy, False);
    while (XtAppPending(app)) XtAppProcessEvent(app, XtIMAll);
    XSync(dpy, False);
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
    const std::string log = makeLog();
    FILE* f = std::fopen(kFile, "w");
    if (!f || std::fwrite(log.data(), 1, log.size(), f) != log.size()) return 1;
    std::fclose(f);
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
    settle();

    qzbench::Figure anchor, viewer, longest;
    size_t anchorChars = 0, viewerChars = 0;
    qzbench::inTurns(7, {
        [&] {
            XmTextSetString(anchorText, const_cast<char*>(""));
            settle();
            const auto t = Clock::now();
            std::string text;
            AuditRecords records(log);
            AuditRecord r;
            while (records.next(&r) == AuditRecords::Record) text += auditRecordText(r);
            XmTextSetString(anchorText, const_cast<char*>(text.c_str()));
            settle();
            anchor.add(msSince(t));
            anchorChars = text.size();
        },
        [&] {
            zrsadmin::AuditViewer v(top, 0, {});
            settle();
            const auto t = Clock::now();
            v.openFile(kFile, false);
            double worst = 0;
            while (v.busy()) {
                const auto pass = Clock::now();
                XtAppProcessEvent(app, XtIMAll);
                worst = std::max(worst, msSince(pass));
            }
            settle();
            viewer.add(msSince(t));
            longest.add(worst);
            viewerChars = v.text().size();
            XtDestroyWidget(XtParent(v.dialog()));
            settle();
        },
    });
    std::printf("audit log of %d records (%zu characters shown by the viewer, %zu by the anchor)\n", kRecords,
                viewerChars, anchorChars);
    std::printf("anchor: formatted and set in one call: %s\n", anchor.text("%.1f", " ms").c_str());
    std::printf("viewer: read in slices from the event loop: %s\n", viewer.text("%.1f", " ms").c_str());
    std::printf("viewer's longest pass of the event loop: %s\n", longest.text("%.1f", " ms").c_str());
    const qzbench::Figure ratio = viewer.over(anchor);
    std::printf("ratio viewer/anchor: %s (goal: at most 1.5)\n", ratio.text("%.2f").c_str());
    qzbench::warnIfUntrusted("anchor", anchor);
    qzbench::warnIfUntrusted("viewer", viewer);
    unlink(kFile);
    return viewerChars == anchorChars ? 0 : 2;
}
