// Applications placing and removing their symbols in bulk: each description
// of a create request names its submap and object directly or through a
// parent object or a name binding, each answer entry tells the application
// what became of it, and the whole request is one batch of the map so the
// applications hear of it once per kind.
#include <stdio.h>
#include <stdlib.h>

#include "MapRequestSupport.h"
#include "RequestSupport.h"
#include "MessageFrame.h"
#include "MessageFunctions.h"
#include "appmgr/Events.h"
#include "appmgr/Requests.h"
#include "layout/MapDbBatch.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "model/SymbolType.h"
#include "qztl.h"
#include "qzwdb.h"

using apireq::trace;
using apireq::traceFailure;

// Creates and deletes symbols in bulk for applications, turning name bindings into object ids on
// the way. qzwCreateSymbols opens a write batch and a map batch, then runs one Creation per
// description in list order and stores each new symbol id in the answer list. A later connection
// can name an earlier entry by its index because Creation reads that same answer list. If the
// final create call gives no symbol, Creation undoes the map objects and submap it made.
// qzwDeleteSymbols first collects the symbols the application may change, then deletes them in one
// call.
QZwObjectId fieldBindingToObjectId(QZwFieldBinding* binding) {
    // No binding at all asks for a new object without a name; a binding without a value is an
    // error, handled next.
    if (binding == nullptr) return QZwDbCreateObject(nullptr);
    if (binding->field_val == nullptr) {
        QZuTraceS(85, 0x2000000u, "qzw", 1, 0, "fieldBindingToObjectId: Name field value is NULL.");
        _QZwError = 69;
        return 0;
    }
    // The type is checked before the union is read, since string_val has a meaning only for a
    // single string value.
    if (binding->field_val->is_list != 0 || binding->field_val->field_type != qzwStringField) {
        QZuTraceS(85, 0x2000000u, "qzw", 1, 0, "fieldBindingToObjectId: Field is not string type.");
        _QZwError = 67;
        return 0;
    }
    QZwObjectId id = QZwDbNameToObjectId(binding->field_id, binding->field_val->un.string_val);
    if (id != 0) return id;
    // An id of 0 with error 0 or 80 means the name is not in use yet, and the object is created
    // from the binding. Any other error means the lookup itself failed; creating then could
    // duplicate an object that exists.
    if (_QZwError != 0 && _QZwError != 80) return 0;
    return QZwDbCreateObject(binding);
}

namespace {

// Writes one description to stderr. The style fields decide which union member is printed, and no
// description is changed or checked here.
void traceDescription(const QZwSymbolCreateInfo& d) {
    if (d.submap_name_style == QZwSubmapById)
        fprintf(stderr, "sub(%d), ", static_cast<int>(d.submap_un.submap_id));
    else
        fprintf(stderr, "parent_obj(%d), ", static_cast<int>(d.submap_un.parent_id));
    if (d.object_name_style == QZwObjectById) {
        fprintf(stderr, "obj(%d), ", static_cast<int>(d.obj_un.object_id));
    } else if (d.obj_un.object_name != nullptr && d.obj_un.object_name->field_val != nullptr) {
        const QZwFieldValue* v = d.obj_un.object_name->field_val;
        // Only a single string value can be printed as a name; for other field types the name is
        // left empty.
        const char* name = v->is_list == 0 && v->field_type == qzwStringField ? v->un.string_val : nullptr;
        fprintf(stderr, "fid(%d), obj(%s), ", static_cast<int>(d.obj_un.object_name->field_id), name ? name : "");
    }
    fprintf(stderr, "lbl(%s), variety(%d)", d.label ? d.label : "", d.symbol_variety);
    // The endpoints share a union with an icon's position, so they are read only for a connection.
    if (d.symbol_variety != varietyConnection) {
        fputs("\n", stderr);
        return;
    }
    const auto& e = d.sc_var_un.endpoints;
    if (e.endpoint1_name_style == QZwEndpointByIndex)
        fprintf(stderr, ", ep1index(%d), ", e.un_endpoint1.symbol_index);
    else
        fprintf(stderr, ", ep1sym(%d), ", static_cast<int>(e.un_endpoint1.symbol_id));
    if (e.endpoint2_name_style == QZwEndpointByIndex)
        fprintf(stderr, "ep2index(%d)\n", e.un_endpoint2.symbol_index);
    else
        fprintf(stderr, "ep2sym(%d)\n", static_cast<int>(e.un_endpoint2.symbol_id));
}

// Test knob: QZW_TEST_CREATE_ERROR3=N makes the program answer error 3 to
// the first N symbol descriptions it is sent, whatever the application, so
// that an application's retry of such items can be tried against the real
// program; no real request makes error 3 on demand. Read once, as the
// program starts.
int error3Left = [] {
    // Without the variable the knob is off. Text that atoi cannot read gives 0, and a negative
    // number also leaves it off, since the counter is tested for being above zero.
    const char* v = getenv("QZW_TEST_CREATE_ERROR3");
    return v != nullptr ? atoi(v) : 0;
}();

// One description of a create request, with what it made on the way so that
// a refused symbol leaves nothing of its own behind.
class Creation {
public:
    // Keeps references and pointers only, so the description and the answer list must outlive the
    // object. index is this description's own position and limits which earlier entries it may
    // refer to.
    Creation(Map* map, App* app, const QZwSymbolCreateInfo& d, const QZwErrorList* answered, int index)
        : map_(map), app_(app), d_(d), answered_(answered), index_(index) {}

