#include "MapRequestSupport.h"

#include <limits.h>
#include <stdarg.h>
#include <string.h>

#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "qztl.h"
#include "qzwdb.h"
#include "registration/App.h"
#include "registration/AppInfo.h"

namespace mapreq {

namespace {

void traceWith(unsigned int traceClass, int number, const char* format, va_list ap) {
    dotl(0, 80, traceClass, "qzw", 1, number, format, ap);
}

bool fits(unsigned long id, unsigned int* out) {
    if (id > UINT_MAX) return false;
    *out = static_cast<unsigned int>(id);
    return true;
}

}  // namespace

void trace(int number, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    traceWith(traceFailure, number, format, ap);
    va_end(ap);
}

void traceAs(unsigned int traceClass, int number, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    traceWith(traceClass, number, format, ap);
    va_end(ap);
}

Map* openMap() {
    if (atlas == nullptr) return nullptr;
    Map* map = atlas->map();
    return map != nullptr && map->isOpen() ? map : nullptr;
}

Map* requestMap(const QZwMapInfo* info) {
    Map* map = openMap();
    return map != nullptr && map->isSameMap(info) ? map : nullptr;
}

App* requester(AppInfo* info) { return info != nullptr ? info->application : nullptr; }

const char* requesterName(AppInfo* info) {
    App* app = requester(info);
    return app != nullptr && app->name() != nullptr ? app->name() : "<UNKNOWN>";
}

MapSymbol* findSymbol(Map* map, unsigned long id) {
    unsigned int narrow = 0;
    return map != nullptr && fits(id, &narrow) && narrow != 0 ? map->findMapSymbol(narrow) : nullptr;
}

Submap* findSubmap(Map* map, unsigned long id) {
    unsigned int narrow = 0;
    return map != nullptr && fits(id, &narrow) && narrow != 0 ? map->findSubmap(narrow) : nullptr;
}

MapObject* findObject(Map* map, unsigned long id) {
    unsigned int narrow = 0;
    return map != nullptr && fits(id, &narrow) && narrow != 0 ? map->findMapObject(narrow) : nullptr;
}

bool mayChange(MapSymbol* symbol, App* app) {
    if (symbol == nullptr || symbol->submap() == nullptr) return false;
    return symbol->submap()->allowsApp(app, symbol);
}

MapSymbol* symbolToChange(AppInfo* info, const QZwMapInfo* mapInfo, unsigned long symbolId,
                          const SymbolChangeTexts& texts) {
    _QZwError = 0;
    Map* map = requestMap(mapInfo);
    if (map == nullptr) {
        trace(texts.notOpenNumber, texts.notOpen);
        _QZwError = 91;
        return nullptr;
    }
    if (map->isReadOnly()) {
        _QZwError = 92;
        return nullptr;
    }
    MapSymbol* symbol = findSymbol(map, symbolId);
    if (symbol == nullptr) {
        trace(texts.notFoundNumber, texts.notFound);
        _QZwError = 141;
        return nullptr;
    }
    if (texts.notIcon != nullptr && !symbol->isIconSymbol()) {
        trace(texts.notIconNumber, texts.notIcon);
        _QZwError = 150;
        return nullptr;
    }
    if (!mayChange(symbol, requester(info))) {
        trace(texts.deniedNumber, texts.denied);
        _QZwError = 108;
        return nullptr;
    }
    return symbol;
}

int changeFailed(const SymbolChangeTexts& texts) {
    trace(texts.failedNumber, texts.failed, QZwErrorMsg(_QZwError));
    return -1;
}

QZwErrorList* newErrorList(int count) {
    auto* list = static_cast<QZwErrorList*>(calloc(1, sizeof(QZwErrorList)));
    if (list == nullptr) return nullptr;
    if (count <= 0) return list;
    list->errors = static_cast<QZwErrorInfo*>(calloc(static_cast<size_t>(count), sizeof(QZwErrorInfo)));
    if (list->errors == nullptr) {
        list->result = -1;
        _QZwError = 3;
        return list;
    }
    list->count = count;
    return list;
}

void failAll(QZwErrorList* list, int error) {
    for (int i = 0; i < list->count; ++i) list->errors[i] = QZwErrorInfo{error, 0};
    list->result = -1;
}

void failEntry(QZwErrorList* list, int i, int error, int* firstError) {
    list->errors[i] = QZwErrorInfo{error, 0};
    list->result = -1;
    if (*firstError == 0) *firstError = error;
}

}  // namespace mapreq
