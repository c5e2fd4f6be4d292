// Applications reading the symbols of the open map and changing single
// symbols (label, its display, their own membership, position) or the
// statuses of many at once.
#include "MapRequestSupport.h"
#include "RequestSupport.h"
#include "MessageFrame.h"
#include "MessageFunctions.h"
#include "appmgr/AppManager.h"
#include "appmgr/Events.h"
#include "appmgr/Requests.h"
#include "layout/MapDbBatch.h"
#include "model/IconSymbol.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "qzwdb.h"
#include "registration/AppInfo.h"

using mapreq::SymbolChangeTexts;
using apireq::trace;
using apireq::traceFailure;

QZwSymbolInfo* qzwGetSymbolInfo(AppInfo*, QZwMapInfo* mapInfo, unsigned long symbolId) {
    _QZwError = 0;
    Map* map = apireq::requestMap(mapInfo);
    if (map == nullptr) {
        trace(traceFailure, 63, "qzwGetSymbolInfo: Map not open.");
        _QZwError = 91;
        return nullptr;
    }
    MapSymbol* symbol = mapreq::findSymbol(map, symbolId);
    if (symbol == nullptr) {
        trace(traceFailure, 54, "qzwGetSymbolInfo: Symbol not found.");
        _QZwError = 141;
        return nullptr;
    }
    QZwSymbolInfo* info = symbol->createSymbolInfo();
    if (info == nullptr) {
        trace(traceFailure, 64, "qzwGetSymbolInfo: Out of memory.");
        _QZwError = 3;
    }
    return info;
}

QZwSymbolInfo* qzwGetConnSymbol(AppInfo*, QZwMapInfo* mapInfo, unsigned long endpoint1, unsigned long endpoint2) {
    _QZwError = 0;
    Map* map = apireq::requestMap(mapInfo);
    if (map == nullptr) {
        trace(traceFailure, 58, "qzwGetConnSymbol: Map not open.");
        _QZwError = 91;
        return nullptr;
    }
    MapSymbol* end1 = nullptr;
    MapSymbol* end2 = nullptr;
    if ((endpoint1 != 0 && (end1 = mapreq::findSymbol(map, endpoint1)) == nullptr) ||
        (endpoint2 != 0 && (end2 = mapreq::findSymbol(map, endpoint2)) == nullptr)) {
        trace(traceFailure, 59, "qzwGetConnSymbol: Symbol endpoint not found.");
        _QZwError = 181;
        return nullptr;
    }
    _QZwError = 0;
    MapSymbol* connection = map->findConnection(end1, end2);
    if (connection == nullptr) {
        APIREQ_TRACE_ERROR(60, "qzwGetConnSymbol");
        return nullptr;
    }
    QZwSymbolInfo* info = connection->createSymbolInfo();
    if (info == nullptr) {
        trace(traceFailure, 61, "qzwGetConnSymbol: Out of memory.");
        _QZwError = 3;
    }
    return info;
}

QZwSymbolList* qzwGetSymbolsByObject(AppInfo*, QZwMapInfo* mapInfo, QZwObjectId objectId) {
    _QZwError = 0;
    Map* map = apireq::requestMap(mapInfo);
    if (map == nullptr) {
        trace(traceFailure, 66, "qzwGetSymbolsByObject: Map not open.");
        _QZwError = 91;
        return nullptr;
    }
    MapObject* object = mapreq::findObject(map, objectId);
    if (object == nullptr) {
        _QZwError = 82;
        return nullptr;
    }
    if (object->symbols() == nullptr) {
        _QZwError = 3;
        return nullptr;
    }
    QZwSymbolList* list = MapSymbol::createSymbolInfoList(object->symbols());
    if (list == nullptr) {
        trace(traceFailure, 68, "qzwGetSymbolsByObject: Out of memory.");
        _QZwError = 3;
    }
    return list;
}