    // 0 with the new symbol's id, or the error of the first step that failed.
    int run(unsigned int* symbolId) {
        // The checks up to the type's variety touch nothing on the map, so a refusal here needs no
        // undoing. Keep them ahead of findObject, which may create a map object.
        if (d_.symbol_variety != varietyIcon && d_.symbol_variety != varietyConnection)
            return fail(142, 31, "qzwCreateSymbols: Invalid symbol variety.");
        if (!isValidStatus(static_cast<int>(d_.status)))
            return fail(143, 32, "qzwCreateSymbols: Invalid status.");
        if (!isValidStatusSource(d_.status_source))
            return fail(144, 33, "qzwCreateSymbols: Invalid symbol status source.");
        // Only the three lowest bits are allowed: flags 5 pass, while 8 leaves a bit outside the
        // mask and is refused with 145.
        if ((d_.flags & ~7u) != 0) {
            trace(traceFailure, 34, "qzwCreateSymbols: Invalid symbol flags 0x%x.", d_.flags);
            return 145;
        }
        bool icon = d_.symbol_variety == varietyIcon;
        // A connection without a type name gets the default connection type. An icon has no
        // default, so it stays null and is refused with 121.
        SymbolType* type = nullptr;
        if (d_.symbol_type != nullptr)
            type = symbolTypeByName(d_.symbol_type);
        else if (!icon)
            type = defaultConnSymbolType();
        if (type == nullptr) {
            trace(traceFailure, 35, "qzwCreateSymbols: Unknown Symbol type: %s.", d_.symbol_type ? d_.symbol_type : "(null)");
            return 121;
        }
        // Symbol and type must be of the same variety; an icon type named for a connection ends in
        // 122.
        if (type->variety() != (icon ? typeVarietyIcon : typeVarietyConnection))
            return fail(122, 36, "qzwCreateSymbols: Symbol type wrong variety.");

        int error = findObject();
        if (error != 0) return error;
        Submap* submap = nullptr;
        MapSymbol* end1 = nullptr;
        MapSymbol* end2 = nullptr;
        // An icon finds its submap from the description and leaves both ends null. A connection
        // takes the submap from its ends, so the submap fields of its description are not used.
        error = icon ? findIconSubmap(&submap) : findEndpoints(&end1, &end2, &submap);
        if (error != 0) return error;
        // Reached only by a connection whose endpoint symbol has no submap; findIconSubmap
        // succeeds only with a submap in hand.
        if (submap == nullptr) return fail(102, 48, "qzwCreateSymbols: Submap cannot be determined.");
        if (!submap->allowsApp(app_, nullptr)) return fail(108, 49, "qzwCreateSymbols: Submap permission denied.");

        MapSymbol* made =
            icon ? submap->createIconSymbol(app_, object_, type, d_.label, d_.flags, static_cast<int>(d_.status),
                                            d_.status_source, d_.sc_var_un.position, d_.object_comments)
                 : map_->createConnSymbol(app_, object_, end1, end2, type, d_.label, d_.flags,
                                          static_cast<int>(d_.status), d_.status_source, d_.object_comments);
        if (made == nullptr) {
            // A refusal that names no cause is still a refusal.
            int cause = _QZwError != 0 ? _QZwError : 3;
            // The cause was read before this call because undo's own removals may change
            // _QZwError.
            undo();
            trace(traceFailure, 50, "qzwCreateSymbols: %s.", QZwErrorMsg(cause));
            return cause;
        }
        *symbolId = made->symbolId();
        return 0;
    }

private:
    int fail(int error, int number, const char* text) {
        trace(traceFailure, number, "%s", text);
        return error;
    }

