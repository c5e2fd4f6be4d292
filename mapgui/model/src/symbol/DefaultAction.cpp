// A symbol's default action (the operator's double-click): an explode symbol
// opens its object's child submap, asking the symbol's applications first
// whether one of them creates it; an execute symbol runs its stored action on
// its stored targets. Also the change of behaviour both ways, the targets'
// registration and the pending user-submap queries.
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "appmgr/AppManager.h"
#include "dialogs/MessageBoxes.h"
#include "layout/MapDbRecords.h"
#include "model/Atlas.h"
#include "model/Exit.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "objdialogs/SubmapDesc.h"
#include "qzcat.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/XTimer.h"
#include "widgets/Dialogs.h"
#include "widgets/MainWin.h"
#include "widgets/SubmapWin.h"
#include "SymbolInternal.h"

using symbolmodel::checkWritable;
using symbolmodel::forEachShadow;

MapSymbolAckTable MapSymbol::ack_table;
unsigned int MapSymbol::userSubmapQueryTimeout = 30;

// One user-submap query waiting in its nested event loop. It lives on the
// query's stack, so the loop can still read it after a handler has
// destroyed the symbol.
struct UserSubmapQuery {
    bool waiting = true;
    bool symbolGone = false;
};

namespace symbolmodel {

void endRunningQuery(UserSubmapQuery* query) {
    query->waiting = false;
    query->symbolGone = true;
}

}  // namespace symbolmodel

namespace {

// Map-API errors of the behaviour requests.
const int kNoSuchAction = 30;
const int kActionNotApplicable = 32;

// The query's time-out, armed with the symbol as its data. A destroyed
// symbol has taken its timer away, so the symbol is alive here.
void ackTimeout(XtPointer data, XtIntervalId* id) {
    auto* symbol = static_cast<MapSymbol*>(data);
    symbol->clearAcks();
    symbol->ackTimer = nullptr;
    if (xtimer != nullptr && id != nullptr) xtimer->forget(*id);
}

// The widget of the symbol's submap window, or null without one.
Widget windowWidgetOf(MapSymbol* symbol) {
    Submap* submap = symbol->submap_;
    if (submap == nullptr || submap->window() == nullptr || submap->window()->mainWin() == nullptr) return nullptr;
    return submap->window()->mainWin()->windowWidget();
}

std::string formatted(const char* format, const char* name) {
    char buf[1024];
    snprintf(buf, sizeof buf, format, name != nullptr ? name : "");
    return buf;
}

// Asks one application; *gone tells that a handler run by the nested loop
// destroyed the symbol, which must then not be touched again.
int runUserSubmapQuery(MapSymbol* symbol, App* app, bool* gone) {
    *gone = false;
    QZwSymbolInfo* symbolInfo = symbol->createSymbolInfo();
    if (symbolInfo == nullptr) return 0;
    QZwSubmapInfo* submapInfo = symbol->submap_ != nullptr ? symbol->submap_->createSubmapInfo() : nullptr;
    // The wait is set up before the event goes out, so that an answer given
    // at once is not lost.
    UserSubmapQuery query;
    MapSymbol::ack_table.add(symbol, app);
    symbol->ackResult = 0;
    symbol->awaitingAck = 1;
    symbol->runningQuery = &query;
    if (xtimer != nullptr) symbol->ackTimer = xtimer->add(MapSymbol::userSubmapQueryTimeout, ackTimeout, symbol);
    app->sendUserSubmapCreate(symbolInfo, submapInfo);
    // The answer and the time-out both arrive through this loop, and so does
    // everything else the operator and the applications do meanwhile.
    while (query.waiting) {
        ProcessNextEvent();
        ProcessPendingEvents();
    }
    int answer = 0;
    if (query.symbolGone) {
        // The destructor has dropped the timer and the pending pairs.
        *gone = true;
    } else {
        symbol->runningQuery = nullptr;
        if (symbol->ackTimer != nullptr) {
            if (xtimer != nullptr) xtimer->remove(symbol->ackTimer);
            symbol->ackTimer = nullptr;
        }
        MapSymbol::ack_table.remove(symbol, app);
        answer = symbol->ackResult;
    }
    QZwFreeSymbolInfo(symbolInfo);
    QZwFreeSubmapInfo(submapInfo);
    return answer;
}

// After a query: the symbol is still the map's symbol of its id and shows
// the same object, which is still on the map.
bool stillOnMap(MapSymbol* symbol, unsigned int symbolId, QZwObjectId objectId, MapObject* object) {
    if (symbol->isDeleted() || symbol->mapObject_ != object) return false;
    Map* m = symbol->map();
    return m != nullptr && m->findMapSymbol(symbolId) == symbol && m->findMapObject(objectId) == object &&
           object->isRemoved() == 0;
}

}  // namespace

// ---- the default action ------------------------------------------------------------

