// Applications' configuration values of a map: one object of the object
// database per application and map holds them as field values, and the map
// record remembers which object belongs to which application. Also the map's
// two cached object-field lists.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "model/Atlas.h"
#include "model/Exit.h"
#include "model/Map.h"
#include "qzwdb.h"
#include "registration/App.h"

namespace {

// A new list of the bindings whose value is marked modified (the values are
// shared with the source); null when memory runs out.
QZwFieldBindList* modifiedBindings(const QZwFieldBindList* values) {
    // Zeroed memory gives a valid empty list, with count 0 and no array, and lets the loop below
    // use count as the next free slot.
    auto* out = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
    if (out == nullptr) return nullptr;
    if (values->count > 0) {
        // Room for all values, though fewer may be filled: of four bindings with two modified, the
        // array has four slots and count ends at 2.
        out->fields = static_cast<QZwFieldBinding*>(calloc(static_cast<size_t>(values->count), sizeof(QZwFieldBinding)));
        if (out->fields == nullptr) {
            free(out);
            return nullptr;
        }
    }
    for (int i = 0; i < values->count; ++i) {
        const QZwFieldBinding& b = values->fields[i];
        if (b.field_val != nullptr && b.field_val->modified) out->fields[out->count++] = b;
    }
    return out;
}

// Frees the list without the values it shares.
void freeShallow(QZwFieldBindList* list) {
    if (list == nullptr) return;
    free(list->fields);
    free(list);
}

}  // namespace

// The caller must free the returned text; null means no application or no memory.
char* Map::appObjectSelectionName(App* app) {
    if (app == nullptr) return nullptr;
    const char* appName = app->name() ? app->name() : "";
    const char* mapName = name() ? name() : "";
    // The 8 extra bytes cover the blank, the brackets and the closing zero. Names "alpha" and
    // "net" give 16 bytes for "alpha [net]", which needs 12. Each name is cut at 126 bytes, so the
    // longest text takes 256 bytes and fits the limit of 260.
    size_t size = strlen(appName) + strlen(mapName) + 8;
    auto* text = static_cast<char*>(malloc(size > 260 ? 260 : size));
    if (text == nullptr) return nullptr;
    snprintf(text, size > 260 ? 260 : size, "%.126s [%.126s]", appName, mapName);
    return text;
}

QZwObjectId Map::findAppObject(App* app) {
    if (app == nullptr || app->name() == nullptr || record_ == nullptr) return 0;
    // Names are compared by the locale's collation and the first match wins; 0 means the map knows
    // no object for this application.
    for (MapAppInfo* e = record_->appList; e != nullptr; e = e->next)
        if (e->appName != nullptr && strcoll(e->appName, app->name()) == 0) return e->appObjectId;
    return 0;
}

QZwObjectId Map::createAppObject(App* app) {
    if (app == nullptr) {
        debugMessage("Map::createAppObject: No application.\n");
        return 0;
    }
    char* selectionName = appObjectSelectionName(app);
    QZwObjectId id = selectionName != nullptr ? QZwDbCreateObjectBySelectionName(selectionName) : 0;
    free(selectionName);
    if (id == 0) {
        debugMessage("Map::createAppObject: Cannot create application object.\n");
        return 0;
    }
    if (record_ == nullptr || addMapAppInfo(record_, app->name(), id) == nullptr) {
        debugMessage("Map::createAppObject: Cannot create map application entry.\n");
        return 0;
    }
    // Written at once, so that the link between application and object is stored together with the
    // new object.
    setModified();
    writeIfModified();
    return id;
}

QZwFieldBindList* Map::getAppConfigValues(App* app) {
    if (app == nullptr) {
        debugMessage("Map::getAppConfigValues: No application.\n");
        return nullptr;
    }
    // The result belongs to the map and is freed by the next call, for whichever application, so
    // callers must neither free it nor keep it.
    QZwDbFreeFieldBindList(appConfigValues);
    appConfigValues = nullptr;
    QZwObjectId id = findAppObject(app);
    if (id != 0) appConfigValues = _QZwDbGetFieldValues(snapshotTime(), id);
    return appConfigValues;
}

int Map::setAppConfigValues(App* app, QZwFieldBindList* values) {
    _QZwError = 0;
    if (isReadOnly()) {
        _QZwError = mapErrMapReadOnly;
        return -1;
    }
    if (app == nullptr) {
        _QZwError = mapErrNoApplication;
        return -1;
    }
    // Nothing to set is a success, but only after the checks for a read-only map and a missing
    // application.
    if (values == nullptr || values->count == 0) return 0;
    QZwObjectId id = findAppObject(app);
    if (id != 0) {
        // Read only to find out whether the object still exists; the values themselves are not
        // used.
        QZwFieldBindList* stored = QZwDbGetFieldValues(id);
        if (stored == nullptr && _QZwError == QZW_ERR_NO_SUCH_OBJECT && record_ != nullptr &&
            removeMapAppInfo(record_, id)) {
            // Another program deleted the object: the entry is forgotten.
            setModified();
            // Id 0 leads to the branch below that creates a new object.
            id = 0;
        }
        QZwDbFreeFieldBindList(stored);
        // An error from this test read must not look like a failure of the call.
        _QZwError = 0;
    }
    QZwFieldBindList* changed = modifiedBindings(values);
    if (changed == nullptr) {
        _QZwError = mapErrNoMemory;
        return -1;
    }
    int result = 0;
    if (id != 0) {
        // An existing object receives only the modified values.
        if (changed->count > 0 && QZwDbSetFieldValues(id, changed) < 0) {
            debugMessage("Map::setAppConfigValues: Cannot set field values.\n");
            result = -1;
        }
    } else if (changed->count > 0) {
        // An object is created only if at least one value is modified, and it then receives the
        // full list, as it holds nothing yet. With five values, two of them modified, an existing
        // object gets two and a new one all five.
        id = createAppObject(app);
        if (id == 0) {
            result = -1;
        } else if (QZwDbSetFieldValues(id, values) < 0) {
            debugMessage("Map::setAppConfigValues: Cannot set field values.\n");
            result = -1;
        }
    }
    freeShallow(changed);
    return result;
}

QZwObjectFieldList* Map::getFieldValuesByObjects(QZwObjectIdList* ids) {
    QZwDbFreeObjectFieldList(fieldValuesA);
    // Without an atlas, field id 0 is passed.
    fieldValuesA = _QZwDbGetFieldValuesByObjects(snapshotTime(), ids,
                                                 atlas_ != nullptr ? atlas_->selectionNameField() : 0);
    return fieldValuesA;
}

QZwObjectFieldList* Map::getFieldValuesByObjects(QZwFieldId fieldId, QZwObjectIdList* ids) {
    // A cache apart from fieldValuesA, so a result of the other overload stays valid; each call
    // frees only its own previous list.
    QZwDbFreeObjectFieldList(fieldValuesB);
    fieldValuesB = _QZwDbGetFieldValuesByObjects(snapshotTime(), ids, fieldId);
    return fieldValuesB;
}
