// Requests on the open map as a whole: its description, the applications'
// synchronisation brackets, their agreement to a pending close, submap
// backgrounds and the catalogue of the symbol types loaded.
#include <stdlib.h>
#include <string.h>

#include "MapRequestSupport.h"
#include "RequestSupport.h"
#include "MessageFrame.h"
#include "MessageFunctions.h"
#include "appmgr/AppManager.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Events.h"
#include "appmgr/Requests.h"
#include "model/ActiveMap.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/Submap.h"
#include "model/SymbolClass.h"
#include "model/SymbolType.h"
#include "qzwapi.h"
#include "qzwdb.h"
#include "registration/App.h"
#include "registration/AppInfo.h"

using apireq::trace;
using apireq::traceFailure;

// The record is made for this call and belongs to the caller; apiMsg230 hands it to the reply
// together with its free function. Null comes with error 91 without an open map, or 3 when the
// record could not be made.
QZwMapInfo* qzwGetMapInfo(AppInfo*) {
    _QZwError = 0;
    Map* map = apireq::openMap();
    if (map == nullptr) {
        trace(traceFailure, 18, "qzwGetMapInfo: Map not open.");
        _QZwError = 91;
        return nullptr;
    }
    QZwMapInfo* info = map->createMapInfo();
    if (info == nullptr) {
        trace(traceFailure, 19, "qzwGetMapInfo: Out of memory.");
        _QZwError = 3;
    }
    return info;
}

namespace {

// Synchronisation is a matter of the read-write map only.
ActiveMap* syncableMap(const QZwMapInfo* info) { return dynamic_cast<ActiveMap*>(apireq::requestMap(info)); }

}  // namespace

// A map that is not an ActiveMap fails the cast and is answered like a closed one, with 91.
int qzwBeginMapSync(AppInfo* info, QZwMapInfo* mapInfo) {
    _QZwError = 0;
    ActiveMap* map = syncableMap(mapInfo);
    if (map == nullptr) {
        trace(traceFailure, 12, "qzwBeginMapSync: Map not open.");
        _QZwError = 91;
        return -1;
    }
    if (map->beginMapSync() < 0) {
        // Fills in an error only if the map set none, so a failure never goes out with error 0.
        if (_QZwError == 0) _QZwError = 91;
        APIREQ_TRACE_ERROR(13, "qzwBeginMapSync");
        return -1;
    }
    // Counted only after the map accepted the bracket; qzwEndMapSync relies on this to end no more
    // than was begun.
    if (info != nullptr) ++info->mapSyncs;
    _QZwError = 0;
    return 0;
}

// An end without a begin succeeds and leaves the map alone: after two begins, a third end finds
// mapSyncs at 0 and returns 0.
int qzwEndMapSync(AppInfo* info, QZwMapInfo* mapInfo) {
    _QZwError = 0;
    ActiveMap* map = syncableMap(mapInfo);
    if (map == nullptr) {
        trace(traceFailure, 15, "qzwEndMapSync: Map not open.");
        _QZwError = 91;
        return -1;
    }
    // Only what this connection began is ended for it: another
    // application's bracket stays open.
    if (info != nullptr && info->mapSyncs > 0) {
        // Lowered before the map is asked, so a failed end uses up its bracket as well and cannot
        // be repeated for it.
        --info->mapSyncs;
        if (map->endMapSync() < 0) {
            if (_QZwError == 0) _QZwError = 91;
            APIREQ_TRACE_ERROR(16, "qzwEndMapSync");
            return -1;
        }
    }
    _QZwError = 0;
    return 0;
}

// Records one connection's agreement to the close and completes the close once the last one needed
// is in.
int qzwAckMapClose(AppInfo* info, QZwMapInfo* mapInfo, long closeTime) {
    _QZwError = 0;
    // A closing map is still the current one; it need not be open any more.
    Map* map = atlas != nullptr ? atlas->map() : nullptr;
    if (map == nullptr || !map->isSameMap(mapInfo)) {
        trace(traceFailure, 10, "qzwAckMapClose: Map not open.");
        _QZwError = 91;
        return -1;
    }
    CmdInstance* instance = info != nullptr ? info->instance : nullptr;
    // A connection not registered for the close event is answered with success but not counted.
    // From here on info cannot be null, since the instance came from it.
    if (instance == nullptr || instance->interest(qzwMapClose) == 0) return 0;
    ++info->closeAcks;
    // Keeps the earliest time named; 0 means none. After 500 and then 300 the field holds 300, and
    // a later 400 does not change it.
    if (closeTime != 0 && (info->closeTime == 0 || info->closeTime > closeTime))
        info->closeTime = static_cast<time_t>(closeTime);
    // Asked after each acknowledgement, and only once this one has been counted; otherwise the
    // last one would not complete the close.
    if (appmgr != nullptr && appmgr->allMapCloseAcked()) {
        if (auto* active = dynamic_cast<ActiveMap*>(map)) active->closeAckDone();
    }
    return 0;
}

