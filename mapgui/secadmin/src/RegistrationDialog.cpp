/*
 * Runs a two-stage modal dialog in which one OK button serves both stages. The first OK turns the
 * comma-separated group and file names into reg_ through checkRegistrationNames and
 * buildElementRows, then swaps the fields for one row of widgets per entry of reg_.rows. Each row
 * keeps its index into reg_.rows; its letters box changes that entry's perms in memory only, and
 * the second OK collects the Propagate toggles and hands reg_ to saveElementRows. closing_ makes
 * close() run once, and the object is deleted by the destroy callback of its own dialog widget.
 */
#include "RegistrationDialog.h"

#include <X11/cursorfont.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <algorithm>

#include "ButtonRow.h"
#include "MessageBoxes.h"
#include "ProfileLines.h"
#include "SelectField.h"
#include "WheelScroll.h"
#include "widgets/Help.h"

namespace zrsadmin {

using qzx::scrollByWheel;

namespace {

// The caller owns the returned string and must free it with XmStringFree once the widget has been
// given it; Motif widgets keep their own copy. The cast only satisfies Motif's char* prototype.
XmString xms(const std::string& s) { return XmStringCreateLocalized(const_cast<char*>(s.c_str())); }

// The reverse of splitNames: {"a", "b"} gives "a,b", and an empty vector gives "".
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ",") + n;
    return out;
}

// Distance between the tops of neighbouring rows: the first three stand at 0, 40 and 80. A row
// taller than this would overlap the next, since rows are placed by offset and not attached to
// each other.
const int kRowOffset = 40;
const int kStageTwoWidth = 1055, kStageTwoHeight = 600, kStageTwoLeastHeight = 300;
// The letters' box.
const int kLettersWidth = 500, kLettersHeight = 200;

// The topics are handed to help_CB as client data, so they need static storage. The first belongs
// to the stage with the names, the second to the stage with the rows.
char kGroupsTopic[] = "security/groups/add.change";
char kDomainsTopic[] = "security/domains/add.change";

// A caption of the row between two positions of its form.
Widget label(Widget parent, const char* name, const std::string& text, int left, int right) {
    XmString s = xms(text);
    Widget w = XtVaCreateManagedWidget(name, xmLabelGadgetClass, parent, XmNlabelString, s, XmNalignment,
                                       XmALIGNMENT_BEGINNING, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                       XmATTACH_FORM, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, left,
                                       XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, right, nullptr);
    XmStringFree(s);
    return w;
}

// The element's name shows selected while its letters are being chosen.
void highlightElement(Widget element, bool on) {
    // An empty field has nothing to select, so it takes the clearing branch even when on is true.
    XmTextPosition end = XmTextFieldGetLastPosition(element);
    if (on && end > 0)
        XmTextFieldSetSelection(element, 0, end, XtLastTimestampProcessed(XtDisplay(element)));
    else
        XmTextFieldClearSelection(element, XtLastTimestampProcessed(XtDisplay(element)));
}

// The letters' column fills the width its window shows, so that each
// letter stands centred in it.
void fitColumnNow(Widget clip, Widget column) {
    // A width of 0 means the clip window has not been laid out yet. Setting the width only when it
    // differs spares a pointless round of geometry requests.
    Dimension width = 0, now = 0;
    XtVaGetValues(clip, XmNwidth, &width, nullptr);
    XtVaGetValues(column, XmNwidth, &now, nullptr);
    if (width > 0 && width != now) XtVaSetValues(column, XmNwidth, width, nullptr);
}

// StructureNotifyMask also brings map, unmap and similar events; only ConfigureNotify tells of a
// new size, as when the scroll bar appears and narrows the clip window.
void fitColumn(Widget clip, XtPointer column, XEvent* event, Boolean*) {
    if (event->type == ConfigureNotify) fitColumnNow(clip, static_cast<Widget>(column));
}

}  // namespace

