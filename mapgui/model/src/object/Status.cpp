// An object's status and compound status, how they reach its symbols,
// managing and unmanaging down through child submaps (guarded by the sets of
// objects shown higher up, so that those are not dragged along), and
// acknowledging, which the event daemon may pass on to other maps.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

#include "model/Exit.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "model/Xbase.h"
#include "qzlookup.h"
#include "qzsafefile.h"
#include "qzwdb.h"
#include "qzwevent.h"
#include "qzwmaprecords.h"
#include "../map/MapInternal.h"

using namespace mapmodel;

namespace {

constexpr int kAcknowledgedEvent = 50790450;
constexpr int kUnacknowledgedEvent = 50790451;
constexpr int kDefaultDepthLimit = 20;
constexpr const char* kTraceFile = "/usr/QZ/tmp/unmanage.trace";

bool overrideAcknowledge() {
    XbaseResources* r = getResources();
    return r != nullptr && r->overrideAcknowledge;
}

const char* nameOf(const Submap* s) { return s != nullptr && s->record_ && s->record_->name ? s->record_->name : ""; }

bool named(const Submap* s, const char* name) {
    return s != nullptr && s->record_ != nullptr && s->record_->name != nullptr && strcmp(s->record_->name, name) == 0;
}

const char* labelOf(const MapSymbol* s) { return s != nullptr && s->record_ && s->record_->label ? s->record_->label : ""; }

// The depth of the parent-object set recursion, and its limit: the setting
// counts only above 1, so a typo cannot switch the protection off.
int depth = 0;

int depthLimit() {
    static int limit = [] {
        const char* v = getenv("QZwUnmanageMaxRecursionDepth");
        int n = v != nullptr ? atoi(v) : 0;
        return n > 1 ? n : kDefaultDepthLimit;
    }();
    return limit;
}

// The "isAcknowledged" flag of the object database: -1 when the field does
// not exist, else its value.
int acknowledgedFlag(QZwObjectId id) {
    QZwFieldId field = QZwDbFieldNameToFieldId("isAcknowledged");
    if (field == 0) return -1;
    return QZwDbGetFieldBooleanValue(id, field);
}

void sendOne(Map* map, MapObject* object, bool acknowledged) {
    MapObjectList one;
    one.insert(object);
    if (acknowledged)
        map->sendAckEvent(&one);
    else
        map->sendUnackEvent(&one);
}

}  // namespace

// ---- status ------------------------------------------------------------------------------

void MapObject::changeStatus(int newStatus) {
    if (record_ == nullptr) return;
    int old = static_cast<int>(record_->status);
    if (newStatus == old) return;
    bool leaveUnmanaged = old == statusUnmanaged;
    bool enterUnmanaged = !leaveUnmanaged && newStatus == statusUnmanaged;
    bool leaveAck = !leaveUnmanaged && !enterUnmanaged && old == statusAcknowledged;
    bool enterAck = !leaveUnmanaged && !enterUnmanaged && !leaveAck && newStatus == statusAcknowledged;
    bool enterUnreachable = newStatus == statusUnreachable;
    bool leaveUnreachable = !enterUnreachable && old == statusUnreachable;

    record_->status = static_cast<unsigned int>(newStatus);
    if (enterUnmanaged)
        record_->compoundStatus = statusUnmanaged;
    else if (enterAck)
        record_->compoundStatus = statusAcknowledged;
    setModified();

    MapSymbolListIter it(symbols_);
    for (MapSymbol* s = it++; s != nullptr; s = it++) {
        if (s->record_ == nullptr) continue;
        if (enterAck) s->setPreAckStatus(static_cast<int>(s->status()));
        int source = s->statusSource();
        int to = 0;
        if (source == sourceObject)
            to = newStatus;
        else if (leaveUnmanaged && source == sourceSymbol)
            to = statusUnknown;
        else if (leaveAck && source == sourceSymbol)
            to = newStatus == statusNormal ? statusNormal : s->preAckStatus();
        else if (enterAck)
            to = statusAcknowledged;
        else if (enterUnmanaged)
            to = statusUnmanaged;
        else if (enterUnreachable && source == sourceCompound)
            to = statusUnreachable;
        else if (leaveUnreachable && source == sourceCompound) {
            to = statusUnknown;
            record_->compoundStatus = statusUnknown;
        }
        if (to != 0) s->changeStatus(to, true);
    }
    if (map_ != nullptr) map_->addStatusObject(this);
    if (leaveUnmanaged || leaveAck || leaveUnreachable) propagateCompoundStatus();
    if (enterUnmanaged && map_ != nullptr) map_->checkUnmanagedCount(this);
    writeIfModified();
}