namespace {

// Common body of setting and clearing; the flag selects the trace texts and forces a null file.
// Any negative result of the submap becomes -1.
int changeBackground(QZwMapInfo* mapInfo, unsigned long submapId, const char* file, bool clear) {
    _QZwError = 0;
    Map* map = apireq::requestMap(mapInfo);
    if (map == nullptr) {
        if (clear)
            trace(traceFailure, 21, "qzwClearBackgroundGraphic: Map not open.");
        else
            trace(traceFailure, 24, "qzwSetBackgroundGraphic: Map not open.");
        _QZwError = 91;
        return -1;
    }
    Submap* submap = mapreq::findSubmap(map, submapId);
    if (submap == nullptr) {
        if (clear)
            trace(traceFailure, 22, "qzwClearBackgroundGrpahic: Submap not found.");
        else
            trace(traceFailure, 25, "qzwSetBackgroundGrpahic: Submap not found.");
        _QZwError = 102;
        return -1;
    }
    // An empty name counts as none, so setting a background with "" does the same as clearing it.
    if (file != nullptr && *file == '\0') file = nullptr;
    return submap->setBackgroundGraphics(clear ? nullptr : file, true) < 0 ? -1 : 0;
}

}  // namespace

int qzwClearBackgroundGraphic(AppInfo*, QZwMapInfo* map, unsigned long submapId) {
    return changeBackground(map, submapId, nullptr, true);
}

int qzwSetBackgroundGraphic(AppInfo*, QZwMapInfo* map, unsigned long submapId, const char* fileName) {
    return changeBackground(map, submapId, fileName, false);
}

// Counts first, then fills an array of that size. Without a class list the answer is null with
// error 0; classes without types give an empty list instead. The caller owns the list and its
// strings.
QZwSymbolTypeList* qzwListSymbolTypes(AppInfo*) {
    _QZwError = 0;
    if (symbolClasses == nullptr) return nullptr;
    int count = 0;
    SymbolClassListIter classes(symbolClasses);
    for (SymbolClass* c = classes++; c != nullptr; c = classes++) count += c->typeList()->size();
    auto* list = static_cast<QZwSymbolTypeList*>(calloc(1, sizeof(QZwSymbolTypeList)));
    if (list == nullptr) {
        _QZwError = 3;
        return nullptr;
    }
    // The array pointer stays null here, so a reader has to go by the count.
    if (count == 0) return list;
    list->symbol_types = static_cast<char**>(calloc(static_cast<size_t>(count), sizeof(char*)));
    if (list->symbol_types == nullptr) {
        free(list);
        _QZwError = 3;
        return nullptr;
    }
    // The same iterator serves both passes and is at its end after counting; without the reset the
    // list would stay empty.
    classes.reset();
    for (SymbolClass* c = classes++; c != nullptr; c = classes++) {
        SymbolListIter types(c->typeList());
        // The bound keeps the writes inside the array, which was sized by the first pass.
        for (SymbolType* t = types++; t != nullptr && list->count < count; t = types++) {
            // A type without a name still takes a slot, as an empty string.
            char* name = strdup(t->fullName() != nullptr ? t->fullName() : "");
            if (name == nullptr) {
                QZwFreeSymbolTypeList(list);
                _QZwError = 3;
                return nullptr;
            }
            // The count grows only with a stored name, so when a later copy fails, the free
            // function gets a list whose count matches its strings.
            list->symbol_types[list->count++] = name;
        }
    }
    return list;
}

