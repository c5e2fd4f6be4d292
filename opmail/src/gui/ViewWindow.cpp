// The view window: the selected message's text and, when it announces a
// picture, the picture rebuilt from its packets. Packets that have not all
// arrived get "timeOut" seconds before the picture is declared lost.
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PanedW.h>
#include <Xm/PushB.h>
#include <Xm/ScrolledW.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <cstdio>

#include "ImagePackets.h"
#include "MessageFiles.h"
#include "OpmailGui.h"
#include "WheelScroll.h"

namespace {

// Shows the selected message in a single window, built on first use and kept from then on.
// viewMessage drives the rest: it finds the selected record, pops the window up and, for a record
// with packets, decides whether the picture can be built, is still awaited or is lost. That
// outcome picks both the picture pane's content and the error shown. The widgets and the pixmap
// are shared by the functions below, while the wait for packets is kept in the record, so closing
// the window does not end it.
Widget viewShell = nullptr, viewForm = nullptr, viewText = nullptr, viewImageArea = nullptr, viewImageLabel = nullptr;
Pixmap viewPixmap = 0;

// The widgets and the pixmap stay in place, so the next viewMessage can reuse them.
void closeView(Widget, XtPointer, XtPointer) { popdownShell(viewForm); }

void createViewWindow() {
    viewShell = XtVaCreatePopupShell("shell", xmDialogShellWidgetClass, mainShell, XmNtitle,
                                     msg(69, "Mail Tool - View"), XmNwidth, data.viewWindowWidth, XmNheight,
                                     data.viewWindowHeight, XmNx, data.viewWindowX, XmNy, data.viewWindowY,
                                     // Its text scrolls: it may stand shorter
                                     // below the main window's menu bar.
                                     XmNminHeight, kLeastWindowHeight, nullptr);
    closeFromWindowManager(viewShell, closeView);
    // Left unmanaged, because managing the child of a Motif dialog shell is what brings the window
    // up, and its children are still to be made.
    viewForm = XtVaCreateWidget("viewForm", xmFormWidgetClass, viewShell, XmNwidth, 690, XmNheight, 550,
                                XmNfractionBase, 100, nullptr);
    registerDialog(viewForm);
    XmString close = XmStringCreateLocalized(const_cast<char*>(msg(46, "Close")));
    // With a fraction base of 100 the button spans 45 to 55 percent of the width, so it stays
    // centred when the window is resized.
    Widget button = XtVaCreateManagedWidget("pushButton", xmPushButtonWidgetClass, viewForm, XmNlabelString, close,
                                            XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 45,
                                            XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 55,
                                            XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 15, nullptr);
    XmStringFree(close);
    XtAddCallback(button, XmNactivateCallback, closeView, nullptr);
    Widget sep = XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, viewForm, XmNleftAttachment,
                                         XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                         XmATTACH_FORM, XmNbottomOffset, 60, nullptr);
    Widget paned = XtVaCreateManagedWidget("paned", xmPanedWindowWidgetClass, viewForm, XmNtopAttachment,
                                           XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                           XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, sep,
                                           nullptr);
    viewText = textPane(paned, "viewText", false);
    viewImageArea = imagePane(paned, 250);
}

// Destroying a label does not free the pixmap it was given, so that is released separately. Both
// handles are cleared, which makes a repeated call harmless.
void removeViewImage() {
    if (viewImageLabel) XtDestroyWidget(viewImageLabel);
    viewImageLabel = nullptr;
    if (viewPixmap) XFreePixmap(XtDisplay(mainShell), viewPixmap);
    viewPixmap = 0;
}

// Null just empties the pane. The old picture goes first in either case, so a failed conversion
// cannot leave another message's picture beside this text.
void showViewImage(const IndexedPicture* pic) {
    removeViewImage();
    if (!pic) return;
    viewPixmap = pictureToPixmap(viewImageArea, *pic);
    if (!viewPixmap) {
        showError(msg(57, "Error manipulating image.\n"));
        return;
    }
    viewImageLabel = XtVaCreateManagedWidget("viewImage", xmLabelWidgetClass, viewImageArea, XmNlabelType, XmPIXMAP,
                                             XmNlabelPixmap, viewPixmap, XmNmarginWidth, 0, XmNmarginHeight, 0,
                                             XmNborderWidth, 0, XmNhighlightThickness, 0, nullptr);
    // The picture is made after the pane: it hands the wheel on from now.
    qzx::scrollByWheel(viewImageArea);
}

