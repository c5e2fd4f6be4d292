/*
 * Copies strings and argument vectors and makes zeroed object lists. Strings and vectors come from
 * new[] and go back through deleteString and freeArgs, while the lists come from calloc and need
 * free. A failed copyString gives null and a failed assignCopy gives -1; the other allocating
 * functions call outOfMemory.
 */
#include "model/Helpers.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "model/Exit.h"
#include "qzwmaprecords.h"

char* copyString(const char* text) {
    if (!text) return nullptr;
    size_t n = strlen(text) + 1;
    char* copy = new (std::nothrow) char[n];
    if (copy) memcpy(copy, text, n);
    return copy;
}

// Null and empty text both store null and return 0, so only -1 means failure. The pointer already
// in *out is not freed.
int assignCopy(char** out, const char* text) {
    if (!text || !*text) {
        *out = nullptr;
        return 0;
    }
    *out = copyString(text);
    return *out ? 0 : -1;
}

void deleteString(char* text) { delete[] text; }

void copyArgs(int count, char** vector, int* outCount, char*** outVector) {
    if (count < 0) count = 0;
    // The extra slot holds the terminating null: a count of 2 allocates 3 pointers.
    char** copy = new (std::nothrow) char*[static_cast<size_t>(count) + 1];
    if (!copy) outOfMemory("copyArgs");
    for (int i = 0; i < count; ++i) copy[i] = copyString(vector ? vector[i] : nullptr);
    copy[count] = nullptr;
    *outCount = count;
    *outVector = copy;
}

void freeArgs(int count, char** vector) {
    if (!vector) return;
    for (int i = 0; i < count; ++i) deleteString(vector[i]);
    delete[] vector;
}

QZwObjectList* allocObjectList(int n) {
    auto* list = static_cast<QZwObjectList*>(calloc(1, sizeof(QZwObjectList)));
    if (!list) outOfMemory("allocObjectList");
    if (n > 0) {
        list->objects = static_cast<QZwObjectInfo*>(calloc(static_cast<size_t>(n), sizeof(QZwObjectInfo)));
        if (!list->objects) {
            free(list);
            outOfMemory("allocObjectList");
        }
    }
    return list;
}

QZwObjectIdList* allocObjectIdList(int n) {
    auto* list = static_cast<QZwObjectIdList*>(calloc(1, sizeof(QZwObjectIdList)));
    if (!list) outOfMemory("allocObjectIdList");
    // n only sizes the array; count stays 0, so objectIdListContains finds nothing until the
    // caller raises it.
    if (n > 0) {
        list->object_ids = static_cast<QZwObjectId*>(calloc(static_cast<size_t>(n), sizeof(QZwObjectId)));
        if (!list->object_ids) {
            free(list);
            outOfMemory("allocObjectIdList");
        }
    }
    return list;
}

int objectIdListContains(const QZwObjectIdList* list, QZwObjectId id) {
    if (!list || !list->object_ids) return 0;
    for (int i = 0; i < list->count; ++i) {
        if (list->object_ids[i] == id) return 1;
    }
    return 0;
}
