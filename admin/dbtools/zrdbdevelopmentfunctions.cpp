#include "zrdbdevelopmentfunctions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zrcollection.h"

namespace {

// The value text of GetFieldValueText: grown by doubling, kept between calls.
char* valueBuffer = nullptr;
size_t valueBufferSize = 0;

// Makes room for extra more bytes after the current text; false (buffer
// dropped) when it cannot grow.
bool reserve(size_t extra) {
    size_t used = strlen(valueBuffer);
    size_t need = used + extra + 2;
    if (need <= valueBufferSize) return true;
    size_t size = valueBufferSize;
    while (size < need) size *= 2;
    char* grown = static_cast<char*>(realloc(valueBuffer, size));
    if (!grown) {
        fprintf(stderr, "zrdbdevelopmentfunctions.cpp(%d): cannot re-allocate the value text.\n", __LINE__);
        free(valueBuffer);
        valueBuffer = nullptr;
        valueBufferSize = 0;
        return false;
    }
    valueBuffer = grown;
    valueBufferSize = size;
    return true;
}

bool append(const char* text) {
    if (!reserve(strlen(text))) return false;
    strcat(valueBuffer, text);
    return true;
}

void setNumber(long value) { snprintf(valueBuffer, valueBufferSize, "%ld", value); }

void noDefinition(QZwFieldId id) {
    fprintf(stderr, "\n\tThe Field ID %d was asked to return a type.", static_cast<int>(id));
    fprintf(stderr, "\n\tThis field does not exist in the datbase.");
    fprintf(stderr, "\n\tSuggestion:  Check spelling of the field or edit files under");
    fprintf(stderr, "\n\t             \\usr\\qz\\fields to define a new field.  Then run");
    fprintf(stderr, "\n\t             qzw_fields to load the new field in the database.");
    ExitTool(1);
}

bool isEmpty(const QZwObjectIdList* l) { return !l || l->count <= 0 || !l->object_ids; }

int ascending(const void* a, const void* b) {
    int x = static_cast<int>(*static_cast<const QZwObjectId*>(a));
    int y = static_cast<int>(*static_cast<const QZwObjectId*>(b));
    return x < y ? -1 : (x > y ? 1 : 0);
}

int descending(const void* a, const void* b) { return ascending(b, a); }

// Walks the sorted lists side by side; mark decides which entries of a are
// marked: those b lacks (intersection) or those b holds (exclusion).
void markWalk(QZwObjectIdList* a, QZwObjectIdList* b, bool markCommon) {
    SortIdsAscending(a);
    SortIdsAscending(b);
    int i = 0, j = 0;
    while (i < a->count) {
        QZwObjectId x = a->object_ids[i];
        if (j >= b->count || static_cast<int>(x) < static_cast<int>(b->object_ids[j])) {
            if (!markCommon) a->object_ids[i] = EXCLUDED_ID;
            ++i;
        } else if (x == b->object_ids[j]) {
            if (markCommon) a->object_ids[i] = EXCLUDED_ID;
            ++i;
            ++j;
        } else {
            ++j;
        }
    }
}

}  // namespace

int InitObjectDatabase() { return QZwDbInit(); }

int CheckObjectDatabase(int initResult) {
    if (initResult != 0) {
        fprintf(stderr, "\n*QZWDB is not started.*\n*Please start QZWDB (qzstart qzwdb) and then attempt the "
                        "command again.*\n");
        exit(1);
    }
    return 1;
}

int CheckCollectionDaemon() {
    if (zrCollectionOpen() < 0) {
        fprintf(stderr, "\n*ZRCOLD is not started.*\n*Please start ZRCOLD (qzstart zrcold) and then attempt the "
                        "command again.*\n");
        exit(1);
    }
    return 1;
}

void ExitTool(int status) {
    QZwDone();
    exit(status);
}

int GetFieldType(QZwFieldId id) {
    if (id == 0) return kObjectIdFieldType;
    if (static_cast<int>(id) == kCollectionFieldType) return kCollectionFieldType;
    QZwFieldInfo* info = QZwDbGetFieldInfo(id);
    if (!info) noDefinition(id);
    int type = info->field_type;
    QZwDbFreeFieldInfo(info);
    return type;
}

int GetFieldClass(QZwFieldId id) {
    if (id == 0) return kNumberClass;
    QZwFieldInfo* info = QZwDbGetFieldInfo(id);
    if (!info) noDefinition(id);
    int type = info->field_type;
    bool list = info->field_flags == QZW_LIST_FIELD;
    QZwDbFreeFieldInfo(info);
    if (list) return kListClass;
    switch (type) {
    case qzwBooleanField: return kBooleanClass;
    case qzwIntField:
    case qzwEnumField:
    case kObjectIdFieldType: return kNumberClass;
    default: return kTextClass;
    }
}

