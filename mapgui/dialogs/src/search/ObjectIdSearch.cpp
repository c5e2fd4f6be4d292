// The object-database side of the locate searches: name lookups, exact field
// matches and pattern matches, each asked of the map's own database (the
// live one, or a snapshot's) and answered as object ids.
#include <string.h>

#include "dialogs/ObjectSearch.h"
#include "model/Containers.h"
#include "model/Helpers.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "qzwdb.h"

namespace {

// Why the database gave no answer to a pattern match: its matcher refusing
// the pattern is the operator's to mend, anything else is a failure. The
// operator's text is checked as a basic expression, which the matcher may
// still refuse ("eth(0").
int matchFailure() {
    return _QZwError == QZW_ERR_BAD_ARGUMENT || _QZwError == QZW_ERR_TOO_LONG ? locateBadPattern
                                                                              : locateDatabaseError;
}

}  // namespace

QZwObjectIdList* nameToObjectIdList(Map* map, const char* name, QZwFieldId field) {
    QZwObjectId id = _QZwDbNameToObjectId(map->snapshotTime(), field, name);
    if (id == 0 && QZwError() != QZW_ERR_NO_SUCH_OBJECT) {
        locateError = locateDatabaseError;
        return nullptr;
    }
    QZwObjectIdList* ids = allocObjectIdList(1);
    if (id != 0) ids->object_ids[ids->count++] = id;
    locateError = locateNoError;
    return ids;
}

QZwObjectIdList* exactFieldMatches(Map* map, QZwFieldBinding* binding) {
    QZwFieldInfo* info = _QZwDbGetFieldInfo(map->snapshotTime(), binding->field_id);
    if (info == nullptr) {
        locateError = locateDatabaseError;
        return nullptr;
    }
    bool isNameField = (info->field_flags & QZW_NAME_FIELD) != 0;
    QZwDbFreeFieldInfo(info);
    if (isNameField) return nameToObjectIdList(map, binding->field_val->un.string_val, binding->field_id);
    QZwObjectIdList* ids = _QZwDbListObjectsByFieldValue(map->snapshotTime(), binding);
    locateError = ids == nullptr ? locateDatabaseError : locateNoError;
    return ids;
}

void appendObjectIdList(QZwObjectIdList** dst, QZwObjectIdList* src) {
    int had = *dst != nullptr ? (*dst)->count : 0;
    int adds = src != nullptr ? src->count : 0;
    QZwObjectIdList* joined = allocObjectIdList(had + adds);
    if (had > 0) memcpy(joined->object_ids, (*dst)->object_ids, sizeof(QZwObjectId) * static_cast<size_t>(had));
    if (adds > 0)
        memcpy(joined->object_ids + had, src->object_ids, sizeof(QZwObjectId) * static_cast<size_t>(adds));
    joined->count = had + adds;
    if (*dst != nullptr) QZwDbFreeObjectIdList(*dst);
    *dst = joined;
}

QZwObjectIdList* selectionNameMatches(const char* pattern, Map* map) {
    return stringFieldMatches(pattern, selectionNameFieldId, map);
}

QZwObjectIdList* stringFieldMatches(const char* pattern, QZwFieldId field, Map* map) {
    // A map without objects has nothing to ask: nothing found.
    locateError = locateNoError;
    MapObjectTable* table = map->objects();
    QZwObjectIdList* result = nullptr;
    QZwObjectIdList* batch = allocObjectIdList(stringMatchBatchSize);
    MapObjectTableIter it(table);
    MapObject* o = it();
    while (o != nullptr) {
        batch->count = 0;
        for (; o != nullptr && batch->count < stringMatchBatchSize; o = ++it)
            batch->object_ids[batch->count++] = o->objectId();
        QZwObjectIdList* answer = _QZwDbGetStringFieldMatches(map->snapshotTime(), batch, field, pattern);
        if (answer == nullptr) {
            locateError = matchFailure();
            QZwDbFreeObjectIdList(result);
            result = nullptr;
            break;
        }
        if (result == nullptr) {
            // Also the whole answer when the table fits into one batch.
            result = answer;
        } else {
            appendObjectIdList(&result, answer);
            QZwDbFreeObjectIdList(answer);
        }
    }
    QZwDbFreeObjectIdList(batch);
    return result;
}