// The object must be made with new, because onDestroyed deletes it. done is kept until close()
// calls it; an empty function is allowed.
RegistrationDialog::RegistrationDialog(Widget parent, const std::vector<std::string>& groups,
                                       const std::vector<std::string>& files, std::function<void()> done)
    : UIComponent("DomainAddChangeEUI"), done_(std::move(done)) {
    XmString t = xms(adminText(184, "Add/Change Group Security Registration"));
    Arg args[4];
    XtSetArg(args[0], XmNdialogTitle, t);
    XtSetArg(args[1], XmNdialogStyle, XmDIALOG_PRIMARY_APPLICATION_MODAL);
    XtSetArg(args[2], XmNwidth, 450);
    XtSetArg(args[3], XmNfractionBase, 100);
    dialog_ = XmCreateFormDialog(parent, const_cast<char*>("addChgFormDialog"), args, 4);
    _w = dialog_;
    InstallDestroyHandler();
    XmStringFree(t);
    // The dialog has to stay up after a refused OK and through the change of stage, so it is not
    // left to Motif to unmanage it whenever a button is pressed.
    XtVaSetValues(dialog_, XmNautoUnmanage, False, nullptr);

    // A failed listing is not reported here: checkRegistrationNames fetches both lists again at OK
    // and returns a bad status as an error.
    std::vector<std::string> names;
    (void)zrs_adminListProfiles(ZRS_PROFILE_KIND_GROUP, nullptr, names);
    groups_.reset(new SelectField(dialog_, "groups", adminText(185, "Groups:"), adminText(71, "Select Groups"), true));
    groups_->setItems(names);
    groups_->setValue(joined(groups));
    names.clear();
    (void)zrs_adminListProfiles(ZRS_PROFILE_KIND_REGISTRATION, nullptr, names);
    files_.reset(new SelectField(dialog_, "applics", adminText(186, "Applications:"),
                                 adminText(187, "Select Applications"), true));
    files_->setItems(names);
    files_->setValue(joined(files));

    // The buttons are used by position: 0 is OK, 1 Cancel, 2 Help. They come before the separator,
    // which is attached above OK and in turn carries the lower edge of either stage's contents.
    const std::vector<Widget> buttons = makeOkCancelHelp(dialog_);
    ok_ = buttons[0];
    help_ = buttons[2];
    separator_ = XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, dialog_, XmNleftAttachment,
                                         XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                         XmATTACH_WIDGET, XmNbottomWidget, ok_, XmNbottomOffset, 5, nullptr);
    XtVaSetValues(groups_->widget(), XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 10, XmNleftAttachment,
                  XmATTACH_FORM, XmNleftOffset, 5, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 5, nullptr);
    XtVaSetValues(files_->widget(), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, groups_->widget(), XmNtopOffset,
                  10, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 5, XmNrightAttachment, XmATTACH_FORM,
                  XmNrightOffset, 5, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, separator_,
                  XmNbottomOffset, 10, nullptr);
    XtManageChild(groups_->widget());
    XtManageChild(files_->widget());
    XtAddCallback(ok_, XmNactivateCallback, onOk, this);
    XtAddCallback(buttons[1], XmNactivateCallback, onCancel, this);
    XtAddCallback(help_, XmNactivateCallback, help_CB, kGroupsTopic);
    // From here on the widget's life decides the object's: destroying dialog_ deletes this.
    XtAddCallback(dialog_, XmNdestroyCallback, onDestroyed, this);
    XtManageChild(dialog_);
}

// Defined here and not in the header, where SelectField is only declared: unique_ptr needs the
// complete type to delete it.
RegistrationDialog::~RegistrationDialog() = default;

void RegistrationDialog::setBusy(bool on) {
    // Before realization there is no X window to set a cursor on.
    if (!XtIsRealized(dialog_)) return;
    Display* dpy = XtDisplay(dialog_);
    if (on) {
        // Created on first use and kept for the life of the program, so every later dialog shares
        // the one cursor.
        static Cursor watch = XCreateFontCursor(dpy, XC_watch);
        XDefineCursor(dpy, XtWindow(dialog_), watch);
        // The daemon calls that follow do not return to the event loop, so without the flush the
        // cursor request could sit in Xlib's buffer until the work is over.
        XFlush(dpy);
    } else {
        XUndefineCursor(dpy, XtWindow(dialog_));
    }
}

