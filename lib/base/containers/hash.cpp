// _Hash and _HashIter.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "qzhash.h"

// ---- _Hash -----------------------------------------------------------------

namespace {
// A table's blocks of entries grow from a few (most tables hold few) to this many.
const int kFirstBlockItems = 8;
// newItem doubles the block size from 8 up to this one, so a large table makes few allocations and
// a small one wastes little room.
const int kLastBlockItems = 1024;
}  // namespace

_Hash::_Hash(int size, int r_thresh, int r_depth, float r_rate)
    : resizeThreshold(r_thresh),
      resizeDepth(r_depth),
      resizeRate(r_rate),
      maxDepth(0),
      // A table without buckets would divide by zero on its first hash.
      tabsize(size > 0 ? size : 1),
      numentries(0),
      iterating(0),
      prevSym(nullptr),
      curSym(nullptr),
      tab(nullptr),
      blocks(nullptr),
      spare(nullptr),
      blockItems(kFirstBlockItems) {
    // This may fail and leave tab null. The finds then report nothing, and insert tries the
    // allocation again.
    tab = allocBuckets(tabsize);
}

_Hash::~_Hash() {
    // The chains run through memory that belongs to the blocks, so they are taken apart before
    // freeBlocks. What the keys and data point to is not freed.
    freeEntries(tab, tabsize);
    delete[] tab;
    freeBlocks();
}

// ---- entries -----------------------------------------------------------------

struct _Hash::ItemBlock {
    ItemBlock* next;
    // Raw storage from malloc, with entries constructed in place; it has to go back through free
    // and not delete[].
    _HashItem* items;
};

_HashItem* _Hash::newItem(const void* data, const void* key) {
    if (spare == nullptr) {
        ItemBlock* block = new (std::nothrow) ItemBlock{blocks, nullptr};
        void* room = block != nullptr ? std::malloc(sizeof(_HashItem) * static_cast<size_t>(blockItems)) : nullptr;
        if (room == nullptr) {
            delete block;
            return nullptr;
        }
        block->items = static_cast<_HashItem*>(room);
        blocks = block;
        // Filling from the last entry to the first leaves items[0] on top of the spare list, so
        // entries are handed out in address order.
        for (int i = blockItems - 1; i >= 0; i--) {
            _HashItem* item = new (&block->items[i]) _HashItem(nullptr, nullptr);
            item->_next = spare;
            spare = item;
        }
        if (blockItems < kLastBlockItems)
            blockItems *= 2;
    }
    _HashItem* item = spare;
    spare = item->_next;
    // The entry is constructed anew, which replaces the key and data of an earlier use.
    return new (item) _HashItem(data, key);
}

// The memory stays with the table and the next newItem hands it out again, so a pointer to a
// removed entry may later show a different one.
void _Hash::dropItem(_HashItem* item) {
    item->_next = spare;
    spare = item;
}

// Every entry lives in one of these blocks, so this may run only when no entry is linked in a
// bucket any more. The spare list points into the same memory and is dropped with it.
void _Hash::freeBlocks() {
    while (blocks != nullptr) {
        ItemBlock* next = blocks->next;
        std::free(blocks->items);
        delete blocks;
        blocks = next;
    }
    spare = nullptr;
    blockItems = kFirstBlockItems;
}

_HashItem** _Hash::allocBuckets(int n) {
    // The trailing parentheses set all buckets to null, which search relies on to find the end of
    // an empty chain.
    return new (std::nothrow) _HashItem*[n]();
}

void _Hash::freeEntries(_HashItem** buckets, int n) {
    if (buckets == nullptr)
        return;
    for (int b = 0; b < n; b++) {
        _HashItem* h = buckets[b];
        while (h != nullptr) {
            // dropItem overwrites the link of the entry, so the next one is read first.
            _HashItem* next = h->next();
            dropItem(h);
            h = next;
        }
        buckets[b] = nullptr;
    }
}