void MapObject::propagateCompoundStatus() {
    if (record_ == nullptr || isRemoved() || isUnmanaged()) return;
    bool override = overrideAcknowledge();
    bool wasAcknowledged = isAcknowledged();
    if (wasAcknowledged &&
        !(childSubmap_ != nullptr && childSubmap_->compoundStatus() == statusNormal && override))
        return;
    bool compoundSource = false;
    MapSymbolListIter any(symbols_);
    for (MapSymbol* s = any++; s != nullptr && !compoundSource; s = any++)
        compoundSource = s->record_ != nullptr && s->statusSource() == sourceCompound;
    if (!compoundSource && record_->compoundStatus != statusUnmanaged && record_->compoundStatus != statusAcknowledged)
        return;
    int c = childSubmap_ != nullptr ? childSubmap_->compoundStatus() : statusUnknown;
    if (c == static_cast<int>(record_->compoundStatus) && c != statusNormal) return;
    if (record_->status == statusUnreachable) c = statusUnreachable;
    record_->compoundStatus = static_cast<unsigned int>(c);
    if (c != statusUnreachable) record_->status = statusUnknown;
    setModified();

    MapSymbol* previous = nullptr;
    MapSymbolListIter it(symbols_);
    for (MapSymbol* s = it++; s != nullptr; previous = s, s = it++) {
        if (s->record_ == nullptr) continue;
        // The shadows of one meta-connection submap pass the change on once.
        bool propagate = !(previous != nullptr && previous->submap_ == s->submap_ && s->submap_ != nullptr &&
                           s->submap_->isMetaConnSubmap() && !s->isConnSymbol());
        int source = s->statusSource();
        if (source == sourceCompound)
            s->changeStatus(c, propagate);
        else if (s->status() == statusAcknowledged && c == statusNormal && override)
            s->changeStatus(c, true);
    }
    if (wasAcknowledged && c == statusNormal && override) {
        record_->status = statusNormal;
        preAckStatus_ = statusUnknown;
        if (map_ != nullptr) sendOne(map_, this, false);
    }
    if (map_ != nullptr) map_->addCompoundStatusObject(this);
    writeIfModified();
}

int MapObject::setStatus(int newStatus) {
    _QZwError = 0;
    if (isUnmanaged()) {
        _QZwError = mapErrObjectUnmanaged;
        return -1;
    }
    if (isAcknowledged() && newStatus != statusNormal) {
        _QZwError = mapErrObjectAcknowledged;
        return -1;
    }
    if (newStatus < statusMin || newStatus > statusMax || newStatus == statusUnmanaged) {
        _QZwError = mapErrBadStatus;
        return -1;
    }
    if (newStatus == statusAcknowledged) {
        acknowledge();
        if (map_ != nullptr) sendOne(map_, this, true);
    } else {
        bool wasAcknowledged = isAcknowledged();
        changeStatus(newStatus);
        if (wasAcknowledged && map_ != nullptr) sendOne(map_, this, false);
    }
    return 0;
}

// ---- management --------------------------------------------------------------------------

void MapObject::manage(MapObject* rootObject, SubmapParentObjectsHashtable* table) {
    if (record_ == nullptr || isVisited()) return;
    setVisited();
    if (isUnmanaged()) {
        if (map_ != nullptr) map_->addEventObject(this);
        changeStatus(statusUnknown);
    }
    if (childSubmap_ != nullptr) {
        unmanageTrace("  MapObject::manage '%s'.\n", nameOf(childSubmap_));
        childSubmap_->manage(rootObject, table);
    }
}

void MapObject::unmanage(MapObject* rootObject, SubmapParentObjectsHashtable* table) {
    if (record_ == nullptr || isVisited()) return;
    setVisited();
    if (!isUnmanaged()) {
        if (isAcknowledged()) unacknowledge();
        if (map_ != nullptr) map_->addEventObject(this);
        changeStatus(statusUnmanaged);
    }
    if (childSubmap_ != nullptr) {
        unmanageTrace("  MapObject::unmanage '%s'.\n", nameOf(childSubmap_));
        childSubmap_->unmanage(rootObject, table);
    }
}

void MapObject::unmanageTrace(const char* format, ...) {
    static const bool tracing = getenv("QZwTraceUnmanage") != nullptr;
    if (!tracing || format == nullptr) return;
    // A link or a file of somebody else's at the trace's path is never
    // written through; a file it cannot open is skipped.
    int fd = QZopenNoFollow(kTraceFile, QZ_SAFE_APPEND, 0644);
    if (fd < 0) return;
    char line[1024];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    if (n > 0) {
        size_t len = static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;
        ssize_t written = ::write(fd, line, len);
        (void)written;
    }
    close(fd);
}

