// The list classes of the collection tools: untyped items (file names,
// expression terms) on doubly linked nodes with a cursor. A list never owns
// its items; it allocates and frees only its nodes, and refuses null items.
#pragma once

#include <cstdint>

class snmpColContainer {
public:
    snmpColContainer();
    snmpColContainer(const snmpColContainer& other) = default;
    snmpColContainer& operator=(const snmpColContainer& other) = default;
    virtual ~snmpColContainer() = default;

    virtual int insertFirst(void* item) = 0;
    virtual void* current() = 0;
    virtual void* removeCurrent() = 0;
    virtual void clear() = 0;

    int32_t count() const { return count_; }

    // Called when a node cannot be made while a list is copied.
    void (*errorHandler)(snmpColContainer*);

protected:
    int32_t count_;
};

struct snmpColNode {
    snmpColNode* prev;
    snmpColNode* next;
    void* item;
};

class DoublyLinkedList : public snmpColContainer {
public:
    DoublyLinkedList() = default;
    DoublyLinkedList(const DoublyLinkedList& other);
    DoublyLinkedList& operator=(const DoublyLinkedList& other);
    ~DoublyLinkedList() override;

    void clear() override;

protected:
    // Appends one node per node of other, sharing the items.
    void copyNodes(const DoublyLinkedList& other);
    snmpColNode* head_ = nullptr;
    snmpColNode* tail_ = nullptr;
};

class NodeList : public DoublyLinkedList {
public:
    NodeList() = default;
    NodeList(const NodeList& other);
    NodeList& operator=(const NodeList& other);

    int insertFirst(void* item) override;
    void* current() override;
    void* removeCurrent() override;
    void clear() override;
    virtual int append(void* item);
    virtual int remove(void* item);
    virtual void first();
    virtual void last();
    virtual int isLast();
    virtual void next();
    virtual void prev();

    // Compares text with the items as texts from the cursor to the end; the
    // cursor stays on a match. 1 found, 0 not.
    int findFrom(const char* text);
    int contains(const char* text);

private:
    snmpColNode* cursor_ = nullptr;
};
