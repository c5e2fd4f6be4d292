// Untyped chained hash table (_Hash), its entries (_HashItem) and its cursor
// (_HashIter).
//
// Each bucket is a singly linked chain kept in ascending key order (entries
// with equal keys in ascending data order), so a search stops at the first
// greater key. Subclasses supply hash, keyCmp and dataCmp for their own key
// and data types. Keys and data are never owned; the table allocates only its
// entries and its bucket array, with the system's operator new.
//
// The table grows by itself when probes get long and it is full enough, but
// never while an iterator is open on it. Growth relinks the existing entries,
// so entry pointers stay valid across it.
#pragma once

class _Hash;
class _HashIter;

class _HashItem {
public:
    _HashItem(const void* data, const void* key)
        : _data(const_cast<void*>(data)), _key(const_cast<void*>(key)), _next(nullptr) {}

    void* data() const { return _data; }
    void* key() const { return _key; }
    _HashItem* next() const { return _next; }
    void setNext(_HashItem* n) { _next = n; }

private:
    friend class _Hash;  // relinks through the address of _next

    void* _data;
    void* _key;
    _HashItem* _next;
};

class _Hash {
public:
    // `size` buckets; the table may grow once a probe longer than `r_depth`
    // was seen and (entries + 1) * `r_thresh` exceeds the bucket count; a
    // growth adds about size * r_thresh * r_rate buckets and lowers r_thresh
    // by one while it is above 1.
    _Hash(int size, int r_thresh, int r_depth, float r_rate);
    virtual ~_Hash();
    _Hash(const _Hash&) = delete;
    _Hash& operator=(const _Hash&) = delete;

    // The entry whose key and data compare equal to the given ones when there
    // is one (nothing added, its data kept); otherwise a new entry. Null when
    // nothing could be added for want of memory.
    _HashItem* insert(const void* key, const void* data);
    _HashItem* find(const void* key);
    _HashItem* find(const void* key, const void* data);
    void remove(const void* key);
    void remove(const void* key, const void* data);
    int isIn(const void* key) { return find(key) != nullptr ? 1 : 0; }
    int isIn(const void* key, const void* data) { return find(key, data) != nullptr ? 1 : 0; }

    _HashItem** table() const { return tab; }
    int capacity() const { return tabsize; }
    int size() const { return numentries; }

    // Open iterators each hold the table against growth; the guard counts
    // them, so growth resumes only once the last one has gone.
    int isIterating() const { return iterating != 0 ? 1 : 0; }
    void setIterating() { iterating++; }
    void clearIterating() {
        if (iterating > 0)
            iterating--;
    }

    // Frees every entry and starts again with empty buckets of the same count.
    void clear();
    // Grows the table now (nothing happens while an iterator is open).
    void resize();
    // Debug listing of the non-empty buckets on standard output.
    void print();

    // Any unsigned value; the bucket is the value modulo the bucket count.
    // The default is the key's value.
    virtual unsigned long hash(const void* key);
    // Negative, 0 or positive as `tabKey` sorts before, equal to or after
    // `searchKey`. The default orders the keys as signed integers.
    virtual int keyCmp(const void* tabKey, const void* searchKey);
    // The same sense for data of equal keys. The default finds all data
    // equal, so a table holds one entry per key.
    virtual int dataCmp(const void* tabData, const void* searchData);

private:
    _HashItem* search(const void* key, const void* data, bool withData);
    _HashItem** allocBuckets(int n);
    void freeEntries(_HashItem** buckets, int n);
    bool mayGrow() const;
    // Entries come from blocks the table keeps, each holding many, not from
    // one allocation each; an entry keeps its address while it is held, and
    // the blocks go once the table holds no entry.
    struct ItemBlock;
    _HashItem* newItem(const void* data, const void* key);
    void dropItem(_HashItem* item);
    void freeBlocks();

    int resizeThreshold;
    int resizeDepth;
    float resizeRate;
    int maxDepth;
    int tabsize;
    int numentries;
    int iterating;  // number of open iterators
    _HashItem** prevSym;
    _HashItem** curSym;
    _HashItem** tab;
    ItemBlock* blocks;
    _HashItem* spare;  // entries of the blocks not held, linked through their next
    int blockItems;    // the size of the next block
};

// Holds its table against growth for its whole life. An entry may be removed
// once the iterator has stepped off it; removing the current entry, or
// clearing the table, under an open iterator leaves it on freed memory.
class _HashIter {
public:
    _HashIter(_Hash& Htab);
    _HashIter(_Hash* Htab);
    _HashIter(const _HashIter& other);
    _HashIter& operator=(const _HashIter& other);
    ~_HashIter();

    // Back to the first entry.
    void reset();
    // Advances, then returns the new current entry (null at the end). A new or
    // reset iterator already stands on the first entry.
    _HashItem* operator++();
    _HashItem* operator++(int);
    _HashItem* operator()() const { return curSym; }
    // 1 when `i` is the current entry or compares equal to it.
    int operator==(_HashItem* i) const;

private:
    void incr();

    int bucketIndex;
    _Hash* tab;
    _HashItem** curBucket;  // the next bucket to take; null once the walk is over
    _HashItem* curSym;
};
