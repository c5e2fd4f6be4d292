// Delete and cut with the consent of the applications that own the symbols.
// The questions go out as one event per application; the answers come back
// whenever the applications send them, so the one delete or cut in progress
// lives in this file's state until the last answer is in.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "appmgr/AppManager.h"
#include "appmgr/Events.h"
#include "model/ActiveMap.h"
#include "model/Atlas.h"
#include "model/Clipboard.h"
#include "model/Containers.h"
#include "model/Exit.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/ModelTypes.h"
#include "model/Selection.h"
#include "model/Snapshot.h"
#include "model/Submap.h"
#include "qzwmapinfo.h"
#include "registration/App.h"
#include "registration/SymbolCommands.h"
#include "src/symcmds/SymbolsActedOn.h"
#include "widgets/MainWin.h"

MapSymbolList* checked_del_list = nullptr;

namespace {

// Whose answer is due. The program's own acceptance has a key of its own, so
// that a symbol popup's delete works without the own application registered.
using AnswerKey = const void*;
const char ownAcceptanceMark = 0;
const AnswerKey ownAcceptance = &ownAcceptanceMark;

struct DeleteInProgress {
    Map* map = nullptr;  // none: nothing in progress
    bool cut = false;
    bool sendingQueries = false;
    std::vector<unsigned int> symbols;  // the symbols of this delete, in order
    std::unordered_set<unsigned int> ofThisDelete;
    std::unordered_set<unsigned int> accepted;
    std::unordered_set<unsigned int> refused;
    // Each answer still due with the symbols that application was asked about.
    std::map<AnswerKey, std::vector<unsigned int>> due;
};

DeleteInProgress current;
// Outlives the delete itself: the next one replaces it, a destroyed window clears it.
Main_win* deleteWindow = nullptr;

bool contains(const std::unordered_set<unsigned int>& set, unsigned int id) { return set.count(id) != 0; }

// The map may have been closed while the answers were out; a closed map is
// never touched again.
bool stillOpen(Map* map) { return atlas != nullptr && atlas->isOpen(map); }

bool synchronizing(Map* map) {
    auto* active = dynamic_cast<ActiveMap*>(map);
    return active != nullptr && active->isSynchronizing();
}

bool isOwnApp(App* app) {
    const char* own = getAppName();
    return app != nullptr && app->name() != nullptr && own != nullptr && strcmp(app->name(), own) == 0;
}

// Whether the application decides about the symbol: it takes the event, the
// symbol names it, and the submap's policy lets it (an exclusive submap only
// for the application that made it).
bool isAsked(App* app, MapSymbol* symbol) {
    if (app->eventInterest(qzwQueryDeleteSymbols) == 0) return false;
    if (symbol->apps() == nullptr || !symbol->apps()->isIn(app)) return false;
    Submap* submap = symbol->submap();
    if (submap == nullptr) return false;
    int policy = submap->policy();
    if (policy == policyShared || policy == policyMetaConn) return true;
    if (policy != policyExclusive) return false;
    const char* creator = submap->creatingApp();
    return creator != nullptr && app->name() != nullptr && strcmp(creator, app->name()) == 0;
}

QZwSymbolVerify entryFor(MapSymbol* s) {
    QZwSymbolVerify e{};
    e.symbol_id = s->symbolId();
    e.submap_id = s->submapId();
    e.object_id = s->objectId();
    e.verified = 1;
    return e;
}

void begin(Map* map, Main_win* window, bool cut) {
    current = DeleteInProgress{};
    current.map = map;
    current.cut = cut;
    deleteWindow = window;
}

// One application's verdicts; a null list is an application that can no
// longer answer, which refuses everything it was asked about.
void applyAnswer(AnswerKey key, const QZwSymbolVerifyList* list) {
    auto asked = current.due.find(key);
    // Only an answer that is due counts: a second answer of one application
    // (it has two connections, or it answers twice) must not end the wait for
    // the others.
    if (current.map == nullptr || asked == current.due.end()) return;
    Map* map = current.map;
    bool open = stillOpen(map);
    auto verdict = [&](unsigned int id, int verified) {
        // Symbols outside this delete are no application's to give away.
        if (!open || !contains(current.ofThisDelete, id) || map->findMapSymbol(id) == nullptr) return;
        if (contains(current.refused, id)) return;  // a refusal is final
        if (verified == 0) {
            current.accepted.erase(id);
            current.refused.insert(id);
        } else {
            current.accepted.insert(id);
        }
    };
    if (list == nullptr) {
        for (unsigned int id : asked->second) verdict(id, 0);
    } else if (list->symbols != nullptr) {
        for (int i = 0; i < list->count; ++i) verdict(list->symbols[i].symbol_id, list->symbols[i].verified);
    }
    current.due.erase(asked);
    symcmds::setBusy(deleteWindow, false);
    FinishDelete();
}

void ask(AnswerKey key, App* app, std::vector<QZwSymbolVerify>& entries) {
    if (entries.empty()) return;
    std::vector<unsigned int>& asked = current.due[key];
    for (const QZwSymbolVerify& e : entries) asked.push_back(e.symbol_id);
    QZwSymbolVerifyList list{static_cast<int>(entries.size()), entries.data()};
    if (key == ownAcceptance)
        applyAnswer(key, &list);
    else
        app->sendQueryDeleteSymbols(&list);
}

void reportRefused(int count, Main_win* window) {
    char head[128];
    snprintf(head, sizeof head, symcmds::message(41, "%d symbols could not be deleted.\n"), count);
    std::string text = std::string(head) + symcmds::message(42, "Use hide to remove the symbol(s).");
    symcmds::showError(window, text.c_str());
}

MapSymbolList* symbolsOf(Map* map, const std::vector<unsigned int>& ids) {
    auto* list = new (std::nothrow) MapSymbolList;
    if (list == nullptr) return nullptr;
    for (unsigned int id : ids)
        if (MapSymbol* s = map->findMapSymbol(id)) list->insert(s);
    return list;
}

// A delete whose map has closed can never be answered into anything: it
// ends here instead of refusing every later delete and cut.
void windUpIfClosed() {
    if (current.map != nullptr && !stillOpen(current.map)) {
        debugMessage("The map of the delete in progress closed; the delete ends.\n");
        current = DeleteInProgress{};
    }
}

void startDelete(Map* map, Submap* submap, Main_win* window, int scope, int fromPopup, bool cut) {
    using symcmds::message;
    using symcmds::showError;
    // A delete or cut that waits for its answers is left alone by every
    // refusal here: its answers must still find it.
    if (map == nullptr) {
        showError(window, message(26, "No map currently open."));
        return;
    }
    if (synchronizing(map)) {
        showError(window, message(43, "Cannot perform operation at this time.\nApplications are unable to respond "
                                      "during map synchronization.\nRetry when synchronization completes."));
        return;
    }
    windUpIfClosed();
    if (current.map != nullptr) {
        showError(window, message(44, "Delete or cut already in progress."));
        return;
    }
    if (!fromPopup && (map->selectionList() == nullptr || map->selectionList()->size() == 0)) {
        showError(window, message(28, "Cannot perform operation. Selection list empty. "));
        return;
    }
    if (!symcmds::confirmed(window, message(45, "About to delete or cut objects. "))) return;

    MapSymbolList* symbols = symcmds::symbolsActedOn(map, submap, window, scope, fromPopup);
    if (symbols == nullptr) {
        debugMessage("DeleteObjects: no memory for the symbols.\n");
        return;
    }
    begin(map, window, cut);
    std::vector<MapSymbol*> working;
    MapSymbolListIter it(symbols);
    for (MapSymbol* s = it++; s != nullptr; s = it++) {
        working.push_back(s);
        current.symbols.push_back(s->symbolId());
        current.ofThisDelete.insert(s->symbolId());
    }
    delete symbols;
    symcmds::setBusy(window, !working.empty());

    current.sendingQueries = true;
    AppList* apps = AppManager::appmgr != nullptr ? AppManager::appmgr->appList() : nullptr;
    if (apps != nullptr) {
        AppListIter ait(apps);
        for (App* app = ait(); app != nullptr; app = ++ait) {
            bool own = isOwnApp(app);
            std::vector<QZwSymbolVerify> entries;
            for (MapSymbol* s : working)
                if (own || isAsked(app, s)) entries.push_back(entryFor(s));
            ask(own ? ownAcceptance : app, app, entries);
        }
    }
    current.sendingQueries = false;
    FinishDelete();
}

}  // namespace

