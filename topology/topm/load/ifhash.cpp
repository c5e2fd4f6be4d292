// Interfaces keyed by their link-level address.
#include "lists_internal.h"
#include "topo_log.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

bool isIf(const void* rec) { return rec != nullptr && static_cast<const obj_struct*>(rec)->obj_ttype == TOPO_IF; }

}  // namespace

IfLLAHash::IfLLAHash(int buckets) : _Hash(buckets, 3, 3, 0.333f) {
    scratch = static_cast<IfInfo>(calloc(1, sizeof(ifInfo_struct)));
    if (scratch != nullptr)
        scratch->if_obj.obj_ttype = TOPO_IF;
}

IfLLAHash::~IfLLAHash() { free(scratch); }

unsigned long IfLLAHash::hash(const void* key) {
    if (!isIf(key))
        return 0;
    const ifInfo_struct* i = static_cast<const ifInfo_struct*>(key);
    unsigned len = i->if_physaddr_len > TOPO_MAX_LLA ? TOPO_MAX_LLA : i->if_physaddr_len;
    // FNV-1a over the length and the bytes: a byte sum put the addresses of
    // one vendor's range (which differ in a byte or two) in a few buckets.
    // Equal addresses still share a bucket, so every search and the order of
    // equal addresses stay as they were.
    uint64_t h = 14695981039346656037ull;
    h = (h ^ len) * 1099511628211ull;
    for (unsigned k = 0; k < len; k++)
        h = (h ^ i->if_physaddr[k]) * 1099511628211ull;
    return static_cast<unsigned long>(h ^ (h >> 32));
}

int IfLLAHash::keyCmp(const void* a, const void* b) {
    if (!isIf(b))
        return -1;
    if (!isIf(a))
        return 1;
    const ifInfo_struct* x = static_cast<const ifInfo_struct*>(a);
    const ifInfo_struct* y = static_cast<const ifInfo_struct*>(b);
    if (x->if_physaddr_len != y->if_physaddr_len)
        return x->if_physaddr_len < y->if_physaddr_len ? -1 : 1;
    unsigned len = x->if_physaddr_len > TOPO_MAX_LLA ? TOPO_MAX_LLA : x->if_physaddr_len;
    return memcmp(x->if_physaddr, y->if_physaddr, len);
}

IfInfo IfLLAHash::searchKey(int len, const Octet* bytes) {
    if (len < 0)
        len = 0;
    if (len > TOPO_MAX_LLA)
        len = TOPO_MAX_LLA;
    scratch->if_physaddr_len = static_cast<uint32_t>(len);
    memset(scratch->if_physaddr, 0, sizeof scratch->if_physaddr);
    if (len > 0 && bytes != nullptr)
        memcpy(scratch->if_physaddr, bytes, static_cast<size_t>(len));
    return scratch;
}

IfHashList newIfHashList(TopoHandle th) { return newIfHashListSized(th, 0); }

IfHashList newIfHashListSized(TopoHandle th, int interfaces) {
    // Three buckets an address: filled to that, the table seldom grows, and
    // a growth moves every entry (each with a search of its new chain). The
    // count comes from a stored record: a wild one takes no more than 16 MB.
    const long long kMost = 1 << 21;
    long long wanted = 3LL * (interfaces > 0 ? interfaces : 0) + 1;
    int buckets = static_cast<int>(wanted < 1024 ? 1024 : wanted > kMost ? kMost : wanted);
    IfHashList list = new (std::nothrow) ifHashList_struct;
    IfLLAHash* h = list != nullptr ? new (std::nothrow) IfLLAHash(buckets) : nullptr;
    if (h == nullptr || h->capacity() == 0 || h->searchKey(0, nullptr) == nullptr) {
        delete h;
        delete list;
        topmOutOfMemory(th);
    }
    list->hash = h;
    list->th = th;
    return list;
}

void freeIfHashList(IfHashList list) {
    if (list == nullptr)
        return;
    delete list->hash;
    delete list;
}

int ifHashAdd(IfHashList list, IfInfo iface) {
    if (list == nullptr || iface == nullptr) {
        topoListError(list != nullptr ? list->th : nullptr, 20);
        return 0;
    }
    if (list->hash->insert(iface, iface) == nullptr)
        topmOutOfMemory(list->th);
    return 1;
}

int ifHashRemove(IfHashList list, IfInfo iface) {
    if (list == nullptr || iface == nullptr) {
        topoListError(list != nullptr ? list->th : nullptr, 20);
        return 0;
    }
    if (list->hash->find(iface, iface) == nullptr)
        return 0;
    list->hash->remove(iface, iface);
    return 1;
}

IfInfo ifHashFind(IfHashList list, int len, const Octet* bytes) {
    if (list == nullptr) {
        topoListError(nullptr, 20);
        return nullptr;
    }
    _HashItem* item = list->hash->find(list->hash->searchKey(len, bytes));
    if (item == nullptr) {
        topoListError(list->th, 4);
        return nullptr;
    }
    return static_cast<IfInfo>(item->data());
}

Wrapper ifHashFindAll(IfHashList list, int len, const Octet* bytes) {
    if (list == nullptr) {
        topoListError(nullptr, 20);
        return nullptr;
    }
    IfInfo key = list->hash->searchKey(len, bytes);
    _HashItem* item = list->hash->find(key);
    if (item == nullptr) {
        topoListError(list->th, 9);
        return nullptr;
    }
    // A chain keeps equal keys together, so the matches follow the first.
    Wrapper out = wrapperListNew();
    for (; item != nullptr && list->hash->keyCmp(item->key(), key) == 0; item = item->next()) {
        IfInfo i = static_cast<IfInfo>(item->data());
        wrapperListAdd(out, i->if_node, i);
    }
    return out;
}
