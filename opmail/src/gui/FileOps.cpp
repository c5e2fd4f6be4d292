// The File and Delete menus: another folder opened, the selected message
// saved, copied or moved with its image packets, printed, deleted.
#include <Xm/DialogS.h>
#include <Xm/FileSB.h>
#include <Xm/List.h>
#include <Xm/Xm.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "widgets/Help.h"
#include "MailSending.h"
#include "MessageFiles.h"
#include "OpmailGui.h"
#include "qzfdio.h"

namespace {

struct Operation {
    int headline;
    const char* headlineText;
    const char* mode;
    bool move;
};
const Operation kSave = {29, "Unable to save message.", "w", false};
const Operation kCopy = {30, "Unable to copy message.", "a", false};
const Operation kMove = {31, "Unable to move message", "a", true};

void setLabel(Widget w, const char* resource, int number, const char* text) {
    XmString s = XmStringCreateLocalized(const_cast<char*>(msg(number, text)));
    XtVaSetValues(w, resource, s, nullptr);
    XmStringFree(s);
}

void dialogOk(Widget w, XtPointer client, XtPointer call) {
    auto* cb = static_cast<XmFileSelectionBoxCallbackStruct*>(call);
    char* path = nullptr;
    if (!XmStringGetLtoR(cb->value, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &path)) path = nullptr;
    std::string chosen = path ? path : "";
    XtFree(path);
    auto ok = reinterpret_cast<void (*)(const std::string&)>(client);
    // The dialog goes before the work, so an error box stands over the main window.
    XtDestroyWidget(XtParent(w));
    ok(chosen);
}

void dialogCancel(Widget w, XtPointer, XtPointer) { XtDestroyWidget(XtParent(w)); }

void writeOp(const Operation& op, const std::string& path) {
    setBusy(true);
    Activity = true;
    int pos = selectedPosition();
    int rc = writeSelectedMessage(folder, pos, path, op.mode);
    if (rc != writeOk) {
        const char* detail = rc == writeCannotOpen ? msg(28, "Error opening file.\n")
                             : rc <= writePacketUnreadable ? msg(26, "Error getting message.\n")
                                                           : msg(27, "Error writing message to file.\n");
        showError(detail, msg(op.headline, op.headlineText));
    } else if (op.move) {
        int i = folder.recordAt(pos);
        if (i >= 0) {
            const MessageRecord m = folder.records()[static_cast<size_t>(i)];
            for (MessageRecord& r : folder.records())
                if (&r == &folder.records()[static_cast<size_t>(i)] || (m.nPkt != 0 && r.type == 'i' && r.ID == m.ID))
                    cancelRecordTimer(r);
            folder.markDeleted(pos);
        }
    }
    buildMessageList();
    Activity = false;
    setBusy(false);
}

void OkSave(const std::string& path) { writeOp(kSave, path); }
void OkCopy(const std::string& path) { writeOp(kCopy, path); }
void OkMove(const std::string& path) { writeOp(kMove, path); }

void OkLoad(const std::string& path) {
    setBusy(true);
    if (!isReadableFile(path)) {
        showError(msg(24, "File not found.\n"), msg(25, "Unable to load mail file."));
        setBusy(false);
        return;
    }
    actualMailFile = path.substr(0, 299);
    Activity = true;
    if (!folder.records().empty()) {
        for (MessageRecord& r : folder.records()) cancelRecordTimer(r);
        if (folder.rewrite() != MailFolder::rewritten)
            showError(msg(73, "Error in temporary file.\n"), msg(74, "Error actualizing mail file data.\n"));
    }
    setMailFileName();
    folder.clear();
    int rc = LoadMailData(false);
    buildMessageList();
    if (timeoutId) XtRemoveTimeOut(timeoutId);
    timeoutId = 0;
    if (rc == MailFolder::loaded) armRefresh(static_cast<unsigned long>(data.refreshPeriod));
    Activity = false;
    setBusy(false);
}

bool needSelection() {
    if (selectedPosition() > 0) return true;
    showError(msg(22, "No messages selected.\n"));
    return false;
}

}  // namespace

