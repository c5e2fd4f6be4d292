// The six searches of the locate dialogs. Searches over what the map holds in
// memory walk its tables; searches over object-database fields get ids from
// the database calls (ObjectIdSearch.cpp) and keep the objects on this map.
#include "dialogs/ObjectSearch.h"

#include <regex.h>
#include <string.h>

#include "model/Containers.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "qzwdb.h"
#include "safe_regex.h"

int locateError = locateNoError;

namespace {

// The operator's patterns are refused here, before the database is asked,
// when they are not valid basic expressions, or when they would exhaust the
// compiler as basic expressions or as the extended ones the database reads.
bool isValidPattern(const char* pattern) {
    regex_t re;
    if (qzRegcomp(&re, pattern != nullptr ? pattern : "", REG_NOSUB) != 0) return false;
    regfree(&re);
    return qzRegexFault(pattern, REG_EXTENDED) == nullptr;
}

bool sameText(const char* a, const char* b) {
    return strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}

// Every symbol of the map, in table order, that the test keeps.
template <class Keep>
MapSymbolList* symbolsWhere(Map* map, Keep keep) {
    locateError = locateNoError;
    auto* found = new MapSymbolList;
    MapSymbolTableIter it(map->symbols());
    for (MapSymbol* s = it(); s != nullptr; s = ++it)
        if (keep(s)) found->insert(s);
    return found;
}

// A list without ids says "nothing found": no result list, and locateError
// as the call that made it left it.
MapObjectList* resultOf(Map* map, QZwObjectIdList* ids) {
    if (ids == nullptr) return nullptr;
    if (ids->count <= 0) {
        QZwDbFreeObjectIdList(ids);
        return nullptr;
    }
    return objectsOnMap(map, ids);
}

}  // namespace

MapObjectList* objectsOnMap(Map* map, QZwObjectIdList* ids) {
    auto* found = new MapObjectList;
    if (ids == nullptr) return found;
    for (int i = 0; i < ids->count; ++i)
        if (MapObject* o = map->findMapObject(ids->object_ids[i])) found->insert(o);
    QZwDbFreeObjectIdList(ids);
    return found;
}

MapObjectList* locateByName(Map* map, const char* text, bool exact) {
    QZwObjectIdList* ids = nullptr;
    if (exact) {
        ids = nameToObjectIdList(map, text, selectionNameFieldId);
    } else {
        locateError = locateNoError;
        if (!isValidPattern(text)) {
            locateError = locateBadPattern;
            return nullptr;
        }
        ids = selectionNameMatches(text, map);
    }
    return resultOf(map, ids);
}

MapObjectList* locateByComment(Map* map, const char* pattern) {
    locateError = locateNoError;
    regex_t re;
    if (qzRegcomp(&re, pattern != nullptr ? pattern : "", REG_NOSUB) != 0) {
        locateError = locateBadPattern;
        return nullptr;
    }
    auto* found = new MapObjectList;
    MapObjectTableIter it(map->objects());
    for (MapObject* o = it(); o != nullptr; o = ++it) {
        const char* comments = o->comments();
        if (comments != nullptr && regexec(&re, comments, 0, nullptr, 0) == 0) found->insert(o);
    }
    regfree(&re);
    return found;
}

MapObjectList* locateByAttribute(Map* map, QZwFieldBindList* list, bool exact) {
    locateError = locateNoError;
    if (list == nullptr || list->count <= 0 || list->fields == nullptr || list->fields[0].field_val == nullptr)
        return nullptr;
    QZwFieldBinding* binding = &list->fields[0];
    QZwObjectIdList* ids = nullptr;
    if (binding->field_val->field_type != qzwStringField) {
        // The map's own database: a snapshot is searched by the values it
        // shows, not by today's.
        ids = _QZwDbListObjectsByFieldValue(map->snapshotTime(), binding);
        if (ids == nullptr) locateError = locateDatabaseError;
    } else if (exact) {
        ids = exactFieldMatches(map, binding);
    } else {
        const char* pattern = binding->field_val->un.string_val;
        if (!isValidPattern(pattern)) {
            locateError = locateBadPattern;
            return nullptr;
        }
        ids = binding->field_id == selectionNameFieldId ? selectionNameMatches(pattern, map)
                                                        : stringFieldMatches(pattern, binding->field_id, map);
    }
    return resultOf(map, ids);
}

MapSymbolList* locateByType(Map* map, const char* fullTypeName) {
    return symbolsWhere(map, [fullTypeName](MapSymbol* s) { return sameText(s->symbolType(), fullTypeName); });
}

MapSymbolList* locateByStatus(Map* map, int status) {
    return symbolsWhere(map, [status](MapSymbol* s) { return static_cast<int>(s->status()) == status; });
}

MapSymbolList* locateByLabel(Map* map, const char* label) {
    return symbolsWhere(map, [label](MapSymbol* s) { return sameText(s->label(), label); });
}
