// qzhelp: the station's help viewer. "-topic PAGE" shows one page in a window
// titled by the page (a missing page names itself); "-serve" runs beside the
// map program as its help handler and opens a viewer for each request.
#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <Xm/DragDrop.h>
#include <Xm/Form.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "HelpPage.h"
#include "HelpServer.h"
#include "WindowPlace.h"

namespace {

// The install step knows the viewer by this line.
const char kIdentity[] = "qzhelp: the station's help viewer\n";

void usage() {
    std::fputs(kIdentity, stderr);
    std::fputs("Usage: qzhelp -topic page [-QZWPIDNEXT pid]\n"
               "       qzhelp -serve\n",
               stderr);
    std::exit(1);
}

void quit(Widget, XtPointer, XtPointer) { std::exit(0); }

// The program's own file, so that the server starts the viewer it is.
std::string ownProgram(const char* argv0) {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return argv0;
    path[n] = '\0';
    return path;
}

// The window whose Help was pressed, as the program that asked names it in
// the environment (QZwHelpOver, its id); 0 when none is named (a program that
// names none, or a value that is no window's id).
Window askingWindow() {
    const char* text = std::getenv("QZwHelpOver");
    if (!text || !*text) return 0;
    char* end = nullptr;
    errno = 0;
    const unsigned long id = std::strtoul(text, &end, 0);
    if (errno != 0 || *end != '\0' || id == 0 || id > 0x1fffffffUL) return 0;
    return static_cast<Window>(id);
}

int showPage(XtAppContext app, Widget top, const std::string& path) {
    const qzhelp::HelpPage page = qzhelp::readHelpPage(path);
    XtVaSetValues(top, XtNtitle, page.title.c_str(), XtNiconName, page.title.c_str(), nullptr);

    Widget form = XtVaCreateManagedWidget("helpForm", xmFormWidgetClass, top, XmNwidth, 560, XmNheight, 420,
                                          nullptr);
    XmString closeLabel = XmStringCreateLocalized(const_cast<char*>("Close"));
    Widget close = XtVaCreateManagedWidget("close", xmPushButtonWidgetClass, form, XmNlabelString, closeLabel,
                                           XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 6,
                                           XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 6, nullptr);
    XmStringFree(closeLabel);
    XtAddCallback(close, XmNactivateCallback, quit, nullptr);

    Arg args[12];
    Cardinal n = 0;
    XtSetArg(args[n], XmNeditable, False), ++n;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
    XtSetArg(args[n], XmNwordWrap, True), ++n;
    XtSetArg(args[n], XmNscrollHorizontal, False), ++n;
    XtSetArg(args[n], XmNcursorPositionVisible, False), ++n;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_WIDGET), ++n;
    XtSetArg(args[n], XmNbottomWidget, close), ++n;
    Widget text = XmCreateScrolledText(form, const_cast<char*>("pageText"), args, n);
    XmTextSetString(text, const_cast<char*>(page.text.c_str()));
    XtManageChild(text);

    Atom protocols = XmInternAtom(XtDisplay(top), const_cast<char*>("WM_PROTOCOLS"), False);
    Atom deleteWindow = XmInternAtom(XtDisplay(top), const_cast<char*>("WM_DELETE_WINDOW"), False);
    XmAddProtocolCallback(top, protocols, deleteWindow, quit, nullptr);
    // Over the window whose Help was pressed, as its dialogs are; without
    // one (an older caller, or that window gone) over the map program's
    // window when the map program (or a program it started) asked for the
    // page, else in the middle of the screen: never at the screen's corner.
    XtVaSetValues(top, XmNmappedWhenManaged, False, nullptr);
    XtRealizeWidget(top);
    if (!qzplace::placeOverWindowNow(top, askingWindow())) qzplace::placeOverMapNow(top, false);
    XtMapWidget(top);
    XtAppMainLoop(app);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // The arguments are read before the display is opened: the server needs
    // none, and a bad command line is refused without one.
    std::string topic;
    bool serve = false, haveTopic = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-topic") == 0 && i + 1 < argc && !haveTopic) {
            topic = argv[++i];
            haveTopic = true;
        } else if (std::strcmp(argv[i], "-QZWPIDNEXT") == 0 && i + 1 < argc) {
            ++i;   // the process to tell when the page is closed: nothing to tell
        } else if (std::strncmp(argv[i], "-QZWPIDNEXT ", 12) == 0) {
        } else if (std::strcmp(argv[i], "-serve") == 0 && !serve) {
            serve = true;
        } else {
            usage();
        }
    }
    if (serve == haveTopic) usage();
    if (serve) return qzhelp::serveHelpRequests(ownProgram(argv[0]));

    XtAppContext app;
    int xargc = 1;
    Widget top = XtVaOpenApplication(&app, "QZhelp", nullptr, 0, &xargc, argv, nullptr,
                                     applicationShellWidgetClass, nullptr);
    Widget xmDisplay = XmGetXmDisplay(XtDisplay(top));
    XtVaSetValues(xmDisplay, XmNdragInitiatorProtocolStyle, XmDRAG_NONE, XmNdragReceiverProtocolStyle, XmDRAG_NONE,
                  nullptr);
    return showPage(app, top, topic);
}
