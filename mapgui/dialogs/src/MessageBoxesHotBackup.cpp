// The box "Waiting for HOT BACKUP to complete." over the active map window
// while the program is paused: no buttons, no local loop; the model takes it
// down on resume.
#include <Xm/MessageB.h>

#include "DialogArgs.h"
#include "MessageBoxesWait.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "dialogs/MessageBoxes.h"
#include "qzcat.h"
#include "widgets/Create.h"
#include "widgets/Dialogs.h"
#include "widgets/MainWin.h"
#include "widgets/WidgetShield.h"

Widget hotBackupDialog = nullptr;

namespace {

void hotBackupGoneCB(Widget w, XtPointer, XtPointer) {
    if (hotBackupDialog == w) hotBackupDialog = nullptr;
}

}  // namespace

int showHotBackupWait() {
    widgetArgCnt = 0;
    if (dlgargs::unattended()) return 0;
    // A second pause while the box is up keeps the one box.
    if (hotBackupDialog != nullptr) return 0;
    MainWindow* mainWindow = _displayShellPtr != nullptr ? _displayShellPtr->mainWindow() : nullptr;
    Main_win* active = mainWindow != nullptr ? MainWindow::activeMainWin(mainWindow) : nullptr;
    Widget mapWidget = active != nullptr ? active->mapWidget() : nullptr;
    if (mapWidget == nullptr) return 1;

    createMessageCursor(mapWidget);
    placeAtPointer(mapWidget);
    dlgargs::push(XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    dlgargs::push(XmNdefaultButtonType, XmDIALOG_NONE);
    dlgargs::push(XmNdialogTitle, reinterpret_cast<XtArgVal>(_qzwWaiting));
    dlgargs::push(XmNdeleteResponse, XmDO_NOTHING);
    Widget box = CreateErrorDialog(mapWidget, "Waiting", _qzwMsg(5, 417, "Waiting for HOT BACKUP to complete."), 1);
    widgetArgCnt = 0;
    if (box == nullptr) return 1;
    hotBackupDialog = box;
    // Destroyed with the map window, the box is no longer the one up.
    XtAddCallback(box, XmNdestroyCallback, hotBackupGoneCB, nullptr);
    for (unsigned char child : {XmDIALOG_OK_BUTTON, XmDIALOG_HELP_BUTTON, XmDIALOG_CANCEL_BUTTON})
        if (Widget b = XmMessageBoxGetChild(box, child)) XtUnmanageChild(b);
    XtManageChild(box);
    Display* dpy = XtDisplay(box);
    if (XtIsRealized(XtParent(box)) && messageModalCursor != 0)
        XDefineCursor(dpy, XtWindow(XtParent(box)), messageModalCursor);
    if (XtIsRealized(box) && messageModalCursor != 0) XDefineCursor(dpy, XtWindow(box), messageBoxPointer(dpy));
    ProcessPendingEvents();
    return 0;
}

void closeHotBackupWait() {
    if (hotBackupDialog == nullptr) return;
    Widget box = hotBackupDialog;
    XSync(XtDisplay(box), False);
    XtRemoveCallback(box, XmNdestroyCallback, hotBackupGoneCB, nullptr);
    hotBackupDialog = nullptr;
    wsDestroyWidget("nl_Error", __LINE__, "XtDestroyWidget", box);
}
