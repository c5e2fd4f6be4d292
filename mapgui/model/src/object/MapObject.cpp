// A map object's life: its four constructions, the record it keeps in the
// map database, its symbols and child submap, its selection, highlight and
// translated marks, its removal from the map, and the descriptions of objects
// handed to applications.
#include "model/MapObject.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "appmgr/AppManager.h"
#include "dialogs/MessageBoxes.h"
#include "layout/MapDb.h"
#include "layout/MapDbPrint.h"
#include "model/Exit.h"
#include "model/Globals.h"
#include "model/Helpers.h"
#include "model/Map.h"
#include "model/MapSymbol.h"
#include "model/Selection.h"
#include "model/Submap.h"
#include "qztl.h"
#include "qzwcat.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"
#include "qzwmaprecords.h"
#include "registration/App.h"
#include "../map/MapInternal.h"

using namespace mapmodel;

namespace {

// Each symbol of the list, taken before any is used: the calls may take
// symbols out of the list being walked.
template <class F>
void eachSymbol(MapSymbolList* symbols, F call) {
    if (symbols == nullptr || symbols->isEmpty()) return;
    MapSymbolList copy(*symbols);
    MapSymbolListIter it(copy);
    for (MapSymbol* s = it++; s != nullptr; s = it++) call(s);
}

}  // namespace

// ---- construction ------------------------------------------------------------------

MapObject::MapObject(Map* map, objinfo* record) : record_(record), map_(map) {
    symbols_ = new MapSymbolList;
    if (baseInit() < 0 && record_ != nullptr) setPlaceholder();
}

MapObject::MapObject(Map* map, const char* selectionName, QZwFieldBindList* fieldValues, const char* comments)
    : map_(map) {
    symbols_ = new MapSymbolList;
    QZwObjectId id = selectionName != nullptr ? QZwDbCreateObjectBySelectionName(selectionName)
                                              : QZwDbCreateObject(nullptr);
    if (id == 0) {
        debugMessage(selectionName != nullptr ? "MapObject::MapObject(UI-1): Selection name not unique.\n"
                                              : "MapObject::MapObject(UI-1): Cannot create object.\n");
        return;
    }
    if (init(id, comments) < 0) {
        if (record_ != nullptr) setPlaceholder();
        return;
    }
    if (fieldValues != nullptr) setFieldValues(fieldValues);
}

MapObject::MapObject(Map* map, QZwObjectId objectId, QZwFieldBindList* fieldValues, const char* comments)
    : map_(map) {
    symbols_ = new MapSymbolList;
    if (objectId == 0) return;
    if (map_ == nullptr) {
        debugMessage("MapObject::MapObject(UI-2): No map.\n");
        return;
    }
    if (!_QZwDbDoesObjectExist(map_->snapshotTime(), objectId)) return;
    if (init(objectId, comments) < 0) {
        if (record_ != nullptr) setPlaceholder();
        return;
    }
    if (fieldValues != nullptr) setFieldValues(fieldValues);
}

MapObject::MapObject(Map* map, QZwObjectId objectId) : map_(map) {
    symbols_ = new MapSymbolList;
    if (objectId == 0) return;
    if (map_ == nullptr) {
        debugMessage("MapObject::MapObject(API): No map.\n");
        return;
    }
    if (!_QZwDbDoesObjectExist(map_->snapshotTime(), objectId)) return;
    if (init(objectId, nullptr) < 0 && record_ != nullptr) setPlaceholder();
}

int MapObject::init(QZwObjectId objectId, const char* comments) {
    record_ = newObjInfo(objectId, comments);
    if (record_ == nullptr) {
        outOfMemory("MapObject::init");
        return -1;
    }
    if (baseInit() < 0) return -1;
    map_->addEventObject(this);
    if (map_->record_ != nullptr && map_->isBatchMode()) {
        setModified();
        map_->deferObjectWrite(objectId);
    } else {
        write();
    }
    return 0;
}