namespace {

struct ListTexts {
    int base;  // the numbers of the five texts follow each other
    const char* notOpen;
    const char* noSubmap;
    const char* noApp;
    const char* failed;
    const char* noMemory;
};

const ListTexts listTexts = {70, "qzwListSymbols: Map not open.", "qzwListSymbols: Submap not found.",
                             "qzwListSymbols: Application not found.", "qzwListSymbols: %s.",
                             "qzwListSymbols: Out of memory."};
const ListTexts listByAttributesTexts = {
    76, "qzwListSymbolsByAttributes: Map not open.", "qzwListSymbolsByAttributes: Submap not found.",
    "qzwListSymbolsByAttributes: Application not found.", "qzwListSymbolsByAttributes: %s.",
    "qzwListSymbolsByAttributes: Out of memory."};

QZwSymbolList* listSymbols(QZwMapInfo* mapInfo, unsigned long submapId, unsigned long planeMask, const char* appName,
                           bool byAttributes, unsigned int attributes) {
    const ListTexts& t = byAttributes ? listByAttributesTexts : listTexts;
    _QZwError = 0;
    Map* map = apireq::requestMap(mapInfo);
    if (map == nullptr) {
        trace(traceFailure, t.base, "%s", t.notOpen);
        _QZwError = 91;
        return nullptr;
    }
    Submap* submap = mapreq::findSubmap(map, submapId);
    if (submap == nullptr) {
        trace(traceFailure, t.base + 1, "%s", t.noSubmap);
        _QZwError = 102;
        return nullptr;
    }
    App* app = nullptr;
    if (appName != nullptr && appmgr != nullptr) {
        app = appmgr->findApp(appName);
        if (app == nullptr) {
            trace(traceFailure, t.base + 2, "%s", t.noApp);
            _QZwError = 1;
            return nullptr;
        }
    }
    if (!byAttributes && (submap->layoutStyle() == layoutPointToPoint || submap->layoutStyle() == layoutMetaConn))
        submap->placeAndRefresh();
    // Masks of 8 and more are refused by the model; one beyond 32 bits must
    // not turn into a small valid one on the way.
    unsigned int mask = planeMask >= 8 ? 8u : static_cast<unsigned int>(planeMask);
    MapSymbolList* symbols =
        byAttributes ? submap->listSymbolsByAttributes(mask, app, attributes) : submap->getSymbols(mask, app);
    if (symbols == nullptr) {
        if (_QZwError == 0) _QZwError = 3;
        trace(traceFailure, t.base + 3, t.failed, QZwErrorMsg(_QZwError));
        return nullptr;
    }
    QZwSymbolList* list = MapSymbol::createSymbolInfoList(symbols);
    delete symbols;
    if (list == nullptr) {
        trace(traceFailure, t.base + 4, "%s", t.noMemory);
        _QZwError = 3;
        return nullptr;
    }
    _QZwError = 0;
    return list;
}

}  // namespace

QZwSymbolList* qzwListSymbols(AppInfo*, QZwMapInfo* map, unsigned long submapId, unsigned long planeMask,
                              const char* appName) {
    return listSymbols(map, submapId, planeMask, appName, false, 0);
}

QZwSymbolList* qzwListSymbolsByAttributes(AppInfo*, QZwMapInfo* map, unsigned long submapId, unsigned long planeMask,
                                          const char* appName, unsigned int attributes) {
    return listSymbols(map, submapId, planeMask, appName, true, attributes);
}

QZwErrorList* qzwSetStatusOnSymbols(AppInfo* info, QZwMapInfo* mapInfo, QZwSymbolStatusList* statuses) {
    _QZwError = 0;
    int count = statuses != nullptr && statuses->symbols != nullptr && statuses->count > 0 ? statuses->count : 0;
    bool entriesFailed = false;
    QZwErrorList* list = apireq::newErrorList(count, &entriesFailed);
    if (list == nullptr || entriesFailed) {
        _QZwError = 3;
        return list;
    }
    // A read-only map takes statuses too: they are not written to it.
    Map* map = apireq::requestMap(mapInfo);
    if (map == nullptr) {
        trace(traceFailure, 82, "qzwSetStatusOnSymbols: Map not open.");
        return apireq::refuseAll(list, 91);
    }
    App* app = apireq::requester(info);
    int first = 0;
    MapDbBatch writes(map->record());
    map->beginBatchMode(batchOther);
    for (int i = 0; i < count; ++i) {
        const QZwSymbolStatus& entry = statuses->symbols[i];
        writes.yield();
        MapSymbol* symbol = map->findMapSymbol(entry.symbol_id);
        if (symbol == nullptr) {
            trace(traceFailure, 83, "qzwSetStatusOnSymbols: Symbol not found.");
            apireq::failEntry(list, i, 141, &first);
            continue;
        }
        if (!mapreq::mayChange(symbol, app)) {
            trace(traceFailure, 84, "qzwSetStatusOnSymbols: Submap permission denied.");
            apireq::failEntry(list, i, 108, &first);
            continue;
        }
        _QZwError = 0;
        if (symbol->setSymbolStatus(entry.status) < 0) {
            int cause = _QZwError != 0 ? _QZwError : 143;
            trace(traceFailure, 85, "qzwSetStatusOnSymbols: %s.", QZwErrorMsg(cause));
            apireq::failEntry(list, i, cause, &first);
        }
    }
    map->endBatchMode(batchOther);
    _QZwError = first;
    return list;
}