int MapSymbol::defaultAction(int where, ZrInterface* view) {
    if (mapObject_ == nullptr) {
        debugMessage("MapSymbol::defaultAction: No object.\n");
        return -1;
    }
    Map* m = map();
    if (m == nullptr) {
        debugMessage("MapSymbol::defaultAction: No map.\n");
        return -1;
    }
    // A second double-click while this symbol's query waits.
    if (awaitingAck) return 0;
    if (record_->behavior == behaviorExecute) return execute();

    if (mapObject_->childSubmap() != nullptr || m->isReadOnly() || (submap_ != nullptr && submap_->isReadOnly())) {
        mapObject_->openChildSubmap(where, view);
    } else {
        unsigned int symbolId = record_->symbolId;
        QZwObjectId objectId = mapObject_->objectId();
        MapObject* object = mapObject_;
        // The applications may change while a query waits.
        std::vector<App*> asked;
        SimpleAppListIter it(&apps_);
        for (App* a = it++; a != nullptr; a = it++) asked.push_back(a);
        bool opened = false;
        for (App* app : asked) {
            if (!apps_.isIn(app) || app->eventInterest(29) == 0) continue;
            bool gone = false;
            int answer = runUserSubmapQuery(this, app, &gone);
            if (gone || !stillOnMap(this, symbolId, objectId, object)) {
                debugMessage("MapSymbol::defaultAction: Symbol removed while waiting.\n");
                return -1;
            }
            if (answer != 0 && mapObject_->childSubmap() != nullptr) {
                mapObject_->openChildSubmap(where, view);
                opened = true;
                break;
            }
        }
        if (!opened) SubmapDesc::createChildSubmap(this);
    }
    mapObject_->sendObjectOpenedEvent();
    return 0;
}

int MapSymbol::execute() {
    if (appmgr == nullptr) {
        debugMessage("MapSymbol::execute: No application manager.\n");
        return -1;
    }
    const ExecInfo& block = record_->exec;
    Widget parent = windowWidgetOf(this);
    App* app = appmgr->findApp(block.application);
    if (app == nullptr) {
        showErrorDialog(formatted(_qzwMsg(4, 21,
                                          "The application and action associated with this symbol are\nnot "
                                          "available.  The assigned application \"%.80s\" is no\nlonger registered.  "
                                          "Register the application or change the\nassigned application and action "
                                          "in the symbol description."),
                                  block.application)
                            .c_str(),
                        parent);
        return -1;
    }
    Action* action = app->findAction(block.action);
    if (action == nullptr) {
        showErrorDialog(formatted(_qzwMsg(4, 22,
                                          "The action associated with this symbol is not available.\nThe assigned "
                                          "action \"%.80s\" is no longer registered.\nRegister the action or change "
                                          "the assigned action in the\nsymbol description."),
                                  block.action)
                            .c_str(),
                        parent);
        return -1;
    }
    if (block.targetPolicy > 4) {
        debugMessage("MapSymbol::execute: Target policy unknown.\n");
        return -1;
    }
    if (block.targetPolicy != 1) {
        debugMessage("MapSymbol::execute: Target policy not supported.\n");
        return -1;
    }
    QZwObjectIdList selection{static_cast<int>(block.numTargets), block.targets};
    int result = action->invoke(nullptr, map(), submap_, &selection, 0, parent != nullptr ? parent : actionNoView());
    if (result < 0) {
        showErrorDialog(_qzwMsg(4, 23,
                                "Cannot execute symbol.  An application communication\nfailure may have occurred.  "
                                "Please try again or restart\nthe QZ map."),
                        parent);
        return -1;
    }
    if (result > 0) {
        showErrorDialog(formatted(_qzwMsg(4, 24,
                                          "Cannot execute symbol.  One or more of the specified\ntarget objects no "
                                          "longer meets the requirements of the\naction \"%.80s\" assigned to this "
                                          "symbol.\nSee the Functions help entry for this action to find\nits "
                                          "selection list requirements."),
                                  block.action)
                            .c_str(),
                        parent);
        return -1;
    }
    return 0;
}

// ---- behaviour ---------------------------------------------------------------------

int MapSymbol::setExplodeBehavior(bool flush) {
    _QZwError = 0;
    if (checkWritable(this, "MapSymbol::setExplodeBehavior", true) != 0) return -1;
    if (record_->behavior == behaviorExplode) return 0;
    registerTargets(0);
    freeExecInfo(&record_->exec);
    record_->behavior = behaviorExplode;
    clearExecutableFlag();
    setModified();
    if (record_->variety == varietyIcon) updateWindowState();
    if (flush) this->flush();
    forEachShadow(this, [](MapSymbol* s) { s->setExplodeBehavior(true); });
    return 0;
}

