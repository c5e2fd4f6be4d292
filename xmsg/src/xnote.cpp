// xnote: an error box with the words of its command line that beeps until
// the operator reacts (or a given number of times); Cancel only silences it.
#include <X11/Intrinsic.h>
#include <Xm/DragDrop.h>
#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>

#include <clocale>
#include <cstdlib>

#include "NoteArgs.h"
#include "WindowPlace.h"
#include "widgets/ColorConverter.h"
#include "widgets/Dialogs.h"

namespace {

struct Resources {
    int beepInterval;
    int beepVolume;
    Boolean resetScreenSaver;
};

XtResource resource_table[] = {
    {const_cast<char*>("beepInterval"), const_cast<char*>("BeepInterval"), XtRInt, sizeof(int),
     XtOffsetOf(Resources, beepInterval), XtRString, const_cast<char*>("1000")},
    {const_cast<char*>("beepVolume"), const_cast<char*>("BeepVolume"), XtRInt, sizeof(int),
     XtOffsetOf(Resources, beepVolume), XtRString, const_cast<char*>("100")},
    {const_cast<char*>("resetScreenSaver"), const_cast<char*>("ResetScreenSaver"), XtRBoolean, sizeof(Boolean),
     XtOffsetOf(Resources, resetScreenSaver), XtRString, const_cast<char*>("False")},
};

Resources resources;
int numBeeps = 0;
int Interval = 1000;
bool Quiet = false;
int beepCount = 1;
Widget appShell;
XtAppContext app;
Widget errBox;
Display* BeepDisplay;

void quit(Widget, XtPointer, XtPointer) { std::exit(0); }

void quiet_CB(Widget, XtPointer, XtPointer) { Quiet = true; }

// XBell refuses a percentage outside -100..100 with an X error that would
// end the program, so a resource beyond it is held to the nearest end.
int volume() {
    return resources.beepVolume < -100 ? -100 : resources.beepVolume > 100 ? 100 : resources.beepVolume;
}

void beep_CB(XtPointer, XtIntervalId*) {
    XBell(BeepDisplay, volume());
    if (resources.resetScreenSaver) XResetScreenSaver(BeepDisplay);
    XFlush(BeepDisplay);
    if (Quiet) return;
    if (numBeeps == 0 || beepCount < numBeeps) XtAppAddTimeOut(app, Interval, beep_CB, nullptr);
    if (numBeeps != 0) ++beepCount;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    appShell = XtVaAppInitialize(&app, "XRd", nullptr, 0, &argc, argv, nullptr, nullptr);
    // The option is looked for among the words the toolkit left, so that its
    // own options never shift where the message begins.
    xmsg::BeepArgs beep = xmsg::parseBeepArgs(argc, argv);
    numBeeps = beep.numBeeps;
    zrInitColorConverter(app);
    Widget xmDisplay = XmGetXmDisplay(XtDisplay(appShell));
    XtVaSetValues(xmDisplay, XmNdragInitiatorProtocolStyle, XmDRAG_NONE, XmNdragReceiverProtocolStyle,
                  XmDRAG_NONE, nullptr);
    XtGetApplicationResources(appShell, &resources, resource_table, XtNumber(resource_table), nullptr, 0);
    Interval = resources.beepInterval > 0 ? resources.beepInterval : 0;
    BeepDisplay = XtDisplay(appShell);

    XmString messageString = XmStringCreateLocalized(const_cast<char*>(beep.message.c_str()));
    // Titled as the operator reads it: without a title the toolkit would
    // show the shell's name ("Error_popup").
    XmString titleString = XmStringCreateLocalized(_util_libMsg(1, 6, "Error"));
    Arg args[2];
    XtSetArg(args[0], XmNmessageString, messageString);
    XtSetArg(args[1], XmNdialogTitle, titleString);
    errBox = XmCreateErrorDialog(appShell, const_cast<char*>("Error"), args, 2);
    XmStringFree(messageString);
    XmStringFree(titleString);
    XtUnmanageChild(XmMessageBoxGetChild(errBox, XmDIALOG_HELP_BUTTON));
    XtAddCallback(errBox, XmNokCallback, quit, nullptr);
    Widget cancel = XmMessageBoxGetChild(errBox, XmDIALOG_CANCEL_BUTTON);
    XtRemoveAllCallbacks(errBox, XmNcancelCallback);
    XtRemoveAllCallbacks(cancel, XmNactivateCallback);
    XtAddCallback(errBox, XmNcancelCallback, quiet_CB, nullptr);
    XtAddCallback(cancel, XmNactivateCallback, quiet_CB, nullptr);

    XtAppAddTimeOut(app, Interval, beep_CB, nullptr);

    // Over the map program's window whose menu started the program putting
    // it up, else in the middle of the screen, rather than at its corner.
    qzplace::placeOverMapOnFirstPopup(XtParent(errBox));
    XtManageChild(errBox);
    // Only the box shows: its application shell, a window of one pixel, would stand at
    // the screen's corner, where a key given to it reaches no button.
    XtVaSetValues(appShell, XmNmappedWhenManaged, False, nullptr);
    XtRealizeWidget(appShell);
    XResetScreenSaver(BeepDisplay);
    Widget shell = XtParent(errBox);
    Atom protocols = XmInternAtom(XtDisplay(shell), const_cast<char*>("WM_PROTOCOLS"), False);
    Atom deleteWindow = XmInternAtom(XtDisplay(shell), const_cast<char*>("WM_DELETE_WINDOW"), False);
    XmAddProtocolCallback(shell, protocols, deleteWindow, quit, nullptr);
    XtAppMainLoop(app);
    return 0;
}