int MapObject::baseInit() {
    if (record_ == nullptr) {
        debugMessage("MapObject::baseInit: No object information.\n");
        return -1;
    }
    if (map_ == nullptr) {
        debugMessage("MapObject::baseInit: No map information.\n");
        return -1;
    }
    if (map_->findMapObject(record_->objectId) != nullptr) {
        debugMessage("MapObject::baseInit: Object already constructed.\n");
        debugMessage("\tObject ID: %d.\n", static_cast<int>(record_->objectId));
        const char* name = selectionName(false);
        debugMessage("\tSelection Name: %s.\n", name != nullptr ? name : "");
        return -1;
    }
    map_->addMapObject(this);
    return 0;
}

MapObject::~MapObject() {
    deleteSymbols();
    delete symbols_;
    symbols_ = nullptr;
    delete targetingSymbols;
    targetingSymbols = nullptr;
    flushFieldCache();
    if (record_ == nullptr) return;
    if (map_ != nullptr) map_->removeMapObject(this);
    if (isRemoved())
        deleteRecord();
    else
        writeIfModified();
    freeObjInfo(record_);
    record_ = nullptr;
}

// ---- the record ----------------------------------------------------------------------

void MapObject::write() {
    if (record_ == nullptr) return;
    clearModified();
    if (map_ == nullptr || !map_->isOpen() || map_->isReadOnly() || isRemoved()) return;
    if (storeObjInfo(map_->record(), record_) < 0) {
        QZuLogS(80, 4, "qzw", 4, 0, "Cannot write object information to map database.");
        // Not on disk yet: the next writeIfModified tries again.
        setModified();
    }
}

void MapObject::writeIfModified() {
    if (record_ != nullptr && isModified()) write();
}

void MapObject::deleteRecord() {
    if (record_ == nullptr || map_ == nullptr || map_->record() == nullptr) return;
    if (!map_->isOpen() || map_->isReadOnly()) return;
    deleteObjInfo(map_->record(), record_->objectId);
}

int MapObject::comments(const char* text, bool writeNow) {
    if (map_ == nullptr || !map_->isOpen()) {
        debugMessage("MapObject::comments: Map not open.\n");
        return -1;
    }
    if (map_->isReadOnly()) {
        debugMessage("MapObject::comments: Map not read-write.\n");
        return -1;
    }
    if (text != nullptr && record_->comments != nullptr && strcoll(text, record_->comments) == 0) return 0;
    char* copy = nullptr;
    if (text != nullptr) {
        // The record is the map database's: its texts come from malloc.
        copy = strdup(text);
        if (copy == nullptr) {
            outOfMemory("MapObject::comments");
            return -1;
        }
    }
    free(record_->comments);
    record_->comments = copy;
    setModified();
    if (writeNow) writeIfModified();
    return 0;
}

// ---- child submap and symbols ------------------------------------------------------

unsigned int MapObject::childSubmapId() { return childSubmap_ != nullptr ? submapIdOf(childSubmap_) : 0; }

void MapObject::childSubmap(Submap* submap) {
    if (submap != nullptr && childSubmap_ != nullptr) {
        debugMessage("MapObject::childSubmap: Child submap exists.\n");
        return;
    }
    childSubmap_ = submap;
}

void MapObject::addSymbol(MapSymbol* symbol) {
    if (symbol != nullptr) symbols_->insert(symbol);
}

void MapObject::removeSymbol(MapSymbol* symbol) {
    if (symbol != nullptr && symbols_ != nullptr && symbols_->isIn(symbol)) symbols_->remove(symbol);
}

void MapObject::deleteSymbols() {
    if (symbols_ == nullptr) return;
    // A symbol leaves the list as it is destroyed, and may take others along.
    while (!symbols_->isEmpty()) {
        MapSymbolListIter it(symbols_);
        MapSymbol* s = it();
        symbols_->remove(s);
        delete s;
    }
}

int MapObject::numSymbols() { return symbols_ != nullptr ? symbols_->size() : 0; }

int MapObject::numDetachedSymbols() {
    int n = 0;
    if (symbols_ == nullptr) return 0;
    MapSymbolListIter it(symbols_);
    for (MapSymbol* s = it++; s != nullptr; s = it++)
        if (symbolDetached(s)) ++n;
    return n;
}

int MapObject::numAttachedSymbols() { return numSymbols() - numDetachedSymbols(); }

