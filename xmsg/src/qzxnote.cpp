// qzxnote: a message box with the words of its command line, optionally
// under a title of its own; OK, a key or the window manager's close ends it.
#include <X11/Intrinsic.h>
#include <Xm/DragDrop.h>
#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <Xm/Xm.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "NoteArgs.h"
#include "WindowPlace.h"
#include "widgets/ColorConverter.h"
#include "widgets/Dialogs.h"

namespace {

Widget appShell;
Widget errBox;

void usage() {
    std::fputs("Usage: qzxnote  [-Title title string ]\n", stderr);
    std::fputs("\t-Title              xnote dialog title string.\n"
               "                                             Must be a single string.\n",
               stderr);
    std::exit(1);
}

void quit(Widget, XtPointer, XtPointer) { std::exit(0); }

void keyQuit(Widget, XtPointer, XEvent*, Boolean*) { std::exit(0); }

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    XtAppContext app;
    appShell = XtVaAppInitialize(&app, "XRd", nullptr, 0, &argc, argv, nullptr, nullptr);
    zrInitColorConverter(app);
    Widget xmDisplay = XmGetXmDisplay(XtDisplay(appShell));
    XtVaSetValues(xmDisplay, XmNdragInitiatorProtocolStyle, XmDRAG_NONE, XmNdragReceiverProtocolStyle,
                  XmDRAG_NONE, nullptr);

    xmsg::NoteArgs note = xmsg::parseNoteArgs(argc, argv);
    if (note.usage) usage();

    Arg args[3];
    Cardinal n = 0;
    XmString messageString = XmStringCreateLocalized(const_cast<char*>(note.message.c_str()));
    XtSetArg(args[n], XmNmessageString, messageString);
    ++n;
    // Without -Title the box is titled as the operator reads it, not by
    // the toolkit with its shell's name ("Error_popup").
    XmString titleString = XmStringCreateLocalized(note.hasTitle ? const_cast<char*>(note.title.c_str())
                                                                 : _util_libMsg(1, 6, "Error"));
    XtSetArg(args[n], XmNdialogTitle, titleString);
    ++n;
    if (note.hasTitle) {
        if (int width = xmsg::noteBoxWidth(note)) {
            XtSetArg(args[n], XmNwidth, static_cast<Dimension>(width));
            ++n;
        }
    }
    errBox = XmCreateErrorDialog(appShell, const_cast<char*>("Error"), args, n);
    XmStringFree(messageString);
    XmStringFree(titleString);
    XtUnmanageChild(XmMessageBoxGetChild(errBox, XmDIALOG_CANCEL_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(errBox, XmDIALOG_HELP_BUTTON));
    XtAddCallback(errBox, XmNokCallback, quit, nullptr);
    XtAddEventHandler(errBox, KeyPressMask, False, keyQuit, nullptr);
    Widget shell = XtParent(errBox);
    Atom protocols = XmInternAtom(XtDisplay(shell), const_cast<char*>("WM_PROTOCOLS"), False);
    Atom deleteWindow = XmInternAtom(XtDisplay(shell), const_cast<char*>("WM_DELETE_WINDOW"), False);
    XmAddProtocolCallback(shell, protocols, deleteWindow, quit, nullptr);
    // Its application shell never shows: the box opens over the map program's window
    // that started the program putting it up, else in the middle of the
    // screen, rather than at the screen's corner.
    qzplace::placeOverMapOnFirstPopup(shell);

    XtManageChild(errBox);
    // Only the box shows: its application shell, a window of one pixel, would stand
    // at the screen's corner.
    XtVaSetValues(appShell, XmNmappedWhenManaged, False, nullptr);
    XtRealizeWidget(appShell);
    XResetScreenSaver(XtDisplay(appShell));
    XtAppMainLoop(app);
    return 0;
}
