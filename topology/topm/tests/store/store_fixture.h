// Shared pieces of the store tests: records with every field filled, an
// independent writer of XDR bytes for hand-made records, and a fresh private
// store per test.
#pragma once

#include "fake_neighbours.h"
#include "topo_events.h"
#include "topo_handle.h"
#include "topo_lists.h"
#include "topo_ndbm.h"
#include "topo_xdr.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace topmtest {

using Bytes = std::vector<uint8_t>;

// Writes XDR items the way the codecs should: big-endian words, strings as a
// presence flag then length and padded bytes.
class Xdr {
public:
    // The highest byte goes first: 0x12345 becomes 00 01 23 45. Each writer returns the object, so
    // a record reads as one chain in field order.
    Xdr& u(uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) b_.push_back(static_cast<uint8_t>(v >> s));
        return *this;
    }
    // The cast keeps the bit pattern, so -1 is written as FF FF FF FF.
    Xdr& i(int32_t v) { return u(static_cast<uint32_t>(v)); }
    // "net" takes 12 bytes: the flag 1, the length 3, three letters and one zero. The length
    // doesn't count the padding, and no terminator is written.
    Xdr& str(const std::string& s) {
        u(1).u(static_cast<uint32_t>(s.size()));
        b_.insert(b_.end(), s.begin(), s.end());
        pad(s.size());
        return *this;
    }
    Xdr& none() { return u(0); }
    // Unlike str, there is no presence flag before the length.
    Xdr& opaque(const Bytes& bytes) {
        u(static_cast<uint32_t>(bytes.size()));
        b_.insert(b_.end(), bytes.begin(), bytes.end());
        pad(bytes.size());
        return *this;
    }
    Xdr& words(const std::vector<uint32_t>& w) {
        u(static_cast<uint32_t>(w.size()));
        for (uint32_t v : w) u(v);
        return *this;
    }
    // Adds neither length nor padding, so the caller must keep the four-byte alignment.
    Xdr& raw(const Bytes& bytes) {
        b_.insert(b_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    const Bytes& bytes() const { return b_; }

private:
    // Takes the item's size and fills it up to a multiple of four: 6 gives two zeros, at n = 6 and
    // 7, and 8 gives none.
    void pad(size_t n) {
        while (n++ % 4) b_.push_back(0);
    }
    Bytes b_;
};

// Encodes with one of the store's wrappers; empty on failure.
inline Bytes encodeWith(int (*encode)(void*, char**, int*), void* rec) {
    char* data = nullptr;
    int length = 0;
    if (!encode(rec, &data, &length)) return {};
    // The encoder's buffer is copied, then freed, so callers own nothing but the vector.
    Bytes out(data, data + length);
    free(data);
    return out;
}

template <typename T>
T decodeWith(void* (*decode)(char*, int), const Bytes& bytes) {
    Bytes copy = bytes;
    // An empty vector may have a null data pointer. The extra byte gives the decoder a real
    // address, while the length passed on is still 0 because it comes from the original bytes.
    if (copy.empty()) copy.push_back(0);
    return static_cast<T>(decode(reinterpret_cast<char*>(copy.data()), static_cast<int>(bytes.size())));
}

inline std::string repeat(char c, size_t n) { return std::string(n, c); }

inline void freeList(Wrapper list) { wrapperListFreeAll(list); }

inline std::vector<Obj> listed(Wrapper list) {
    std::vector<Obj> out;
    if (!list) return out;
    // The list is a ring whose head carries no record: the walk starts after the head and ends on
    // reaching it again, so an empty ring yields nothing.
    for (Wrapper w = list->next; w != list; w = w->next) out.push_back(static_cast<Obj>(w->first));
    return out;
}

// A fresh private store under its own database name.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        topmfake::neighbours().reset();
        static int counter = 0;
        // The process id separates test programs that run at the same time, and the counter
        // separates tests within one process, so no test opens another's store.
        name_ = "topmtest" + std::to_string(getpid()) + "x" + std::to_string(++counter);
        th_ = openTopologyDatabase(TOPO_DB_NDBM, name_.c_str(), nullptr);
        ASSERT_NE(th_, nullptr) << topoErrorText(nullptr);
    }
    void TearDown() override {
        // TearDown also runs when opening failed in SetUp, and the handle is null then.
        if (th_) closeTopologyHandle(th_);
    }
    // The cast holds because SetUp opens the handle as TOPO_DB_NDBM.
    NdbmTopoDb* store() { return static_cast<NdbmTopoDb*>(th_->priv); }

    std::string name_;
    TopoHandle th_ = nullptr;
};

// A network, segment and node (with interfaces) ready to store as new.
inline Network makeNetwork(TopoObjectId id, const char* name) {
    Network net = newNetwork(name, 0);
    net->net_obj.obj_id = id;
    net->net_obj.obj_addr = 0x0A010000;
    net->net_mask = 0xFFFF0000;
    return net;
}

inline Segment makeSegment(TopoObjectId id, const char* name, TopoObjectId netid) {
    Segment seg = newSegment(name, TOPO_BUS_SEG);
    seg->seg_obj.obj_id = id;
    seg->seg_netid = netid;
    return seg;
}

inline NodeInfo makeNode(TopoObjectId id, const char* name, const std::vector<TopoObjectId>& ifids) {
    NodeInfo node = newNode(name, TOPO_STATUS_UP, 0, 1);
    node->node_obj.obj_id = id;
    for (TopoObjectId ifid : ifids) {
        // Name, hardware address and IP address all come from the id: 71 gives eth71, a last octet
        // of 0x47 and 10.0.0.71. The octet keeps just the low eight bits, so ids 256 apart share a
        // hardware address.
        Octet lla[6] = {0, 1, 2, 3, 4, static_cast<Octet>(ifid)};
        IfInfo ifp = newInterface(("eth" + std::to_string(ifid)).c_str(), 6, TOPO_STATUS_UP, htonl(0x0A000000 + ifid),
                                  0xFFFFFF00, 6, lla, 0);
        ifp->if_obj.obj_id = ifid;
        attachInterface(node, ifp);
    }
    return node;
}

// Returns the interface ids in chain order, and an empty list for a null node.
inline std::vector<TopoObjectId> chainOf(NodeInfo node) {
    std::vector<TopoObjectId> ids;
    for (IfInfo p = node ? node->node_ifs : nullptr; p; p = p->if_next) ids.push_back(p->if_obj.obj_id);
    return ids;
}

}  // namespace topmtest
