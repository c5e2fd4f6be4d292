// Calls made of one request for one item (a symbol, a status, an object),
// and the copying and freeing of field bindings.
#include <cstring>

#include "client_calls.h"

using namespace qzwclient;

namespace {

// Offers single-item versions of the list calls, plus helpers that copy and free field bindings.
// Each single call wraps its item in a one-entry list on the stack, passes it to the list call
// and, for creation and status, reduces the error list to one result and a code in _QZwError.
// Symbol creation first fills a request with icon or connection, then adds the object's identity
// and goes through createOne. Pointers in these requests refer to the caller's data, which must
// last until the call returns.
typedef const char* Text;
typedef const QZwMapInfo* Map;

// The one item's answer: its symbol id, or 0 with its code in _QZwError.
QZwSymbolId createOne(Map map, QZwSymbolCreateInfo& item) {
    QZwSymbolCreateList list{1, &item};
    QZwErrorList* answer = QZwCreateSymbols(map, &list);
    // A null answer means that the list call itself failed, so _QZwError keeps the code it has.
    if (!answer) return 0;
    QZwSymbolId symbol = 0;
    // One item was sent, so any other count, or a missing array, is treated as a bad reply.
    if (answer->count == 1 && answer->errors) {
        _QZwError = answer->errors[0].error;
        // The id is copied out before the answer is freed, and is used just when the entry's error
        // is 0.
        symbol = answer->errors[0].error == 0 ? answer->errors[0].symbolId : 0;
    } else {
        _QZwError = QZW_ERR_BAD_REPLY;
    }
    QZwFreeErrorList(answer);
    return symbol;
}

// Leaves the object's identity unset; the caller must choose a name style and fill obj_un before
// sending.
QZwSymbolCreateInfo icon(QZwSubmapId submap, Text type, Text label, QZwStatusType status, int source,
                         const QZwSymbolPosition* position, unsigned int flags) {
    QZwSymbolCreateInfo s{};
    s.submap_name_style = QZwSubmapById;
    s.submap_un.submap_id = submap;
    s.label = const_cast<char*>(label);
    s.status = status;
    s.status_source = source;
    // The request's fields are not const, so constness is cast away here; the strings and the
    // position are shared, not copied.
    s.symbol_type = const_cast<char*>(type);
    // Variety 1 goes with the position member of sc_var_un, while connection uses 2 with the
    // endpoints member. The two must agree, because both share the same storage.
    s.symbol_variety = 1;
    s.sc_var_un.position = const_cast<QZwSymbolPosition*>(position);
    s.flags = flags;
    return s;
}

QZwSymbolCreateInfo connection(QZwSymbolId end1, QZwSymbolId end2, Text type, Text label, QZwStatusType status,
                               int source, unsigned int flags) {
    // Zeroes the whole request. No submap is passed in, so submap_un keeps those zeros.
    QZwSymbolCreateInfo s{};
    s.submap_name_style = QZwSubmapById;
    s.label = const_cast<char*>(label);
    s.status = status;
    s.status_source = source;
    s.symbol_type = const_cast<char*>(type);
    s.symbol_variety = 2;
    s.sc_var_un.endpoints.endpoint1_name_style = QZwEndpointById;
    s.sc_var_un.endpoints.un_endpoint1.symbol_id = end1;
    s.sc_var_un.endpoints.endpoint2_name_style = QZwEndpointById;
    s.sc_var_un.endpoints.un_endpoint2.symbol_id = end2;
    s.flags = flags;
    return s;
}

// Identifies the object by a single string field, whichever field the caller names.
QZwSymbolId byName(Map map, QZwSubmapId submap, QZwFieldId field, Text name, Text type, Text label,
                   QZwStatusType status, int source, const QZwSymbolPosition* position, unsigned int flags) {
    QZwFieldValue value{};
    value.field_type = qzwStringField;
    value.un.string_val = const_cast<char*>(name);
    // The request points at this binding, which points at value. Both are locals, so createOne
    // must run before this function returns.
    QZwFieldBinding binding{field, &value};
    QZwSymbolCreateInfo s = icon(submap, type, label, status, source, position, flags);
    s.object_name_style = QZwObjectByName;
    s.obj_un.object_name = &binding;
    return createOne(map, s);
}

}  // namespace

