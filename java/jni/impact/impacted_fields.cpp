/*
 * Filters a capability list in one pass, testing the value first and asking the caller's predicate
 * last. The list is only read and stays the caller's to free.
 */
#include "impacted_fields.h"

namespace impact {

std::vector<QZwFieldId> impactedFields(const QZwFieldBindList* capabilities,
                                       const std::function<bool(QZwFieldId)>& monitored) {
    std::vector<QZwFieldId> ids;
    if (capabilities == nullptr || capabilities->fields == nullptr) return ids;
    for (int i = 0; i < capabilities->count; ++i) {
        const QZwFieldBinding& b = capabilities->fields[i];
        const QZwFieldValue* v = b.field_val;
        // The type is tested before the union is read as a boolean.
        if (v == nullptr || v->is_list || v->field_type != qzwBooleanField || v->un.bool_val != 1) continue;
        if (monitored(b.field_id)) ids.push_back(b.field_id);
    }
    return ids;
}

}  // namespace impact