// Only the record changes here. The verdict appears at the next viewMessage, which counts the
// packets again before it looks at timedOut.
void markTimeOut(XtPointer client, XtIntervalId*) {
    // The record may have moved in the table since; find it by its offset.
    long seek = reinterpret_cast<long>(client);
    for (MessageRecord& r : folder.records())
        if (r.type == 't' && r.seekNumber == seek) {
            r.timedOut = true;
            // The timer is spent once it fires. viewMessage tests timerId before timedOut, so an
            // old id would keep the answer at incomplete for good.
            r.timerId = 0;
        }
}

}  // namespace

void viewMessage(Widget, XtPointer, XtPointer) {
    setBusy(true);
    // Activity and the busy state are both undone on each way out, the early return included.
    Activity = true;
    int i = folder.recordAt(selectedPosition());
    if (i < 0) {
        showError(msg(22, "No messages selected.\n"));
        Activity = false;
        setBusy(false);
        return;
    }
    if (!viewShell) createViewWindow();
    // Emptied before the text is read, so if messageText fails the pane is blank instead of
    // showing the previous message.
    XmTextSetString(viewText, const_cast<char*>(""));
    popupShell(viewForm, XtGrabNone);
    MessageRecord& m = folder.records()[static_cast<size_t>(i)];
    m.status = 'R';
    enum { none, built, incomplete, lost, failed } result = none;
    int present = 0;
    if (m.nPkt >= 1) {
        // The packets are records of their own, type 'i' with the message's ID, and are marked
        // read together with it.
        for (MessageRecord& r : folder.records())
            if (r.type == 'i' && r.ID == m.ID) r.status = 'R';
        present = packetsPresent(folder, static_cast<size_t>(i));
        if (present >= m.nPkt) {
            if (m.timerId) cancelRecordTimer(m);
            // Late packets overturn an earlier lost verdict.
            m.timedOut = false;
            std::vector<uint8_t> gif;
            IndexedPicture pic;
            // Decoding is tried only when the packets were joined; a failure of either step ends
            // as failed.
            if (imageBytes(folder, static_cast<size_t>(i), &gif) == imageBuilt &&
                decodeGif87(gif.data(), gif.size(), &pic) == gifRead) {
                showViewImage(&pic);
                result = built;
            } else {
                showViewImage(nullptr);
                result = failed;
            }
        } else {
            // A running timer means wait, a spent one means lost, and neither means this is the
            // first look. With timeOut at 600, a view at 0 seconds starts the wait, one at 300
            // still says incomplete and one at 700 says lost.
            if (m.timerId) {
                result = incomplete;
            } else if (m.timedOut) {
                result = lost;
            } else {
                // Xt counts in milliseconds, so 600 becomes 600000. The offset travels inside the
                // pointer value, which leaves nothing to free.
                m.timerId = XtAppAddTimeOut(appContext, static_cast<unsigned long>(data.timeOut) * 1000, markTimeOut,
                                            reinterpret_cast<XtPointer>(m.seekNumber));
                result = incomplete;
            }
            showViewImage(nullptr);
        }
    } else {
        showViewImage(nullptr);
    }
    std::string text;
    if (folder.messageText(static_cast<size_t>(i), &text))
        XmTextSetString(viewText, const_cast<char*>(cutAtFooter(text).c_str()));
    else
        fputs(msg(85, " Error trying to read mail file.\n"), stderr);
    int total = m.nPkt;
    if (result == incomplete || result == lost) {
        char line[512];
        // With 2 of 3 packets present this reads "There are 1 of 3 packets missing."
        snprintf(line, sizeof line, "%s\nThere are %d of %d packets missing.\n",
                 result == incomplete ? msg(41, "Image is incomplete.\nUnable to build image")
                                      : msg(42, "Image can not be build.\nPlease, Discard mail item.\n"),
                 total - present, total);
        showError(line);
        Activity = false;
        refreshNow();
    } else {
        if (result == failed) showError(msg(21, "Unable to build Image."));
        buildMessageList();
        Activity = false;
    }
    setBusy(false);
}

void viewClicked(Widget w, XtPointer client, XtPointer call) {
    auto* cb = static_cast<XmListCallbackStruct*>(call);
    // False selects the row without calling the list's selection callbacks. The row must be
    // selected first, because viewMessage takes its record from the selection.
    if (cb) XmListSelectPos(messageList, cb->item_position, False);
    viewMessage(w, client, call);
}