extern "C" {

QZwSymbolId QZwCreateSymbol(Map map, QZwSubmapId submap, QZwObjectId object, Text type, Text label,
                            QZwStatusType status, int source, const QZwSymbolPosition* position, unsigned int flags) {
    QZwSymbolCreateInfo s = icon(submap, type, label, status, source, position, flags);
    s.object_name_style = QZwObjectById;
    s.obj_un.object_id = object;
    return createOne(map, s);
}

QZwSymbolId QZwCreateSymbolBySelectionName(Map map, QZwSubmapId submap, Text selectionName, Text type, Text label,
                                           QZwStatusType status, int source, const QZwSymbolPosition* position,
                                           unsigned int flags) {
    return byName(map, submap, QZW_SELECTION_NAME_FIELD_ID, selectionName, type, label, status, source, position,
                  flags);
}

QZwSymbolId QZwCreateSymbolByHostname(Map map, QZwSubmapId submap, Text hostname, Text type, Text label,
                                      QZwStatusType status, int source, const QZwSymbolPosition* position,
                                      unsigned int flags) {
    QZwFieldId field = QZwDbFieldNameToFieldId("IP Hostname");
    // Without a field id no request is sent, and _QZwError is left as the lookup set it.
    if (!field) return 0;
    return byName(map, submap, field, hostname, type, label, status, source, position, flags);
}

QZwSymbolId QZwCreateConnSymbol(Map map, QZwObjectId object, QZwSymbolId end1, QZwSymbolId end2, Text type,
                                Text label, QZwStatusType status, int source, unsigned int flags) {
    QZwSymbolCreateInfo s = connection(end1, end2, type, label, status, source, flags);
    s.object_name_style = QZwObjectById;
    s.obj_un.object_id = object;
    return createOne(map, s);
}

// Here the caller supplies the whole binding, so the object can be named by a field of another
// type than string.
QZwSymbolId QZwCreateConnSymbolByName(Map map, const QZwFieldBinding* name, QZwSymbolId end1, QZwSymbolId end2,
                                      Text type, Text label, QZwStatusType status, int source, unsigned int flags) {
    QZwSymbolCreateInfo s = connection(end1, end2, type, label, status, source, flags);
    s.object_name_style = QZwObjectByName;
    s.obj_un.object_name = const_cast<QZwFieldBinding*>(name);
    return createOne(map, s);
}

int QZwDeleteSymbol(Map map, QZwSymbolId symbol) {
    QZwSymbolIdList list{1, &symbol};
    return QZwDeleteSymbols(map, &list);
}

// Returns 0 or -1, with the entry's own error code in _QZwError. A null answer returns -1 and
// leaves _QZwError alone.
int QZwSetStatusOnObject(Map map, QZwObjectId object, int status) {
    QZwObjectStatus entry{object, status, 0};
    QZwObjectStatusList list{1, &entry};
    QZwErrorList* answer = QZwSetStatusOnObjects(map, &list);
    if (!answer) return -1;
    // Read before the answer is freed. An answer without exactly one entry becomes
    // QZW_ERR_BAD_REPLY.
    int error = answer->count == 1 && answer->errors ? answer->errors[0].error : QZW_ERR_BAD_REPLY;
    QZwFreeErrorList(answer);
    _QZwError = error;
    return error ? -1 : 0;
}

int QZwSetStatusOnSymbol(Map map, QZwSymbolId symbol, int status) {
    QZwSymbolStatus entry{symbol, status, 0};
    QZwSymbolStatusList list{1, &entry};
    QZwErrorList* answer = QZwSetStatusOnSymbols(map, &list);
    if (!answer) return -1;
    int error = answer->count == 1 && answer->errors ? answer->errors[0].error : QZW_ERR_BAD_REPLY;
    QZwFreeErrorList(answer);
    // Stored after the free, so nothing done there can replace the code. Success stores 0,
    // clearing an older error.
    _QZwError = error;
    return error ? -1 : 0;
}

int QZwHighlightObject(Map map, QZwObjectId object, int clearFirst) {
    QZwObjectIdList list{1, &object};
    return QZwHighlightObjects(map, &list, clearFirst);
}

// The message codec makes the copy: the same malloc layout a reader gets.
QZwFieldBindList* QZwCopyFieldBindList(const QZwFieldBindList* list) {
    // Malformed input returns null without touching _QZwError, so that code alone does not tell it
    // from an allocation failure.
    if (list == nullptr || list->count < 0 || (list->count > 0 && list->fields == nullptr)) return nullptr;
    // calloc leaves count at 0 and fields null, which is already a complete copy of an empty list.
    // The caller releases the result with QZwFreeFieldBindList.
    auto* copy = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
    if (copy == nullptr) {
        _QZwError = QZW_ERR_NO_MEMORY;
        return nullptr;
    }
    if (list->count == 0) return copy;
    copy->fields = static_cast<QZwFieldBinding*>(calloc(static_cast<size_t>(list->count), sizeof(QZwFieldBinding)));
    if (copy->fields == nullptr) {
        free(copy);
        _QZwError = QZW_ERR_NO_MEMORY;
        return nullptr;
    }
    for (int i = 0; i < list->count; ++i) {
        copy->fields[i].field_id = list->fields[i].field_id;
        // A binding without a value is legal: its id is copied and field_val stays null.
        if (list->fields[i].field_val == nullptr) continue;
        copy->fields[i].field_val = _QZwDbCopyFieldValue(list->fields[i].field_val);
        if (copy->fields[i].field_val == nullptr) {
            // count has been 0 until now, so it must be set for the free to reach the values
            // already copied. If the copy fails at i = 2, count becomes 2 and entries 0 and 1 are
            // released along with the array.
            copy->count = i;
            QZwDbFreeFieldBindList(copy);
            _QZwError = QZW_ERR_NO_MEMORY;
            return nullptr;
        }
    }
    // Set last, once all entries are filled in.
    copy->count = list->count;
    return copy;
}

QZwFieldBindList* _QZwCopyFieldBindList(const QZwFieldBindList* list) { return QZwCopyFieldBindList(list); }

void QZwFreeFieldBinding(QZwFieldBinding* binding) { QZwDbFreeFieldBinding(binding); }

void QZwFreeFieldBindList(QZwFieldBindList* list) { QZwDbFreeFieldBindList(list); }

}  // extern "C"
