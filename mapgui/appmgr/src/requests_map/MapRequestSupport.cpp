/*
 * Turns the ids and map records that applications send into model elements, and refuses a request
 * with an error number in _QZwError when that fails. A single-symbol handler gets its symbol from
 * symbolToChange, makes the change, and reports a failed change through changeFailed, which reads
 * the error the change left behind. The trace texts come from the handler, so the sequence of
 * checks is the same for each of them.
 */
#include "MapRequestSupport.h"

#include <limits.h>

#include "RequestSupport.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "qzwdb.h"
#include "registration/App.h"
#include "registration/AppInfo.h"

namespace mapreq {

namespace {

// Leaves the output untouched on refusal. Where unsigned long has 64 bits, 4294967297 would
// otherwise be cut to 1 and name a different element.
bool fits(unsigned long id, unsigned int* out) {
    if (id > UINT_MAX) return false;
    *out = static_cast<unsigned int>(id);
    return true;
}

}  // namespace

const char* requesterName(AppInfo* info) {
    App* app = apireq::requester(info);
    return app != nullptr && app->name() != nullptr ? app->name() : "<UNKNOWN>";
}

// A null map, an id that is too large and the id 0 all give null, the same answer as an id the map
// does not know.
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

// A symbol without a submap is refused, because there is no submap to ask.
bool mayChange(MapSymbol* symbol, App* app) {
    if (symbol == nullptr || symbol->submap() == nullptr) return false;
    return symbol->submap()->allowsApp(app, symbol);
}

// The checks run from the map to the symbol to the permission, and the first failure decides the
// error number.
MapSymbol* symbolToChange(AppInfo* info, const QZwMapInfo* mapInfo, unsigned long symbolId,
                          const SymbolChangeTexts& texts) {
    _QZwError = 0;
    Map* map = apireq::requestMap(mapInfo);
    if (map == nullptr) {
        apireq::trace(apireq::traceFailure, texts.notOpenNumber, "%s", texts.notOpen);
        _QZwError = 91;
        return nullptr;
    }
    if (map->isReadOnly()) {
        _QZwError = 92;
        return nullptr;
    }
    MapSymbol* symbol = findSymbol(map, symbolId);
    if (symbol == nullptr) {
        apireq::trace(apireq::traceFailure, texts.notFoundNumber, "%s", texts.notFound);
        _QZwError = 141;
        return nullptr;
    }
    // A null text switches this check off, so it must be set wherever connections are to be
    // refused with 150.
    if (texts.notIcon != nullptr && !symbol->isIconSymbol()) {
        apireq::trace(apireq::traceFailure, texts.notIconNumber, "%s", texts.notIcon);
        _QZwError = 150;
        return nullptr;
    }
    if (!mayChange(symbol, apireq::requester(info))) {
        apireq::trace(apireq::traceFailure, texts.deniedNumber, "%s", texts.denied);
        _QZwError = 108;
        return nullptr;
    }
    return symbol;
}

// Call it before anything else can change _QZwError. Unlike the other texts, the failure text is
// itself the format string, so a literal percent sign in it must be doubled.
int changeFailed(const SymbolChangeTexts& texts) {
    apireq::trace(apireq::traceFailure, texts.failedNumber, texts.failed, QZwErrorMsg(_QZwError));
    return -1;
}

}  // namespace mapreq
