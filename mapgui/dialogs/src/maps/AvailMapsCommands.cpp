// The available-maps dialog's commands on the selected map: select, Open
// Map, Set User Default and Delete.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/Text.h>

#include <string>

#include "../DialogScope.h"
#include "../MapdbRecord.h"
#include "AvailMapsState.h"
#include "MapsDialogText.h"
#include "classes/DisplayShell.h"
#include "dialogs/AvailMaps.h"
#include "dialogs/MapDesc.h"
#include "layout/MapDbRecords.h"
#include "model/Atlas.h"
#include "model/DefaultMap.h"
#include "model/Exit.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapRegistry.h"
#include "model/Startup.h"
#include "qzcat.h"
#include "qzwdb.h"
#include "registration/XTimer.h"

namespace availmaps {

// Carries out the buttons and the selection callback of the available-maps list. A callback gets
// the dialog as client data, takes the selected entry, copies the name where it must last, and may
// ask or report through boxes that run a nested event loop. A DialogScope tells afterwards whether
// the dialog survived that loop, and box may be touched only while it did. Open Map and Delete
// leave their decisions in the Choices record returned here, which outlives the dialog. Delete
// also keeps the map registry in step with what the atlas deleted or opened.
Choices& choices() {
    static Choices c;
    return c;
}

}  // namespace availmaps

using availmaps::choices;
using mapsdlg::message;

namespace {

// While a question is up, the two map description dialogs and this one take
// no input: their answers could open or change the map being asked about.
void setDialogsSensitive(AvailMapsBox* box, bool on) {
    box->setSensitive(on);
    // Both pointers are looked up anew on each call, so a description dialog that has gone in
    // between is skipped.
    if (MapDesc::newMap != nullptr) MapDesc::newMap->setSensitive(on);
    if (MapDesc::mapDesc != nullptr) MapDesc::mapDesc->setSensitive(on);
}

// Null covers three cases: no atlas, no open map, or an open map without a name. The callers
// compare or copy the name before they open or delete anything, as the map it belongs to may then
// be closed.
const char* openMapName() {
    Map* open = atlas != nullptr ? atlas->map() : nullptr;
    const char* name = open != nullptr ? open->name() : nullptr;
    return name;
}

}  // namespace

// The list calls this on a change of selection. With nothing selected the buttons go off;
// otherwise they follow whether the selected map is a local one.
void Select_MapCB(Widget w, XtPointer dialog, XtPointer) {
    auto* box = static_cast<AvailMapsBox*>(dialog);
    if (box == nullptr) return;
    int selected = 0;
    XtVaGetValues(w, XmNselectedItemCount, &selected, nullptr);
    if (selected <= 0) {
        box->setButtonsSensitive(false);
        return;
    }
    MapInfoEntry* entry = box->selectedEntry();
    if (entry == nullptr) {
        debugMessage("AvailMapsBox:Open_MapCB got null mapinfo.\n");
        return;
    }
    // Maps other stations registered are listed for information only.
    box->setButtonsSensitive(availmaps::isLocalMap(entry->name));
}