// Chains are sorted by key, then by data. On return curSym is the address of the link that points
// to the match, or of the link where a new entry belongs. insert and remove write through it, so
// no other search may come between.
_HashItem* _Hash::search(const void* key, const void* data, bool withData) {
    unsigned long b = hash(key) % static_cast<unsigned long>(tabsize);
    prevSym = curSym = &tab[b];
    int depth = 1;
    _HashItem* found = nullptr;
    for (;;) {
        _HashItem* h = *curSym;
        if (h == nullptr)
            break;
        int c = keyCmp(h->_key, key);
        if (c == 0) {
            if (!withData) {
                found = h;
                break;
            }
            int d = dataCmp(h->_data, data);
            if (d == 0) {
                found = h;
                break;
            }
            if (d > 0)
                break;
        } else if (c > 0) {
            break;  // the chain is sorted: the key cannot come later
        }
        prevSym = curSym;
        curSym = &h->_next;
        depth++;
    }
    // The depth starts at 1 and grows with each entry passed. The longest walk is kept, even from
    // a plain find, and mayGrow reads it.
    if (depth > maxDepth)
        maxDepth = depth;
    return found;
}

bool _Hash::mayGrow() const {
    if (iterating != 0 || maxDepth <= resizeDepth)
        return false;
    // With 10 buckets and a threshold of 2, four entries give (4 + 1) * 2 = 10, which is not
    // enough; five give 12 and let the table grow. The long long keeps the product from
    // overflowing.
    long long wanted = (static_cast<long long>(numentries) + 1) * resizeThreshold;
    return wanted > tabsize;
}

_HashItem* _Hash::insert(const void* key, const void* data) {
    if (tab == nullptr && (tab = allocBuckets(tabsize)) == nullptr)
        return nullptr;
    // Growing comes before the search, because resize replaces the buckets and clears curSym.
    if (mayGrow())
        resize();
    _HashItem* found = search(key, data, true);
    // An entry that compares equal is returned as it stands, and the new data is not stored.
    if (found != nullptr)
        return found;
    _HashItem* item = newItem(data, key);
    if (item == nullptr)
        return nullptr;
    // curSym is the link in front of the first greater entry, or the end of the chain, so linking
    // here keeps the chain sorted.
    item->_next = *curSym;
    *curSym = item;
    numentries++;
    return item;
}

_HashItem* _Hash::find(const void* key) {
    if (tab == nullptr)
        return nullptr;
    return search(key, nullptr, false);
}

_HashItem* _Hash::find(const void* key, const void* data) {
    if (tab == nullptr)
        return nullptr;
    return search(key, data, true);
}

void _Hash::remove(const void* key) {
    // Besides the entry, find leaves curSym at the link to it, which is what the unlinking uses.
    // With several entries under one key, the first in the chain goes.
    _HashItem* h = find(key);
    if (h == nullptr)
        return;
    *curSym = h->_next;
    dropItem(h);
    if (--numentries == 0)
        freeBlocks();
}

void _Hash::remove(const void* key, const void* data) {
    _HashItem* h = find(key, data);
    if (h == nullptr)
        return;
    *curSym = h->_next;
    dropItem(h);
    // With the last entry gone, all memory is on the spare list and the blocks can be given back.
    if (--numentries == 0)
        freeBlocks();
}

void _Hash::clear() {
    // The bucket array is kept: emptying it cannot fail, a new one could.
    freeEntries(tab, tabsize);
    freeBlocks();
    numentries = 0;
    maxDepth = 0;
    prevSym = curSym = nullptr;
}

void _Hash::resize() {
    // An open iterator holds pointers into the bucket array.
    if (iterating != 0 || tab == nullptr)
        return;
    long long grown = static_cast<long long>(tabsize) * resizeThreshold;
    // With 10 buckets, a threshold of 2 and a rate of 1.5, the increase is 20 * 1.5 = 30 and the
    // new size 40. The 0.5 rounds to the nearest whole number.
    long long newsize = tabsize + static_cast<long long>(static_cast<double>(grown) * resizeRate + 0.5);
    if (newsize > INT_MAX / 2)
        newsize = INT_MAX / 2;
    if (newsize < 1)
        newsize = 1;
    _HashItem** fresh = allocBuckets(static_cast<int>(newsize));
    if (fresh == nullptr)
        return;  // keep the old buckets and every entry

    _HashItem** old = tab;
    int oldsize = tabsize;
    // Both are switched before any entry moves, since search takes its bucket from tabsize and
    // tab.
    tab = fresh;
    tabsize = static_cast<int>(newsize);
    // A lower threshold makes the next growth wait for more entries per bucket.
    if (resizeThreshold > 1)
        resizeThreshold--;
    maxDepth = 0;
    prevSym = curSym = nullptr;

    // The entries are moved, not copied: nothing to allocate (so nothing to
    // lose half-way), and entry pointers held by callers stay valid.
    iterating++;
    for (int b = 0; b < oldsize; b++) {
        _HashItem* h = old[b];
        while (h != nullptr) {
            _HashItem* next = h->_next;
            // Called only to set curSym to the right place in the new chain; the result is not
            // needed.
            search(h->_key, h->_data, true);
            h->_next = *curSym;
            *curSym = h;
            h = next;
        }
    }
    iterating--;
    delete[] old;
}