void RegistrationDialog::close() {
    // Cancel, a finished save and an acknowledged error all end here. The flag is set before done_
    // runs, so a second call, even from within done_, does nothing and done_ is called once at
    // most.
    if (closing_) return;
    closing_ = true;
    if (done_) done_();
    closeDialog(dialog_);
}

// Acknowledging an error of either stage closes the whole dialog.
void RegistrationDialog::fail(const SaveError& e) {
    setBusy(false);
    showMessage(dialog_, "errDialog", XmDIALOG_ERROR, e.title, e.message, [this] { close(); });
}

void RegistrationDialog::onOk(Widget, XtPointer self, XtPointer) {
    auto* d = static_cast<RegistrationDialog*>(self);
    if (d->closing_) return;
    if (d->stageTwo_) {
        d->save();
        return;
    }
    // The values are copied out now because showElements destroys both fields. The test for empty
    // input is made ahead of the same one in checkRegistrationNames, whose error would go through
    // fail and close the dialog; this warning leaves it open for correction. Input such as " , "
    // counts as empty, since splitNames drops blank pieces.
    const std::string groups = d->groups_->value(), files = d->files_->value();
    if (splitNames(groups).empty() || splitNames(files).empty()) {
        const std::string title = adminText(43, "ERROR");
        const std::string text = adminText(192, "Both fields can not have\nempty entries.");
        logError(title + " " + text, __FILE__, __LINE__);
        showMessage(d->dialog_, "MessageDialog", XmDIALOG_WARNING, title, text);
        return;
    }
    d->setBusy(true);
    // The rows are built only from names that passed the check, and the first error is the one
    // shown. Both steps fill reg_, which the second stage then works on.
    SaveError e = checkRegistrationNames(groups, files, d->reg_);
    if (e.empty()) e = buildElementRows(d->reg_);
    if (!e.empty()) {
        d->fail(e);
        return;
    }
    d->showElements();
    d->setBusy(false);
}

void RegistrationDialog::showElements() {
    // From now on OK means save, and there is no way back to the first stage.
    stageTwo_ = true;
    groups_.reset();
    files_.reset();
    // Without the removal, Help would open the first stage's topic as well as the second's.
    XtRemoveAllCallbacks(help_, XmNactivateCallback);
    XtAddCallback(help_, XmNactivateCallback, help_CB, kDomainsTopic);
    // The window grows to the second stage's size while it is down, and
    // comes back up where the first stage was.
    Position x = 0, y = 0;
    Dimension width = 0, height = 0;
    Widget shell = XtParent(dialog_);
    XtVaGetValues(shell, XmNx, &x, XmNy, &y, XmNwidth, &width, XmNheight, &height, nullptr);
    // The centre is kept, not the corner, and the result is held at 0 or above. A 450 wide window
    // at x 500 has its centre at 725 and reopens at 725 - 527 = 198; at x 300 the centre is 525
    // and the new x is 0.
    const int centreX = x + width / 2, centreY = y + height / 2;
    XtUnmanageChild(dialog_);
    // Created unmanaged, so that the rows are added and sized before the window is laid out and
    // shown.
    elements_ = XtVaCreateWidget("elementsScrolledWindow", xmScrolledWindowWidgetClass, dialog_, XmNscrollingPolicy,
                                 XmAUTOMATIC, XmNscrollBarDisplayPolicy, XmSTATIC, XmNtopAttachment, XmATTACH_FORM,
                                 XmNtopOffset, 10, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10,
                                 XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, XmNbottomAttachment,
                                 XmATTACH_WIDGET, XmNbottomWidget, separator_, XmNbottomOffset, 10, XmNwidth,
                                 kStageTwoWidth - 20, XmNheight, kStageTwoHeight - 80, nullptr);
    Widget rows = XtVaCreateManagedWidget("elementsRowColumn", xmFormWidgetClass, elements_, XmNwidth,
                                          kStageTwoWidth - 60, XmNresizePolicy, XmRESIZE_GROW, nullptr);
    XtVaSetValues(elements_, XmNworkWindow, rows, nullptr);
    int top = 0;
    for (size_t i = 0; i < reg_.rows.size(); ++i, top += kRowOffset) addRow(i, top);
    // Needs every row to exist, as the common width is the largest found among them.
    fixDisplayWidths();
    scrollByWheel(elements_);
    XtManageChild(elements_);
    // With the default position on, the dialog would place itself over its parent when managed
    // again and undo the x and y given to the shell.
    XtVaSetValues(dialog_, XmNwidth, kStageTwoWidth, XmNheight, kStageTwoHeight, XmNdefaultPosition, False, nullptr);
    // Its rows scroll: it may stand shorter than its own height below its
    // window's menu bar.
    XtVaSetValues(shell, XmNwidth, kStageTwoWidth, XmNheight, kStageTwoHeight, XmNx, std::max(0, centreX - kStageTwoWidth / 2), XmNy,
                  std::max(0, centreY - kStageTwoHeight / 2), XmNminHeight, kStageTwoLeastHeight, nullptr);
    XtManageChild(dialog_);
}