MapSymbolList* MapObject::symbolsOnSubmap(Submap* submap) {
    auto* list = new (std::nothrow) MapSymbolList;
    if (list == nullptr) return nullptr;
    MapSymbolListIter it(symbols_);
    for (MapSymbol* s = it++; s != nullptr; s = it++) {
        if (symbolDetached(s)) continue;
        if (submap == nullptr || s->submap_ == submap) list->insert(s);
    }
    return list;
}

void MapObject::addTargetingSymbol(MapSymbol* symbol) {
    if (symbol == nullptr) return;
    if (targetingSymbols == nullptr) targetingSymbols = new (std::nothrow) MapSymbolList;
    if (targetingSymbols != nullptr) targetingSymbols->insert(symbol);
}

void MapObject::removeTargetingSymbol(MapSymbol* symbol) {
    if (targetingSymbols != nullptr && targetingSymbols->isIn(symbol)) targetingSymbols->remove(symbol);
}

void MapObject::updateChildSubmapHidden() {
    if (childSubmap_ == nullptr) return;
    bool shown = false;
    MapSymbolListIter it(symbols_);
    for (MapSymbol* s = it++; s != nullptr && !shown; s = it++)
        shown = !symbolDetached(s) && !isSymbolHidden(s);
    childSubmap_->setHidden(!shown, true);
}

// ---- marks ----------------------------------------------------------------------------

void MapObject::select() {
    if (isSelected()) return;
    setSelected();
    if (map_ != nullptr && map_->selectionList() != nullptr) map_->selectionList()->objectSelected(this);
    eachSymbol(symbols_, [](MapSymbol* s) {
        if (!symbolDetached(s)) s->select();
    });
}

void MapObject::deselect() {
    if (!isSelected()) return;
    clearSelected();
    if (map_ != nullptr && map_->selectionList() != nullptr) map_->selectionList()->objectDeselected(this);
    eachSymbol(symbols_, [](MapSymbol* s) {
        if (!symbolDetached(s)) s->deselect();
    });
}

void MapObject::toggleSelect() {
    if (isSelected())
        deselect();
    else
        select();
}

void MapObject::highlight() {
    if (isHighlighted()) return;
    setHighlighted();
    if (map_ != nullptr && map_->highlightList() != nullptr) map_->highlightList()->objectHighlighted(this);
    eachSymbol(symbols_, [](MapSymbol* s) {
        if (!symbolDetached(s)) s->highlight();
    });
}

void MapObject::unhighlight() {
    if (!isHighlighted()) return;
    clearHighlighted();
    if (map_ != nullptr && map_->highlightList() != nullptr) map_->highlightList()->objectUnhighlighted(this);
    eachSymbol(symbols_, [](MapSymbol* s) {
        if (!symbolDetached(s)) s->unhighlight();
    });
}

void MapObject::setTranslated() {
    if (isTranslated()) return;
    setTranslatedBit();
    eachSymbol(symbols_, [](MapSymbol* s) { s->setTranslated(); });
}

void MapObject::clearTranslated() {
    clearTranslatedBit();
    eachSymbol(symbols_, [](MapSymbol* s) { s->clearTranslated(); });
}

// ---- opening ---------------------------------------------------------------------------

int MapObject::openChildSubmap(int /*arg*/, ZrInterface* view) {
    if (childSubmap_ != nullptr) {
        // Without a view the window framework chooses where the window goes.
        childSubmap_->display(view);
        return 0;
    }
    showWarningDialog(_qzwMsg(4, 26,
                              "Object has no child submap.  Since this is\na read-only map, a read-only submap or "
                              "snapshot,\nno child submap can be created."),
                      nullptr);
    return -1;
}

void MapObject::sendObjectOpenedEvent() {
    if (map_ == nullptr || map_->isSnapshot() || !interested(35)) return;
    QZwObjectInfo* info = createObjectInfo();
    if (info == nullptr) return;
    forEachInterestedApp(35, [&](App* app) { app->sendConfirmExplodeObject(info); });
    QZwFreeObjectInfo(info);
}

// ---- removal ---------------------------------------------------------------------------

