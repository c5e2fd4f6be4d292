// Batches of changes: while a batch is open the model only records what
// changed; its end recomputes and lays out the changed submaps once each,
// sends the events of the batch's operation and writes the record.
#include <vector>

#include "model/Exit.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "MapInternal.h"

using namespace mapmodel;

// Batches do not nest: a second begin replaces the operation, and the first end closes the batch
// for both.
int Map::beginBatchMode(int operation) {
    batchOperation_ = operation;
    if (record_ != nullptr) setBatchMode();
    return 0;
}

int Map::endBatchMode(int operation) {
    // A mismatch is only reported; the events sent follow the operation passed here.
    if (operation != batchOperation_) debugMessage("Map::endBatchMode: Operation mismatch.\n");
    batchOperation_ = 0;
    // The bit must be cleared before the work below, because sendEvents() and the senders return
    // at once while it is set.
    if (record_ != nullptr) clearBatchMode();
    if (changedSubmaps != nullptr && !changedSubmaps->isEmpty()) {
        // Follow-ups may list more submaps; those are visited in this walk too.
        SubmapListIter it(changedSubmaps);
        for (Submap* s = it++; s != nullptr; s = it++) {
            // Status comes before layout, and the state is read again in between, so a layout
            // request raised by the status pass is handled in the same visit.
            if (submapState(s) & submapStatusPending) s->propagateStatus();
            if (submapState(s) & submapLayoutPending) s->layout();
        }
        changedSubmaps->clear();
    }
    // Objects are stored before the events go out, and before a delete event destroys any of them.
    // The map record follows last.
    writeDeferredObjects();
    sendEvents(operation);
    writeIfModified();
    return 0;
}

void Map::deferObjectWrite(QZwObjectId id) { deferredObjectWrites.push_back(id); }

void Map::writeDeferredObjects() {
    // By id: an object removed in the batch has nothing left to write.
    std::vector<QZwObjectId> ids;
    // The swap empties the member first. An id deferred during these writes lands in the fresh
    // list and waits for the next batch instead of disturbing the walk.
    ids.swap(deferredObjectWrites);
    for (QZwObjectId id : ids)
        if (MapObject* o = findMapObject(id)) o->writeIfModified();
}

void Map::sendEvents(int operation) {
    if (record_ != nullptr && isBatchMode()) return;
    switch (operation) {
    case 0:
        debugMessage("Map::sendEvents: No operation.\n");
        return;
    // Operation 1 stands for changes that send nothing but the status events after the switch.
    // Operation 0 and unknown numbers return before those, leaving the status lists filled.
    case 1:
        break;
    case 2:
        sendCreateEvents();
        break;
    case 3:
        sendDeleteEvents();
        break;
    case 4:
        sendObjectEvent(21);
        break;
    case 5:
        sendObjectEvent(22);
        break;
    case 6:
        sendSymbolEvent(23);
        break;
    case 7:
        sendSymbolEvent(24);
        break;
    case 8:
        sendObjectEvent(33);
        break;
    case 9:
        sendObjectEvent(34);
        break;
    default:
        debugMessage("Map::sendEvents: invalid op [%d]\n", operation);
        return;
    }
    sendStatusEvents();
}

void Map::sendStatusEvents() {
    sendObjectStatusEvent();
    sendCompoundStatusEvent();
    sendSymbolStatusEvent();
}

void Map::sendCreateEvents() {
    // Objects and submaps are announced before the symbols that refer to them by id.
    sendObjectEvent(18);
    sendSubmapEvent(19);
    sendSymbolEvent(17);
}

void Map::sendDeleteEvents() {
    // The reverse of creation: each call also destroys its elements, so symbols go before the
    // submaps and objects they refer to.
    sendSymbolEvent(14);
    sendSubmapEvent(16);
    sendObjectEvent(15);
}

void Map::addChangedSubmap(Submap* submap) {
    if (submap != nullptr) changedSubmaps->insert(submap);
}

void Map::addEventObject(MapObject* object) {
    if (object != nullptr) eventObjects->insert(object);
}

void Map::removeEventObject(MapObject* object) { eventObjects->remove(object); }

void Map::addEventSubmap(Submap* submap) {
    if (submap != nullptr) eventSubmaps->insert(submap);
}

void Map::removeEventSubmap(Submap* submap) { eventSubmaps->remove(submap); }

void Map::addEventSymbol(MapSymbol* symbol) {
    if (symbol != nullptr) eventSymbols->insert(symbol);
}

void Map::removeEventSymbol(MapSymbol* symbol) { eventSymbols->remove(symbol); }

void Map::addStatusSymbol(MapSymbol* symbol) {
    // insert().second is true only the first time, so the set keeps duplicates out while the list
    // keeps the order. Whoever removes an element must take it out of both.
    if (symbol != nullptr && statusSymbolSet_.insert(symbol).second) statusSymbols->insert(symbol);
}

void Map::addStatusObject(MapObject* object) {
    if (object != nullptr && statusObjectSet_.insert(object).second) statusObjects->insert(object);
}

void Map::addCompoundStatusObject(MapObject* object) {
    if (object != nullptr && compoundStatusSet_.insert(object).second) compoundStatusObjects->insert(object);
}