namespace {

const SymbolChangeTexts labelTexts = {0,  "qzwSetSymbolLabel: Map not open.",
                                      0,  "qzwSetSymbolLabel: Symbol not found.",
                                      0,  nullptr,
                                      0,  "qzwSetSymbolLabel: Submap permission denied.",
                                      87, "qzwSetSymbolLabel: %s."};
const SymbolChangeTexts labelStateTexts = {0, "qzwSetSymbolLabel: Map not open.",
                                           0, "qzwSetSymbolLabel: Symbol not found.",
                                           0, nullptr,
                                           0, "qzwSetSymbolLabel: Submap permission denied.",
                                           0, "setDisplayLabelState: %s."};
const SymbolChangeTexts setAppTexts = {89, "qzwSetSymbolApp: Map not open.",
                                       91, "qzwSetSymbolApp: Symbol not found.",
                                       0,  nullptr,
                                       92, "qzwSetSymbolApp: Submap permission denied.",
                                       93, "qzwSetSymbolApp: %s."};
const SymbolChangeTexts clearAppTexts = {95, "qzwClearSymbolApp: Map not open.",
                                         97, "qzwClearSymbolApp: Symbol not found.",
                                         0,  nullptr,
                                         98, "qzwClearSymbolApp: Submap permission denied.",
                                         99, "qzwClearSymbolApp: %s."};
const SymbolChangeTexts positionTexts = {101, "qzwSetSymbolPosition: Map not open.",
                                         103, "qzwSetSymbolPosition: Symbol not found.",
                                         104, "qzwSetSymbolPosition: Not icon symbol.",
                                         105, "qzwSetSymbolPosition: Submap permission denied.",
                                         106, "qzwSetSymbolPosition: %s."};

}  // namespace

int qzwSetSymbolLabel(AppInfo* info, QZwMapInfo* map, unsigned long symbolId, const char* label) {
    MapSymbol* symbol = mapreq::symbolToChange(info, map, symbolId, labelTexts);
    if (symbol == nullptr) return -1;
    return symbol->setLabel(label, true, false) < 0 ? mapreq::changeFailed(labelTexts) : 0;
}

int qzwSetDisplayLabelState(AppInfo* info, QZwMapInfo* map, unsigned long symbolId, int state) {
    MapSymbol* symbol = mapreq::symbolToChange(info, map, symbolId, labelStateTexts);
    if (symbol == nullptr) return -1;
    return symbol->setDisplayLabelState(state != 0, true) < 0 ? mapreq::changeFailed(labelStateTexts) : 0;
}

int qzwSetSymbolApp(AppInfo* info, QZwMapInfo* map, unsigned long symbolId) {
    MapSymbol* symbol = mapreq::symbolToChange(info, map, symbolId, setAppTexts);
    if (symbol == nullptr) return -1;
    return symbol->addSymbolApp(apireq::requester(info), true) < 0 ? mapreq::changeFailed(setAppTexts) : 0;
}

int qzwClearSymbolApp(AppInfo* info, QZwMapInfo* map, unsigned long symbolId) {
    MapSymbol* symbol = mapreq::symbolToChange(info, map, symbolId, clearAppTexts);
    if (symbol == nullptr) return -1;
    return symbol->removeSymbolApp(apireq::requester(info), true) < 0 ? mapreq::changeFailed(clearAppTexts) : 0;
}

int qzwSetSymbolPosition(AppInfo* info, QZwMapInfo* map, unsigned long symbolId, QZwSymbolPosition* position) {
    MapSymbol* symbol = mapreq::symbolToChange(info, map, symbolId, positionTexts);
    if (symbol == nullptr) return -1;
    auto* icon = static_cast<IconSymbol*>(symbol);
    return icon->setSymbolPosition(position) < 0 ? mapreq::changeFailed(positionTexts) : 0;
}