namespace symcmds {

bool cutWaiting() {
    windUpIfClosed();
    return current.map != nullptr && current.cut;
}

}  // namespace symcmds

void DeleteObjects(Map* map, Submap* submap, Main_win* window, int scope, int fromPopup) {
    startDelete(map, submap, window, scope, fromPopup, false);
}

void CutObjects(Map* map, Submap* submap, Main_win* window, int scope, int fromPopup) {
    using symcmds::message;
    if (map == nullptr) {
        symcmds::showError(window, message(26, "No map currently open."));
        return;
    }
    if (synchronizing(map)) {
        symcmds::showError(window, message(50, "Cannot perform cut operation at this time.\nApplications are unable to "
                                               "respond during map synchronization.\nRetry when synchronization "
                                               "completes."));
        return;
    }
    windUpIfClosed();
    if (current.map != nullptr) {
        symcmds::showError(window, message(51, "Cut or delete already in progress."));
        return;
    }
    startDelete(map, submap, window, scope, fromPopup, true);
}

void DeleteSymbol(Main_win* window, MapSymbol* symbol) {
    using symcmds::message;
    if (symbol == nullptr) return;
    windUpIfClosed();
    if (current.map != nullptr) {
        symcmds::showError(window, message(44, "Delete or cut already in progress."));
        return;
    }
    Map* map = window != nullptr ? window->map() : nullptr;
    if (map == nullptr && symbol->submap() != nullptr) map = symbol->submap()->map();
    if (map == nullptr) {
        symcmds::showError(window, message(26, "No map currently open."));
        return;
    }
    if (synchronizing(map)) {
        symcmds::showError(window, message(47, "Cannot delete this symbol at this time.\nApplications are unable to "
                                               "respond during map synchronization.\nRetry when synchronization "
                                               "completes."));
        return;
    }
    char text[1024];
    snprintf(text, sizeof text, message(48, "About to delete symbol: %s"), symbol->label() ? symbol->label() : "");
    if (!symcmds::confirmed(window, text)) return;

    symcmds::setBusy(window, true);
    begin(map, window, false);
    current.symbols.push_back(symbol->symbolId());
    current.ofThisDelete.insert(symbol->symbolId());
    current.sendingQueries = true;
    AppList* apps = AppManager::appmgr != nullptr ? AppManager::appmgr->appList() : nullptr;
    if (apps != nullptr) {
        AppListIter ait(apps);
        for (App* app = ait(); app != nullptr; app = ++ait) {
            if (isOwnApp(app) || !isAsked(app, symbol)) continue;
            std::vector<QZwSymbolVerify> entries{entryFor(symbol)};
            ask(app, app, entries);
        }
    }
    std::vector<QZwSymbolVerify> own{entryFor(symbol)};
    ask(ownAcceptance, nullptr, own);
    current.sendingQueries = false;
    FinishDelete();
    symcmds::setBusy(deleteWindow, false);
}