Submap* MapObject::applicationSubmap(Submap* submap) {
    if (submap == nullptr || submap->parentSubmap_ == nullptr) return nullptr;
    // A loop in the stored parents ends the walk after every submap was seen.
    int steps = map_ != nullptr ? map_->submaps()->size() + 1 : 1000;
    for (Submap* s = submap; s->parentSubmap_ != nullptr && steps-- > 0; s = s->parentSubmap_)
        if (named(s->parentSubmap_, "Root")) return s;
    return nullptr;
}

SubmapParentObjectsSet* MapObject::getSubmapParentObjectsSet(SubmapParentObjectsHashtable* table, Submap* submap) {
    if (submap == nullptr) return nullptr;
    unmanageTrace("          %i getSubmapParentObjectsSet for submap '%s' (submap id %i), ", depth + 1,
                  nameOf(submap), static_cast<int>(submapIdOf(submap)));
    if (named(submap, "Root")) {
        unmanageTrace("Reached 'Root' Node, stoping parent traversal.\n");
        return nullptr;
    }
    Submap* top = applicationSubmap(submap);
    if (top == nullptr) {
        unmanageTrace("***Error: Could not determine applicationSubmap, skipping.\n");
        return nullptr;
    }
    unmanageTrace("applicationSubmap '%s'", nameOf(top));
    if (named(top, "Kohorts")) {
        unmanageTrace(", Submap is in a Kohort, skipping.\n");
        return nullptr;
    }
    if (named(top, "ManagerSubmap")) {
        unmanageTrace(", Submap is in the ManagerSubmap, skipping.\n");
        return nullptr;
    }
    unmanageTrace("\n");

    if (++depth > depthLimit()) {
        --depth;
        unmanageTrace("          ***Error max recursion level reached probably due to map database corruption, "
                      "bailing out.\n");
        unmanageTrace("          ***  If database is not in error, set QZwUnmanageMaxRecursionDepth to a higher "
                      "value.\n");
        return nullptr;
    }
    SubmapParentObjectsSet* set = table != nullptr ? table->find(submap) : nullptr;
    if (set != nullptr) {
        unmanageTrace("          %i Using cached SubmapParentObjectsSet for '%s'.\n", depth, nameOf(submap));
    } else {
        unmanageTrace("          %i Creating SubmapParentObjectsSet for '%s'.\n", depth, nameOf(submap));
        SubmapParentObjectsSet** above = nullptr;
        int found = 0;
        MapObject* parent = submap->parentObject_;
        if (parent != nullptr && parent->symbols_ != nullptr && !parent->symbols_->isEmpty()) {
            above = new (std::nothrow) SubmapParentObjectsSet*[parent->symbols_->size()];
            if (above != nullptr) {
                MapSymbolListIter it(parent->symbols_);
                for (MapSymbol* s = it++; s != nullptr && found < parent->symbols_->size(); s = it++) {
                    if (s->record_ == nullptr || !s->isIconSymbol()) continue;
                    if (SubmapParentObjectsSet* p = getSubmapParentObjectsSet(table, s->submap_)) above[found++] = p;
                }
            }
        }
        unmanageTrace("          %i ", depth);
        unmanageTrace("submap '%s'\n", nameOf(submap));
        // The set takes the ids of the submap's icons itself; the trace names
        // them.
        set = new (std::nothrow) SubmapParentObjectsSet(submap, modelHashSize);
        if (set != nullptr && submap->symbols_ != nullptr) {
            MapSymbolListIter it(submap->symbols_);
            for (MapSymbol* s = it++; s != nullptr; s = it++) {
                if (s->record_ == nullptr || !s->isIconSymbol() || s->mapObject_ == nullptr) continue;
                unmanageTrace("              adding entry %d for submapSymbol '%s'\n",
                              static_cast<int>(objectIdOf(s->mapObject_)), labelOf(s));
            }
        }
        if (set != nullptr)
            for (int i = 0; i < found; ++i) set->addAll(above[i]);
        delete[] above;
        if (set != nullptr && table != nullptr) {
            // A loop in the stored submaps may have made this submap's set
            // further down already: the table keeps one set per submap.
            SubmapParentObjectsSet* held = table->find(submap);
            if (held == nullptr) {
                table->insert(submap, set);
            } else {
                delete set;
                set = held;
            }
        } else {
            // Without a table to own it the set lives for this question only.
            delete set;
            set = nullptr;
        }
    }
    --depth;
    return set;
}