// Opens the selected map after asking, if a map has to be closed for it. Busy state and button
// sensitivity are changed by hand, so an early return with the dialog still alive has to undo its
// own part.
void Open_MapCB(Widget, XtPointer dialog, XtPointer) {
    auto* box = static_cast<AvailMapsBox*>(dialog);
    if (box == nullptr || atlas == nullptr) return;
    // Each box's nested loop may end the dialog.
    DialogScope scope(box);
    box->setBusy(true);
    box->setButtonsSensitive(false);
    MapInfoEntry* entry = box->selectedEntry();
    if (entry == nullptr) {
        debugMessage("AvailMapsBox:Open_MapCB got null mapinfo.\n");
        box->setBusy(false);
        return;
    }
    if (entry->name == nullptr) {
        debugMessage("selectedOpenMap is NULL!");
        box->setBusy(false);
        return;
    }
    // A copy, because the name is needed after the boxes below, whose event loops could have the
    // list rebuilt and its entries freed.
    std::string chosen = entry->name;
    choices().selectedOpenMap = chosen;
    // The map itself is fetched besides its name: an open map without a name must still lead to
    // the question about closing it.
    Map* open = atlas->map();
    const char* openName = openMapName();
    choices().previousOpenMap = openName != nullptr ? openName : "";

    const char* question = nullptr;
    // Say map A is open. Choosing A while it is writable only reports that it is open; choosing A
    // while it is read-only asks whether to reopen it; choosing B asks whether A may be closed.
    // With no map open, question stays null.
    if (open != nullptr && openName != nullptr && chosen == openName) {
        if (!open->isReadOnly()) {
            box->showError(message(_qzwMsg(5, 125, "\nMap %s is already open."), chosen.c_str()));
            // From here on box may be a dead pointer, so this test has to come before any further
            // use of it. The other boxes in these commands are followed by the same test.
            if (scope.closed()) return;
            // The other dialogs were not locked yet on this path, so only the buttons and the busy
            // state need restoring.
            box->setButtonsSensitive(true);
            box->setBusy(false);
            return;
        }
        question = message(_qzwMsg(5, 124,
                                   "\nMap %s is already open. When you press OK all\ndialog boxes and submaps from "
                                   "this map will be closed.\nOkay to reopen map %s?"),
                           chosen.c_str(), chosen.c_str());
    } else if (open != nullptr) {
        question = message(_qzwMsg(5, 126,
                                   "\n When you press OK all dialog boxes and \nsubmaps from map %s will be closed. "
                                   "\n\nOkay to open map %s?"),
                           openName != nullptr ? openName : "", chosen.c_str());
    }

    setDialogsSensitive(box, false);
    // Without an open map nothing is closed, so there is nothing to confirm.
    int answer = question != nullptr ? box->showWarning(question, false) : 1;
    if (scope.closed()) return;  // the dialog went while asking
    if (answer == 1) {
        DisplayShell* shell = _displayShellPtr;
        // Noted before the open, since opening replaces the windows; it is put back only once the
        // new map is there.
        ZrInterface* saved = shell != nullptr ? shell->savedWindow() : nullptr;
        if (atlas->openMap(chosen.c_str(), 0) != nullptr) {
            if (shell != nullptr && saved != nullptr) shell->restoreWindow(saved);
            if (shell != nullptr) shell->restoreDetachedWindows();
            // The map came in a main window of its own, its status area as
            // empty as a new one's: only the start-up ever filled it.
            showIdleStatus();
        } else {
            // A failed open leaves the selection as it was, so the buttons come back on for
            // another try.
            box->showError(message(_qzwMsg(5, 118, "Unable to open map %s.\n%s"), chosen.c_str(), atlas->dbErrorText()));
            if (scope.closed()) return;
            box->setButtonsSensitive(true);
        }
    } else {
        box->setButtonsSensitive(true);
    }
    if (scope.closed()) return;
    box->setBusy(false);
    setDialogsSensitive(box, true);
}

// Stores the selected map as the user's default. It neither opens the map nor asks first, and the
// name is shown in the dialog only after it was stored, so the field does not run ahead of the
// stored default.
void SetDefault_MapCB(Widget, XtPointer dialog, XtPointer) {
    auto* box = static_cast<AvailMapsBox*>(dialog);
    if (box == nullptr) return;
    DialogScope scope(box);
    box->setBusy(true);
    MapInfoEntry* entry = box->selectedEntry();
    if (entry == nullptr || entry->name == nullptr) {
        debugMessage("AvailMapsBox:Open_MapCB got null mapinfo.\n");
        box->setBusy(false);
        return;
    }
    // Any result but 0 counts as failure.
    if (setDefaultMap(entry->name) != 0) {
        box->showError(_qzwMsg(5, 127, "\nUnable to set User Default Map.\n\nUnable to open the database."));
        if (scope.closed()) return;
        box->setButtonsSensitive(true);
    } else if (box->defaultMapField != nullptr) {
        XmTextSetString(box->defaultMapField, entry->name);
    }
    box->setBusy(false);
}

