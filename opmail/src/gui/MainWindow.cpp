// The main window: the menus, the list of the folder's text messages, and
// the folder kept in step with the mail that arrives while opmail runs.
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/Protocols.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <vector>

#include "widgets/Help.h"
#include "OpmailGui.h"

namespace {

// Only the first notice of a folder too large to list is shown.
bool toldTruncated = false;
// The folder could not be read, and the operator was told: not again until it
// has been read once more.
bool toldUnreadable = false;

void menusSensitive(bool on) {
    if (!menuBar) return;
    WidgetList kids = nullptr;
    Cardinal n = 0;
    XtVaGetValues(menuBar, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    for (Cardinal i = 0; i < n; ++i) XtSetSensitive(kids[i], on);
}

void fullLoadTimer(XtPointer, XtIntervalId*) {
    timeoutId = 0;
    if (LoadMailData(false) == MailFolder::loaded) {
        buildMessageList();
        armRefresh(static_cast<unsigned long>(data.refreshPeriod));
    }
}

}  // namespace

void setMailFileName() {
    mailFile = !actualMailFile.empty() ? actualMailFile : "/var/mail/" + userName;
    folder.setPath(mailFile);
}

void cancelRecordTimer(MessageRecord& r) {
    if (r.timerId) XtRemoveTimeOut(static_cast<XtIntervalId>(r.timerId));
    r.timerId = 0;
}

int LoadMailData(bool incremental) {
    if (!incremental && mainShell) {
        std::string title = std::string(msg(71, "Mail: ")) + mailFile.substr(0, 150);
        XtVaSetValues(mainShell, XmNtitle, title.c_str(), nullptr);
    }
    File_Open_Error = false;
    if (!incremental) {
        for (MessageRecord& r : folder.records()) cancelRecordTimer(r);
    }
    int rc = folder.load(incremental);
    if (rc == MailFolder::cannotOpen && folder.missing()) {
        // No mail was delivered yet: the folder is empty, not broken.
        for (MessageRecord& r : folder.records()) cancelRecordTimer(r);
        folder.clear();
        toldUnreadable = false;
        return MailFolder::loaded;
    }
    if (rc == MailFolder::cannotOpen) {
        File_Open_Error = true;
        // Said once; the folder is tried again quietly until it can be read.
        if (!toldUnreadable) {
            toldUnreadable = true;
            showError(msg(70, "Error reading mail file or mail file not found.\n"));
        } else {
            if (timeoutId) XtRemoveTimeOut(timeoutId);
            timeoutId = XtAppAddTimeOut(appContext, static_cast<unsigned long>(data.refreshPeriod), fullLoadTimer,
                                        nullptr);
        }
        return rc;
    }
    toldUnreadable = false;
    if (folder.footerError()) fputs(msg(72, "Error reading the message footer.\n"), stderr);
    if (folder.truncated() && !toldTruncated) {
        toldTruncated = true;
        showError(msg(91, "The folder holds more than 1000 messages.\n"), msg(92, "Only the first 1000 are listed."));
    }
    return rc;
}

int selectedPosition() {
    int* pos = nullptr;
    int count = 0;
    if (!messageList || !XmListGetSelectedPos(messageList, &pos, &count) || count < 1) return 0;
    int p = pos[0];
    XtFree(reinterpret_cast<char*>(pos));
    return p;
}

void buildMessageList() {
    if (!messageList) return;
    int selected = selectedPosition();
    XmListDeleteAllItems(messageList);
    std::vector<std::string> lines = folder.listLines();
    std::vector<XmString> items;
    items.reserve(lines.size());
    for (const std::string& l : lines) items.push_back(XmStringCreateLocalized(const_cast<char*>(l.c_str())));
    if (!items.empty()) XmListAddItemsUnselected(messageList, items.data(), static_cast<int>(items.size()), 0);
    for (XmString s : items) XmStringFree(s);
    if (selected > 0 && selected <= static_cast<int>(lines.size())) XmListSelectPos(messageList, selected, False);
}

void armRefresh(unsigned long ms) {
    if (timeoutId) XtRemoveTimeOut(timeoutId);
    timeoutId = XtAppAddTimeOut(appContext, ms, refreshMailData, nullptr);
}

void refreshMailData(XtPointer, XtIntervalId*) {
    timeoutId = 0;
    if (Activity) {
        armRefresh(10000);
        return;
    }
    menusSensitive(false);
    size_t before = folder.records().size();
    int rc = LoadMailData(true);
    if (rc == MailFolder::cannotOpen) {
        // The load said so, once, and tries again by itself: no notice of a
        // changed folder each time round.
        for (MessageRecord& r : folder.records()) cancelRecordTimer(r);
        folder.clear();
        buildMessageList();
        menusSensitive(true);
        return;
    }
    if (rc != MailFolder::loaded) {
        for (MessageRecord& r : folder.records()) cancelRecordTimer(r);
        folder.clear();
        showError(msg(75, "The current folder has changed.\n"), msg(76, "The folder will be loaded again."));
        LoadMailData(false);
        buildMessageList();
    } else if (folder.records().size() != before) {
        buildMessageList();
    }
    armRefresh(static_cast<unsigned long>(data.refreshPeriod));
    menusSensitive(true);
}

void refreshNow() {
    if (timeoutId) XtRemoveTimeOut(timeoutId);
    timeoutId = 0;
    refreshMailData(nullptr, nullptr);
}

void OkError(Widget, XtPointer, XtPointer) {
    if (!File_Open_Error) return;
    if (timeoutId) XtRemoveTimeOut(timeoutId);
    timeoutId = XtAppAddTimeOut(appContext, static_cast<unsigned long>(data.refreshPeriod), fullLoadTimer, nullptr);
}

Widget createMainWindow(Widget shell) {
    static char geometry[64];   // the shell keeps the pointer
    snprintf(geometry, sizeof geometry, "%04dx%04d+%04d+%04d", data.mainWindowWidth, data.mainWindowHeight,
             data.mainWindowX, data.mainWindowY);
    XtVaSetValues(shell, XmNtitle, msg(1, "Mail"), XmNiconName, msg(1, "Mail"), XmNgeometry, geometry, nullptr);

    Widget form = XtVaCreateManagedWidget("mainWindowPaned", xmFormWidgetClass, shell, XmNunitType, XmPIXELS,
                                          XmNwidth, 720, XmNheight, 460, XmNx, 10, XmNy, 10, nullptr);
    menuBar = createMenuBar(form);

    Widget file = addMenu(menuBar, msg(8, "File"), 'i');
    addMenuItem(file, msg(2, "Open..."), 'O', openLoadDialog);
    addMenuItem(file, msg(3, "Save..."), 'S', openSaveDialog);
    addMenuItem(file, msg(4, "Copy into..."), 'C', openCopyDialog);
    addMenuItem(file, msg(5, "Move into..."), 'M', openMoveDialog);
    addMenuItem(file, msg(6, "Print"), 'P', printMessage);
    addMenuItem(file, msg(7, "Exit"), 'E', activateCB_menu1_p1_b6);
    Widget view = addMenu(menuBar, msg(9, "View"), 'w');
    addMenuItem(view, msg(9, "View"), 'V', viewMessage);
    Widget del = addMenu(menuBar, msg(10, "Delete"), 'D');
    addMenuItem(del, msg(10, "Delete"), 'D', deleteMessage);
    Widget compose = addMenu(menuBar, msg(13, "Compose"), 'C');
    addMenuItem(compose, msg(11, "New..."), 'N', composeNew);
    addMenuItem(compose, msg(12, "Reply..."), 'R', composeReply);
    Widget help = addMenu(menuBar, msg(14, "Help"), 'H', true);
    addMenuItem(help, msg(14, "Help"), 'H', help_CB, const_cast<char*>("mail/mail_help"));

    XmString t = XmStringCreateLocalized(const_cast<char*>(msg(15, "Messages")));
    Widget label = XtVaCreateManagedWidget("messagesLabel", xmLabelWidgetClass, form, XmNlabelString, t,
                                           XmNalignment, XmALIGNMENT_BEGINNING, XmNtopAttachment, XmATTACH_FORM,
                                           XmNtopOffset, 40, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10,
                                           nullptr);
    XmStringFree(t);
    Arg args[12];
    int n = 0;
    XtSetArg(args[n], XmNselectionPolicy, XmSINGLE_SELECT), ++n;
    XtSetArg(args[n], XmNvisibleItemCount, 1), ++n;
    XtSetArg(args[n], XmNlistSizePolicy, XmCONSTANT), ++n;
    XtSetArg(args[n], XmNscrollBarDisplayPolicy, XmSTATIC), ++n;
    XtSetArg(args[n], XmNwidth, 720), ++n;
    XtSetArg(args[n], XmNheight, 370), ++n;
    messageList = XmCreateScrolledList(form, const_cast<char*>("messageList"), args, n);
    XtVaSetValues(XtParent(messageList), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, label, XmNtopOffset, 10,
                  XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM,
                  XmNrightOffset, 10, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10, nullptr);
    XtAddCallback(messageList, XmNdefaultActionCallback, viewClicked, nullptr);
    XtManageChild(messageList);

    closeFromWindowManager(shell, activateCB_menu1_p1_b6);
    XtAddCallback(shell, XmNdestroyCallback, activateCB_menu1_p1_b6, nullptr);
    setMailFileName();
    return form;
}