// Answers a list the caller owns, either a copy of the type's capabilities or a new empty one, so
// the type's own list is never handed out.
QZwFieldBindList* qzwListSymbolTypeCaps(AppInfo*, const char* fullTypeName) {
    _QZwError = 0;
    if (fullTypeName != nullptr && symbolClasses != nullptr) {
        SymbolClassListIter classes(symbolClasses);
        for (SymbolClass* c = classes++; c != nullptr; c = classes++) {
            const char* className = c->name();
            // Only a quick filter: the class name must begin the type name, as "Connection" begins
            // "Connection:Generic". A class that merely shares the prefix passes too, and the full
            // comparison below decides.
            if (className == nullptr || strncmp(fullTypeName, className, strlen(className)) != 0) continue;
            SymbolListIter types(c->typeList());
            for (SymbolType* t = types++; t != nullptr; t = types++) {
                if (t->fullName() == nullptr || strcmp(t->fullName(), fullTypeName) != 0) continue;
                // A type without capabilities answers an empty list.
                QZwFieldBindList* caps = t->capabilities() != nullptr
                                             ? QZwCopyFieldBindList(t->capabilities())
                                             : static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
                // With a type found, null can only mean that the list could not be made, hence 3
                // and not the 121 of an unknown type.
                if (caps == nullptr) _QZwError = 3;
                return caps;
            }
        }
    }
    // Reached for a null name, without a class list and when no type matches.
    _QZwError = 121;
    return nullptr;
}

// ---- message functions ---------------------------------------------------------------

void apiMsg230(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    // If the request cannot be read, the handler returns without calling reply; the handlers below
    // do the same.
    if (!apiframe::readRequest(channel, msg, 230, false)) return;
    QZwMapInfo* map = qzwGetMapInfo(info);
    apiframe::reply(channel, msg, apiframe::owned(map, QZwFreeMapInfo));
}

void apiMsg25(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    // The holder is given the free function with the record, so none of the return paths has to
    // free the map.
    apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo> map;
    if (!apiframe::readRequest(channel, msg, 25, false, map.p)) return;
    apiframe::reply(channel, msg, apiframe::value(qzwBeginMapSync(info, map.p)));
}

void apiMsg125(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo> map;
    if (!apiframe::readRequest(channel, msg, 125, false, map.p)) return;
    apiframe::reply(channel, msg, apiframe::value(qzwEndMapSync(info, map.p)));
}

void apiMsg590(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo> map;
    long closeTime = 0;
    if (!apiframe::readRequest(channel, msg, 590, false, map.p, closeTime)) return;
    // The acknowledgement counts for the process this connection belongs
    // to. The pid the message names is the sender's to choose, so it must
    // not decide whose acknowledgement this is; a process whose exit is
    // being handled no longer acknowledges anything.
    CmdInstance* instance = info != nullptr ? info->instance : nullptr;
    CmdInstanceList* instances = appmgr != nullptr ? appmgr->connections() : nullptr;
    // The instance must still be the one listed under its own pid. A pid of 0, or one that now
    // leads to another instance or to none, ends the request without a reply.
    if (instance == nullptr || instances == nullptr || instance->pid == 0 ||
        instances->findPid(instance->pid) != instance) {
        apiframe::noReply(msg);
        return;
    }
    // Needs no null check on info, since a null info leaves instance null and has already
    // returned.
    App* app = info->application;
    Command* previous = app != nullptr ? app->command() : nullptr;
    // Points the application at the acknowledging process's own command for the length of the
    // call. The previous command is put back whatever the result, and before the reply goes out.
    if (app != nullptr) app->setCommand(instance->command);
    int rc = qzwAckMapClose(info, map.p, closeTime);
    if (app != nullptr) app->setCommand(previous);
    apiframe::reply(channel, msg, apiframe::value(rc));
}

void apiMsg35(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo> map;
    unsigned long submap = 0;
    if (!apiframe::readRequest(channel, msg, 35, false, map.p, submap)) return;
    apiframe::reply(channel, msg, apiframe::value(qzwClearBackgroundGraphic(info, map.p, submap)));
}

void apiMsg445(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo> map;
    unsigned long submap = 0;
    const char* file = nullptr;
    if (!apiframe::readRequest(channel, msg, 445, false, map.p, submap, file)) return;
    apiframe::reply(channel, msg, apiframe::value(qzwSetBackgroundGraphic(info, map.p, submap, file)));
}

void apiMsg345(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    if (!apiframe::readRequest(channel, msg, 345, false)) return;
    QZwSymbolTypeList* types = qzwListSymbolTypes(info);
    apiframe::reply(channel, msg, apiframe::owned(types, QZwFreeSymbolTypeList));
}

void apiMsg335(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    const char* type = nullptr;
    if (!apiframe::readRequest(channel, msg, 335, false, type)) return;
    // The list is the caller's even when it is empty, so it goes into the reply together with its
    // free function.
    QZwFieldBindList* caps = qzwListSymbolTypeCaps(info, type);
    apiframe::reply(channel, msg, apiframe::owned(caps, QZwDbFreeFieldBindList));
}