// ---- message functions ---------------------------------------------------------------

void apiMsg205(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo> map;
    unsigned long end1 = 0, end2 = 0;
    if (!apiframe::readRequest(channel, msg, 205, false, map.p, end1, end2)) return;
    QZwSymbolInfo* connection = qzwGetConnSymbol(info, map.p, end1, end2);
    apiframe::reply(channel, msg, apiframe::owned(connection, QZwFreeSymbolInfo));
}

void apiMsg310(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo> map;
    unsigned long symbol = 0;
    if (!apiframe::readRequest(channel, msg, 310, false, map.p, symbol)) return;
    QZwSymbolInfo* described = qzwGetSymbolInfo(info, map.p, symbol);
    apiframe::reply(channel, msg, apiframe::owned(described, QZwFreeSymbolInfo));
}

void apiMsg315(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo> map;
    unsigned int object = 0;
    if (!apiframe::readRequest(channel, msg, 315, false, map.p, object)) return;
    QZwSymbolList* symbols = qzwGetSymbolsByObject(info, map.p, object);
    apiframe::reply(channel, msg, apiframe::owned(symbols, QZwFreeSymbolList));
}

void apiMsg340(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo> map;
    unsigned long submap = 0, planes = 0;
    const char* app = nullptr;
    if (!apiframe::readRequest(channel, msg, 340, false, map.p, submap, planes, app)) return;
    QZwSymbolList* symbols = qzwListSymbols(info, map.p, submap, planes, app);
    apiframe::reply(channel, msg, apiframe::owned(symbols, QZwFreeSymbolList));
}

void apiMsg341(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo> map;
    unsigned long submap = 0, planes = 0;
    const char* app = nullptr;
    unsigned int attributes = 0;
    if (!apiframe::readRequest(channel, msg, 341, false, map.p, submap, planes, app, attributes)) return;
    QZwSymbolList* symbols = qzwListSymbolsByAttributes(info, map.p, submap, planes, app, attributes);
    apiframe::reply(channel, msg, apiframe::owned(symbols, QZwFreeSymbolList));
}

void apiMsg500(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo> map;
    apireq::HeldRecord<QZwSymbolStatusList, QZwFreeSymbolStatusList> statuses;
    if (!apiframe::readRequest(channel, msg, 500, true, map.p, statuses.p)) return;
    QZwErrorList* answer = qzwSetStatusOnSymbols(info, map.p, statuses.p);
    apireq::answerIfAsked(channel, msg, 500, apiframe::owned(answer, QZwFreeErrorList));
}


void apiMsg515(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo> map;
    unsigned long symbol = 0;
    const char* label = nullptr;
    if (!apiframe::readRequest(channel, msg, 515, true, map.p, symbol, label)) return;
    int rc = qzwSetSymbolLabel(info, map.p, symbol, label);
    apireq::answerIfAsked(channel, msg, 515, apiframe::value(rc));
}

void apiMsg518(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo> map;
    unsigned long symbol = 0;
    int state = 0;
    if (!apiframe::readRequest(channel, msg, 518, false, map.p, symbol, state)) return;
    qzwSetDisplayLabelState(info, map.p, symbol, state);
    apiframe::noReply(msg);
}

void apiMsg520(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo> map;
    unsigned long symbol = 0;
    if (!apiframe::readRequest(channel, msg, 520, true, map.p, symbol)) return;
    int rc = qzwSetSymbolApp(info, map.p, symbol);
    apireq::answerIfAsked(channel, msg, 520, apiframe::value(rc));
}

void apiMsg522(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo> map;
    unsigned long symbol = 0;
    if (!apiframe::readRequest(channel, msg, 522, true, map.p, symbol)) return;
    int rc = qzwClearSymbolApp(info, map.p, symbol);
    apireq::answerIfAsked(channel, msg, 522, apiframe::value(rc));
}

void apiMsg525(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo> map;
    apireq::HeldRecord<QZwSymbolPosition, apireq::freeRecord<QZwSymbolPosition>> position;
    unsigned long symbol = 0;
    if (!apiframe::readRequest(channel, msg, 525, true, map.p, symbol, position.p)) return;
    int rc = qzwSetSymbolPosition(info, map.p, symbol, position.p);
    apireq::answerIfAsked(channel, msg, 525, apiframe::value(rc));
}