int MapObject::isSiblingSymbolFoundInParentSubmaps(SubmapParentObjectsHashtable* table, MapSymbol* symbol,
                                                    MapObject* rootObject) {
    QZwObjectId id = symbol != nullptr && symbol->record_ != nullptr ? symbol->record_->objectId : 0;
    unmanageTrace("      Checking isSiblingSymbolFoundInParentSubmaps symbol '%s', parentObjectId %i\n",
                  labelOf(symbol), static_cast<int>(objectIdOf(rootObject)));
    int found = 0;
    if (rootObject != nullptr && rootObject->symbols_ != nullptr) {
        MapSymbolListIter it(rootObject->symbols_);
        for (MapSymbol* s = it++; s != nullptr && !found; s = it++) {
            if (s->submap_ == nullptr) continue;
            unmanageTrace("        Checking parentObjectsSet for submap '%s' for object id %i.\n", nameOf(s->submap_),
                          static_cast<int>(id));
            SubmapParentObjectsSet* set = getSubmapParentObjectsSet(table, s->submap_);
            if (set != nullptr && set->isIn(id)) found = 1;
        }
    }
    if (found)
        unmanageTrace("      FOUND! Symbol '%s' will NOT be Managed/Unmanaged!\n", labelOf(symbol));
    else
        unmanageTrace("      Not found. Symbol '%s' will be Managed/Unmanaged.\n", labelOf(symbol));
    return found;
}

void MapObject::createSubmapParentObjectsHashtable(SubmapParentObjectsHashtable** table) {
    if (table != nullptr) *table = new (std::nothrow) SubmapParentObjectsHashtable;
}

void MapObject::deleteSubmapParentObjectsHashtable(SubmapParentObjectsHashtable** table) {
    if (table == nullptr) return;
    delete *table;
    *table = nullptr;
}

// ---- acknowledgement ------------------------------------------------------------------------

void MapObject::acknowledge() {
    if (record_ == nullptr || isUnmanaged()) return;
    if (!isAcknowledged()) {
        if (map_ != nullptr) map_->addEventObject(this);
        preAckStatus_ = static_cast<int>(record_->status);
        changeStatus(statusAcknowledged);
        // Only objects the object database does not know as acknowledged yet
        // are announced, so listeners are not told twice.
        if (getenv("ZRMAPGLOBALACK") != nullptr) {
            int flag = acknowledgedFlag(record_->objectId);
            if (flag >= 0 && flag != 1) {
                char text[512];
                snprintf(text, sizeof text, "%s: Acknowledged %d", map_ != nullptr && map_->name() ? map_->name() : "",
                         static_cast<int>(record_->objectId));
                sendEventToServer(kAcknowledgedEvent, text);
            }
        }
        return;
    }
    MapSymbolListIter it(symbols_);
    for (MapSymbol* s = it++; s != nullptr; s = it++) {
        if (s->record_ == nullptr || s->status() == statusAcknowledged) continue;
        if (map_ != nullptr) map_->addEventObject(this);
        s->setPreAckStatus(static_cast<int>(s->status()));
        s->changeStatus(statusAcknowledged, true);
    }
}

void MapObject::unacknowledge() {
    if (record_ == nullptr) return;
    if (isAcknowledged()) {
        if (map_ != nullptr) map_->addEventObject(this);
        changeStatus(preAckStatus_);
        if (getenv("ZRMAPGLOBALACK") != nullptr && acknowledgedFlag(record_->objectId) > 0) {
            char text[512];
            snprintf(text, sizeof text, "%s: Unacknowledged %d", map_ != nullptr && map_->name() ? map_->name() : "",
                     static_cast<int>(record_->objectId));
            sendEventToServer(kUnacknowledgedEvent, text);
        }
        return;
    }
    MapSymbolListIter it(symbols_);
    for (MapSymbol* s = it++; s != nullptr; s = it++) {
        if (s->record_ == nullptr || s->status() != statusAcknowledged) continue;
        if (map_ != nullptr) map_->addEventObject(this);
        s->changeStatus(s->preAckStatus(), true);
    }
}

void MapObject::sendEventToServer(int eventId, const char* text) {
    char* server = QZDefaultServerName();
    if (server == nullptr || server[0] == '\0') {
        free(server);
        return;
    }
    // One channel per event: acknowledgements are rare.
    event_infoEMS channel{};
    channel.sd = -1;
    if (open_event(&channel, 4, server, QZE_ADDR_HOST) < 0) {
        debugMessage("MapObject: open_event() failed in sendEventToServer\n");
        free(server);
        return;
    }
    char id[32];
    snprintf(id, sizeof id, "%d", static_cast<int>(record_ != nullptr ? record_->objectId : 0));
    if (send_event(&channel, eventId, server, text, id, "qzentrix") < 0)
        debugMessage("MapObject: send_event() failed in sendEventToServer\n");
    close_event(&channel);
    free(server);
}
