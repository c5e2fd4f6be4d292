#include "fault_update.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fault_app.h"
#include "qzwdb.h"

namespace {

const int kNotOnMap = 82;
const int kAcknowledged = 87;
const int kNoSubmap = 102;
const int kNoSymbol = 141;
// A symbol's status source when it holds a status of its own.
const int kSymbolSource = 3;

// The catalogue's two halves of the acknowledgement message carry a quote
// at the outer ends that only delimits them.
std::string acknowledgedMessage(const char* label) {
    std::string head = _filteredMsg(1, 2, "'You must unacknowledge the object");
    std::string tail = _filteredMsg(1, 3, "from the submap created by xrdfault.'");
    if (!head.empty() && head.front() == '\'') head.erase(0, 1);
    if (!tail.empty() && tail.back() == '\'') tail.pop_back();
    return head + " " + (label != nullptr ? label : "") + " " + tail;
}

void giveFreshCopy(zrInfoStructIndex* index, zrInfoStruct* record) {
    if (!removeByNewId(index, record->newObjectID)) {
        fputs("Didn't work", stdout);
        fflush(stdout);
    }
    record->newObjectID = QZwDbCreateObject(nullptr);
    record->mySymbolID = 0;
    insertInfoStruct(index, record);
}

// Takes the copy's symbols off the map and deletes the copy object.
void removeCopy(const QZwMapInfo* map, zrInfoStruct* record) {
    QZwSymbolList* symbols = QZwGetSymbolsByObject(map, record->newObjectID);
    if (symbols == nullptr) return;
    if (symbols->count > 0) {
        for (int i = 0; i < symbols->count; ++i) {
            QZwDeleteSymbol(map, symbols->symbols[i].symbol_id);
            const int code = QZwError();
            if (code != 0 && code != kNoSymbol) exitWithMessage(lastMapError(), map);
        }
        record->mySymbolID = 0;
        QZwDbDeleteObject(record->newObjectID);
    }
    QZwFreeSymbolList(symbols);
}

void endRun(submapContext* ctx, const QZwMapInfo* map, bool deleteSubmap, int status) {
    if (deleteAllCopies(ctx->index) == -1) exitWithMessage(lastMapError(), map);
    if (deleteSubmap && QZwDeleteSubmap(map, ctx->submapId) < 0) exitWithMessage(lastMapError(), map);
    QZwDone();
    exit(status);
}

}  // namespace

namespace {

// One resource's new status, as an object or a compound status event or the
// symbol it was found through brings it.
void followStatus(submapContext* ctx, QZwMapInfo* map, QZwObjectInfo& entry) {
    zrInfoStruct* record = findByOldId(ctx->index, entry.object_id);
    if (record == nullptr) return;
    bool byCompound = false;
    bool matched = isCriteriaStatus(ctx, entry.object_status);
    if (!matched) {
        matched = isCriteriaStatus(ctx, entry.compound_status);
        byCompound = matched;
    }
    if (ctx->updateDynamically == 0 || matched) {
        if (QZwSetStatusOnObject(map, record->newObjectID, entry.object_status) == 0) return;
        const int code = QZwError();
        if (code == kAcknowledged) {
            QZwSymbolInfo* resource = QZwGetSymbolInfo(map, record->symbolID);
            showMessage(acknowledgedMessage(resource != nullptr ? resource->symbol_label : nullptr).c_str());
            if (resource != nullptr) QZwFreeSymbolInfo(resource);
        } else if (code == kNotOnMap) {
            QZwSymbolInfo* resource = QZwGetSymbolInfo(map, record->symbolID);
            if (resource == nullptr) exitWithMessage(lastMapError(), map);
            const int status = byCompound ? entry.compound_status : entry.object_status;
            const QZwSymbolId mine = QZwCreateSymbol(map, ctx->submapId, record->newObjectID, resource->symbol_type,
                                                     resource->symbol_label, status, 1, nullptr, 0);
            if (mine == 0) exitSymbolFailure(map, resource->symbol_type);
            if (ctx->displayed == 0) {
                ctx->displayed = 1;
                if (QZwDisplaySubmap(map, ctx->submapId) < 0) exitWithMessage(lastMapError(), map);
            }
            record->mySymbolID = mine;
            QZwFreeSymbolInfo(resource);
        } else {
            exitWithMessage(lastMapError(), map);
        }
        return;
    }
    ctx->inStatusChange = 1;
    QZwObjectList one{1, &entry};
    deleteObjectCB(ctx, 15, map, &one);
}

}  // namespace

