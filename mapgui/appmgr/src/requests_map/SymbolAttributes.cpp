// Applications changing how single symbols behave and look (status source,
// type, what a double-click does, whether the object counts as translated)
// and whether a list of symbols is shown.
#include "MapRequestSupport.h"
#include "RequestSupport.h"
#include "MessageFrame.h"
#include "MessageFunctions.h"
#include "appmgr/AppManager.h"
#include "appmgr/Events.h"
#include "appmgr/Requests.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/SymbolType.h"
#include "qzwdb.h"
#include "registration/App.h"
#include "registration/AppInfo.h"

using mapreq::SymbolChangeTexts;
using apireq::trace;
using apireq::traceFailure;

namespace {

// Changes a symbol's status source, type, behavior and translated mark, and the visibility of a
// list of symbols. The first three share one path: symbolToChange finds the symbol or gives null,
// a setter makes the change, and changeFailed supplies the result when the setter returns a
// negative value. Each passes its own table of trace texts along that path. Translation and
// visibility look up the map themselves, with their own checks and error codes. The apiMsg
// functions read the request, call the function and send back its result.
const SymbolChangeTexts sourceTexts = {108, "qzwSetSymbolStatusSource: Map not open.",
                                       110, "qzwSetSymbolStatusSource: Symbol not found.",
                                       0,   nullptr,
                                       111, "qzwSetSymbolStatusSource: Submap permission denied.",
                                       112, "qzwSetSymbolStatusSource: %s."};
// Each table holds five pairs of trace number and text, matched to the struct by position: map not
// open, symbol not found, a pair left empty, permission denied, and a failed change with %s for
// its cause. Keep the order when adding a table.
const SymbolChangeTexts typeTexts = {114, "qzwSetSymbolType: Map not open.",
                                     116, "qzwSetSymbolType: Symbol not found.",
                                     0,   nullptr,
                                     117, "qzwSetSymbolType: Submap permission denied.",
                                     119, "qzwSetSymbolType: %s."};
const SymbolChangeTexts behaviorTexts = {121, "qzwSetSymbolBehavior: Map not open.",
                                         123, "qzwSetSymbolBehavior: Symbol not found.",
                                         0,   nullptr,
                                         124, "qzwSetSymbolBehavior: Submap permission denied.",
                                         125, "qzwSetSymbolBehavior: %s."};

}  // namespace

int qzwSetSymbolStatusSource(AppInfo* info, QZwMapInfo* map, unsigned long symbolId, int source) {
    // A null symbol means the request ends here; no trace or error is added, as the texts went
    // into the call.
    MapSymbol* symbol = mapreq::symbolToChange(info, map, symbolId, sourceTexts);
    if (symbol == nullptr) return -1;
    return symbol->setStatusSource(source, true) < 0 ? mapreq::changeFailed(sourceTexts) : 0;
}

int qzwSetSymbolType(AppInfo* info, QZwMapInfo* map, unsigned long symbolId, const char* fullTypeName,
                     unsigned int flags) {
    MapSymbol* symbol = mapreq::symbolToChange(info, map, symbolId, typeTexts);
    if (symbol == nullptr) return -1;
    // The type is looked up only after the symbol, so a request wrong in both gets the symbol's
    // error. A null name and an unknown name are treated alike, as error 121.
    SymbolType* type = fullTypeName != nullptr ? symbolTypeByName(fullTypeName) : nullptr;
    if (type == nullptr) {
        trace(traceFailure, 118, "qzwSetSymbolType: Symbol type not found.");
        _QZwError = 121;
        return -1;
    }
    return symbol->setSymbolType(type, flags, true) < 0 ? mapreq::changeFailed(typeTexts) : 0;
}

int qzwSetSymbolBehavior(AppInfo* info, QZwMapInfo* map, unsigned long symbolId, int behavior, const char* appName,
                         const char* actionName, QZwObjectIdList* targets) {
    MapSymbol* symbol = mapreq::symbolToChange(info, map, symbolId, behaviorTexts);
    if (symbol == nullptr) return -1;
    int rc = 0;
    // Exploding needs no further data, so appName, actionName and targets are ignored here; they
    // matter only for the execute behavior.
    if (behavior == behaviorExplode) {
        rc = symbol->setExplodeBehavior(true);
    } else if (behavior == behaviorExecute) {
        rc = symbol->setExecuteBehaviorByName(appName, actionName, targets, true);
    } else {
        // Any other value is refused with 148 before a setter is called, so the symbol keeps its
        // present behavior.
        trace(traceFailure, 126, "qzwSetSymbolBehavior: Invalid behavior [%d].", behavior);
        _QZwError = 148;
        return -1;
    }
    return rc < 0 ? mapreq::changeFailed(behaviorTexts) : 0;
}

