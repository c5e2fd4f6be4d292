// A map symbol from construction to destruction: linking into its submap,
// object and target objects, writing its record back, its looks on the
// window, the move event, and the descriptions handed to applications.
#include "model/MapSymbol.h"

#include <stdlib.h>
#include <string.h>

#include "appmgr/AppManager.h"
#include "layout/MapDb.h"
#include "layout/MapDbPrint.h"
#include "model/Exit.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/Submap.h"
#include "model/SymbolType.h"
#include "qztl.h"
#include "qzutil.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"
#include "registration/App.h"
#include "registration/SymbolCommands.h"
#include "registration/XTimer.h"
#include "widgets/SubmapWin.h"
#include "../map/MapInternal.h"
#include "SymbolInternal.h"

namespace {

void logUnregisteredType(const char* name) {
    QZuLogS(80, 4, "qzw", 4, 0, "Symbol type \"%s\" not registered.", name ? name : "");
}

// A heap copy for a record that libqzw frees; null for null.
char* mallocCopy(const char* text) { return text != nullptr ? strdup(text) : nullptr; }

}  // namespace

// ---- construction ------------------------------------------------------------------

MapSymbol::MapSymbol(Submap* submap, syminfo* record) : record_(record), submap_(submap) {
    if (init() != 0) {
        if (record_ != nullptr) setInvalid();
        return;
    }
    if (submap_ == nullptr) {
        debugMessage("MapSymbol::MapSymbol(DB): No submap.\n");
        setInvalid();
        return;
    }
    if (record_->objectId == 0) {
        debugMessage("MapSymbol::MapSymbol(DB): No object ID.\n");
        setInvalid();
        return;
    }
    mapObject_ = submap_->map_->findMapObject(record_->objectId);
    if (mapObject_ == nullptr) {
        debugMessage("MapSymbol::MapSymbol(DB): No object.\n");
        setInvalid();
        return;
    }
    // Names of applications that are not registered now stay in the record,
    // so the symbol is theirs again once they register.
    if (appmgr != nullptr) {
        for (unsigned int i = 0; i < record_->numAppNames; ++i) {
            App* app = appmgr->findApp(record_->appNames[i]);
            if (app != nullptr) apps_.insert(app);
        }
    }
    symbolType_ = symbolTypeByName(record_->symbolType);
    if (symbolType_ == nullptr) logUnregisteredType(record_->symbolType);
    attach();
}

MapSymbol::MapSymbol(Submap* submap, MapObject* object, syminfo* record, SimpleAppList* apps, SymbolType* symbolType,
                     unsigned int flags, bool flush)
    : record_(record), submap_(submap), mapObject_(object), symbolType_(symbolType) {
    if (init() != 0) {
        if (record_ != nullptr) setInvalid();
        return;
    }
    if (mapObject_ == nullptr) {
        _QZwError = mapErrNoObject;
        setInvalid();
        return;
    }
    Map* m = submap_ != nullptr ? submap_->map_ : nullptr;
    record_->symbolId = m != nullptr ? m->nextSymbolId() : 0;
    record_->objectId = mapObject_->objectId();
    record_->submapId = submap_ != nullptr ? submap_->submapId() : 0;
    if (record_->statusSource == 0) record_->statusSource = defaultStatusSource();

    if (mapObject_->numSymbols() == 0) {
        if (record_->status == statusUnmanaged)
            mapObject_->changeStatus(statusUnmanaged);
        else if (record_->statusSource == sourceObject && record_->status != 0 &&
                 mapObject_->status() == statusUnknown)
            mapObject_->changeStatus(static_cast<int>(record_->status));
    }

    bool firstAttached = mapObject_->numAttachedSymbols() == 0;
    attach();
    Submap* child = mapObject_->childSubmap();
    if (firstAttached && submap_ != nullptr && child != nullptr && child->parentSubmap() == nullptr)
        child->parentSubmap(submap_, true);

    if (mapObject_->isUnmanaged())
        record_->status = statusUnmanaged;
    else if (record_->status == 0 || record_->statusSource != sourceSymbol)
        record_->status = static_cast<unsigned int>(setStatus());
    record_->plane = planeUser;

    // The submap's own application comes first, the others in list order.
    if (apps != nullptr && !apps->isEmpty() && submap_ != nullptr) {
        const char* owner = submap_->creatingApp();
        App* first = nullptr;
        if (owner != nullptr) {
            SimpleAppListIter it(apps);
            for (App* a = it++; a != nullptr; a = it++)
                if (strcoll_new(a->name(), owner) == 0) {
                    first = a;
                    break;
                }
        }
        if (first != nullptr) addSymbolApp(first, false);
        SimpleAppListIter it(apps);
        for (App* a = it++; a != nullptr; a = it++)
            if (a != first) addSymbolApp(a, false);
    }

    applyCreateFlags(flags);
    setModified();
    if (m != nullptr) m->addEventSymbol(this);
    if (mapObject_->isSelected()) record_->state |= symbolSelected;
    if (mapObject_->isHighlighted()) record_->state |= symbolHighlighted;
    if (record_->behavior == behaviorExecute) setExecutable();
    if (symbolType_ == nullptr) logUnregisteredType(record_->symbolType);
    if (flush) this->flush();
}

