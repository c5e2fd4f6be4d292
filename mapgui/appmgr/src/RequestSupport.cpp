#include "RequestSupport.h"

#include <stdarg.h>

#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "qztl.h"
#include "registration/AppInfo.h"

namespace apireq {

namespace {
enum { traceSubsystem = 80 };
}  // namespace

void trace(unsigned traceClass, int number, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    dotl(0, traceSubsystem, traceClass, "qzw", 1, number, format, ap);
    va_end(ap);
}

Map* openMap() {
    if (atlas == nullptr) return nullptr;
    Map* map = atlas->map();
    return map != nullptr && map->isOpen() ? map : nullptr;
}

Map* requestMap(const QZwMapInfo* info, bool nullNamesCurrent) {
    Map* map = openMap();
    if (map == nullptr) return nullptr;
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
    list->count = count;
    return list;
}

QZwErrorList* refuseAll(QZwErrorList* list, int error) {
    for (int i = 0; i < list->count; ++i) list->errors[i] = QZwErrorInfo{error, 0};
    list->result = -1;
    _QZwError = error;
    return list;
}

void failEntry(QZwErrorList* list, int i, int error, int* firstError) {
    list->errors[i] = QZwErrorInfo{error, 0};
    list->result = -1;
    if (*firstError == 0) *firstError = error;
}

}  // namespace apireq