Widget fileDialog(Widget parent, void (*ok)(const std::string&)) {
    setBusy(true);
    Widget shell = XtVaCreatePopupShell("shell", xmDialogShellWidgetClass, parent, XmNx, 100, XmNy, 50,
                                        XmNdeleteResponse, XmDESTROY, nullptr);
    XmString title = XmStringCreateLocalized(const_cast<char*>(msg(23, "File Selection")));
    XmString mask = XmStringCreateLocalized(const_cast<char*>("*"));
    Widget box = XtVaCreateWidget("fileSelectionBox", xmFileSelectionBoxWidgetClass, shell, XmNdialogTitle, title,
                                  XmNwidth, 810, XmNheight, 650, XmNdirMask, mask, XmNdialogStyle,
                                  XmDIALOG_FULL_APPLICATION_MODAL, XmNautoUnmanage, False, XmNresizePolicy,
                                  XmRESIZE_NONE, nullptr);
    XmStringFree(title);
    XmStringFree(mask);
    setLabel(box, XmNfilterLabelString, 35, "Filter");
    setLabel(box, XmNapplyLabelString, 35, "Filter");
    setLabel(box, XmNdirListLabelString, 36, "Directories");
    setLabel(box, XmNfileListLabelString, 37, "Files");
    setLabel(box, XmNselectionLabelString, 38, "Selection");
    setLabel(box, XmNokLabelString, 39, "OK");
    setLabel(box, XmNcancelLabelString, 40, "Cancel");
    setLabel(box, XmNhelpLabelString, 14, "Help");
    Widget list = XmFileSelectionBoxGetChild(box, XmDIALOG_LIST);
    if (list) XtVaSetValues(XtParent(list), XmNscrollBarDisplayPolicy, XmSTATIC, nullptr);
    XtAddCallback(box, XmNokCallback, dialogOk, reinterpret_cast<XtPointer>(ok));
    XtAddCallback(box, XmNcancelCallback, dialogCancel, nullptr);
    XtAddCallback(box, XmNhelpCallback, help_CB, const_cast<char*>("QZW/Dialogs/filesel.dbx"));
    registerDialog(box);
    XtManageChild(box);
    setBusy(false);
    return box;
}

void openLoadDialog(Widget, XtPointer, XtPointer) { fileDialog(mainShell, OkLoad); }

void openSaveDialog(Widget, XtPointer, XtPointer) {
    if (needSelection()) fileDialog(mainShell, OkSave);
}

void openCopyDialog(Widget, XtPointer, XtPointer) {
    if (needSelection()) fileDialog(mainShell, OkCopy);
}

void openMoveDialog(Widget, XtPointer, XtPointer) {
    if (needSelection()) fileDialog(mainShell, OkMove);
}

void deleteMessage(Widget, XtPointer, XtPointer) {
    setBusy(true);
    Activity = true;
    int pos = selectedPosition();
    int i = folder.recordAt(pos);
    if (i < 0) {
        showError(msg(22, "No messages selected.\n"));
    } else {
        const MessageRecord m = folder.records()[static_cast<size_t>(i)];
        for (size_t k = 0; k < folder.records().size(); ++k) {
            MessageRecord& r = folder.records()[k];
            if (k == static_cast<size_t>(i) || (m.nPkt != 0 && r.type == 'i' && r.ID == m.ID)) cancelRecordTimer(r);
        }
        folder.markDeleted(pos);
        XmListDeselectAllItems(messageList);
        buildMessageList();
    }
    Activity = false;
    setBusy(false);
}

void printMessage(Widget, XtPointer, XtPointer) {
    setBusy(true);
    Activity = true;
    int i = folder.recordAt(selectedPosition());
    std::string text;
    if (i < 0) {
        showError(msg(22, "No messages selected.\n"));
    } else if (folder.messageText(static_cast<size_t>(i), &text)) {
        text = cutAtFooter(text);
        std::string path = runDir + "/printXXXXXX";
        int fd = mkstemp(&path[0]);
        bool written = fd >= 0 && QZwriteFull(fd, text.data(), text.size());
        if (fd >= 0 && close(fd) != 0) written = false;
        std::vector<std::string> argv;
        if (!written) {
            showError(msg(17, "Unable to create temporary file\n."), msg(34, "Unable to print message."));
        } else if (!printCommand(data.printCommandLine ? data.printCommandLine : "",
                                 data.defaultPrinter ? data.defaultPrinter : "", path, &argv)) {
            showError(msg(33, "Invalid print command line.\n"), msg(34, "Unable to print message."));
        } else {
            runWithInput(argv, "");
        }
        if (fd >= 0) unlink(path.c_str());
    } else {
        fputs(msg(85, " Error trying to read mail file.\n"), stderr);
    }
    Activity = false;
    setBusy(false);
}
