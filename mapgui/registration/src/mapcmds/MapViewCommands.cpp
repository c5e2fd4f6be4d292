// The map-wide view commands: reopening a read-only map to see the current
// topology, laying a submap out again, and closing a snapshot.
#include <cstdio>
#include <string>

#include "CommandText.h"
#include "OpenMapCheck.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "dialogs/MessageBoxes.h"
#include "model/ActiveMap.h"
#include "model/Atlas.h"
#include "model/Exit.h"
#include "model/Map.h"
#include "model/Snapshot.h"
#include "model/Startup.h"
#include "model/Submap.h"
#include "qzcat.h"
#include "registration/MapCommands.h"
#include "widgets/MainWin.h"

Map* RefreshMap(Atlas* atlas, Main_win* window) {
    const char* question = _qzwMsg(5, 15,
                                   "Refresh map causes all dialog\nboxes and submaps to be closed.  Map topology\n is "
                                   "updated and the home submap is opened.\n\nOK to refresh map?");
    // The map the operator is asked about; a request served while the box
    // waits may close it or open another in its place.
    const mapcmds::MapMark asked = mapcmds::markOf(atlas != nullptr ? atlas->map() : nullptr);
    if (window == nullptr || window->showWarning(question) != 1) return nullptr;
    if (atlas == nullptr || atlas->map() == nullptr) return nullptr;
    if (!mapcmds::isCurrentIn(asked, atlas)) return nullptr;
    Map* old = asked.map;
    // The reopening closes the map whose record holds the name.
    const char* current = old->mapName();
    if (current == nullptr) return nullptr;
    std::string name = current;
    // Whether the window asking is one of the map's, known before the
    // reopening may take both away.
    const bool windowKept = mapcmds::showsMap(old, window);
    ZrInterface* saved = _displayShellPtr != nullptr ? _displayShellPtr->savedWindow() : nullptr;
    Map* reopened = atlas->openMap(name.c_str(), 0);
    if (reopened == nullptr) {
        const char* gone =
            _qzwMsg(5, 16, "Current map has been deleted.\nIf you want to save this map use Save Map As option.");
        // A map whose database is gone is not closed: the window is still
        // there. One that closed and then failed to load took its windows.
        if (windowKept && atlas->map() == old)
            window->showError(gone);
        else
            showErrorDialog(gone, nullptr);
        return nullptr;
    }
    if (saved != nullptr && _displayShellPtr != nullptr) _displayShellPtr->restoreWindow(saved);
    // Reopened in a new main window: its status area names the map again.
    showIdleStatus();
    return reopened;
}

void RedoLayout(Map* map, Submap* submap, Main_win* window) {
    if (window == nullptr) return;
    if (map == nullptr || submap == nullptr) {
        window->showWarning(_qzwMsg(5, 9, "No open submap.  Cannot redo layout."));
        return;
    }
    const char* notSaved = _qzwMsg(5, 12, "%s\n\nNew symbol positions will not be saved.");
    const char* question;
    if (map->isReadOnly()) {
        const char* what = map->isSnapshot() ? _qzwMsg(5, 10, "Redo layout for the submap of a snapshot:")
                                             : _qzwMsg(5, 11, "Redo layout for the submap of a read-only map:");
        question = mapcmds::formatText(notSaved, what);
    } else if (submap->isReadOnly()) {
        question = mapcmds::formatText(notSaved, _qzwMsg(5, 13, "Redo layout for a read-only submap:"));
    } else {
        question = _qzwMsg(5, 14,
                           "Redo layout causes all symbols to be repositioned\nautomatically.  Current positions "
                           "cannot be restored.\n\nOK to redo layout?");
    }
    const mapcmds::MapMark asked = mapcmds::markOf(map);
    const unsigned int submapId = submap->submapId();
    if (window->showWarning(question) != 1) return;
    // Only a submap still on a map still open is laid out.
    if (!mapcmds::stillOpen(asked)) return;
    submap = map->findSubmap(submapId);
    if (submap == nullptr) return;
    // A large submap takes a while to lay out, holding the event loop: the
    // main window says what it does and shows the watch meanwhile.
    MainWindow* main = _displayShellPtr != nullptr ? _displayShellPtr->mainWindow() : nullptr;
    char text[512];
    std::snprintf(text, sizeof text, _qzwMsg(5, 422, "Laying out submap %s (%d symbols)..."),
                  submap->name() != nullptr ? submap->name() : "", submap->numSymbols());
    if (main != nullptr) main->beginProgress(text);
    submap->redoLayout();
    if (main != nullptr) main->endProgress();
}

void CloseSnapshot(Map* map) {
    if (map == nullptr) return;
    auto* snapshot = map->isSnapshot() ? dynamic_cast<Snapshot*>(map) : nullptr;
    if (snapshot == nullptr) {
        debugMessage("CloseSnapshot: Not a snapshot submap.\n");
        return;
    }
    // The map it was taken from owns it; the snapshot is gone afterwards.
    ActiveMap* from = snapshot->activeMap();
    if (from != nullptr) from->closeOpenSnapshot();
}
