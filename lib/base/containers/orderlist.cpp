// _OrderList: a _List whose items are _OListItem holders kept in key order.
#include <cstdint>
#include "holders.h"
#include "qzlist.h"

_OrderList::_OrderList() {}

// The base copy would make plain holders without keys, so the ordered list
// copies its own items, keys included.
_OrderList::_OrderList(const _OrderList& other) : _List() {
    appendAllOf(other);
}

_OrderList& _OrderList::operator=(const _OrderList& other) {
    if (this != &other) {
        clear();
        appendAllOf(other);
    }
    return *this;
}

_OrderList::~_OrderList() {}

void _OrderList::appendAllOf(const _OrderList& other) {
    for (const _ListItem* i = other.head.forw; i != &other.head; i = i->forw) {
        const _OListItem* o = static_cast<const _OListItem*>(i);
        _OListItem* item = qzcontainers::newHolder<_OListItem>(o->key, o->data);
        if (item == nullptr)
            return;
        inslist(item, head.back);
    }
}

int _OrderList::insert(const void* key, const void* element) {
    _OListItem* item = qzcontainers::newHolder<_OListItem>(key, element);
    if (item == nullptr)
        return -1;
    _ListItem* before = head.forw;
    while (before != &head && keyCmp(static_cast<_OListItem*>(before)->key, key) <= 0)
        before = before->forw;
    inslist(item, before->back);
    return 0;
}

_OListItem* _OrderList::findItem(const void* key) {
    // No early stop at a greater key: subclasses' comparisons need not be a
    // total order (the precedence lists never answer 0).
    for (_ListItem* i = head.forw; i != &head; i = i->forw) {
        _OListItem* o = static_cast<_OListItem*>(i);
        if (keyCmp(o->key, key) == 0)
            return o;
    }
    return nullptr;
}

void _OrderList::remove(const void* key) {
    _OListItem* item = findItem(key);
    if (item != nullptr)
        _remove(item);
}

void* _OrderList::find(const void* key) {
    _OListItem* item = findItem(key);
    return item != nullptr ? item->data : nullptr;
}

QZwBoolean _OrderList::isIn(const void* key) {
    return find(key) != nullptr ? 1 : 0;
}

// A subtraction of the two addresses truncated to int misorders keys that lie
// more than 2^31 apart, so the keys are compared, not subtracted.
int _OrderList::keyCmp(const void* listKey, const void* searchKey) {
    intptr_t a = reinterpret_cast<intptr_t>(listKey);
    intptr_t b = reinterpret_cast<intptr_t>(searchKey);
    return a < b ? -1 : (a > b ? 1 : 0);
}