const char* GetFieldValueText(QZwObjectId object, QZwFieldId field) {
    if (!valueBuffer) {
        valueBuffer = static_cast<char*>(malloc(1024));
        if (!valueBuffer) {
            fprintf(stderr, "zrdbdevelopmentfunctions.cpp(%d): cannot allocate the value text.\n", __LINE__);
            return nullptr;
        }
        valueBufferSize = 1024;
    }
    valueBuffer[0] = '\0';
    if (field == 0) {
        setNumber(static_cast<long>(static_cast<int>(object)));
        return valueBuffer;
    }
    QZwFieldInfo* info = QZwDbGetFieldInfo(field);
    if (!info) return nullptr;
    bool list = info->field_flags == QZW_LIST_FIELD;
    QZwDbFreeFieldInfo(info);
    if (list) {
        int type = GetFieldType(field);
        QZwFieldValue* v = QZwDbGetFieldValue(object, field);
        if (!v || !v->is_list || !v->un.list_val) {
            if (type == qzwIntField || type == qzwStringField) strcpy(valueBuffer, "Null");
            if (v) QZwDbFreeFieldValue(v);
            return valueBuffer;
        }
        const QZwListFieldValue* l = v->un.list_val;
        for (int i = 0; i < l->count; ++i) {
            char number[24];
            const char* element = nullptr;
            if (type == qzwIntField) {
                snprintf(number, sizeof number, "%d", l->list[i].un.int_val);
                element = number;
            } else if (type == qzwStringField) {
                element = l->list[i].un.string_val;
                if (!element || field > 4999999) element = "Null";
            } else {
                break;
            }
            if (!append(element) || !append("\n")) {
                QZwDbFreeFieldValue(v);
                return nullptr;
            }
        }
        QZwDbFreeFieldValue(v);
        size_t n = strlen(valueBuffer);
        if (n > 0 && valueBuffer[n - 1] == '\n') valueBuffer[n - 1] = '\0';
        return valueBuffer;
    }
    switch (GetFieldType(field)) {
    case kObjectIdFieldType: setNumber(static_cast<int>(object)); break;
    case qzwIntField: {
        int v = QZwDbGetFieldIntegerValue(object, field);
        if (v == -1)
            strcpy(valueBuffer, "Null");
        else
            setNumber(v);
        break;
    }
    case qzwBooleanField: {
        int v = QZwDbGetFieldBooleanValue(object, field);
        strcpy(valueBuffer, v == -1 ? "Null" : (v == 1 ? "TRUE" : "FALSE"));
        break;
    }
    case qzwStringField: {
        char* s = QZwDbGetFieldStringValue(object, field);
        bool ok = append(s ? s : "Null");
        free(s);
        if (!ok) return nullptr;
        break;
    }
    case qzwEnumField: {
        int v = QZwDbGetFieldEnumByValue(object, field);
        if (v == -1) {
            strcpy(valueBuffer, "Null");
            break;
        }
        char* name = QZwDbGetEnumName(field, v);
        if (name) {
            bool ok = append(name);
            free(name);
            if (!ok) return nullptr;
        } else {
            setNumber(v);
        }
        break;
    }
    default: break;
    }
    return valueBuffer;
}

QZwObjectIdList* ListAllObjects() { return QZwDbListObjectsByFieldValues(nullptr); }

QZwObjectIdList* SortIdsAscending(QZwObjectIdList* list) {
    if (!isEmpty(list)) qsort(list->object_ids, static_cast<size_t>(list->count), sizeof(QZwObjectId), ascending);
    return list;
}

QZwObjectIdList* SortIdsDescending(QZwObjectIdList* list) {
    if (!isEmpty(list)) qsort(list->object_ids, static_cast<size_t>(list->count), sizeof(QZwObjectId), descending);
    return list;
}

int CountFailed(const QZwObjectIdList* list) {
    int n = 0;
    for (int i = 0; !isEmpty(list) && i < list->count; ++i)
        if (list->object_ids[i] == EXCLUDED_ID) ++n;
    return n;
}

int CountMatched(const QZwObjectIdList* list) { return isEmpty(list) ? 0 : list->count - CountFailed(list); }

void IntersectIds(QZwObjectIdList* a, QZwObjectIdList* b) {
    if (isEmpty(a)) return;
    if (isEmpty(b)) {
        for (int i = 0; i < a->count; ++i) a->object_ids[i] = EXCLUDED_ID;
        return;
    }
    markWalk(a, b, false);
}

QZwObjectIdList* ExcludeIds(QZwObjectIdList* all, QZwObjectIdList* matching) {
    auto* result = static_cast<QZwObjectIdList*>(calloc(1, sizeof(QZwObjectIdList)));
    if (!result) return nullptr;
    if (all) {
        result->count = all->count;
        result->object_ids = all->object_ids;
    }
    if (isEmpty(all) || isEmpty(matching)) return result;
    markWalk(all, matching, true);
    return result;
}

size_t PositionAfterColon(const char* text) {
    const char* colon = strchr(text, ':');
    return colon ? static_cast<size_t>(colon - text) + 1 : strlen(text);
}

size_t PositionOfChar(const char* text, char c) {
    const char* p = strchr(text, c);
    return p && c ? static_cast<size_t>(p - text) : strlen(text);
}

void PrintObjectIds(const QZwObjectIdList* list) {
    for (int i = 0; !isEmpty(list) && i < list->count; ++i)
        printf("\nObject %d returned ID %d", i, static_cast<int>(list->object_ids[i]));
}

char* SanitizeText(char* text) {
    for (char* p = text; p && *p; ++p)
        if (strchr("\t\n\r\"',", *p)) *p = '-';
    return text;
}
