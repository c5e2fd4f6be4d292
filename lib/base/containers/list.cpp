// _List and _ListIter.
#include "holders.h"
#include "qzlist.h"

// ---- _List -----------------------------------------------------------------

_List::_List() : count(0), head(nullptr) {
    // The list is a ring closed by head, which carries no element. An empty list points to itself,
    // so linking and unlinking need no test for null or for the ends.
    head.forw = &head;
    head.back = &head;
}

_List::_List(const _List& other) : _List() {
    appendAllOf(other);
}

_List& _List::operator=(const _List& other) {
    if (this != &other) {
        // Clearing first would also empty the source if both were the same list, hence the test
        // above.
        clear();
        appendAllOf(other);
    }
    return *this;
}

_List::~_List() {
    clear();
}

void _List::appendAllOf(const _List& other) {
    // Short of memory the copy stops, so that it is at least a prefix.
    for (const _ListItem* i = other.head.forw; i != &other.head; i = i->forw)
        if (insert(i->data) != 0)
            return;
}

// pred may be &head, which puts the element first, or head.back, which puts it last. The old
// pred->forw is used twice before it is overwritten.
void _List::inslist(_ListItem* elem, _ListItem* pred) {
    elem->back = pred;
    elem->forw = pred->forw;
    pred->forw->back = elem;
    pred->forw = elem;
    count++;
}

void _List::remlist(_ListItem* elem) {
    elem->back->forw = elem->forw;
    elem->forw->back = elem->back;
    elem->forw = elem->back = nullptr;
    count--;
}

void _List::_remove(_ListItem* item) {
    remlist(item);
    qzcontainers::freeHolder(item);
}

// Compares the pointers, not what they point to, and returns the first match.
_ListItem* _List::findItem(const void* element) const {
    for (_ListItem* i = head.forw; i != &head; i = i->forw)
        if (i->data == element)
            return i;
    return nullptr;
}

int _List::insert(const void* element) {
    _ListItem* item = qzcontainers::newHolder<_ListItem>(element);
    if (item == nullptr)
        return -1;
    inslist(item, head.back);
    return 0;
}

// If pred is not in the list, the element goes to the end.
int _List::insert(const void* element, const void* pred) {
    _ListItem* after = findItem(pred);
    if (after == nullptr)
        after = head.back;
    _ListItem* item = qzcontainers::newHolder<_ListItem>(element);
    if (item == nullptr)
        return -1;
    inslist(item, after);
    return 0;
}

int _List::insert(const void* element, int pos) {
    // The sentinel is a step like any item, so positions wrap round the ring.
    // The ring has count + 1 places, so only the remainder of the walk matters.
    _ListItem* after = head.back;
    // With items a, b, c the ring has four places: 0 appends after c, 1 puts the element in front
    // of a, 2 after a, 3 after b, and 4 is 0 again. Negative positions append too.
    int steps = pos > 0 ? pos % (count + 1) : 0;
    for (int i = 0; i < steps; i++)
        after = after->forw;
    _ListItem* item = qzcontainers::newHolder<_ListItem>(element);
    if (item == nullptr)
        return -1;
    inslist(item, after);
    return 0;
}

int _List::insert(const void* element, const void* pred, QZwBoolean strict) {
    if (!strict)
        return insert(element, pred);
    // In strict mode a null pred means the front, and a pred that is not found gives -1 with the
    // list unchanged.
    _ListItem* after = &head;
    if (pred != nullptr) {
        after = findItem(pred);
        if (after == nullptr)
            return -1;
    }
    _ListItem* item = qzcontainers::newHolder<_ListItem>(element);
    if (item == nullptr)
        return -1;
    inslist(item, after);
    return 0;
}

void _List::remove(const void* element) {
    _ListItem* item = findItem(element);
    if (item != nullptr)
        _remove(item);
}

QZwBoolean _List::isIn(const void* element) const {
    return findItem(element) != nullptr ? 1 : 0;
}

QZwBoolean _List::isEmpty() const {
    return head.forw == &head ? 1 : 0;
}

void _List::clear() {
    _ListItem* i = head.forw;
    while (i != &head) {
        // The link is read before the holder that contains it is freed.
        _ListItem* next = i->forw;
        qzcontainers::freeHolder(i);
        i = next;
    }
    head.forw = head.back = &head;
    count = 0;
}

// ---- _ListIter -------------------------------------------------------------

_ListIter::_ListIter(_List& theList) : _ListIter(&theList) {}

_ListIter::_ListIter(_List* theList) : list(theList), current(nullptr), start(nullptr) {
    reset();
}

void _ListIter::reset() {
    current = start = (list != nullptr) ? list->head.forw : nullptr;
}

// Returns the current element and then moves on, so current stands one past the element last
// returned. A null result marks the end, but a stored null pointer looks the same.
void* _ListIter::operator++() {
    if (list == nullptr || current == nullptr || current == &list->head)
        return nullptr;
    void* data = current->data;
    current = current->forw;
    return data;
}

void* _ListIter::operator++(int) {
    return ++*this;
}

void* _ListIter::operator()() {
    if (list == nullptr || current == nullptr || current == &list->head)
        return nullptr;
    return current->data;
}

// Counts from the start of the list, not from the current place. On a, b, c, index 1 skips a,
// returns b and leaves the iterator at c.
void* _ListIter::operator[](int cnt) {
    reset();
    if (cnt < 0)
        return nullptr;
    // Stop early once the walk is over rather than stepping cnt times on nothing.
    for (int i = 0; i < cnt; i++) {
        if (list == nullptr || current == nullptr || current == &list->head)
            return nullptr;
        ++*this;
    }
    return ++*this;
}

void _ListIter::removeLastItem() {
    if (list == nullptr || current == nullptr)
        return;
    // The element last returned by ++ lies just behind current, so it can be removed without
    // disturbing the iteration. At the end of the list current is the head, whose back link is the
    // last item. Right after reset on a filled list the head lies behind, and nothing is removed.
    _ListItem* last = current->back;
    if (last == &list->head)
        return;
    list->_remove(last);
}
