// topodelete: deletes from the graph topology the object behind the map
// object the operator selected (a graph with everything in it, a box with
// its vertices, a vertex or an arc), once the operator confirms in a
// warning box; prints what it deleted and how many of each kind.
#include <X11/Intrinsic.h>
#include <Xm/DialogS.h>
#include <Xm/MessageB.h>
#include <Xm/Xm.h>
#include <signal.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "WindowPlace.h"
#include "extmon_msg.h"
#include "om_authorize.h"
#include "qzwapi.h"
#include "qzwsession.h"
#include "topo_delete.h"

namespace {

std::string selection;
// True only once QZwInit has succeeded, so finish() does not close a session that was never
// opened.
bool mapSession = false;
TopoDelete* deleter = nullptr;
// Set by the signal handler, hence the type. main reads it once, to notice a signal that came
// before signalId was registered.
volatile sig_atomic_t caught = 0;
XtSignalId signalId = 0;

// Ends the program for both buttons. After Cancel the counts are still zero, so the summary is the
// line for nothing deleted.
void finish(int status) {
    deleter->summary();
    omEndSecurity();
    std::fputs(omMsg(92, "%s: program terminated\n", "topodelete").c_str(), stdout);
    std::fflush(stdout);
    if (mapSession) QZwDone();
    std::exit(status);
}

// The box is created with XmNautoUnmanage off, so it is taken down here, before the deletion
// starts. run() completes before finish() is entered: the summary sees the final counts, and the
// status of run() becomes the exit status.
void okbprog(Widget w, XtPointer, XtPointer) {
    XtUnmanageChild(w);
    finish(deleter->run(selection));
}

void ccbprog(Widget, XtPointer, XtPointer) { finish(0); }

// Kind 1 ends the program with status 0 and no summary; other kinds are ignored.
void EndSessionCB(void*, int kind, ...) {
    if (kind != 1) return;
    QZwDone();
    std::exit(0);
}

// XtNoticeSignal may be called from a signal handler; the message and the exit wait until the
// event loop runs the callback registered in main.
void trapsig(int) {
    caught = 1;
    if (signalId) XtNoticeSignal(signalId);
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (!omAuthorized("topodelete")) return 1;
    const char* syntax = "Correct syntax: %s <-S object-selection-name>\n";
    if (argc != 3) {
        std::fputs(omFormat(syntax, argv[0]).c_str(), stderr);
        omEndSecurity();
        return 20;
    }
    if (std::strcmp(argv[1], "-S") != 0) {
        std::fputs(omFormat(syntax, argv[0]).c_str(), stderr);
        omEndSecurity();
        return 255;
    }
    // A name of 299 characters passes, one of 300 does not. The status is 20, as for a wrong
    // argument count; a wrong flag gives 255.
    if (std::strlen(argv[2]) > 299) {
        std::fputs(omFormat(syntax, argv[0]).c_str(), stderr);
        omEndSecurity();
        return 20;
    }
    selection = argv[2];
    // Static, because the callbacks leave through exit(), which destroys static objects but not
    // the automatic ones of main.
    static TopoDelete theDeleter(stdout, stderr);
    deleter = &theDeleter;
    signal(SIGINT, trapsig);
    signal(SIGTERM, trapsig);

    XtAppContext app;
    const std::string title = omMsg(97, "Extmon Topology Delete Program");
    // Only the program's name: the selection name is no toolkit option.
    int xargc = 1;
    Widget top = XtVaOpenApplication(&app, "Extmonconf", nullptr, 0, &xargc, argv, nullptr,
                                     applicationShellWidgetClass, XmNtitle, title.c_str(), XmNmappedWhenManaged,
                                     False, nullptr);
    signalId = XtAppAddSignal(
        app,
        [](XtPointer, XtSignalId*) {
            std::fputs(omFormat("%s: signal received - program terminating\n", "topodelete").c_str(), stderr);
            std::exit(99);
        },
        nullptr);
    if (caught) {
        std::fputs(omFormat("%s: signal received - program terminating\n", "topodelete").c_str(), stderr);
        return 99;
    }
    const std::string boxTitle = omMsg(100, "QZ Windows WARNING");
    // Closing the box from the window manager does nothing; the operator has to choose a button.
    Widget shell = XtVaCreatePopupShell("dialog", xmDialogShellWidgetClass, top, XmNtitle, boxTitle.c_str(),
                                        XmNdeleteResponse, XmDO_NOTHING, nullptr);
    const std::string text = omMsg(98, "About to delete objects.") + "\n" + std::string(40, '-') + "\n" +
                             omMsg(99, "Press OK to delete objects, Cancel to abort.");
    XmString s = XmStringCreateLtoR(const_cast<char*>(text.c_str()), const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
    // Cancel is the default button, so a stray Return deletes nothing.
    Widget box = XtVaCreateWidget("messagebox", xmMessageBoxWidgetClass, shell, XmNdialogType, XmDIALOG_WARNING,
                                  XmNmessageString, s, XmNwidth, 400, XmNdefaultButtonType, XmDIALOG_CANCEL_BUTTON,
                                  XmNautoUnmanage, False, nullptr);
    XmStringFree(s);
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
    XtAddCallback(box, XmNokCallback, okbprog, nullptr);
    XtAddCallback(box, XmNcancelCallback, ccbprog, nullptr);
    XtRealizeWidget(top);
    // The box stands alone: centred on the screen, or over the map.
    qzplace::placeOverMapOnFirstPopup(shell);
    XtManageChild(box);

    // If the map session cannot be opened, the plain Xt loop below serves the box instead.
    mapSession = QZwInit() >= 0;
    if (mapSession) {
        QZwAddCallback(1, nullptr, EndSessionCB, nullptr);
        QZwXtAppMainLoop(app);
        QZwDone();
        return 0;
    }
    XtAppMainLoop(app);
    return 0;
}
