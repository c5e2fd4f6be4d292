/*
 * Links untyped item pointers into lists that can be copied, walked with a cursor and searched as
 * text. Inserting, removing and clearing keep head_, tail_, count_ and the cursor in step, and an
 * insert leaves the cursor on the new node. A walk starts with first() and ends when current()
 * gives null. Copies share their item pointers, so an item freed through one list must not be used
 * through another.
 */
#include "nl_list.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {
void defaultHandler(snmpColContainer*) {
    std::printf("\asnmpColContainer Error:  memory allocation failure.\n");
}

int compareText(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : ""); }
}  // namespace

snmpColContainer::snmpColContainer() : errorHandler(defaultHandler), count_(0) {}

DoublyLinkedList::DoublyLinkedList(const DoublyLinkedList& other) : snmpColContainer(other) {
    // The base copy has already taken other's count and copyNodes adds one per node, so without
    // this reset a copy of 3 nodes would report 6.
    count_ = 0;
    copyNodes(other);
}

DoublyLinkedList& DoublyLinkedList::operator=(const DoublyLinkedList& other) {
    if (this == &other) return *this;
    DoublyLinkedList::clear();
    copyNodes(other);
    return *this;
}

DoublyLinkedList::~DoublyLinkedList() { DoublyLinkedList::clear(); }

void DoublyLinkedList::copyNodes(const DoublyLinkedList& other) {
    for (snmpColNode* n = other.head_; n; n = n->next) {
        auto* copy = new (std::nothrow) snmpColNode{tail_, nullptr, n->item};
        if (!copy) {
            // The nodes made so far stay linked and counted; the caller learns of the shortened
            // copy through the handler alone.
            errorHandler(this);
            return;
        }
        (tail_ ? tail_->next : head_) = copy;
        tail_ = copy;
        ++count_;
    }
}

void DoublyLinkedList::clear() {
    for (snmpColNode* n = head_; n;) {
        snmpColNode* next = n->next;
        delete n;
        n = next;
    }
    head_ = tail_ = nullptr;
    count_ = 0;
}

NodeList::NodeList(const NodeList& other) : DoublyLinkedList(other) {}

NodeList& NodeList::operator=(const NodeList& other) {
    DoublyLinkedList::operator=(other);
    cursor_ = head_;
    return *this;
}

int NodeList::insertFirst(void* item) {
    if (!item) return 1;
    auto* n = new (std::nothrow) snmpColNode{nullptr, head_, item};
    if (!n) return 1;
    (head_ ? head_->prev : tail_) = n;
    head_ = n;
    cursor_ = n;
    ++count_;
    return 0;
}

int NodeList::append(void* item) {
    if (!item) return 1;
    auto* n = new (std::nothrow) snmpColNode{tail_, nullptr, item};
    if (!n) return 1;
    (tail_ ? tail_->next : head_) = n;
    tail_ = n;
    cursor_ = n;
    ++count_;
    return 0;
}

void* NodeList::current() { return cursor_ ? cursor_->item : nullptr; }

int NodeList::remove(void* item) {
    snmpColNode* n = head_;
    while (n && n->item != item) n = n->next;
    if (!n) return 1;
    // Done while n is still linked. In a, b, c with the cursor on b, removing b moves it to c;
    // removing c then moves it to a.
    if (cursor_ == n) cursor_ = n->next ? n->next : n->prev;
    (n->prev ? n->prev->next : head_) = n->next;
    (n->next ? n->next->prev : tail_) = n->prev;
    delete n;
    --count_;
    return 0;
}

void* NodeList::removeCurrent() {
    if (!cursor_) return nullptr;
    void* item = cursor_->item;
    remove(item);
    return item;
}

void NodeList::clear() {
    DoublyLinkedList::clear();
    cursor_ = nullptr;
}

void NodeList::first() { cursor_ = head_; }
void NodeList::last() { cursor_ = tail_; }
int NodeList::isLast() { return cursor_ == tail_ ? 1 : 0; }
void NodeList::next() {
    if (cursor_) cursor_ = cursor_->next;
}
void NodeList::prev() {
    if (cursor_) cursor_ = cursor_->prev;
}

int NodeList::findFrom(const char* text) {
    for (; cursor_; cursor_ = cursor_->next) {
        if (compareText(static_cast<const char*>(cursor_->item), text) == 0) return 1;
        // Stopping here leaves a failed search on the tail instead of past it. After a match, call
        // next() before searching on, or the same item matches again.
        if (cursor_ == tail_) break;
    }
    return 0;
}

int NodeList::contains(const char* text) {
    first();
    return findFrom(text);
}