// Builds the widgets for one entry of reg_.rows. The row remembers the index and not a pointer, so
// the order of reg_.rows must stay as it is while the dialog is up.
void RegistrationDialog::addRow(size_t index, int top) {
    const ElementRow& element = reg_.rows[index];
    Widget parent = XtNameToWidget(elements_, "*elementsRowColumn");
    // The row lives on the heap because its address becomes client data of the callbacks; when
    // rows_ grows only the unique_ptrs move, and the address stays valid.
    auto row = std::make_unique<Row>();
    row->owner = this;
    row->index = index;
    row->form = XtVaCreateManagedWidget("elementMainForm", xmFormWidgetClass, parent, XmNfractionBase, 100,
                                        XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, top, XmNleftAttachment,
                                        XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNresizePolicy,
                                        XmRESIZE_GROW, nullptr);
    // The label is the registration file's: editing it would grant a label
    // the file does not list.
    row->element = XtVaCreateManagedWidget(
        "elementLabel", xmTextFieldWidgetClass, row->form, XmNeditable, False, XmNcursorPositionVisible, False,
        XmNtraversalOn, False, XmNresizeWidth, False, XmNshadowThickness, 1, XmNtopAttachment, XmATTACH_FORM,
        XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 55, nullptr);
    XmTextFieldSetString(row->element, const_cast<char*>(element.label.c_str()));
    label(row->form, "tagLabel", element.tag, 57, 67);
    // These are all letters the domain allows, without blanks. They set the toggles of the letters
    // box and the length of the caption; element.perms says which of them are granted.
    label(row->form, "groupLabel", element.group, 69, 79);
    // The button shows what is granted: its caption is the letters, or "...".
    row->letters = permissionLetters(element.validPerms);
    XmString c = xms(permissionCaption(row->letters, element.perms));
    row->display = XtVaCreateManagedWidget("Display", xmPushButtonWidgetClass, row->form, XmNlabelString, c,
                                           XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_POSITION,
                                           XmNleftPosition, 80, nullptr);
    XmStringFree(c);
    XtAddCallback(row->display, XmNactivateCallback, onDisplay, row.get());
    c = xms(adminText(13, "Propagate"));
    row->propagate = XtVaCreateManagedWidget(adminText(13, "Propagate"), xmToggleButtonWidgetClass, row->form,
                                             XmNlabelString, c, XmNset, element.propagate ? True : False,
                                             XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_WIDGET,
                                             XmNleftWidget, row->display, XmNleftOffset, 10, XmNrightAttachment,
                                             XmATTACH_FORM, nullptr);
    XmStringFree(c);
    rows_.push_back(std::move(row));
}