int MapSymbol::checkExecutable(App* app, const char* action, QZwObjectIdList* targets) {
    _QZwError = 0;
    if (checkWritable(this, "MapSymbol::checkExecutable", true) != 0) return -1;
    if (app == nullptr) {
        _QZwError = mapErrNoApplication;
        return -1;
    }
    Action* registered = action != nullptr ? app->findAction(action) : nullptr;
    if (registered == nullptr) {
        _QZwError = kNoSuchAction;
        return -1;
    }
    Map* m = map();
    int count = targets != nullptr ? targets->count : 0;
    for (int i = 0; i < count; ++i) {
        if (m->findMapObject(targets->object_ids[i]) == nullptr) {
            _QZwError = mapErrObjectNotOnMap;
            return -1;
        }
    }
    QZwObjectIdList none{0, nullptr};
    if (!registered->isApplicable(m, targets != nullptr ? targets : &none, 0)) {
        _QZwError = kActionNotApplicable;
        return -1;
    }
    return 0;
}

int MapSymbol::setExecuteBehavior(App* app, const char* action, QZwObjectIdList* targets, bool flush) {
    _QZwError = 0;
    if (checkExecutable(app, action, targets) != 0) return -1;
    // Borrowed texts and ids: only the copy below goes into the record.
    ExecInfo wanted;
    wanted.application = const_cast<char*>(app->name());
    wanted.action = const_cast<char*>(action);
    wanted.targetPolicy = 1;
    if (targets != nullptr && targets->count > 0) {
        wanted.numTargets = static_cast<unsigned int>(targets->count);
        wanted.targets = targets->object_ids;
    }
    if (record_->behavior == behaviorExecute && compareExecInfo(&record_->exec, &wanted) == 0) return 0;
    registerTargets(0);
    freeExecInfo(&record_->exec);
    if (copyExecInfo(&record_->exec, &wanted) != 0) {
        _QZwError = mapErrNoMemory;
        return -1;
    }
    record_->behavior = behaviorExecute;
    setExecutable();
    setModified();
    if (record_->variety == varietyIcon) updateWindowState();
    registerTargets(1);
    if (flush) this->flush();
    forEachShadow(this, [app, action, targets](MapSymbol* s) { s->setExecuteBehavior(app, action, targets, true); });
    return 0;
}

int MapSymbol::setExecuteBehaviorByName(const char* appName, const char* actionName, QZwObjectIdList* targets,
                                        bool flush) {
    _QZwError = 0;
    App* app = appmgr != nullptr ? appmgr->findApp(appName) : nullptr;
    if (app == nullptr) {
        _QZwError = mapErrNoApplication;
        return -1;
    }
    if (app->findAction(actionName) == nullptr) {
        _QZwError = kNoSuchAction;
        return -1;
    }
    return setExecuteBehavior(app, actionName, targets, flush);
}

// ---- targets -----------------------------------------------------------------------

void MapSymbol::registerTargets(int doRegister) {
    if (record_ == nullptr) return;
    Map* m = map();
    if (m == nullptr && atlas != nullptr) m = atlas->map();
    if (m == nullptr) return;
    for (unsigned int i = 0; i < record_->exec.numTargets; ++i) {
        MapObject* o = m->findMapObject(record_->exec.targets[i]);
        if (o == nullptr) continue;
        if (doRegister)
            o->addTargetingSymbol(this);
        else
            o->removeTargetingSymbol(this);
    }
}

void MapSymbol::removeTarget(MapObject* object) {
    if (object == nullptr || record_ == nullptr) return;
    ExecInfo& block = record_->exec;
    QZwObjectId id = object->objectId();
    for (unsigned int i = 0; i < block.numTargets; ++i) {
        if (block.targets[i] != id) continue;
        for (unsigned int j = i + 1; j < block.numTargets; ++j) block.targets[j - 1] = block.targets[j];
        --block.numTargets;
        setModified();
        flush();
        return;
    }
}

// ---- the user-submap query ---------------------------------------------------------

int MapSymbol::queryUserSubmapCreate(App* app) {
    bool gone = false;
    return runUserSubmapQuery(this, app, &gone);
}

int MapSymbol::ackUserSubmapCreate(MapSymbol* symbol, App* app, int result) {
    MapSymbolAck* pair = ack_table.find(symbol, app);
    if (pair == nullptr) return mapErrNoUserSubmapQuery;
    symbol->ackResult = result;
    symbol->awaitingAck = 0;
    if (symbol->runningQuery != nullptr) symbol->runningQuery->waiting = false;
    return 0;
}

void MapSymbol::clearAcks() {
    std::vector<App*> apps;
    MapSymbolAckTableIter it(ack_table);
    for (MapSymbolAck* pair = it(); pair != nullptr; pair = ++it)
        if (pair->symbol == this) apps.push_back(pair->app);
    for (App* a : apps) ack_table.remove(this, a);
    awaitingAck = 0;
    if (runningQuery != nullptr) runningQuery->waiting = false;
}
