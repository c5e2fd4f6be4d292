// The sort keys of row submaps: from the symbol (label, status, type) or
// from fields of its object (name, addresses, vendor, location), and the
// default order new submaps take from the environment.
#include <cstdlib>
#include <cstring>
#include <string>

#include "KindGeometry.h"
#include "KindSupport.h"
#include "layout/RowSubmap.h"
#include "model/Field.h"
#include "model/MapObject.h"
#include "qzwcat.h"
#include "qzwdb.h"
#include "qzwformat.h"

namespace {

// Field names of the map library's string catalogue, set 1.
QZwFieldId fieldId(int number, const char* name) {
    // The id found here may be 0, which boundValue answers with null.
    return QZwDbFieldNameToFieldId(_qzwstringMsg(1, number, name));
}

// The first binding with the id wins. Null covers a missing list, an id of 0 and a field that is
// not bound, so callers need one test.
const QZwFieldValue* boundValue(const QZwFieldBindList* list, QZwFieldId id) {
    if (!list || !id) return nullptr;
    for (int i = 0; i < list->count; i++)
        if (list->fields[i].field_id == id) return list->fields[i].field_val;
    return nullptr;
}

// Checks the type before reading the union; lists and values of other types give null.
const char* stringOf(const QZwFieldValue* v) {
    return v && !v->is_list && v->field_type == qzwStringField ? v->un.string_val : nullptr;
}

// The interface list has precedence over the single field, but only its first entry counts, and
// word selects the part wanted. A list that is present but empty gives an empty key without trying
// the single field.
std::string addressKey(const QZwFieldBindList* values, int word, int number, const char* name) {
    std::string source;
    if (const QZwFieldValue* list = boundValue(values, fieldId(165, "TopM Interface List"))) {
        if (list->is_list && list->un.list_val && list->un.list_val->count > 0)
            source = kindgeo::wordOf(list->un.list_val->list[0].un.string_val, word);
        else
            return "";
    } else if (const char* s = stringOf(boundValue(values, fieldId(number, name)))) {
        source = s;
    }
    return kindgeo::padAddress(source);
}

// The value is an index into the field's enumeration names. Whatever cannot be turned into a name
// gives a single space: with three names, index 3 is already out of range.
std::string vendorKey(Submap* submap, const QZwFieldBindList* values) {
    QZwFieldId id = fieldId(105, "vendor");
    const QZwFieldValue* v = boundValue(values, id);
    Atlas* atlas = kinds::atlasOf(submap);
    if (!v || v->is_list || !atlas) return " ";
    int e = v->un.enum_val;
    Field* field = atlas->getField(id);
    QZwEnumConstants* names = field ? field->enumConstants() : nullptr;
    if (e < 0 || !names || e >= names->count || !names->names[e] || !*names->names[e]) return " ";
    return names->names[e];
}

std::string locationKey(const QZwFieldBindList* values) {
    const char* s = stringOf(boundValue(values, fieldId(169, "SNMP sysLocation")));
    return s && *s ? s : " ";
}

}  // namespace

// Returns a malloc'd copy that the caller must release with free. Orders without a case of their
// own use the label.
char* BaseRowSubmap::sortKey(MapSymbol* symbol) {
    std::string key;
    MapObject* object = symbol->mapObject();
    const QZwFieldBindList* values = nullptr;
    int order = sortOrder();
    // Fetches field values only for orders that read them. The comparison relies on the mask,
    // vendor, location and physical address orders not lying below sortByMask. Without an object
    // values stays null, which the helpers accept.
    if (object && (order == sortByAddress || order >= sortByMask)) values = object->fieldValues(true);
    switch (order) {
    case sortByName:
        if (object) {
            const char* name = object->selectionName(true);
            key = name ? name : "";
        }
        break;
    case sortByAddress:
        key = addressKey(values, 2, 145, "IP Address");
        break;
    case sortByStatus:
        // Status and type sort by their formatted text, not by their numeric codes.
        key = QZwFormatStatusType(static_cast<int>(symbol->status()));
        break;
    case sortByType:
        key = QZwFormatSymbolType(symbol->symbolType());
        break;
    case sortByMask:
        key = addressKey(values, 3, 146, "IP Subnet Mask");
        break;
    case sortByVendor:
        key = vendorKey(this, values);
        break;
    case sortByLocation:
        key = locationKey(values);
        break;
    case sortByPhysAddress:
        key = addressKey(values, 4, 174, "SNMP ifPhysAddr");
        break;
    default: {
        const char* label = symbol->label();
        key = label ? label : "";
        break;
    }
    }
    return strdup(key.c_str());
}

// Sets the field only and writes nothing. Changing the environment variable after the first call
// has no effect in the running process.
void BaseRowSubmap::setDefaultSortOrder() {
    // Read once, at the first submap that needs it.
    static const int order = kindgeo::parseDefaultSortOrder(getenv("QZwSubmapSortByDefault"));
    setSortOrderField(order);
}
