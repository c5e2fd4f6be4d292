/*
 * Manages the memory of a record and of its path, and the linked stack from which that path is
 * copied.
 */
#include "zr_info_struct.h"

#include <cstdlib>
#include <new>

zrInfoStruct* newInfoStruct() {
    // Allocated with calloc, so a record is released with free, after destroyInfoStruct.
    auto* r = static_cast<zrInfoStruct*>(std::calloc(1, sizeof(zrInfoStruct)));
    if (r) r->self = r;
    return r;
}

void destroyInfoStruct(zrInfoStruct* record) {
    std::free(record->path);
    record->path = nullptr;
    record->pathLength = 0;
    record->self = nullptr;
}

zrInfoStruct* copyPath(zrInfoStruct* record, const PathNode* stack) {
    std::free(record->path);
    record->path = nullptr;
    record->pathLength = 0;
    int32_t count = 0;
    for (const PathNode* n = stack; n; n = n->next) ++count;
    // The extra entry keeps the request above zero bytes for an empty stack. Values 1, 2, 3 pushed
    // in that order take four entries, with pathLength 3.
    record->path = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(count) + 1, sizeof(uint32_t)));
    if (!record->path) return record;
    for (const PathNode* n = stack; n; n = n->next) record->path[record->pathLength++] = n->value;
    return record;
}

void pushPath(PathNode** stack, uint32_t symbolId) {
    // When memory runs out the stack stays as it was and the value is not on it.
    auto* n = new (std::nothrow) PathNode{symbolId, *stack};
    if (n) *stack = n;
}

void popPath(PathNode** stack) {
    if (!*stack) return;
    PathNode* top = *stack;
    *stack = top->next;
    delete top;
}

bool pathIsEmpty(const PathNode* stack) { return stack == nullptr; }