void SymbolVerifyReply(App* app, QZwSymbolVerifyList* list) {
    // A null application never was asked; the own acceptance has its own key.
    if (app == nullptr) return;
    applyAnswer(app, list);
}

void FinishDelete() {
    if (current.map == nullptr || current.sendingQueries || !current.due.empty()) return;
    // Taken out first: the deletion and the report may run the event loop,
    // and whatever starts there finds nothing in progress.
    DeleteInProgress done = current;
    current = DeleteInProgress{};
    Map* map = done.map;
    if (!stillOpen(map)) {
        debugMessage("FinishDelete: the map closed before the answers were in.\n");
        return;
    }
    if (!done.accepted.empty()) {
        // In the order of the delete, not of the answers.
        std::vector<unsigned int> ordered;
        for (unsigned int id : done.symbols)
            if (contains(done.accepted, id) && !contains(done.refused, id)) ordered.push_back(id);
        delete checked_del_list;
        checked_del_list = symbolsOf(map, ordered);
        map->deleteInProgress = 1;
        if (done.cut) {
            // A cut keeps the objects: they live on in the clipboard.
            map->deleteInProgress = 0;
            if (map->clipboard() != nullptr && checked_del_list != nullptr)
                map->clipboard()->copyToClipboard(checked_del_list);
            if (map->selectionList() != nullptr) map->selectionList()->clear(0);
        }
        if (checked_del_list != nullptr && checked_del_list->size() != 0) map->deleteSymbols(checked_del_list);
        delete checked_del_list;
        checked_del_list = nullptr;
        map->deleteInProgress = 0;
    }
    int refused = 0;
    for (unsigned int id : done.refused)
        if (map->findMapSymbol(id) != nullptr) ++refused;
    // The window may have gone meanwhile: then the plain box tells it.
    if (refused > 0) reportRefused(refused, deleteWindow);
}

void ForgetDeleteWindow(Main_win* window) {
    if (window != nullptr && deleteWindow == window) deleteWindow = nullptr;
}
