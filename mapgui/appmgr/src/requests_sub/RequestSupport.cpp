/*
 * Gives the request handlers their common steps: finding the open map that a request names,
 * finding the application behind a connection, and building or refusing the answer list with one
 * entry per item. The map is reached through the shared atlas.
 */
#include "RequestSupport.h"

#include <stdlib.h>

#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "registration/AppInfo.h"

namespace subreq {

Map* requestMap(const QZwMapInfo* info, bool nullNamesCurrent) {
    if (atlas == nullptr) return nullptr;
    Map* map = atlas->map();
    if (map == nullptr || !map->isOpen()) return nullptr;
    if (info == nullptr && nullNamesCurrent) return map;
    return map->isSameMap(info) ? map : nullptr;
}

App* requester(AppInfo* info) { return info != nullptr ? info->application : nullptr; }

QZwErrorList* newErrorList(int count, bool* entriesFailed) {
    *entriesFailed = false;
    auto* list = static_cast<QZwErrorList*>(calloc(1, sizeof(QZwErrorList)));
    if (list == nullptr) return nullptr;
    if (count <= 0) return list;
    list->errors = static_cast<QZwErrorInfo*>(calloc(static_cast<size_t>(count), sizeof(QZwErrorInfo)));
    if (list->errors == nullptr) {
        list->result = -1;
        *entriesFailed = true;
        return list;
    }
    // Set only once the entries exist, so a loop up to count, as in refuseAll, never reads through
    // a null array.
    list->count = count;
    return list;
}

void refuseAll(QZwErrorList* list, int code) {
    for (int i = 0; i < list->count; ++i) list->errors[i] = QZwErrorInfo{code, 0};
    list->result = -1;
}

}  // namespace subreq
