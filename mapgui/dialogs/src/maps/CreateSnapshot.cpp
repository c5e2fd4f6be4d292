// The "Create Snapshot" dialog: a new snapshot of the read-write map under a
// name (the proposed one, or a checked one the operator typed) and comments.
#include <ctype.h>
#include <stdio.h>

#include <Xm/Form.h>
#include <Xm/Text.h>

#include <string>

#include "../DialogArgs.h"
#include "../DialogScope.h"
#include "MapsDialogText.h"
#include "dialogs/MapNames.h"
#include "dialogs/Snapshots.h"
#include "model/ActiveMap.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/Helpers.h"
#include "model/Map.h"
#include "model/Snapshot.h"
#include "qzcat.h"
#include "widgets/Create.h"

// Asks for a name and comments and creates a snapshot of the read-write map from them. The
// constructor fills in the map's proposed name and only then attaches the callback that notes
// edits, so okAction can tell a proposal left alone from a typed name that needs checking. The
// dialog registers itself in createSnap, which lets a second request show it again. Cancel or a
// successful creation closes it, while an error leaves it open with the operator's input.
CreateSnapBox* CreateSnapBox::createSnap = nullptr;

using mapsdlg::TypedText;

const char* CreateSnapBox::titleText() { return _qzwMsg(5, 251, "Create Snapshot"); }

const char* CreateSnapBox::noMapText() { return _qzwMsg(5, 252, "\nUnable to create snapshot. No open map."); }

// Only the opener constructs, and only while there is no dialog.
CreateSnapBox::CreateSnapBox(Widget parentWidget, Map* forMap)
    : Dialog(parentWidget, 7, titleText(), "createSnapshot", true) {
    if (dlgargs::unattended()) return;
    createSnap = this;
    build(parentWidget);
    parent = parentWidget;
    if (forMap != nullptr)
        map = forMap->isSnapshot() ? static_cast<Snapshot*>(forMap)->activeMap() : static_cast<ActiveMap*>(forMap);
    if (paneWidget == nullptr) return;

    Widget info = createWorkForm("info");
    workForms[0] = info;
    createOkCancelHelpButtons(nullptr, nullptr);

    // Without a map the proposal is empty; the dialog still opens, and okAction reports the
    // missing map.
    const char* proposed = map != nullptr ? map->nextSnapshotName() : nullptr;
    defaultName = copyString(proposed != nullptr ? proposed : "");
    snapNameText = CreateLabeledText(info, "snapName", _qzwMsg(5, 230, "Name:"), 0);
    Widget nameForm = XtParent(snapNameText);
    XtVaSetValues(nameForm, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    XtVaSetValues(snapNameText, XmNmaxLength, 255, XmNcolumns, 30, nullptr);
    // The proposal is shown before the check is attached: it is not an edit.
    XmTextSetString(snapNameText, defaultName);
    // Cleared after the proposal is in place; from here on the verify callback reports the edits.
    nameModified = false;
    XtAddCallback(snapNameText, XmNmodifyVerifyCallback, SnapNameVerify_CB, this);
    XtAddCallback(snapNameText, XmNactivateCallback, SnapNameActivate_CB, this);
    XmAddTabGroup(snapNameText);

    Widget label = nullptr;
    commentsText = mapsdlg::createCommentsField(info, nameForm, &label);
    workItems[0] = label;
    workItems[1] = commentsText;
    XtManageChildren(workItems, 2);
    XtManageChild(info);
    show();
}

CreateSnapBox::~CreateSnapBox() {
    if (createSnap == this) createSnap = nullptr;
    deleteString(defaultName);
    defaultName = nullptr;
}

// Closes the dialog instead of only hiding it, so the next request gets a new one with a new
// proposal.
void CreateSnapBox::cancelAction() {
    hide();
    if (createSnap == this) createSnap = nullptr;
    closeWindow();
}

// Checks the name, then the map, then creates the snapshot. After an error box the object itself
// may be gone, so the busy state is reset only if scope says the dialog is still there.
void CreateSnapBox::okAction() {
    if (atlas == nullptr) {
        closeWindow();
        return;
    }
    // A box's nested loop may close the map, and with it this dialog.
    DialogScope scope(this);
    setBusy(true);
    TypedText typed(snapNameText);
    std::string name = typed.text != nullptr ? typed.text : "";
    // An untouched proposal is new by construction; anything typed is checked.
    if (nameModified && name != (defaultName != nullptr ? defaultName : "")) {
        SnapName checked(typed.text);
        if (const char* error = checked.check(map)) {
            showError(error);
            if (!scope.closed()) setBusy(false);
            return;
        }
        // The checker's form of the name is used from here on, not the raw text.
        name = checked.name() != nullptr ? checked.name() : "";
    }
    TypedText comments(commentsText);
    if (map == nullptr) {
        showError(noMapText());
        if (!scope.closed()) setBusy(false);
        return;
    }
    if (map->createSnapshot(name.c_str(), comments.text) != nullptr) {
        // Brings a list of available snapshots up to date, if that dialog exists.
        AvailSnapsBox::refreshIfOpen(AvailSnapsBox::snapsBox);
        // Cleared before the window closes, so that a new request does not show this finished
        // dialog.
        createSnap = nullptr;
        setBusy(false);
        closeWindow();
        return;
    }
    showError(mapsdlg::message(_qzwMsg(5, 250,
                                       "\nUnable to create a snapshot.\nThe operating system returned the "
                                       "following error:\n    %s"),
                               atlas->dbErrorText()));
    if (!scope.closed()) setBusy(false);
}

// Runs before a change reaches the field, and can refuse it by clearing doit. Its other task is to
// note that the proposal was edited.
void SnapNameVerify_CB(Widget, XtPointer dialog, XtPointer call) {
    auto* box = static_cast<CreateSnapBox*>(dialog);
    auto* change = static_cast<XmTextVerifyCallbackStruct*>(call);
    if (box == nullptr || change == nullptr) return;
    // A non-empty range means existing text is being replaced or removed. That counts as an edit
    // even if the change is refused below.
    if (change->startPos < change->endPos) box->setNameModified();
    // Keeps a name from starting with white space. With the cursor at 0, inserting " x" is
    // refused, as is a change without text; a blank typed after "x", at position 1, passes.
    if (change->currInsert == 0) {
        const char* inserted = change->text != nullptr ? change->text->ptr : nullptr;
        // The cast matters: isspace is undefined for negative values, which a plain char above 127
        // can give.
        if (inserted == nullptr || isspace(static_cast<unsigned char>(inserted[0]))) {
            change->doit = False;
            return;
        }
    }
    box->setNameModified();
}

// Return moves the focus on to the next tab group; it does not create the snapshot.
void SnapNameActivate_CB(Widget w, XtPointer, XtPointer) { XmProcessTraversal(w, XmTRAVERSE_NEXT_TAB_GROUP); }

void showCreateSnapshot(Widget parent, Map* map) {
    if (dlgargs::unattended()) return;
    if (CreateSnapBox::createSnap != nullptr) {
        // Shown as it was left, with its typed text and its own map; the map argument is not used.
        CreateSnapBox::createSnap->show();
        return;
    }
    new CreateSnapBox(parent, map);
}
