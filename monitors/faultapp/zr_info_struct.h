// The failing-resources application's record of one found resource: the
// resource object and its copy, their symbols, and the chain of symbols the
// search reached it through; and the path stack the search keeps meanwhile.
#pragma once

#include <cstdint>

struct zrInfoStruct {
    uint32_t objectID;      // the resource object; first, so a record points at its key
    uint32_t newObjectID;   // the copy object
    uint32_t symbolID;      // the resource's symbol it was found through
    uint32_t mySymbolID;    // the copy's symbol on the failing-resources submap, 0 for none
    uint32_t* path;         // the resource's symbol first, up to a symbol of the start submap
    int32_t pathLength;
    zrInfoStruct* self;
};

struct PathNode {
    uint32_t value;
    PathNode* next;
};

// Every field 0 or null but self; null when memory is exhausted.
zrInfoStruct* newInfoStruct();
// Frees the path and clears pathLength and self; the record itself stays.
void destroyInfoStruct(zrInfoStruct* record);
// The record's path becomes the stack's values, its top first, in an array
// of one entry more than their count; returns the record.
zrInfoStruct* copyPath(zrInfoStruct* record, const PathNode* stack);

void pushPath(PathNode** stack, uint32_t symbolId);
// Takes the top node away; nothing on an empty stack.
void popPath(PathNode** stack);
bool pathIsEmpty(const PathNode* stack);
