// The name list: a keyed container (an unbalanced binary search tree) whose
// keys compare without regard to case. The list never frees or copies the
// data it holds.
#pragma once

struct NameListNode {
    void* data;
    char* key;
    NameListNode* parent;
    NameListNode* smaller;
    NameListNode* greater;
};

struct NameList {
    NameListNode* root;
    NameListNode* cursor;
};

// Walk callback results.
enum { NAMELIST_STOP = -1, NAMELIST_GO_ON = 0, NAMELIST_REMOVE = 1, NAMELIST_PRINT = 2 };

NameList* nameListCreate();
void nameListDestroy(NameList* list);
int nameListAdd(NameList* list, const char* key, void* data);
void* nameListFind(NameList* list, const char* key);
void* nameListRemove(NameList* list, const char* key);
int nameListWalk(NameList* list, int (*callback)(void* data));
int nameListPrint(NameList* list);
void* nameListFirst(NameList* list);
void* nameListNext(NameList* list);