void statusChangeCB(void* data, int, QZwMapInfo* map, QZwObjectList* objects) {
    auto* ctx = static_cast<submapContext*>(data);
    ctx->inStatusChange = 0;
    for (int i = 0; objects != nullptr && i < objects->count; ++i) followStatus(ctx, map, objects->objects[i]);
}

void symbolStatusCB(void* data, int, QZwMapInfo* map, QZwSymbolList* symbols) {
    auto* ctx = static_cast<submapContext*>(data);
    ctx->inStatusChange = 0;
    for (int i = 0; symbols != nullptr && i < symbols->count; ++i) {
        const QZwSymbolInfo& symbol = symbols->symbols[i];
        // A symbol showing its object's or its submap's status changes with
        // an object or compound status event; one that keeps a status of its
        // own (as the topology map draws its vertices) changes with no other.
        if (symbol.status_source != kSymbolSource) continue;
        const zrInfoStruct* record = findByOldId(ctx->index, symbol.object.object_id);
        // The search judged the resource by the one symbol it found it
        // through: that symbol alone speaks for it.
        if (record == nullptr || record->symbolID != symbol.symbol_id) continue;
        QZwObjectInfo entry{};
        entry.object_id = symbol.object.object_id;
        entry.object_status = symbol.symbol_status;
        entry.compound_status = symbol.symbol_status;
        followStatus(ctx, map, entry);
    }
}

void deleteObjectCB(void* data, int, QZwMapInfo* map, QZwObjectList* objects) {
    auto* ctx = static_cast<submapContext*>(data);
    for (int i = 0; objects != nullptr && i < objects->count; ++i) {
        const QZwObjectInfo& entry = objects->objects[i];
        zrInfoStruct* record = nullptr;
        if (ctx->inStatusChange) {
            record = findByOldId(ctx->index, entry.object_id);
            if (record != nullptr) removeCopy(map, record);
        } else {
            record = findByNewId(ctx->index, entry.object_id);
        }
        if (record == nullptr) continue;
        giveFreshCopy(ctx->index, record);
        QZwSymbolInfo* resource = QZwGetSymbolInfo(map, record->symbolID);
        if (resource == nullptr) exitWithMessage(lastMapError(), map);
        for (int32_t k = 0; k < ctx->statusCount; ++k) {
            if (ctx->statusValues[k] != entry.object_status) continue;
            const QZwSymbolId mine = QZwCreateSymbol(map, faultSubmapId, record->newObjectID, resource->symbol_type,
                                                     resource->symbol_label, entry.object_status, 1, nullptr, 0);
            if (mine == 0 && QZwError() != kNoSubmap) exitSymbolFailure(map, resource->symbol_type);
            record->mySymbolID = mine;
            break;
        }
        QZwFreeSymbolInfo(resource);
    }
    ctx->inStatusChange = 0;
}

void closeSubmapCB(void* data, int, QZwMapInfo* map, QZwSubmapInfo* submap) {
    auto* ctx = static_cast<submapContext*>(data);
    char* name = QZwGetAppName();
    if (name == nullptr) exitWithMessage(lastMapError(), map);
    const bool mine = submap != nullptr && submap->app_name != nullptr && strcmp(submap->app_name, name) == 0 &&
                      submap->submap_id == ctx->submapId;
    free(name);
    if (mine) endRun(ctx, map, true, 2);
}

void deleteSubmapCB(void* data, int, QZwMapInfo* map, QZwSubmapList* submaps) {
    auto* ctx = static_cast<submapContext*>(data);
    for (int i = 0; submaps != nullptr && i < submaps->count; ++i)
        if (submaps->submaps[i].submap_id == ctx->submapId) endRun(ctx, map, false, 0);
}

void mapCloseCB(void* data, int, QZwMapInfo* map, long closeTime) {
    auto* ctx = static_cast<submapContext*>(data);
    if (deleteAllCopies(ctx->index) == -1) exitWithMessage(lastMapError(), map);
    if (QZwDeleteSubmap(map, ctx->submapId) < 0) exitWithMessage(lastMapError(), map);
    QZwAckMapClose(map, closeTime);
    QZwDone();
    exit(0);
}