// Every row's letters' button is as wide as the widest caption any row
// can show, and keeps that width whatever is granted: the Propagate
// toggles, attached beside the buttons, stand in one column.
void RegistrationDialog::fixDisplayWidths() {
    Dimension widest = 0;
    for (const auto& row : rows_) {
        // The caption is never wider than as many of the widest character
        // it may hold as it has places ("..." at the least).
        std::string chars = row->letters + " .";
        // The font list still belongs to the button and must not be freed. Should there be none,
        // each width counts as 0 and "." stands in as the widest character.
        XmFontList fonts = nullptr;
        XtVaGetValues(row->display, XmNfontList, &fonts, nullptr);
        std::string widestChar = ".";
        Dimension charWidth = 0;
        for (char ch : chars) {
            XmString one = xms(std::string(1, ch));
            const Dimension w = fonts ? XmStringWidth(fonts, one) : 0;
            XmStringFree(one);
            if (w > charWidth) charWidth = w, widestChar = std::string(1, ch);
        }
        std::string caption;
        // Five letters give a caption of five times the widest character; two letters give three,
        // the length of "...".
        for (size_t i = 0; i < std::max<size_t>(row->letters.size(), 3); ++i) caption += widestChar;
        // The button itself is made to work out the width, margins and shadows included, by
        // wearing the wide caption for a moment. The label string read back is a copy, so it is
        // freed after it has been put back.
        XmString shown = nullptr, wide = xms(caption);
        XtVaGetValues(row->display, XmNlabelString, &shown, nullptr);
        XtVaSetValues(row->display, XmNlabelString, wide, nullptr);
        Dimension width = 0;
        XtVaGetValues(row->display, XmNwidth, &width, nullptr);
        widest = std::max(widest, width);
        XtVaSetValues(row->display, XmNlabelString, shown, nullptr);
        XmStringFree(wide);
        XmStringFree(shown);
    }
    // A second pass, since the widest is known only now. Turning recomputeSize off keeps
    // onLettersOk's new caption from resizing the button and shifting the toggle attached to it.
    for (const auto& row : rows_) XtVaSetValues(row->display, XmNrecomputeSize, False, XmNwidth, widest, nullptr);
}