    // The object the symbol shows; made on the map when the map does not
    // show it yet.
    int findObject() {
        // Finds the object by id or by name binding, then its counterpart on the map. In a name
        // binding, an object unknown to the database is created on the way.
        QZwObjectId id = 0;
        if (d_.object_name_style == QZwObjectById) {
            id = d_.obj_un.object_id;
            if (id == 0) return fail(80, 37, "qzwCreateSymbols: Object ID NULL.");
        } else if (d_.object_name_style == QZwObjectByName) {
            id = fieldBindingToObjectId(d_.obj_un.object_name);
            // The database names the cause; an object that is simply not
            // there is still a failure.
            if (id == 0) return _QZwError != 0 ? _QZwError : 80;
        } else {
            return fail(147, 38, "qzwCreateSymbols: Invalid object name style.");
        }
        object_ = map_->findMapObject(id);
        if (object_ == nullptr) {
            object_ = map_->createMapObject(id);
            // Set only when this request put the object on the map, so undo never removes one the
            // map was already showing.
            createdObject_ = object_;
        }
        if (object_ == nullptr) return fail(80, 39, "qzwCreateSymbols: Object does not exist.");
        return 0;
    }

    // Gives the submap by its id, or as the child submap of a parent object. The second way makes
    // whatever is missing: first the parent on the map, then its child submap. On success the
    // submap is never null.
    int findIconSubmap(Submap** submap) {
        if (d_.submap_name_style == QZwSubmapById) {
            *submap = map_->findSubmap(d_.submap_un.submap_id);
            return *submap != nullptr ? 0 : fail(102, 40, "qzwCreateSymbols: Submap not found.");
        }
        if (d_.submap_name_style != QZwSubmapByParent)
            return fail(146, 45, "qzwCreateSymbols: Invalid submap name style.");
        QZwObjectId parentId = d_.submap_un.parent_id;
        if (parentId == 0) return fail(85, 41, "qzwCreateSymbols: Submap parent object ID NULL.");
        MapObject* parent = map_->findMapObject(parentId);
        if (parent == nullptr) {
            parent = map_->createMapObject(parentId);
            // Remembered separately from the object's own entry, because the parent may have been
            // on the map already while the object was not, or the other way round.
            createdParent_ = parent;
        }
        if (parent == nullptr) return fail(85, 42, "qzwCreateSymbols: Parent object not found.");
        *submap = parent->childSubmap();
        // A parent that already has a child submap keeps it; a second icon naming the same parent
        // lands in the submap made for the first.
        if (*submap != nullptr) return 0;
        // The name is read from the object database: filling the object's
        // cache would flush the capability values an earlier icon of this
        // batch gave the parent, which the batch's end still announces.
        *submap = map_->createSubmap(app_, parent, policyShared, 0, parent->selectionName(false), layoutRow, 0);
        createdSubmap_ = *submap;
        return *submap != nullptr ? 0 : fail(3, 44, "qzwCreateSymbols: Cannot create submap.");
    }

    // 0 for none; -1 with the error for a style that names nothing.
    unsigned int endpointId(int style, unsigned int symbolId, int symbolIndex, int* error) {
        if (style == QZwEndpointById) return symbolId;
        if (style == QZwEndpointByIndex) {
            // Only earlier entries can be named: entry 4 may use 0 to 3, and index 1 gives the id
            // stored in errors[1]. An index outside that range gives 0, which counts as no
            // endpoint.
            if (symbolIndex < 0 || symbolIndex >= index_ || answered_ == nullptr || symbolIndex >= answered_->count)
                return 0;
            return answered_->errors[symbolIndex].symbolId;
        }
        *error = 187;
        return 0;
    }