int MapObject::remove() {
    if (isRemoved()) return 0;
    setRemoved();
    if (_traceMessages & 2) {
        fputs(">>> QZw is going to remove the following object <<<\n", stderr);
        fprintf(stderr, "obj(%d), child_sub(%d), selname(%s), objsyms(", static_cast<int>(record_->objectId),
                static_cast<int>(childSubmapId()), selectionNameCache != nullptr ? selectionNameCache : "");
        MapSymbolListIter it(symbols_);
        for (MapSymbol* s = it++; s != nullptr; s = it++)
            fprintf(stderr, " %d", static_cast<int>(s->record_ != nullptr ? s->record_->symbolId : 0));
        fputs(" )\n\n", stderr);
    }
    if (!symbols_->isEmpty()) {
        auto* copy = new (std::nothrow) MapSymbolList(*symbols_);
        if (copy == nullptr || copy->size() != symbols_->size()) {
            delete copy;
            return -1;
        }
        MapSymbolListIter it(copy);
        for (MapSymbol* s = it++; s != nullptr; s = it++) s->removeSymbol(0);
        delete copy;
    }
    deselect();
    unhighlight();
    if (childSubmap_ != nullptr) childSubmap_->remove();
    if (map_ != nullptr) {
        // Only a deletion announces the object.
        if (map_->batchOperation() == 3)
            map_->addEventObject(this);
        else
            map_->removeEventObject(this);
    }
    eachSymbol(targetingSymbols, [this](MapSymbol* s) { s->removeTarget(this); });
    return 0;
}

// ---- descriptions --------------------------------------------------------------------------

int MapObject::fillObjectInfo(QZwObjectInfo* info, int opScope) {
    if (info == nullptr || record_ == nullptr) return -1;
    info->object_id = record_->objectId;
    info->child_submap_id = childSubmapId();
    info->num_symbols = numSymbols();
    info->object_status = static_cast<int>(record_->status);
    info->compound_status = static_cast<int>(record_->compoundStatus);
    info->op_scope = opScope;
    info->field_values = nullptr;
    return 0;
}

QZwObjectInfo* MapObject::createObjectInfo() {
    // The receiver frees it with the library's call.
    auto* info = static_cast<QZwObjectInfo*>(calloc(1, sizeof(QZwObjectInfo)));
    if (info == nullptr) return nullptr;
    if (fillObjectInfo(info, 0) < 0) {
        free(info);
        return nullptr;
    }
    return info;
}

void MapObject::print(int verbose) {
    if (record_ != nullptr) printObjInfo(record_, verbose);
}

QZwObjectList* createObjectInfoList(MapObjectList* objects, int opScope, int withAllFields,
                                    int withCapabilityFields) {
    int n = objects != nullptr ? objects->size() : 0;
    QZwObjectList* list = allocObjectList(n);
    if (list == nullptr) return nullptr;
    if (n == 0) return list;
    MapObjectListIter it(objects);
    for (MapObject* o = it++; o != nullptr; o = it++) {
        QZwObjectInfo* entry = &list->objects[list->count];
        if (o->fillObjectInfo(entry, opScope) < 0) {
            // The values belong to the objects' caches.
            for (int i = 0; i < list->count; ++i) list->objects[i].field_values = nullptr;
            QZwFreeObjectList(list);
            return nullptr;
        }
        ++list->count;
        // A read of the object's fields between the change and this event
        // empties the cache; the event still carries the values, read again.
        if (withCapabilityFields)
            entry->field_values = o->capabilityFields != nullptr ? o->capabilityFields : o->capabilityFieldValues(true);
        if (o->hasScopeMark()) {
            entry->op_scope = 2;
            if (withAllFields) entry->field_values = o->allFields;
        }
    }
    return list;
}

QZwObjectIdList* createObjectIdList(MapObjectList* objects) {
    int n = objects != nullptr ? objects->size() : 0;
    QZwObjectIdList* ids = allocObjectIdList(n);
    if (ids == nullptr || n == 0) return ids;
    MapObjectListIter it(objects);
    for (MapObject* o = it++; o != nullptr; o = it++) ids->object_ids[ids->count++] = objectIdOf(o);
    return ids;
}