MapSymbol::~MapSymbol() {
    // A query still waiting in its nested loop must learn that its symbol
    // is gone before the loop looks at it again.
    if (runningQuery != nullptr) {
        symbolmodel::endRunningQuery(runningQuery);
        runningQuery = nullptr;
    }
    if (ackTimer != nullptr) {
        if (xtimer != nullptr) xtimer->remove(ackTimer);
        ackTimer = nullptr;
    }
    clearAcks();
    delete connections_;
    connections_ = nullptr;
    apps_.clear();
    if (record_ != nullptr) {
        if (isDeleted()) {
            deleteRecord();
        } else {
            // The base form only: a connection's ends are not walked here.
            MapSymbol::detach();
            flush();
        }
        freeSymInfo(record_);
        record_ = nullptr;
    }
    if (checked_del_list != nullptr && checked_del_list->isIn(this)) checked_del_list->remove(this);
}

int MapSymbol::init() {
    if (record_ == nullptr) {
        debugMessage("MapSymbol::init: No symbol information.\n");
        return -1;
    }
    if (submap_ != nullptr && submap_->map_ == nullptr) {
        debugMessage("MapSymbol::init: No map.\n");
        return -1;
    }
    return 0;
}

// ---- linking -----------------------------------------------------------------------

void MapSymbol::attach() {
    if (mapObject_ != nullptr) mapObject_->addSymbol(this);
    if (submap_ != nullptr) submap_->insertSymbol(this);
    registerTargets(1);
}

void MapSymbol::detach() {
    if (record_ != nullptr && isMetaConn() && mapObject_ != nullptr && mapObject_->childSubmap() != nullptr)
        mapObject_->childSubmap()->setConnSymbol(nullptr);
    if (submap_ != nullptr) submap_->deleteSymbol(this);
    if (mapObject_ != nullptr) mapObject_->removeSymbol(this);
    registerTargets(0);
}

Map* MapSymbol::map() { return submap_ != nullptr ? submap_->map_ : nullptr; }

int MapSymbol::numConnections() { return connections_ != nullptr ? connections_->size() : 0; }

void MapSymbol::addConnection(MapSymbol* conn) {
    if (connections_ == nullptr) connections_ = new MapSymbolList;
    connections_->insert(conn);
}

void MapSymbol::removeConnection(MapSymbol* conn) {
    if (connections_ != nullptr) connections_->remove(conn);
}

int MapSymbol::move(int, int) { return 0; }

// ---- storage -----------------------------------------------------------------------

void MapSymbol::flush() {
    if (record_ != nullptr && isModified()) writeRecord();
}

void MapSymbol::writeRecord() {
    if (record_ == nullptr) return;
    clearModified();
    // Nothing is due on a read-only map, for a removed symbol or while the
    // submap is re-laid out read-only: the cleared bit stays cleared.
    Map* m = map();
    if (m == nullptr || !m->isOpen() || m->isReadOnly() || isDeleted()) return;
    if (submap_ != nullptr && submap_->relayoutReadOnly() != 0) return;
    if (storeSymInfo(m->record_, record_) < 0) {
        QZuLogS(80, 4, "qzw", 4, 0, "Cannot write symbol information to map database.");
        // The change is still not on disk: the next flush tries again.
        setModified();
    }
}

void MapSymbol::deleteRecord() {
    Map* m = map();
    if (m == nullptr || record_ == nullptr || !m->isOpen() || m->isReadOnly()) return;
    deleteSymInfo(m->record_, record_->symbolId);
}

void MapSymbol::print(int verbose) { printSymInfo(record_, verbose); }

// ---- looks -------------------------------------------------------------------------

void MapSymbol::updateWindowState() {
    if (submap_ != nullptr && submap_->window() != nullptr && windowHandle_ != 0)
        submap_->window()->setSelected(windowHandle_, record_->state);
}

void MapSymbol::removeFromWindow() {
    if (submap_ != nullptr && submap_->window() != nullptr && windowHandle_ != 0) {
        submap_->window()->removeSymbol(windowHandle_);
        windowHandle_ = 0;
    }
}

void MapSymbol::select() {
    setSelected();
    updateWindowState();
}

void MapSymbol::deselect() {
    clearSelected();
    updateWindowState();
}

void MapSymbol::highlight() {
    setHighlighted();
    updateWindowState();
}

void MapSymbol::unhighlight() {
    clearHighlighted();
    updateWindowState();
}

void MapSymbol::setTranslated() {
    setTranslatedBit();
    updateWindowState();
}

void MapSymbol::clearTranslated() {
    clearTranslatedBit();
    updateWindowState();
}

void MapSymbol::sendMoveEvent() {
    if (!mapmodel::interested(20)) return;
    QZwSymbolInfo* info = createSymbolInfo();
    if (info == nullptr) return;
    mapmodel::forEachInterestedApp(20, [info](App* app) { app->sendConfirmMoveSymbol(info); });
    QZwFreeSymbolInfo(info);
}