    // Resolves both ends and takes the submap from the first, or from the second when there is no
    // first. One missing end is accepted; two are refused with 182.
    int findEndpoints(MapSymbol** end1, MapSymbol** end2, Submap** submap) {
        const auto& e = d_.sc_var_un.endpoints;
        int error = 0;
        unsigned int id1 = endpointId(e.endpoint1_name_style, e.un_endpoint1.symbol_id, e.un_endpoint1.symbol_index,
                                      &error);
        unsigned int id2 = endpointId(e.endpoint2_name_style, e.un_endpoint2.symbol_id, e.un_endpoint2.symbol_index,
                                      &error);
        if (error != 0) return error;
        // An id of 0 leaves the end null and is no error at this point. An id that is given but
        // not on the map is refused with 181.
        if (id1 != 0 && (*end1 = map_->findMapSymbol(id1)) == nullptr)
            return fail(181, 46, "qzwCreateSymbols: Symbol endpoint not found.");
        if (id2 != 0 && (*end2 = map_->findMapSymbol(id2)) == nullptr)
            return fail(181, 46, "qzwCreateSymbols: Symbol endpoint not found.");
        if (*end1 == nullptr && *end2 == nullptr)
            return fail(182, 47, "qzwCreateSymbols: Both connection endponts NULL.");
        *submap = *end1 != nullptr ? (*end1)->submap() : (*end2)->submap();
        return 0;
    }

    // Takes back what this Creation made, going by the created pointers, which stay null for
    // anything that existed before. Each pointer is cleared afterwards, so a second call would do
    // nothing.
    void undo() {
        if (createdObject_ != nullptr) {
            createdObject_->remove();
            delete createdObject_;
            createdObject_ = nullptr;
        }
        if (createdParent_ != nullptr) {
            // The parent takes its new child submap along.
            createdParent_->remove();
            delete createdParent_;
            createdParent_ = nullptr;
        } else if (createdSubmap_ != nullptr) {
            // The submap is deleted only if its removal succeeded; otherwise the object is left
            // alive, as the map may still refer to it.
            if (createdSubmap_->remove() == 0) delete createdSubmap_;
            createdSubmap_ = nullptr;
        }
    }

    Map* map_;
    App* app_;
    const QZwSymbolCreateInfo& d_;
    // The caller's answer list, filled as its loop advances; entries before index_ are already
    // settled.
    const QZwErrorList* answered_;
    int index_;
    // The object in use, found or made. createdObject_ points to the same object only if it was
    // made here.
    MapObject* object_ = nullptr;
    MapObject* createdObject_ = nullptr;
    MapObject* createdParent_ = nullptr;
    Submap* createdSubmap_ = nullptr;
};

}  // namespace

// Returns one answer entry per description and sets _QZwError to the first error met. A refused
// description does not stop the ones after it, so callers have to read the entries to learn which
// symbols exist. A null or empty request gives a list made for zero entries.
QZwErrorList* qzwCreateSymbols(AppInfo* info, QZwMapInfo* mapInfo, QZwSymbolCreateList* symbols) {
    if (_traceMessages & 1)
        fprintf(stderr, ">>> QZwCreateSymbols received from appl: \"%s\" <<<\n", mapreq::requesterName(info));
    _QZwError = 0;
    int count = symbols != nullptr && symbols->symbols != nullptr && symbols->count > 0 ? symbols->count : 0;
    bool entriesFailed = false;
    QZwErrorList* list = apireq::newErrorList(count, &entriesFailed);
    // Without complete answer entries there is nowhere to report results, so nothing is created.
    // The list is returned as it is, possibly null.
    if (list == nullptr || entriesFailed) {
        _QZwError = 3;
        return list;
    }
    Map* map = apireq::requestMap(mapInfo);
    if (map == nullptr) {
        trace(traceFailure, 29, "qzwCreateSymbols: Map not open.");
        // This refusal and the next return before a batch is opened, so they have none to close.
        return apireq::refuseAll(list, 91);
    }
    if (map->isReadOnly()) {
        return apireq::refuseAll(list, 92);
    }
    App* app = apireq::requester(info);
    MapDbBatch writes(map->record());
    // Must be matched by endBatchMode below. The loop leaves an entry only by continue; a return
    // added inside it would keep the map in batch mode.
    map->beginBatchMode(batchCreate);
    int first = 0;
    for (int i = 0; i < count; ++i) {
        const QZwSymbolCreateInfo& d = symbols->symbols[i];
        if (_traceMessages & 1) traceDescription(d);
        unsigned int made = 0;
        if (error3Left > 0) {
            // The counter spans requests. With 3 set, a request of two descriptions fails entirely
            // and a following one of two loses only its first.
            --error3Left;
            fprintf(stderr, "qzwCreateSymbols: error 3 for \"%s\" (QZW_TEST_CREATE_ERROR3).\n",
                    d.label != nullptr ? d.label : "");
            apireq::failEntry(list, i, 3, &first);
            continue;
        }
        writes.yield();
        // The answer list goes in together with the index, so a connection can find symbols made
        // by earlier turns of this loop. The entry for i is written only after run returns.
        int error = Creation(map, app, d, list, i).run(&made);
        if (error != 0)
            apireq::failEntry(list, i, error, &first);
        else
            list->errors[i] = QZwErrorInfo{0, made};
    }
    if (_traceMessages & 1) fputs("\n", stderr);
    map->endBatchMode(batchCreate);
    // Set last, because the steps before it may have changed _QZwError.
    _QZwError = first;
    return list;
}