void notifySymbolTranslated(MapSymbol* symbol, unsigned char translated) {
    // Asking for interested applications first avoids building the symbol record when nobody would
    // receive it.
    if (symbol == nullptr || appmgr == nullptr || appmgr->countInterestedApps(qzwSymbolNormalizeChange) <= 0) return;
    AppList* apps = appmgr->appList();
    if (apps == nullptr) return;
    // One record serves all receivers. It has to live until the last send and is freed once, after
    // the loop.
    QZwSymbolInfo* info = symbol->createSymbolInfo();
    if (info == nullptr) return;
    AppListIter it(apps);
    for (App* app = it++; app != nullptr; app = it++)
        if (app->eventInterest(qzwSymbolNormalizeChange) != 0) app->sendSymbolNormalizeChange(info, translated);
    QZwFreeSymbolInfo(info);
}

// Copies the Boolean field fieldId of the symbol's object into the object's translated mark. A
// field value of true sets the mark, writes the object and sends the event with 1; false clears
// the mark and sends 0.
int qzwSetSymbolTranslated(AppInfo*, QZwMapInfo* mapInfo, unsigned long symbolId, QZwFieldId fieldId) {
    _QZwError = 0;
    // Translation is a mark of the program's own, so a read-only map takes
    // it too.
    Map* map = apireq::requestMap(mapInfo);
    if (map == nullptr) {
        trace(traceFailure, 0, "qzwSetSymbolTranslated: Map not open.");
        _QZwError = 91;
        return -1;
    }
    MapSymbol* symbol = mapreq::findSymbol(map, symbolId);
    if (symbol == nullptr) {
        trace(traceFailure, 0, "qzwSetSymbolTranslated: Symbol not found.");
        _QZwError = 141;
        return -1;
    }
    MapObject* object = map->findMapObject(symbol->objectId());
    // With no object there is no field to read; the request succeeds without a change or an event.
    if (object == nullptr) return 0;
    // The fields are reloaded before the read below, so the decision rests on fresh values and not
    // on ones loaded earlier.
    object->reloadAllFields(true);
    const QZwFieldValue* value = object->fieldValue(fieldId, true);
    // Only a single Boolean says translated or not; anything else says
    // nothing.
    if (value == nullptr || value->is_list != 0 || value->field_type != qzwBooleanField) {
        // The field lookup may have left an error behind. It is cleared because a field that says
        // nothing is a successful request: the mark stays as it was and no event is sent.
        _QZwError = 0;
        return 0;
    }
    bool translated = value->un.bool_val != 0;
    if (translated)
        object->setTranslated();
    else
        object->clearTranslated();
    // The mark is written before the applications are told. The event follows even when the mark
    // already had this value, as nothing here compares old and new.
    object->writeIfModified();
    notifySymbolTranslated(symbol, translated ? 1 : 0);
    _QZwError = 0;
    return 0;
}

