#include "BindLists.h"

#include <cstdlib>

#include "qzwdb.h"

QZwFieldBindList* copyFieldBindList(const QZwFieldBindList* list) {
    if (list == nullptr || list->count < 0 || (list->count > 0 && list->fields == nullptr))
        return nullptr;
    auto* copy = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
    if (copy == nullptr)
        return nullptr;
    if (list->count == 0)
        return copy;
    copy->fields = static_cast<QZwFieldBinding*>(calloc(static_cast<size_t>(list->count), sizeof(QZwFieldBinding)));
    if (copy->fields == nullptr) {
        free(copy);
        return nullptr;
    }
    for (int i = 0; i < list->count; ++i) {
        copy->fields[i].field_id = list->fields[i].field_id;
        if (list->fields[i].field_val == nullptr)
            continue;
        copy->fields[i].field_val = _QZwDbCopyFieldValue(list->fields[i].field_val);
        if (copy->fields[i].field_val == nullptr) {
            copy->count = i;
            QZwDbFreeFieldBindList(copy);
            return nullptr;
        }
    }
    copy->count = list->count;
    return copy;
}