// The letters of one row: a toggle per letter the file allows; what is
// granted changes only at this dialog's OK.
void RegistrationDialog::onDisplay(Widget, XtPointer data, XtPointer) {
    auto* row = static_cast<Row*>(data);
    // The box is built at the first press for this row and kept afterwards; later presses only
    // reset its toggles and show it again.
    if (!row->lettersDialog) {
        XmString t = xms(adminText(14, "Element Permissions"));
        Arg args[5];
        XtSetArg(args[0], XmNdialogTitle, t);
        XtSetArg(args[1], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
        XtSetArg(args[2], XmNfractionBase, 100);
        XtSetArg(args[3], XmNwidth, kLettersWidth);
        XtSetArg(args[4], XmNheight, kLettersHeight);
        row->lettersDialog = XmCreateFormDialog(row->form, const_cast<char*>("permitDialog"), args, 5);
        XmStringFree(t);
        XtVaSetValues(row->lettersDialog, XmNautoUnmanage, False, XmNresizePolicy, XmRESIZE_NONE, nullptr);
        // The buttons are made first because the scrolled window below is attached to the top of
        // OK.
        const std::vector<Widget> buttons =
            makeButtonRow(row->lettersDialog, {{"Ok", adminText(2, "Ok")}, {"Cancel", adminText(3, "Cancel")}});
        XtAddCallback(buttons[0], XmNactivateCallback, onLettersOk, row);
        XtAddCallback(buttons[1], XmNactivateCallback, onLettersCancel, row);
        // A domain may have 32 letters, more than the box's height shows in
        // a column: the column between positions 40 and 60, from the top
        // to the buttons, shows what fits and scrolls, by its bar or the
        // wheel.
        Widget window = XtVaCreateManagedWidget(
            "permissionsWindow", xmScrolledWindowWidgetClass, row->lettersDialog, XmNscrollingPolicy, XmAUTOMATIC,
            XmNscrollBarDisplayPolicy, XmAS_NEEDED, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 15,
            XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 40, XmNrightAttachment, XmATTACH_POSITION,
            XmNrightPosition, 60, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, buttons[0],
            XmNbottomOffset, 10, nullptr);
        // With resizeWidth off the column does not shrink back to its toggles, so the width set by
        // fitColumnNow holds.
        Widget box = XtVaCreateManagedWidget("permissions", xmRowColumnWidgetClass, window, XmNorientation,
                                             XmVERTICAL, XmNentryAlignment, XmALIGNMENT_CENTER, XmNresizeWidth,
                                             False, nullptr);
        // toggles[i] stands for letters[i]; showGranted and onLettersOk rely on the two running in
        // step.
        for (size_t i = 0; i < row->letters.size(); ++i) {
            const std::string name = "tog" + std::to_string(i);
            XmString c = xms(std::string(1, row->letters[i]));
            row->toggles.push_back(XtVaCreateManagedWidget(name.c_str(), xmToggleButtonWidgetClass, box,
                                                           XmNlabelString, c, XmNalignment, XmALIGNMENT_CENTER,
                                                           nullptr));
            XmStringFree(c);
        }
        Widget clip = nullptr;
        XtVaGetValues(window, XmNclipWindow, &clip, nullptr);
        // Follows every later change of the clip window's size; the call after managing takes care
        // of the first showing.
        if (clip) XtAddEventHandler(clip, StructureNotifyMask, False, fitColumn, box);
        scrollByWheel(window);
    }
    // Done at each opening, so the box starts from the letters held in reg_ and not from whatever
    // its toggles last showed.
    showGranted(*row);
    XtManageChild(row->lettersDialog);
    Widget window = XtNameToWidget(row->lettersDialog, "permissionsWindow");
    Widget clip = nullptr, column = nullptr;
    if (window) XtVaGetValues(window, XmNclipWindow, &clip, XmNworkWindow, &column, nullptr);
    if (clip && column) fitColumnNow(clip, column);
    highlightElement(row->element, true);
}

// The toggles as the letters stand since the last OK.
void RegistrationDialog::showGranted(Row& row) {
    const ElementRow& element = row.owner->reg_.rows[row.index];
    // The last False keeps the toggles from calling value-changed callbacks for a change the user
    // did not make.
    for (size_t i = 0; i < row.toggles.size(); ++i)
        XmToggleButtonSetState(row.toggles[i], element.perms.find(row.letters[i]) != std::string::npos, False);
}

void RegistrationDialog::onLettersCancel(Widget, XtPointer data, XtPointer) {
    auto* row = static_cast<Row*>(data);
    // The entry in reg_ was never touched, so putting the toggles back is all there is to undo.
    showGranted(*row);
    highlightElement(row->element, false);
    XtUnmanageChild(row->lettersDialog);
}

void RegistrationDialog::onLettersOk(Widget, XtPointer data, XtPointer) {
    auto* row = static_cast<Row*>(data);
    ElementRow& element = row->owner->reg_.rows[row->index];
    // The letters are collected in the domain's order, not that of the clicks: with "ABCD" allowed
    // and D then A set, the result is "AD". A letter in the old perms that has no toggle is
    // dropped. Nothing reaches the daemon until save().
    std::string letters;
    for (size_t i = 0; i < row->toggles.size(); ++i)
        if (XmToggleButtonGetState(row->toggles[i])) letters += row->letters[i];
    element.perms = letters;
    XmString s = xms(permissionCaption(row->letters, letters));
    XtVaSetValues(row->display, XmNlabelString, s, nullptr);
    XmStringFree(s);
    highlightElement(row->element, false);
    XtUnmanageChild(row->lettersDialog);
}

void RegistrationDialog::save() {
    // The Propagate toggles have no callback and are read only here, whereas the letters are
    // already in reg_ from onLettersOk.
    for (const auto& row : rows_) reg_.rows[row->index].propagate = XmToggleButtonGetState(row->propagate);
    setBusy(true);
    const SaveError e = saveElementRows(reg_);
    if (!e.empty()) {
        // The dialog does not stay open for another try: acknowledging the message closes it, and
        // done_ runs as after a success.
        fail(e);
        return;
    }
    close();
}

void RegistrationDialog::onCancel(Widget, XtPointer self, XtPointer) { static_cast<RegistrationDialog*>(self)->close(); }

// Also runs when the dialog is destroyed along with its parent, without close(); done_ is not
// called on that path.
void RegistrationDialog::onDestroyed(Widget, XtPointer self, XtPointer) {
    auto* d = static_cast<RegistrationDialog*>(self);
    // The fields' widgets go with the dialog's.
    d->closing_ = true;
    delete d;
}

}  // namespace zrsadmin