// ---- descriptions ------------------------------------------------------------------

QZwSymbolInfo* MapSymbol::createSymbolInfo() {
    auto* info = static_cast<QZwSymbolInfo*>(calloc(1, sizeof(QZwSymbolInfo)));
    if (info == nullptr) return nullptr;
    if (getSymbolInfo(info) != 0) {
        free(info);
        return nullptr;
    }
    return info;
}

int MapSymbol::getSymbolInfo(QZwSymbolInfo* info) {
    if (info == nullptr) return -1;
    if (mapObject_ == nullptr) {
        debugMessage("MapSymbol::getSymbolInfo: No object.\n");
        return -1;
    }
    info->symbol_id = record_->symbolId;
    info->submap_id = record_->submapId;
    info->object.object_id = mapObject_->objectId();
    info->object.child_submap_id = mapObject_->childSubmapId();
    info->object.num_symbols = mapObject_->numSymbols();
    info->object.object_status = static_cast<int>(mapObject_->status());
    info->object.compound_status = static_cast<int>(mapObject_->compoundStatus());
    info->object.op_scope = 0;
    info->object.field_values = nullptr;
    info->symbol_label = nullptr;
    if (record_->label != nullptr && record_->label[0] != '\0') {
        info->symbol_label = mallocCopy(record_->label);
        if (info->symbol_label == nullptr) return -1;
    }
    info->symbol_status = static_cast<int>(record_->status);
    info->status_source = record_->statusSource;
    info->plane = record_->plane;
    info->hidden = isHidden() ? 1 : 0;
    info->symbol_type = nullptr;
    if (record_->symbolType != nullptr && (info->symbol_type = mallocCopy(record_->symbolType)) == nullptr) {
        free(info->symbol_label);
        info->symbol_label = nullptr;
        return -1;
    }
    info->symbol_variety = record_->variety;
    getSymbolVarietyInfo(info);
    info->behavior = record_->behavior;
    info->apps.count = 0;
    info->apps.names = nullptr;
    unsigned int count = record_->numAppNames;
    bool failed = false;
    if (count > 0) {
        info->apps.names = static_cast<char**>(calloc(count, sizeof(char*)));
        failed = info->apps.names == nullptr;
        for (unsigned int i = 0; !failed && i < count; ++i) {
            if (record_->appNames[i] != nullptr && (info->apps.names[i] = mallocCopy(record_->appNames[i])) == nullptr)
                failed = true;
        }
    }
    if (failed) {
        if (info->apps.names != nullptr)
            for (unsigned int i = 0; i < count; ++i) free(info->apps.names[i]);
        free(info->apps.names);
        info->apps.names = nullptr;
        free(info->symbol_label);
        free(info->symbol_type);
        info->symbol_label = info->symbol_type = nullptr;
        return -1;
    }
    info->apps.count = static_cast<int>(count);
    return 0;
}

QZwSymbolList* MapSymbol::createSymbolInfoList(MapSymbolList* symbols) {
    auto* list = static_cast<QZwSymbolList*>(calloc(1, sizeof(QZwSymbolList)));
    if (list == nullptr) return nullptr;
    int size = symbols != nullptr ? symbols->size() : 0;
    if (size == 0) return list;
    list->symbols = static_cast<QZwSymbolInfo*>(calloc(static_cast<size_t>(size), sizeof(QZwSymbolInfo)));
    if (list->symbols == nullptr) {
        free(list);
        return nullptr;
    }
    MapSymbolListIter it(symbols);
    for (MapSymbol* s = it++; s != nullptr; s = it++) {
        if (s->record_ == nullptr || s->isDetached()) continue;
        if (s->getSymbolInfo(&list->symbols[list->count]) != 0) {
            // No half-made list: what the earlier entries hold goes too.
            QZwFreeSymbolList(list);
            return nullptr;
        }
        ++list->count;
    }
    if (list->count == 0) {
        free(list->symbols);
        list->symbols = nullptr;
    }
    return list;
}

QZwSymbolVerifyList* MapSymbol::createSymbolVerifyList(MapSymbolList* symbols) {
    auto* list = static_cast<QZwSymbolVerifyList*>(calloc(1, sizeof(QZwSymbolVerifyList)));
    if (list == nullptr) return nullptr;
    int size = symbols != nullptr ? symbols->size() : 0;
    if (size == 0) return list;
    list->symbols = static_cast<QZwSymbolVerify*>(calloc(static_cast<size_t>(size), sizeof(QZwSymbolVerify)));
    if (list->symbols == nullptr) {
        free(list);
        return nullptr;
    }
    MapSymbolListIter it(symbols);
    for (MapSymbol* s = it++; s != nullptr; s = it++) {
        QZwSymbolVerify& v = list->symbols[list->count++];
        v.symbol_id = s->record_ != nullptr ? s->record_->symbolId : 0;
        v.submap_id = s->submap_ != nullptr ? s->submap_->submapId() : 0;
        v.object_id = s->mapObject_ != nullptr ? s->mapObject_->objectId() : 0;
        v.verified = 0;
    }
    return list;
}