void _Hash::print() {
    if (tab == nullptr)
        return;
    for (int b = 0; b < tabsize; b++) {
        if (tab[b] == nullptr)
            continue;
        printf("bucket[%3d]: ", b);
        for (_HashItem* h = tab[b]; h != nullptr; h = h->_next)
            printf("%i%s", static_cast<int>(reinterpret_cast<intptr_t>(h->_key)),
                   h->_next != nullptr ? ", " : "\n");
    }
    fflush(stdout);
}

// Takes the pointer value itself. search applies the remainder again, so its bucket index stays in
// range whatever is returned here.
unsigned long _Hash::hash(const void* key) {
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(key)) %
           static_cast<unsigned long>(tabsize);
}

// A subtraction of the two keys truncated to int misorders keys that lie more
// than 2^31 apart (and breaks the sorted chains), so they are compared.
int _Hash::keyCmp(const void* tabKey, const void* searchKey) {
    intptr_t a = reinterpret_cast<intptr_t>(tabKey);
    intptr_t b = reinterpret_cast<intptr_t>(searchKey);
    return a < b ? -1 : (a > b ? 1 : 0);
}

// All data counts as equal here, so with this comparison a key has at most one entry.
int _Hash::dataCmp(const void*, const void*) {
    return 0;
}

// ---- _HashIter -------------------------------------------------------------

_HashIter::_HashIter(_Hash& Htab) : _HashIter(&Htab) {}

_HashIter::_HashIter(_Hash* Htab) : bucketIndex(0), tab(Htab), curBucket(nullptr), curSym(nullptr) {
    if (tab != nullptr)
        tab->setIterating();
    reset();
}

_HashIter::_HashIter(const _HashIter& other)
    : bucketIndex(other.bucketIndex), tab(other.tab), curBucket(other.curBucket), curSym(other.curSym) {
    if (tab != nullptr)
        tab->setIterating();
}

_HashIter& _HashIter::operator=(const _HashIter& other) {
    if (this != &other) {
        // The new table is marked before the old one is released, so when both are the same table
        // it does not go unmarked in between.
        if (other.tab != nullptr)
            other.tab->setIterating();
        if (tab != nullptr)
            tab->clearIterating();
        bucketIndex = other.bucketIndex;
        tab = other.tab;
        curBucket = other.curBucket;
        curSym = other.curSym;
    }
    return *this;
}

_HashIter::~_HashIter() {
    if (tab != nullptr)
        tab->clearIterating();
}

void _HashIter::reset() {
    bucketIndex = 0;
    curBucket = (tab != nullptr) ? tab->table() : nullptr;
    curSym = nullptr;
    incr();
}

// curBucket and bucketIndex already stand one past the bucket of curSym. At the end both pointers
// become null, and further calls change nothing until reset.
void _HashIter::incr() {
    if (curBucket == nullptr)
        return;
    // The current entry must still be in the table here, because dropItem reuses its link for the
    // spare list.
    if (curSym != nullptr && curSym->next() != nullptr) {
        curSym = curSym->next();
        return;
    }
    while (bucketIndex < tab->capacity()) {
        _HashItem* h = *curBucket;
        curBucket++;
        bucketIndex++;
        if (h != nullptr) {
            curSym = h;
            return;
        }
    }
    curBucket = nullptr;
    curSym = nullptr;
}

_HashItem* _HashIter::operator++() {
    incr();
    return curSym;
}

// Like the prefix form, this steps first and returns the new entry. The constructor already stands
// on the first entry, so the first step gives the second.
_HashItem* _HashIter::operator++(int) {
    incr();
    return curSym;
}

int _HashIter::operator==(_HashItem* i) const {
    if (i == curSym)
        return 1;
    if (i == nullptr || curSym == nullptr)
        return 0;
    return (tab->keyCmp(curSym->key(), i->key()) == 0 && tab->dataCmp(curSym->data(), i->data()) == 0) ? 1 : 0;
}