// Deletes the selected map in a fixed order: read the registry, ask, check that the default map
// can take over, delete, then update the registry. Whatever can refuse comes before the delete,
// which cannot be undone.
void Delete_MapCB(Widget, XtPointer dialog, XtPointer) {
    auto* box = static_cast<AvailMapsBox*>(dialog);
    if (box == nullptr || atlas == nullptr) return;
    // Each box's nested loop may end the dialog.
    DialogScope scope(box);
    box->setBusy(true);
    // The record is static and may still hold the answer of an earlier Delete, so the flag starts
    // from false each time.
    choices().deletingOpenMap = false;
    MapInfoEntry* entry = box->selectedEntry();
    if (entry == nullptr || entry->name == nullptr) {
        debugMessage("AvailMapsBox:Open_MapCB got null mapinfo.\n");
        box->setBusy(false);
        return;
    }
    std::string chosen = entry->name;
    choices().deleteMapName = chosen;

    // Read before the question is put: without the registry the later host check and updates would
    // have nothing to work on, so nothing is asked or deleted.
    dlgregistry::Record registry;
    if (!registry.read()) {
        debugMessage("%s", QZwErrorMsg(QZwError()));
        box->setBusy(false);
        return;
    }
    int maps = 0;
    // The count only decides which question is asked. If the open map is the one record in the
    // list, maps is 1 and the three-button question with Exit appears; with two records it is the
    // plain one.
    for (mapinfo* r = atlas->loadMapList(); r != nullptr; r = r->next) ++maps;

    const char* openName = openMapName();
    const char* question;
    bool onlyMap = false;
    if (openName != nullptr && chosen == openName) {
        choices().deletingOpenMap = true;
        onlyMap = maps == 1;
        question = onlyMap
                       ? message(_qzwMsg(5, 122,
                                         "Map %s is currently open.\nIf you select OK, when it is deleted \nyour "
                                         "default map will be opened.\nIf you select Cancel, map deletion \nwill be "
                                         "canceled.\nIf you select Exit, when it is deleted \nzorvane Windows will "
                                         "exit.\nA deleted map cannot be recovered.\n\nOkay to delete map %s?"),
                                 chosen.c_str(), chosen.c_str())
                       : message(_qzwMsg(5, 123,
                                         "Map %s is currently open.\nWhen it is deleted your default map will be "
                                         "opened.\nA deleted map cannot be recovered.\n\nOkay to delete map %s?"),
                                 chosen.c_str(), chosen.c_str());
    } else {
        question = message(_qzwMsg(5, 128, "\nA deleted map cannot be recovered.\n\nOkay to delete map %s?"),
                           chosen.c_str());
    }

    setDialogsSensitive(box, false);
    // Cancel is the default button here, so a stray Return does not delete the last map.
    int answer = onlyMap ? box->showChoice(question, _qzwMsg(5, 1, "OK"), _qzwMsg(5, 3, "Cancel"),
                                           _qzwMsg(5, 119, "Exit"), XmDIALOG_CANCEL_BUTTON)
                         : box->showWarning(question, false);
    if (scope.closed()) return;  // the dialog went while asking
    // Answer 1 is OK and 3 is Exit. Exit also agrees to the deletion, so only the other answers
    // leave the map alone.
    const bool exitAfter = answer == 3;
    if (answer != 1 && answer != 3) {
        choices().deletingOpenMap = false;
        box->setBusy(false);
        setDialogsSensitive(box, true);
        return;
    }

    DisplayShell* shell = _displayShellPtr;
    ZrInterface* saved = shell != nullptr ? shell->savedWindow() : nullptr;
    if (choices().deletingOpenMap) {
        // The default map must still open on this station afterwards.
        char* fallback = userDefaultMapName();
        // A result of 0 means the default map cannot be started here, and the host found for it is
        // named in the message. The check is needed only when the open map goes, as only then does
        // the default map have to replace it.
        if (mapdbCheckHost(fallback, registry.value, registry.object, registry.field) == 0) {
            char* host = mapdbFindHost(fallback, registry.value);
            box->showError(message(_qzwMsg(5, 120,
                                           "Unable to delete map %s because will not\nbe able to startup user's "
                                           "default map of %s.\nMapname is in use on %s.\n"),
                                   chosen.c_str(), fallback != nullptr ? fallback : "", host != nullptr ? host : ""));
            free(host);
            free(fallback);
            // Reset before the closed test, because the record outlives the dialog and must not
            // claim a deletion that did not happen.
            choices().deletingOpenMap = false;
            if (scope.closed()) return;
            box->setButtonsSensitive(true);
            box->setBusy(false);
            setDialogsSensitive(box, true);
            return;
        }
        // The name is a heap string owned by the caller. It may be null, which free accepts.
        free(fallback);
    }

    // A result of 0 is success. The second argument is 0 when the program is about to exit and 1
    // otherwise; the registry step below counts on the default map being open only in the second
    // case.
    if (atlas->deleteMap(chosen.c_str(), exitAfter ? 0 : 1) == 0) {
        // The registry entry goes only after the map itself has gone, so a failed delete leaves
        // the map registered.
        mapdbRemoveMap(chosen.c_str(), registry.value, registry.object, registry.field, 1);
        if (choices().deletingOpenMap && !exitAfter) {
            // The atlas has just opened the default map: it is this station's.
            char* fallback = userDefaultMapName();
            if (fallback != nullptr) mapdbAddMap(fallback, registry.value, registry.object, registry.field);
            free(fallback);
        } else if (!choices().deletingOpenMap) {
            AvailMapsBox::refreshIfOpen();
            // The selected map no longer exists, so the buttons wait for a new selection.
            box->setButtonsSensitive(false);
        }
    } else {
        box->showError(message(_qzwMsg(5, 121, "Unable to delete map %s.\n%s"), chosen.c_str(), atlas->dbErrorText()));
        if (scope.closed()) return;
        box->setButtonsSensitive(true);
        // Keeps the two blocks below, which take the flag to mean that the open map was deleted,
        // from running after a failure.
        choices().deletingOpenMap = false;
    }
    if (choices().deletingOpenMap) {
        box->okAction();
        if (shell != nullptr && saved != nullptr) shell->restoreWindow(saved);
        // The default map opened in its place, in a new main window.
        showIdleStatus();
    }
    box->setBusy(false);
    setDialogsSensitive(box, true);
    if (choices().deletingOpenMap && exitAfter) {
        // No timer may reopen anything on the way out; the exit marks itself
        // in progress, so a second exit request waits for this one.
        if (XTimer::xtimer != nullptr) XTimer::xtimer->suspend();
        // Released before exitMapGui is entered, not left until this function ends.
        registry.release();
        exitMapGui(0);
    }
}