// Hides the symbols when hide is nonzero and shows them otherwise. Entries are checked singly but
// changed together: given an unknown id, a forbidden symbol and a good one, the good one is
// changed and the result is -1 with error 141, the first one met.
int qzwSetSymbolsVisibility(AppInfo* info, QZwMapInfo* mapInfo, QZwSymbolIdList* symbols, int hide) {
    _QZwError = 0;
    trace(apireq::traceAnnounce, 188, "Calling qzwSetSymbolsVisibility.");
    Map* map = apireq::requestMap(mapInfo);
    if (map == nullptr) {
        trace(traceFailure, 189, "qzwSetSymbolsVisibility: Map not open.");
        _QZwError = 91;
        return -1;
    }
    if (map->isReadOnly()) {
        trace(traceFailure, 190, "qzwSetSymbolsVisibility: Read-only map.");
        _QZwError = 92;
        return -1;
    }
    App* app = apireq::requester(info);
    int first = 0;
    MapSymbolList accepted;
    // A null list, a null array and a negative count all become 0. The loop and the map call are
    // then skipped and the result is 0.
    int count = symbols != nullptr && symbols->symbol_ids != nullptr && symbols->count > 0 ? symbols->count : 0;
    for (int i = 0; i < count; ++i) {
        MapSymbol* symbol = map->findMapSymbol(symbols->symbol_ids[i]);
        if (symbol == nullptr) {
            trace(traceFailure, 191, "qzwSetSymbolsVisibility: Symbol not found.");
            if (first == 0) first = 141;
            continue;
        }
        // The check is made for each symbol, because the symbols of one list may lie in different
        // submaps.
        if (!mapreq::mayChange(symbol, app)) {
            trace(traceFailure, 192, "qzwSetSymbolsVisibility: Submap permission denied.");
            if (first == 0) first = 108;
            continue;
        }
        // A symbol named twice is passed on once.
        if (!accepted.isIn(symbol)) accepted.insert(symbol);
    }
    if (accepted.size() > 0) {
        // Cleared so that a code found after the call comes from the call itself and not from the
        // lookups before it.
        _QZwError = 0;
        int rc = hide != 0 ? map->hideSymbols(&accepted) : map->unhideSymbols(&accepted);
        if (rc < 0) {
            // A failure that leaves no code is reported as 3, so the request cannot end with error
            // 0.
            int cause = _QZwError != 0 ? _QZwError : 3;
            trace(traceFailure, 193, "qzwSetSymbolsVisibility: %s.", QZwErrorMsg(cause));
            // An error from checking the entries takes precedence over the map's, since it came
            // first.
            if (first == 0) first = cause;
        }
    }
    _QZwError = first;
    return first != 0 ? -1 : 0;
}

// ---- message functions ---------------------------------------------------------------


void apiMsg530(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo> map;
    unsigned long symbol = 0;
    int source = 0;
    // Messages read with true as the fourth argument are answered through answerIfAsked in this
    // file, those read with false through reply. Keep the two in step.
    if (!apiframe::readRequest(channel, msg, 530, true, map.p, symbol, source)) return;
    int rc = qzwSetSymbolStatusSource(info, map.p, symbol, source);
    apireq::answerIfAsked(channel, msg, 530, apiframe::value(rc));
}

void apiMsg535(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo> map;
    unsigned long symbol = 0;
    const char* type = nullptr;
    unsigned int flags = 0;
    if (!apiframe::readRequest(channel, msg, 535, true, map.p, symbol, type, flags)) return;
    int rc = qzwSetSymbolType(info, map.p, symbol, type, flags);
    apireq::answerIfAsked(channel, msg, 535, apiframe::value(rc));
}

void apiMsg485(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo> map;
    apireq::HeldRecord<QZwObjectIdList, QZwDbFreeObjectIdList> targets;
    unsigned long symbol = 0;
    int behavior = 0;
    const char* app = nullptr;
    const char* action = nullptr;
    // The variables are filled in the order listed, so this order must match the one in which the
    // sender packed them.
    if (!apiframe::readRequest(channel, msg, 485, true, map.p, symbol, behavior, app, action, targets.p))
        return;
    int rc = qzwSetSymbolBehavior(info, map.p, symbol, behavior, app, action, targets.p);
    apireq::answerIfAsked(channel, msg, 485, apiframe::value(rc));
}

void apiMsg632(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo> map;
    unsigned long symbol = 0;
    unsigned int field = 0;
    if (!apiframe::readRequest(channel, msg, 632, false, map.p, symbol, field)) return;
    // Unlike the three requests above, this one is answered through reply whenever it could be
    // read.
    apiframe::reply(channel, msg, apiframe::value(qzwSetSymbolTranslated(info, map.p, symbol, field)));
}

void apiMsg107(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo> map;
    apireq::HeldRecord<QZwSymbolIdList, QZwFreeSymbolIdList> symbols;
    int hide = 0;
    if (!apiframe::readRequest(channel, msg, 107, false, map.p, symbols.p, hide)) return;
    // A nonzero hide hides, so the value goes through unchanged and must not be inverted into a
    // visible flag.
    apiframe::reply(channel, msg, apiframe::value(qzwSetSymbolsVisibility(info, map.p, symbols.p, hide)));
}
