// Deleting a submap at the operator's request: the refusals, the question,
// and then either the hand-over to the application that created the submap
// or the deletion itself. Also the text for a window that shows no submap.
#include <string.h>

#include "CommandText.h"
#include "OpenMapCheck.h"
#include "appmgr/AppManager.h"
#include "dialogs/Dialog.h"
#include "dialogs/MessageBoxes.h"
#include "model/ActiveMap.h"
#include "model/Containers.h"
#include "model/Exit.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/Submap.h"
#include "qzcat.h"
#include "qzwmapinfo.h"
#include "registration/App.h"
#include "registration/MapCommands.h"
#include "widgets/MainWin.h"

namespace {

const int queryDeleteSubmapKind = 38;

// The message boxes of whoever asked: the window, or the submap list dialog.
struct Owner {
    void* owner;
    int fromDialog;
    int error(const char* text) const {
        if (owner == nullptr) return 0;
        return fromDialog ? static_cast<Dialog*>(owner)->showError(text)
                          : static_cast<Main_win*>(owner)->showError(text);
    }
    bool confirmed(const char* text) const {
        if (owner == nullptr) return false;
        int answer = fromDialog ? static_cast<Dialog*>(owner)->showWarning(text, false)
                                : static_cast<Main_win*>(owner)->showWarning(text);
        return answer == 1;
    }
};

bool synchronizing(Map* map) {
    auto* active = dynamic_cast<ActiveMap*>(map);
    return active != nullptr && active->isSynchronizing();
}

const char* syncRefusal() {
    return _qzwMsg(5, 57,
                   "Cannot perform delete operation at this time.\nApplications are unable to respond during map "
                   "synchronization.\nRetry when synchronization completes.");
}

bool sameName(const char* a, const char* b) { return a != nullptr && b != nullptr && strcmp(a, b) == 0; }

// The first application in the registry's order that takes the query, made
// the submap and is not this program's own registration; none when there is
// no such application.
App* creatorTakingQuery(Submap* submap) {
    AppList* apps = appmgr != nullptr ? appmgr->appList() : nullptr;
    const char* creator = submap->creatingApp();
    if (apps == nullptr || creator == nullptr || *creator == '\0') return nullptr;
    const char* own = getAppName();
    AppListIter it(apps);
    for (App* app = it++; app != nullptr; app = it++) {
        if (app->eventInterest(queryDeleteSubmapKind) == 0) continue;
        if (!sameName(app->name(), creator) || sameName(app->name(), own)) continue;
        return app;
    }
    return nullptr;
}

}  // namespace

const char* NoSubmapMessage(const char* text) {
    const char* explanation = _qzwMsg(5, 7,
                                      "No submap is open in this window.\n\nTo open a submap, press the Root or Home "
                                      "button or\nuse the submap list box (Locate: Submaps).");
    return mapcmds::formatText(_qzwMsg(5, 8, "%s\n%s"), text, explanation);
}

void DeleteSubmap(Map* map, Submap* submap, void* owner, int fromDialog) {
    const Owner asker{owner, fromDialog};
    if (map == nullptr) return;
    if (map->isReadOnly()) {
        asker.error(map->isSnapshot() ? _qzwMsg(5, 53, "Cannot delete submap in a snapshot.")
                                      : _qzwMsg(5, 54, "Cannot delete submap in a read-only map."));
        return;
    }
    if (submap == nullptr) {
        if (!fromDialog) asker.error(NoSubmapMessage(_qzwMsg(5, 55, "Cannot delete submap.")));
        return;
    }
    if (!fromDialog && submap->isRootSubmap()) {
        asker.error(_qzwMsg(5, 56, "Cannot delete Root submap."));
        return;
    }
    if (synchronizing(map)) {
        asker.error(syncRefusal());
        return;
    }

    MapObject* parent = submap->parentObject();
    MapSymbolList* parentSymbols = parent != nullptr ? parent->symbolsOnSubmap(nullptr) : nullptr;
    const bool withSymbols = parentSymbols != nullptr && parentSymbols->size() > 0;
    delete parentSymbols;
    const char* question;
    if (withSymbols) {
        // Formatted before the cache goes: the name is the cache's.
        question = mapcmds::formatText(_qzwMsg(5, 58,
                                               "About to delete submap %s.\nAll symbols for its parent object "
                                               "\"%s\"\nwill also be deleted.\n\nPress OK to continue the delete "
                                               "operation."),
                                       submap->name(), parent->selectionName(true));
        parent->flushFieldCache();
    } else {
        question = mapcmds::formatText(
            _qzwMsg(5, 59, "About to delete submap %s.\nPress OK to continue the delete operation."), submap->name());
    }
    // The question's box serves the program's events while it waits: a
    // request may close or replace the map, remove the submap or the
    // parent's symbols, or start a synchronisation meanwhile. Only what is
    // still there afterwards is acted on.
    const mapcmds::MapMark asked = mapcmds::markOf(map);
    const unsigned int submapId = submap->submapId();
    if (!asker.confirmed(question)) return;
    if (!mapcmds::stillOpen(asked)) return;
    submap = map->findSubmap(submapId);
    if (submap == nullptr) return;
    if (synchronizing(map)) {
        // The asker may have gone with the events served: the plain box.
        showErrorDialog(syncRefusal(), nullptr);
        return;
    }
    parent = submap->parentObject();
    parentSymbols = parent != nullptr ? parent->symbolsOnSubmap(nullptr) : nullptr;

    if (App* creator = creatorTakingQuery(submap)) {
        // The application deletes it, or not; nothing here waits for it.
        QZwSubmapInfo* info = submap->createSubmapInfo();
        if (info != nullptr) {
            creator->sendQueryDeleteSubmap(info);
            QZwFreeSubmapInfo(info);
        } else {
            debugMessage("DeleteSubmap: No memory for the submap's description.\n");
        }
        delete parentSymbols;
        return;
    }
    map->deleteInProgress = 1;
    if (parentSymbols != nullptr && parentSymbols->size() > 0)
        map->deleteSymbols(parentSymbols);
    else
        map->deleteSubmap(submap);
    map->deleteInProgress = 0;
    delete parentSymbols;
}
