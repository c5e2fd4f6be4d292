// _Stack: a linked stack of untyped pointers.
#include <new>

#include "qzlist.h"

_Stack::_Stack() : topItem(nullptr) {}

_Stack::~_Stack() {
    clear();
}

int _Stack::push(const void* element) {
    StackItem* item = new (std::nothrow) StackItem(element);
    if (item == nullptr)
        return -1;
    item->next = topItem;
    topItem = item;
    return 0;
}

// An empty stack gives null, the same answer as for a null pointer that was pushed.
void* _Stack::pop() {
    StackItem* item = topItem;
    if (item == nullptr)
        return nullptr;
    topItem = item->next;
    void* datum = item->datum;
    delete item;
    return datum;
}

void* _Stack::top() const {
    return topItem != nullptr ? topItem->datum : nullptr;
}

// Each pop frees one item; the elements the items point to are not freed.
void _Stack::clear() {
    while (topItem != nullptr)
        pop();
}
