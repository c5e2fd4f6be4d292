// Untyped sequence containers: the circular list with a sentinel (_List), its
// cursor (_ListIter), the key-ordered list (_OrderList) and the linked stack
// (_Stack).
//
// The containers hold pointers they never own, copy or free; they allocate and
// free only their own item holders. Holders come from the system's operator
// new, which answers null when memory is exhausted: an insert or push that
// could not get a holder leaves the container as it was and says so in its
// result.
//
// Typed lists, iterators and stacks throughout the station derive from these
// classes, so their fields and virtual operations are part of the interface.
#pragma once

typedef int QZwBoolean;

// One holder per element of a _List.
struct _ListItem {
    _ListItem* forw;  // towards the end; the last item points to the sentinel
    _ListItem* back;  // towards the front; the first item points to the sentinel
    void* data;       // the element, not owned

    explicit _ListItem(const void* initialData)
        : forw(nullptr), back(nullptr), data(const_cast<void*>(initialData)) {}
};

// The holder of an ordered list keeps the element's sort key beside it.
struct _OListItem : public _ListItem {
    void* key;  // not owned

    _OListItem(const void* initialKey, const void* initialData)
        : _ListItem(initialData), key(const_cast<void*>(initialKey)) {}
};

class _ListIter;

class _List {
public:
    _List();
    // A new list of new holders for the same element pointers, in order.
    _List(const _List& other);
    // Replaces the content by the other list's element pointers.
    _List& operator=(const _List& other);
    virtual ~_List();

    // Every insert returns 0 when the element went in and -1 when it did not
    // (no holder could be allocated, or, for the strict form, `pred` is absent).

    // Appends at the end.
    int insert(const void* element);
    // After the first item holding `pred`; at the end when none holds it.
    int insert(const void* element, const void* pred);
    // Walks `pos` steps on from the last item, the sentinel counting as a
    // step, and links the element there: 0 appends, 1 prepends, k in
    // 1..count+1 makes it the k-th item, larger values wrap round.
    int insert(const void* element, int pos);
    // With `strict` 0 as insert(element, pred), returning 0 when it went in.
    // With `strict` set: a null `pred` prepends; an absent `pred` returns -1
    // and leaves the list unchanged.
    int insert(const void* element, const void* pred, QZwBoolean strict);

    // Takes out the first item holding the element (the element is untouched).
    void remove(const void* element);
    QZwBoolean isIn(const void* element) const;
    QZwBoolean isEmpty() const;
    int size() const { return count; }
    int length() const { return count; }
    // Frees every holder, never the elements.
    void clear();

protected:
    // Links `elem` directly after `pred` and counts it.
    void inslist(_ListItem* elem, _ListItem* pred);
    // Unlinks `elem` and uncounts it; the holder stays allocated.
    void remlist(_ListItem* elem);
    // remlist, then frees the holder. Holders of every kind are freed alike,
    // as storage of operator new without running a destructor, so a
    // subclass's own holders must come from operator new and be trivially
    // destructible, as _ListItem and _OListItem are.
    void _remove(_ListItem* item);

    int count;
    _ListItem head;  // sentinel: forw is the first item, back the last

private:
    _ListItem* findItem(const void* element) const;
    void appendAllOf(const _List& other);

    friend class _ListIter;
};

class _ListIter {
public:
    _ListIter(_List& theList);
    _ListIter(_List* theList);

    // Back to the first item of the list.
    void reset();
    // Returns the element under the cursor and moves past it; null at the
    // end (without moving).
    void* operator++();
    void* operator++(int);
    // The element under the cursor without moving; null at the end.
    void* operator()();
    // Restarts and returns the element at index `cnt` (from 0), leaving the
    // cursor just after it; null when there is no such index.
    void* operator[](int cnt);
    // Takes out the item most recently returned by operator++ (the one just
    // before the cursor); the walk goes on with the same next item.
    void removeLastItem();

private:
    _List* list;
    _ListItem* current;  // the sentinel once the walk is at its end
    _ListItem* start;
};

// A list kept in ascending key order. Items whose keys compare equal keep the
// order in which they were inserted.
class _OrderList : public _List {
public:
    _OrderList();
    _OrderList(const _OrderList& other);
    _OrderList& operator=(const _OrderList& other);
    virtual ~_OrderList();

    // Links a new item before the first item whose key sorts after `key`.
    // Returns 0, or -1 when no holder could be allocated.
    int insert(const void* key, const void* element);
    // Takes out the first item whose key compares equal.
    void remove(const void* key);
    // The element of the first item whose key compares equal, or null.
    void* find(const void* key);
    // 1 when find gives a non-null element.
    QZwBoolean isIn(const void* key);

    // Negative, 0 or positive as `listKey` sorts before, equal to or after
    // `searchKey`. The default orders the keys as signed integers.
    virtual int keyCmp(const void* listKey, const void* searchKey);

private:
    _OListItem* findItem(const void* key);
    void appendAllOf(const _OrderList& other);
};

class _Stack {
public:
    struct StackItem {
        StackItem* next;  // the item below
        void* datum;      // the element, not owned

        explicit StackItem(const void* initialData)
            : next(nullptr), datum(const_cast<void*>(initialData)) {}
    };

    _Stack();
    virtual ~_Stack();
    _Stack(const _Stack&) = delete;
    _Stack& operator=(const _Stack&) = delete;

    // Returns 0, or -1 when no holder could be allocated (nothing pushed).
    int push(const void* element);
    // Removes the top item and returns its element; null when empty.
    void* pop();
    void* top() const;
    QZwBoolean isEmpty() const { return topItem == nullptr ? 1 : 0; }

private:
    void clear();

    StackItem* topItem;
};
