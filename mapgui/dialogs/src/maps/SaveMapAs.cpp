// The "Save Map As" dialog: a copy of the open map (of the map a snapshot was
// taken from) under a new name, registered for this station.
#include "dialogs/SaveMapAs.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>

#include <Xm/Form.h>
#include <Xm/PanedW.h>
#include <Xm/Text.h>

#include <cstdio>
#include <string>

#include "../DialogArgs.h"
#include "../DialogScope.h"
#include "../MapdbRecord.h"
#include "MapsDialogText.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "dialogs/AvailMaps.h"
#include "dialogs/MapNames.h"
#include "model/ActiveMap.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapRegistry.h"
#include "model/Snapshot.h"
#include "qzcat.h"
#include "qzwdb.h"
#include "widgets/Create.h"

SaveMapAs* SaveMapAs::saveMap = nullptr;

using mapsdlg::message;
using mapsdlg::TypedText;

namespace {

Map* mapToCopy(Map* map) {
    if (map != nullptr && map->isSnapshot()) return static_cast<Snapshot*>(map)->activeMap();
    return map;
}

}  // namespace

// Only the opener constructs, and only while there is no dialog.
SaveMapAs::SaveMapAs(Widget parent, Map* map) : Dialog(parent, 5, _qzwMsg(5, 139, "Save Map As"), "savemap", true) {
    if (dlgargs::unattended()) return;
    saveMap = this;
    build(parent);
    parentWidget = parent;
    sourceMap = mapToCopy(map);
    if (paneWidget == nullptr) return;

    dlgargs::push(XmNskipAdjust, True);
    Widget names = createWorkForm("names");
    dlgargs::push(XmNskipAdjust, False);
    Widget comments = createWorkForm("comments");
    workForms[0] = names;
    workForms[1] = comments;

    Widget openText = CreateLabeledText(names, "openMap", _qzwMsg(5, 140, "Name of Open Map:"), 0);
    Widget openForm = XtParent(openText);
    XtVaSetValues(openForm, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    const char* openName = sourceMap != nullptr ? sourceMap->name() : nullptr;
    XmTextSetString(openText, const_cast<char*>(openName != nullptr ? openName : ""));
    SetTextReadOnly(openText);

    copyNameText = CreateLabeledText(names, "mapCopy", _qzwMsg(5, 141, "Name of Saved Map:"), 0);
    XtVaSetValues(XtParent(copyNameText), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, openForm,
                  XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    XtVaSetValues(copyNameText, XmNmaxLength, 255, nullptr);
    XmAddTabGroup(copyNameText);
    XtAddCallback(copyNameText, XmNmodifyVerifyCallback, verifySavedMapName, this);
    workItems[0] = openText;
    workItems[1] = copyNameText;

    Widget label = nullptr;
    commentsText = mapsdlg::createCommentsField(comments, nullptr, &label);
    workItems[2] = label;
    workItems[3] = commentsText;

    createOkCancelHelpButtons(nullptr, nullptr);
    if (okButtonWidget != nullptr) XtVaSetValues(XtParent(okButtonWidget), XmNskipAdjust, True, nullptr);

    XtManageChildren(&workItems[2], 2);
    XtManageChildren(workForms, 2);
    show();
}

SaveMapAs::~SaveMapAs() {
    if (saveMap == this) saveMap = nullptr;
}

void SaveMapAs::cancelAction() {
    hide();
    if (saveMap == this) saveMap = nullptr;
    closeWindow();
}

void SaveMapAs::okAction() {
    // A box's nested loop may close the map, and with it this dialog: after
    // each box the scope tells whether it is still there to be touched.
    DialogScope scope(this);
    setBusy(true);
    TypedText typedName(copyNameText);
    TypedText typedComments(commentsText);

    MapName name(typedName.text);
    if (const char* error = name.checkNew()) {
        showError(error);
        if (!scope.closed()) setBusy(false);
        return;
    }
    const std::string newName = name.name();

    dlgregistry::Record registry;
    if (!registry.read()) {
        showError(QZwErrorMsg(QZwError()));
        if (!scope.closed()) setBusy(false);
        return;
    }

    if (mapdbCheckHost(newName.c_str(), registry.value, registry.object, registry.field) == 0) {
        char* host = mapdbFindHost(newName.c_str(), registry.value);
        const char* text =
            message(_qzwMsg(5, 143, "Invalid Map Name.  Map exists on: %s"), host != nullptr ? host : "");
        free(host);
        showError(text);
        if (!scope.closed()) setBusy(false);
        return;
    }

    auto* source = static_cast<ActiveMap*>(sourceMap);
    // Copying a large map takes a while, holding the event loop: the main
    // window says what it does and shows the watch meanwhile.
    MainWindow* main = _displayShellPtr != nullptr ? _displayShellPtr->mainWindow() : nullptr;
    if (main != nullptr && source != nullptr) {
        char text[600];
        std::snprintf(text, sizeof text, _qzwMsg(5, 421, "Saving map %s as %s..."),
                      source->name() != nullptr ? source->name() : "", newName.c_str());
        main->beginProgress(text);
    }
    const int copied = source != nullptr ? source->copyMap(newName.c_str(), typedComments.text) : -1;
    if (main != nullptr && source != nullptr) main->endProgress();
    if (copied != 0) {
        const char* text = message(_qzwMsg(5, 144, "Unable to create map %s.\n%s"), newName.c_str(),
                                   atlas != nullptr ? atlas->dbErrorText() : "");
        // The name the copy failed for is not offered again; the check of
        // typed text does not apply to this clearing.
        XtRemoveCallback(copyNameText, XmNmodifyVerifyCallback, verifySavedMapName, this);
        XmTextSetString(copyNameText, const_cast<char*>(""));
        XtAddCallback(copyNameText, XmNmodifyVerifyCallback, verifySavedMapName, this);
        showError(text);
        if (!scope.closed()) setBusy(false);
        return;
    }

    saveMap = nullptr;
    AvailMapsBox::refreshIfOpen();
    setBusy(false);
    mapdbAddMap(newName.c_str(), registry.value, registry.object, registry.field);
    // Last: the dialog may be freed here.
    closeWindow();
}

void verifySavedMapName(Widget, XtPointer, XtPointer call) {
    auto* change = static_cast<XmTextVerifyCallbackStruct*>(call);
    if (change == nullptr || change->text == nullptr || change->currInsert != 0) return;
    const char* inserted = change->text->ptr;
    if (inserted == nullptr || isspace(static_cast<unsigned char>(inserted[0]))) change->doit = False;
}

void showSaveMapAs(Widget parent, Map* map) {
    if (dlgargs::unattended()) return;
    if (SaveMapAs::saveMap != nullptr) {
        // The dialog keeps its map and what was typed so far.
        SaveMapAs::saveMap->show();
        return;
    }
    new SaveMapAs(parent, map);
}