// Deletes what it can and reports the first error: with one unknown id among three, the other two
// are deleted and the result is -1 with error 141. An empty list returns 0 without touching the
// map.
int qzwDeleteSymbols(AppInfo* info, QZwMapInfo* mapInfo, QZwSymbolIdList* symbols) {
    _QZwError = 0;
    Map* map = apireq::requestMap(mapInfo);
    if (map == nullptr) {
        trace(traceFailure, 52, "qzwDeleteSymbols: Map not open.");
        _QZwError = 91;
        return -1;
    }
    if (map->isReadOnly()) {
        _QZwError = 92;
        return -1;
    }
    bool tracing = (_traceMessages & 1) != 0;
    if (tracing) {
        fprintf(stderr, ">>> QZwDeleteSymbols received from appl: \"%s\" <<<\n", mapreq::requesterName(info));
        fputs("symbol ids:", stderr);
    }
    App* app = apireq::requester(info);
    int first = 0;
    // Symbols are collected before any is deleted, so the lookups and permission checks all run
    // against the unchanged map.
    MapSymbolList doomed;
    int count = symbols != nullptr && symbols->symbol_ids != nullptr && symbols->count > 0 ? symbols->count : 0;
    for (int i = 0; i < count; ++i) {
        if (tracing) fprintf(stderr, " %d", static_cast<int>(symbols->symbol_ids[i]));
        MapSymbol* symbol = map->findMapSymbol(symbols->symbol_ids[i]);
        if (symbol == nullptr) {
            trace(traceFailure, 54, "qzwGetSymbolInfo: Symbol not found.");
            if (first == 0) first = 141;
            continue;
        }
        // The right to change is tested symbol by symbol; a forbidden one is left out of the
        // deletion and noted as 108.
        if (!mapreq::mayChange(symbol, app)) {
            trace(traceFailure, 55, "qzwDeleteSymbols: Submap permission denied.");
            if (first == 0) first = 108;
            continue;
        }
        // Named twice, deleted once.
        if (!doomed.isIn(symbol)) doomed.insert(symbol);
    }
    if (tracing) fputs("\n\n", stderr);
    if (doomed.size() > 0) {
        // Opened only when there is something to delete, and kept until the deletion and its error
        // handling are done.
        MapDbBatch writes(map->record());
        // As in the operator's delete, an object loses its clipboard copies
        // with its last symbol.
        map->deleteInProgress = 1;
        int rc = map->deleteSymbols(&doomed);
        // Cleared before the result is examined, so a failed deletion does not leave the flag set
        // for later work on the map.
        map->deleteInProgress = 0;
        if (rc < 0) {
            int cause = _QZwError != 0 ? _QZwError : 3;
            trace(traceFailure, 56, "qzwDeleteSymbols: %s.", QZwErrorMsg(cause));
            // An earlier entry's error is kept, since _QZwError reports the first problem of the
            // request.
            if (first == 0) first = cause;
        }
    }
    _QZwError = first;
    return first != 0 ? -1 : 0;
}

// ---- message functions ---------------------------------------------------------------

void apiMsg70(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo> map;
    apireq::HeldRecord<QZwSymbolCreateList, QZwFreeSymbolCreateList> symbols;
    if (!apiframe::readRequest(channel, msg, 70, true, map.p, symbols.p)) return;
    // The answer is a list even when single descriptions failed; the application finds the errors
    // in its entries.
    QZwErrorList* answer = qzwCreateSymbols(info, map.p, symbols.p);
    // The list is handed over with its release function, so it must not be used or freed here
    // afterwards.
    apireq::answerIfAsked(channel, msg, 70, apiframe::owned(answer, QZwFreeErrorList));
}

void apiMsg105(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo> map;
    apireq::HeldRecord<QZwSymbolIdList, QZwFreeSymbolIdList> symbols;
    if (!apiframe::readRequest(channel, msg, 105, true, map.p, symbols.p)) return;
    int rc = qzwDeleteSymbols(info, map.p, symbols.p);
    // Deletion answers with a single number, so the application learns that something failed but
    // not which ids.
    apireq::answerIfAsked(channel, msg, 105, apiframe::value(rc));
}
