/*
 * Builds the audit window and moves records from the feed into its text, or into a saved copy, in
 * short passes of an Xt work procedure. A reading and a saving share the one feed and the one work
 * procedure, so starting either first stops what is under way; an open save descriptor is what
 * tells a pass to write bytes instead of showing text. The menu callbacks get the viewer as client
 * data and call its actions. Criteria are edited in a dialog and take effect on the whole file
 * through a fresh reading. Unmapping the window stops the work and hands the viewer to its owner
 * for deletion from a timeout.
 */
#include "AuditViewer.h"

#include <Xm/CascadeB.h>
#include <Xm/DialogS.h>
#include <Xm/FileSB.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/MainW.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>
#include <X11/keysym.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "AuditOutput.h"
#include "ButtonRow.h"
#include "MessageBoxes.h"
#include "ProfileLines.h"
#include "SettingsSteps.h"
#include "widgets/Help.h"

namespace zrsadmin {

namespace {

const char* msg(int n, const char* text) { return adminText(n, text); }

// One pass of the event loop takes about this long, the text's insertion
// included, so input between passes is answered at once.
const auto kSliceTime = std::chrono::milliseconds(20);
// The clock is looked at between batches, never inside one, so this size bounds how far a pass can
// overrun its time. A much larger batch would make the window lag; a much smaller one would spend
// more on the checks.
const size_t kSliceRecords = 500;

// The text widget reallocates its whole buffer on every insertion. A
// buffer the allocator has mapped on its own grows by the kernel, without
// a copy; but the allocator raises the size it maps from as large blocks
// (the slices) are freed, and a text below that size is then copied on
// each insertion, tens of milliseconds for a long log, while input waits.
// A fixed size keeps large buffers mapped.
void keepLargeBuffersMapped() {
    // The static makes the call once per process, by the first viewer made. The threshold is 1 <<
    // 20 bytes, or 1 MiB, and setting it by hand also stops the allocator from adjusting it.
    static const bool done = mallopt(M_MMAP_THRESHOLD, 1 << 20) != 0;
    (void)done;
}

XmString xms(const std::string& s) { return XmStringCreateLocalized(const_cast<char*>(s.c_str())); }

// The caption serves as both widget name and label. The widget keeps its own copy of the label
// string, so the string is freed here. A null callback leaves the item without an action.
Widget item(Widget menu, const char* caption, char mnemonic, XtCallbackProc cb, XtPointer data) {
    XmString s = xms(caption);
    Widget w = XtVaCreateManagedWidget(caption, xmPushButtonWidgetClass, menu, XmNlabelString, s, XmNmnemonic,
                                       static_cast<KeySym>(mnemonic), nullptr);
    XmStringFree(s);
    if (cb) XtAddCallback(w, XmNactivateCallback, cb, data);
    return w;
}

// The menu is created before its cascade button because the button is tied to it through
// XmNsubMenuId. The returned menu is the parent for the items.
Widget pulldown(Widget bar, const char* name, const char* caption, char mnemonic) {
    Widget menu = XmCreatePulldownMenu(bar, const_cast<char*>(name), nullptr, 0);
    XmString s = xms(caption);
    XtVaCreateManagedWidget(caption, xmCascadeButtonWidgetClass, bar, XmNlabelString, s, XmNmnemonic,
                            static_cast<KeySym>(mnemonic), XmNsubMenuId, menu, nullptr);
    XmStringFree(s);
    return menu;
}

// Stretches the widget across the form, under top. A null top means the first row, which hangs
// from the form's own upper edge.
void below(Widget w, Widget top) {
    XtVaSetValues(w, XmNtopAttachment, top ? XmATTACH_WIDGET : XmATTACH_FORM, XmNtopWidget, top, XmNtopOffset, 10,
                  XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 5, XmNrightAttachment, XmATTACH_FORM,
                  XmNrightOffset, 5, nullptr);
}

// A row of Apply-like, Cancel and Help under the widget, at the form's foot.
std::vector<Widget> footButtons(Widget dialog, Widget top, const char* okName, const std::string& ok,
                                const char* helpTopic) {
    // The buttons come back in the order Apply-like, Cancel, Help. Help is already connected; the
    // caller connects the first two. The topic pointer is kept as client data until Help is
    // pressed, so it must outlive the dialog, as a string literal does.
    Widget row = XtVaCreateManagedWidget("buttons", xmFormWidgetClass, dialog, XmNfractionBase, 100, XmNheight, 40,
                                         nullptr);
    below(row, top);
    XtVaSetValues(row, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 5, nullptr);
    std::vector<Widget> b =
        makeButtonRow(row, {{okName, ok}, {"Cancel", msg(3, "Cancel")}, {"Help", msg(10, "Help")}});
    XtAddCallback(b[2], XmNactivateCallback, help_CB, const_cast<char*>(helpTopic));
    return b;
}

}  // namespace

AuditViewer::AuditViewer(Widget parent, int number, Hooks hooks) : UIComponent("AuditEUI"), number_(number), hooks_(std::move(hooks)) {
    keepLargeBuffersMapped();
    settings_ = readSettings();
    char title[128];
    std::snprintf(title, sizeof title, msg(143, "QZ Security Audit #%d"), number + 1);
    Arg args[4];
    XmString t = xms(title);
    XtSetArg(args[0], XmNdialogTitle, t);
    XtSetArg(args[1], XmNwidth, 800);
    XtSetArg(args[2], XmNheight, 600);
    // A form dialog would otherwise unmanage itself when a button in it is pressed, and unmapping
    // this dialog is what ends the viewer.
    XtSetArg(args[3], XmNautoUnmanage, False);
    dialog_ = XmCreateFormDialog(parent, const_cast<char*>("zrSecAudit"), args, 4);
    _w = dialog_;
    InstallDestroyHandler();
    XmStringFree(t);
    main_ = XtVaCreateManagedWidget("auditMainWindow", xmMainWindowWidgetClass, dialog_, XmNtopAttachment,
                                    XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment,
                                    XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    Widget bar = XmCreateMenuBar(main_, const_cast<char*>("auditMenuBar"), nullptr, 0);
    XtManageChild(bar);
    buildMenus(bar);
    Arg targs[7];
    XtSetArg(targs[0], XmNeditable, False);
    XtSetArg(targs[1], XmNeditMode, XmMULTI_LINE_EDIT);
    XtSetArg(targs[2], XmNcursorPositionVisible, False);
    XtSetArg(targs[3], XmNscrollingPolicy, XmAUTOMATIC);
    XtSetArg(targs[4], XmNscrollBarDisplayPolicy, XmSTATIC);
    XtSetArg(targs[5], XmNvisualPolicy, XmCONSTANT);
    XtSetArg(targs[6], XmNrows, 30);
    text_ = XmCreateScrolledText(main_, const_cast<char*>("auditScrolledTxt"), targs, 7);
    XtManageChild(text_);
    Widget frame = XtVaCreateManagedWidget("AuditMsgArea", xmFrameWidgetClass, main_, XmNshadowType, XmSHADOW_OUT,
                                           nullptr);
    fileLabel_ = XtVaCreateManagedWidget("AuditMsgLabel", xmLabelWidgetClass, frame, XmNalignment,
                                         XmALIGNMENT_BEGINNING, XmNmarginWidth, 10, XmNmarginHeight, 10, nullptr);
    showFileName("");
    // XmCreateScrolledText returns the text, but its parent is the scrolled window made around it,
    // and that is what the main window must take as its work area.
    XmMainWindowSetAreas(main_, bar, nullptr, nullptr, nullptr, XtParent(text_));
    XtVaSetValues(main_, XmNmessageWindow, frame, nullptr);
    // Closing has one path: whatever unmaps the dialog, Exit Audit included, arrives at
    // onUnmapped, which stops the reading and has the viewer deleted.
    XtAddCallback(dialog_, XmNunmapCallback, onUnmapped, this);
    XtManageChild(dialog_);
}

AuditViewer::~AuditViewer() {
    // A work procedure still registered would be called with a pointer to a deleted viewer, so it
    // goes first. The configuration panel holds a pointer to settings_ and goes while that member
    // still exists.
    stopReading();
    config_.reset();
}

void AuditViewer::buildMenus(Widget bar) {
    Widget file = pulldown(bar, "auditFileMenu", msg(53, "File"), 'F');
    item(file, msg(144, "Open..."), 'O', onOpen, this);
    saveItem_ = item(file, msg(145, "Save As..."), 'S', onSaveAs, this);
    printItem_ = item(file, msg(146, "Print..."), 'P', onPrint, this);
    // There is nothing to save or print yet; openFile enables both once a file has opened, and
    // nothing disables them again.
    XtSetSensitive(saveItem_, False);
    XtSetSensitive(printItem_, False);
    item(file, msg(122, "Refresh"), 'R', onRefresh, this);
    item(file, msg(147, "New Updates"), 'U', onUpdate, this);
    XtVaCreateManagedWidget("sepFileMenu", xmSeparatorWidgetClass, file, nullptr);
    item(file, msg(148, "Exit Audit"), 'x', onExit, this);

    Widget view = pulldown(bar, "auditViewMenu", msg(65, "View"), 'V');
    // With radio behavior, choosing All turns By Criteria off, and that change calls By Criteria's
    // own callback. One callback on byCriteria_ therefore covers both choices, and All needs none.
    XtVaSetValues(view, XmNradioBehavior, True, nullptr);
    XmString a = xms(msg(149, "All")), c = xms(msg(150, "By Criteria"));
    XtVaCreateManagedWidget(msg(149, "All"), xmToggleButtonWidgetClass, view, XmNlabelString, a, XmNindicatorType,
                            XmONE_OF_MANY, XmNset, True, XmNspacing, 5, XmNmnemonic, XK_A, nullptr);
    byCriteria_ = XtVaCreateManagedWidget(msg(150, "By Criteria"), xmToggleButtonWidgetClass, view, XmNlabelString,
                                          c, XmNindicatorType, XmONE_OF_MANY, XmNspacing, 5, XmNmnemonic, XK_C,
                                          nullptr);
    XmStringFree(a);
    XmStringFree(c);
    XtAddCallback(byCriteria_, XmNvalueChangedCallback, onCriteriaToggled, this);
    XtVaCreateManagedWidget("sepViewMenu", xmSeparatorWidgetClass, view, nullptr);
    setCriteria_ = item(view, msg(151, "Set Criteria..."), 'S', onSetCriteria, this);
    // Follows the toggle above, which starts unset; onCriteriaToggled keeps the two in step from
    // then on.
    XtSetSensitive(setCriteria_, False);

    Widget options = pulldown(bar, "viewMenu", msg(55, "Options"), 'O');
    configItem_ = item(options, msg(152, "Audit Configuration"), 'C', onConfig, this);

    XmString h = xms(msg(10, "Help"));
    Widget help = XtVaCreateManagedWidget("Help", xmCascadeButtonWidgetClass, bar, XmNlabelString, h, XmNmnemonic,
                                          XK_H, nullptr);
    XmStringFree(h);
    XtAddCallback(help, XmNactivateCallback, help_CB, const_cast<char*>("security/options/audit.report"));
    XtVaSetValues(bar, XmNmenuHelpWidget, help, nullptr);
}

void AuditViewer::setConfigSensitive(bool on) { XtSetSensitive(configItem_, on ? True : False); }

void AuditViewer::warn(const std::string& text) {
    showMessage(main_, "Warning", XmDIALOG_ERROR, msg(154, "Audit Log"), text);
}

void AuditViewer::showFileName(const std::string& path) {
    // The label is built anew each time, so an empty path brings back the bare caption.
    std::string s = msg(130, "Audit Log File Name:");
    if (!path.empty()) s += " " + path;
    XmString x = xms(s);
    XtVaSetValues(fileLabel_, XmNlabelString, x, nullptr);
    XmStringFree(x);
}

// Brings the viewer to rest from any state and may be called when nothing is running. Every start
// of a reading or saving goes through it, which keeps at most one work procedure registered. A
// saving under way ends with what has been written so far.
void AuditViewer::stopReading() {
    if (work_) XtRemoveWorkProc(work_);
    work_ = 0;
    feed_.close();
    // Swapping with an empty string gives the memory back, where clear() would keep the capacity
    // of a slice that may be megabytes long.
    std::string().swap(slice_);
    if (saveFd_ >= 0) close(saveFd_);
    saveFd_ = -1;
}

std::string AuditViewer::settingsLog() const { return settings_.logName; }

// Starts a reading and returns at once; the text arrives later through step(). When the open
// fails, for example because there are no new updates, the text already shown stays and a warning
// explains why.
void AuditViewer::openFile(const std::string& path, bool fromOffset) {
    stopReading();
    const AuditFeed::Open got = feed_.open(path, fromOffset);
    if (got != AuditFeed::Opened) {
        if (got == AuditFeed::CannotOpen) showFileName("");
        warn(feedWarning(got, path));
        return;
    }
    // Cleared for a reading from the offset too, which is why New Updates leaves just the appended
    // records on the screen.
    XmTextSetString(text_, const_cast<char*>(""));
    work_ = XtAppAddWorkProc(XtWidgetToApplicationContext(dialog_), onWork, this);
    showFileName(path);
    XtSetSensitive(saveItem_, True);
    XtSetSensitive(printItem_, True);
}

// One pass of the work procedure: collect batches until the time is used up, insert them with a
// single call, and return true when the file is done. Gathering the text first matters because
// each insertion has a cost that depends on the whole text widget.
bool AuditViewer::step() {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // The text's insertion is part of the pass: reading stops early enough
    // for it, at the cost per character the last insertion took and a
    // quarter more, as the cost grows a little with the text.
    const auto insertTime = [this](size_t chars) {
        // At 5 ns a character, 1,000,000 collected characters are expected to take 1.25 * 5 *
        // 1,000,000 ns, or 6.25 ms, so reading stops once about 13.75 ms of the 20 have gone.
        return std::chrono::nanoseconds(static_cast<long long>(1.25 * insertNsPerChar_ * static_cast<double>(chars)));
    };
    // A slice of a long file is megabytes of text: the room of the last one
    // spares it the copies of growing.
    std::string& out = slice_;
    out.clear();
    bool more = true;
    do {
        more = saveFd_ >= 0 ? feed_.sliceBytes(criteria, kSliceRecords, out) : feed_.slice(criteria, kSliceRecords, out);
        // When saving, each batch leaves memory before the next is read. The size is then 0 in the
        // loop's condition, so no time is set aside for an insertion.
        if (saveFd_ >= 0 && !out.empty()) {
            for (size_t at = 0; at < out.size();) {
                const ssize_t n = write(saveFd_, out.data() + at, out.size() - at);
                if (n <= 0) break;
                at += static_cast<size_t>(n);
            }
            out.clear();
        }
    } while (more && Clock::now() - start + insertTime(out.size()) < kSliceTime);
    if (saveFd_ < 0 && !out.empty()) {
        const auto insertStart = Clock::now();
        XmTextInsert(text_, XmTextGetLastPosition(text_), const_cast<char*>(out.c_str()));
        const std::chrono::duration<double, std::nano> took = Clock::now() - insertStart;
        // The branch is entered with a non-empty slice, so the divisor is never 0. The measured
        // cost replaces the former one outright and steers the next pass.
        insertNsPerChar_ = took.count() / static_cast<double>(out.size());
    }
    if (more) return false;
    std::string().swap(slice_);
    // Returning true makes Xt drop the work procedure by itself. The id must be cleared here, or
    // stopReading would later remove one that no longer exists and busy() would stay true.
    work_ = 0;
    // Saving leaves the feed's count of shown records alone, so the warning about an empty result
    // belongs to a reading.
    if (saveFd_ >= 0) {
        close(saveFd_);
        saveFd_ = -1;
    } else if (feed_.shown() == 0) {
        warn(msg(168, "Nothing matches the specified view criteria !"));
    }
    return true;
}

Boolean AuditViewer::onWork(XtPointer self) { return static_cast<AuditViewer*>(self)->step() ? True : False; }

// While the feed has no path, the log named in the settings is read. The conditional yields a
// temporary copy of the path, so the reference openFile gets does not point into the feed it is
// about to reopen.
void AuditViewer::refresh() { openFile(feed_.path().empty() ? settingsLog() : feed_.path(), false); }
void AuditViewer::update() { openFile(feed_.path().empty() ? settingsLog() : feed_.path(), true); }

// Reads the source again from its start and lets step() write the passing records, so the copy
// follows the criteria and not what the text widget happens to hold.
void AuditViewer::saveTo(const std::string& path) {
    stopReading();
    const std::string from = feed_.path();
    // The source is opened before the copy, as openAuditCopy empties an existing file: a source
    // that cannot be read then leaves the target untouched.
    const AuditFeed::Open got = feed_.open(from, false);
    if (got != AuditFeed::Opened) {
        warn(feedWarning(got, from));
        return;
    }
    saveFd_ = openAuditCopy(path);
    if (saveFd_ < 0) {
        feed_.close();
        warn(feedWarning(AuditFeed::CannotOpen, path));
        return;
    }
    work_ = XtAppAddWorkProc(XtWidgetToApplicationContext(dialog_), onWork, this);
    showFileName(path);
}

std::string AuditViewer::text() const {
    // Motif returns a newly allocated copy of the whole text, which has to be released with
    // XtFree.
    char* s = XmTextGetString(text_);
    std::string out = s ? s : "";
    XtFree(s);
    return out;
}

// Holds the event loop until the command exits. On failure the form and its fields stay, so the
// command can be corrected and tried again. With no text in the viewer the command still runs, on
// empty input.
void AuditViewer::print(const std::string& command, const std::string& title) {
    std::string why;
    if (!runPrintCommand(command, printedText(title, text()), &why)) {
        char line[512];
        // A long command is cut to fit the buffer.
        std::snprintf(line, sizeof line, "Error opening pipe for: %s, File: %s, Line: %d", command.c_str(), __FILE__,
                      __LINE__);
        logSecurity(line);
        return;
    }
    Widget form = printForm_;
    printForm_ = nullptr;
    command_.reset();
    title_.reset();
    closeDialog(form);
}

void AuditViewer::fileDialog(bool save) {
    if (fileBox_) closeDialog(fileBox_);
    std::string dir = settingsLog();
    const size_t slash = dir.rfind('/');
    // The box opens in the log's directory: /a/b/log becomes /a/b.
    if (slash != std::string::npos) dir.resize(slash);
    Arg args[6];
    XmString t = xms(save ? msg(140, "Security Audit: Save As File") : msg(137, "Security Audit: Open Audit File"));
    XmString d = xms(dir), sel = xms(save ? msg(141, "Save as file name") : msg(138, "File name to Open"));
    XmString ok = xms(save ? msg(142, "Save") : msg(139, "Open"));
    XtSetArg(args[0], XmNdialogTitle, t);
    XtSetArg(args[1], XmNdirectory, d);
    XtSetArg(args[2], XmNselectionLabelString, sel);
    XtSetArg(args[3], XmNokLabelString, ok);
    XtSetArg(args[4], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    XtSetArg(args[5], XmNnoResize, True);
    fileBox_ = XmCreateFileSelectionDialog(main_, const_cast<char*>("fileSelBox"), args, 6);
    XmStringFree(t);
    XmStringFree(d);
    XmStringFree(sel);
    XmStringFree(ok);
    // Open and Save As share one callback, which learns from this flag what to do with the chosen
    // name.
    fileBoxSaves_ = save;
    XtAddCallback(fileBox_, XmNokCallback, onFileChosen, this);
    XtAddCallback(fileBox_, XmNcancelCallback, onDialogCancel, nullptr);
    XtAddCallback(fileBox_, XmNhelpCallback, help_CB,
                  const_cast<char*>(save ? "security/options/audit/fsave" : "security/options/audit/fopen"));
    XtManageChild(fileBox_);
}

void AuditViewer::onFileChosen(Widget w, XtPointer self, XtPointer call) {
    auto* v = static_cast<AuditViewer*>(self);
    auto* cbs = static_cast<XmFileSelectionBoxCallbackStruct*>(call);
    char* chosen = nullptr;
    // chosen stays null when no text can be extracted; that turns into an empty path, and the box
    // then closes without any action.
    XmStringGetLtoR(cbs->value, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &chosen);
    const std::string path = chosen ? chosen : "";
    XtFree(chosen);
    // Forgotten before the box is closed, so the next fileDialog does not close the same widget
    // again.
    v->fileBox_ = nullptr;
    closeDialog(w);
    if (path.empty()) return;
    if (v->fileBoxSaves_) v->saveTo(path);
    else v->openFile(path, false);
}

void AuditViewer::onDialogCancel(Widget w, XtPointer, XtPointer) { closeDialog(w); }

void AuditViewer::criteriaDialog() {
    criteria_ = makeFormDialog(main_, "setCriteriaDialog", msg(163, "Security Audit: Set View Criteria"));
    search_.reset(new LabeledField(criteria_, "searchString", msg(164, "Search String"), 20, 50));
    below(search_->widget(), nullptr);
    systemId_.reset(new LabeledField(criteria_, "kelvoId", msg(165, "_ved_orudezo_VU Id"), 20, 50));
    below(systemId_->widget(), search_->widget());
    userAtHost_.reset(new LabeledField(criteria_, "zraxId", msg(166, "QZ Id"), 20, 50));
    below(userAtHost_->widget(), systemId_->widget());
    Widget categories = makeAuditCategories(criteria_, criteriaToggles_);
    below(categories, userAtHost_->widget());
    search_->setValue(criteria.search);
    // The member names cross here, and onCriteriaApply crosses them back: the field systemId_
    // edits criteria.userAtHost, and userAtHost_ edits criteria.systemId. Change both places or
    // neither, or the two values swap each time the dialog is applied.
    systemId_->setValue(criteria.userAtHost);
    userAtHost_->setValue(criteria.systemId);
    // With a mask of 0 the toggles stay as makeAuditCategories left them.
    if (criteria.mask != 0) setCategories(criteriaToggles_, criteria.mask);
    std::vector<Widget> b = footButtons(criteria_, categories, "Apply", msg(107, "Apply"),
                                        "security/options/audit/set.criteria");
    XtAddCallback(b[0], XmNactivateCallback, onCriteriaApply, this);
    XtAddCallback(b[1], XmNactivateCallback, [](Widget, XtPointer self, XtPointer) {
        auto* v = static_cast<AuditViewer*>(self);
        Widget d = v->criteria_;
        // Cancel drops the fields without reading them, so the criteria in force stay as they
        // were.
        v->criteria_ = nullptr;
        v->search_.reset();
        v->systemId_.reset();
        v->userAtHost_.reset();
        closeDialog(d);
    }, this);
    XtManageChild(criteria_);
}

void AuditViewer::onCriteriaApply(Widget, XtPointer self, XtPointer) {
    auto* v = static_cast<AuditViewer*>(self);
    int mask = 0;
    // The bits follow the order of the toggles: the first and third set give 4 | 1 = 5, and none
    // set gives 0.
    const int bits[3] = {4, 8, 1};
    for (int i = 0; i < 3; ++i)
        if (XmToggleButtonGetState(v->criteriaToggles_[i])) mask |= bits[i];
    // The values are taken out of the fields before the fields are deleted below.
    v->criteria.search = v->search_->value();
    // The second field is the operating-system id, the third the system id.
    v->criteria.userAtHost = v->systemId_->value();
    v->criteria.systemId = v->userAtHost_->value();
    v->criteria.mask = mask;
    Widget d = v->criteria_;
    v->criteria_ = nullptr;
    v->search_.reset();
    v->systemId_.reset();
    v->userAtHost_.reset();
    closeDialog(d);
    // Starts over from the beginning of the file, because records already passed over may match
    // the new criteria.
    v->refresh();
}

void AuditViewer::printDialog() {
    printForm_ = makeFormDialog(main_, "printDialogForm", msg(159, "Security Audit: Print"));
    command_.reset(new LabeledField(printForm_, "pCommand", msg(161, "Print Command"), 25, 20));
    below(command_->widget(), nullptr);
    command_->setValue("/bin/lpr");
    title_.reset(new LabeledField(printForm_, "pText", msg(162, "Print Title"), 25, 80));
    below(title_->widget(), command_->widget());
    // The feed's path names the file being viewed, so the suggested title follows the last file
    // opened.
    title_->setValue("Security Print Report: " + feed_.path());
    std::vector<Widget> b = footButtons(printForm_, title_->widget(), "Print", msg(160, "Print"),
                                        "security/options/audit/fprint");
    XtAddCallback(b[0], XmNactivateCallback, onPrintOk, this);
    XtAddCallback(b[1], XmNactivateCallback, [](Widget, XtPointer self, XtPointer) {
        auto* v = static_cast<AuditViewer*>(self);
        Widget d = v->printForm_;
        v->printForm_ = nullptr;
        v->command_.reset();
        v->title_.reset();
        closeDialog(d);
    }, this);
    XtManageChild(printForm_);
}

void AuditViewer::onPrintOk(Widget, XtPointer self, XtPointer) {
    auto* v = static_cast<AuditViewer*>(self);
    const std::string command = v->command_->value();
    // A blank command does nothing and leaves the dialog open for another try.
    if (commandWords(command).empty()) return;
    v->print(command, v->title_->value());
}

// The panel is built anew each time, so an earlier shell and its panel are removed first.
void AuditViewer::configDialog() {
    if (configShell_) closeDialog(configShell_);
    config_.reset();
    configShell_ = makeFormDialog(main_, "auditConfig", msg(167, "Security Audit: Audit Configuration"));
    XtVaSetValues(configShell_, XmNwidth, 600, XmNheight, 600, nullptr);
    AuditConfig::Hooks h;
    h.level = hooks_.level;
    // Closing merely hides the shell. configShell_ stays valid, and the next configDialog or the
    // end of the viewer disposes of it.
    h.close = [this] { XtUnmanageChild(configShell_); };
    // The panel gets a pointer to this viewer's own settings_, so it must not outlive the viewer.
    config_.reset(new AuditConfig(configShell_, "auditConfigEUI", &settings_, false, h));
    XtVaSetValues(config_->widget(), XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                  XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    config_->fill();
    XtManageChild(configShell_);
}

void AuditViewer::onOpen(Widget, XtPointer self, XtPointer) { static_cast<AuditViewer*>(self)->fileDialog(false); }
void AuditViewer::onSaveAs(Widget, XtPointer self, XtPointer) { static_cast<AuditViewer*>(self)->fileDialog(true); }
void AuditViewer::onPrint(Widget, XtPointer self, XtPointer) { static_cast<AuditViewer*>(self)->printDialog(); }
void AuditViewer::onRefresh(Widget, XtPointer self, XtPointer) { static_cast<AuditViewer*>(self)->refresh(); }
void AuditViewer::onUpdate(Widget, XtPointer self, XtPointer) { static_cast<AuditViewer*>(self)->update(); }
void AuditViewer::onSetCriteria(Widget, XtPointer self, XtPointer) { static_cast<AuditViewer*>(self)->criteriaDialog(); }
void AuditViewer::onConfig(Widget, XtPointer self, XtPointer) { static_cast<AuditViewer*>(self)->configDialog(); }

void AuditViewer::onExit(Widget, XtPointer self, XtPointer) {
    // Hiding the dialog is enough: the unmap callback does the rest.
    XtUnmanageChild(static_cast<AuditViewer*>(self)->dialog_);
}

void AuditViewer::onCriteriaToggled(Widget w, XtPointer self, XtPointer) {
    auto* v = static_cast<AuditViewer*>(self);
    v->criteria.on = XmToggleButtonGetState(w);
    XtSetSensitive(v->setCriteria_, v->criteria.on ? True : False);
    // Turning the criteria off reads the file again to bring back the records left out. Turning
    // them on starts no reading; Apply in the criteria dialog does.
    if (!v->criteria.on) v->refresh();
}

void AuditViewer::onUnmapped(Widget, XtPointer self, XtPointer) {
    auto* v = static_cast<AuditViewer*>(self);
    // Stops the work at once, as the timeout below runs later and no pass should insert text into
    // a closed window meanwhile.
    v->stopReading();
    // The owner deletes the viewer outside this callback, whose widgets
    // are still in use until it returns.
    XtAppAddTimeOut(XtWidgetToApplicationContext(v->dialog_), 0, [](XtPointer p, XtIntervalId*) {
        auto* viewer = static_cast<AuditViewer*>(p);
        // The shell is fetched now because the viewer may be gone after closed() returns, and it
        // is still needed for the destruction.
        Widget shell = XtParent(viewer->dialog_);
        // Destroying the shell could unmap the dialog again, and the callback would then run with
        // a pointer to a deleted viewer.
        XtRemoveCallback(viewer->dialog_, XmNunmapCallback, onUnmapped, viewer);
        // A copy of the function, since the owner deletes the viewer during the call and hooks_
        // goes with it.
        std::function<void(AuditViewer*)> closed = viewer->hooks_.closed;
        if (closed) closed(viewer);
        XtDestroyWidget(shell);
    }, v);
}

}  // namespace zrsadmin
