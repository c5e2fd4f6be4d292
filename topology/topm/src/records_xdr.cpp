// The XDR form of the topology records: the persistent format of the private
// store and the form in which records travel to and from the topology daemon.
// Older versions stay readable; the newest is always written.
#include "topo_xdr.h"

#include "qzdbm.h"
#include "topo_events.h"
#include "topo_handle.h"
#include "topo_log.h"

#include <cstdlib>
#include <cstring>

namespace {

// ---- streams ----------------------------------------------------------------------
// The codecs below are written once over a stream of XDR words: an XDR stream
// (every direction, and the records that travel to and from the daemon), or a
// reader straight over a stored record's bytes, which reads the same words
// (big-endian, opaque bytes padded to a whole word) without a call through
// the stream's operations for each of them.

class XdrStream {
public:
    // The stream is borrowed, and its direction is whatever x_op holds; the same codec call
    // therefore encodes, decodes or frees.
    explicit XdrStream(XDR* x) : x_(x) {}
    xdr_op op() const { return x_->x_op; }
    bool word(uint32_t* v) { return xdr_u_int(x_, v); }
    bool signedWord(int32_t* v) { return xdr_int(x_, v); }
    // This string form can carry null, and ByteReader::string reads the same layout, so the two
    // must stay in step.
    bool string(char** s) { return _QZ_xdr_nullstring(x_, s, TOPO_MAX_STRING); }
    bool bytes(char* p, uint32_t n) { return xdr_opaque(x_, p, n); }

private:
    XDR* x_;
};

// Reads from borrowed bytes, which must outlive the reader. Each read checks left_ first and moves
// at_ and left_ together, so at_ + left_ stays the end of the data.
class ByteReader {
public:
    ByteReader(const char* data, size_t length) : at_(data), left_(length) {}
    // The direction is fixed, so with this reader the codecs never take their encode or free
    // branches.
    xdr_op op() const { return XDR_DECODE; }
    bool word(uint32_t* v) {
        // A short remainder fails without moving the position or touching the target. The bytes 00
        // 00 01 02 give 258.
        if (left_ < 4) return false;
        const auto* b = reinterpret_cast<const unsigned char*>(at_);
        *v = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
        at_ += 4;
        left_ -= 4;
        return true;
    }
    // The word's bits are taken over as a signed value: FF FF FF FF becomes -1.
    bool signedWord(int32_t* v) {
        uint32_t w = 0;
        if (!word(&w)) return false;
        *v = static_cast<int32_t>(w);
        return true;
    }
    // A presence word (any non-zero word is true), then a counted string of
    // at most TOPO_MAX_STRING bytes; always a new string, or null when absent.
    bool string(char** s) {
        uint32_t present = 0;
        if (!word(&present)) return false;
        *s = nullptr;
        if (present == 0) return true;
        uint32_t size = 0;
        // The size comes from the data, so it is bounded before it is used for the allocation.
        if (!word(&size) || size > TOPO_MAX_STRING) return false;
        char* text = static_cast<char*>(malloc(size + 1));
        if (!text) return false;
        // The terminator and the hand-over to *s come before the bytes are read. If that read
        // fails, the text already belongs to the record and is freed with it.
        text[size] = '\0';
        *s = text;
        return bytes(text, size);
    }
    bool bytes(char* p, uint32_t n) {
        // Rounds up to a multiple of four: 5 gives 8, 4 stays 4 and 0 stays 0. The padding is
        // skipped, and its content is not looked at.
        size_t padded = (static_cast<size_t>(n) + 3) & ~static_cast<size_t>(3);
        if (left_ < padded) return false;
        memcpy(p, at_, n);
        at_ += padded;
        left_ -= padded;
        return true;
    }

private:
    const char* at_;
    size_t left_;
};


// Returns false so that a codec can record the error and leave in one statement; in a bool_t
// function the value becomes FALSE.
bool fail() {
    topoSetError(nullptr, TOPO_E_XDR, 0);
    return false;
}

// Kept apart from fail so that a missing record can be told from bad data by the error code.
bool nullRecord() {
    topoSetError(nullptr, TOPO_E_NULLPTR, 0);
    return false;
}

bool mismatch(const char* message) {
    dblogPrint(nullptr, DBLOG_DEBUG, "%s", message);
    return fail();
}

// ---- items ------------------------------------------------------------------------

template <typename S>
bool uintItem(S& x, uint32_t* v) { return x.word(v); }
template <typename S>
bool intItem(S& x, int32_t* v) { return x.signedWord(v); }
template <typename S>
bool stringItem(S& x, char** s) { return x.string(s); }

// Only the low 16 bits of a flag word are stored.
template <typename S>
bool flagsItem(S& x, flag_t* f) {
    // Works on a local copy, so encoding 0x12345 writes 0x2345 while the record in memory keeps
    // its high bits.
    uint32_t v = *f & 0xFFFFu;
    if (!x.word(&v)) return false;
    // Decoding replaces the whole word, so the high 16 bits are zero afterwards.
    if (x.op() == XDR_DECODE) *f = v & 0xFFFFu;
    return true;
}

// A counted array of at most n words, written with the count n.
template <typename S>
bool fixedItem(S& x, uint32_t* words, uint32_t n) {
    uint32_t count = n;
    if (!x.word(&count)) return false;
    // The count is checked before the loop writes into the array. A smaller count is accepted:
    // with n = 4 and a stored count of 2, two words are read and the others keep their values,
    // zero in a new record.
    if (count > n) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!x.word(&words[i])) return false;
    return true;
}

// A string read and thrown away (written as a null string).
template <typename S>
bool discardedString(S& x) {
    char* s = nullptr;
    bool ok = stringItem(x, &s);
    // Needed after a failed read too, since the string may have been allocated before its bytes
    // ran out.
    free(s);
    return ok;
}

// A word read and thrown away (written as 0).
template <typename S>
bool discardedWord(S& x) {
    uint32_t v = 0;
    return uintItem(x, &v);
}

template <typename S>
bool llaItem(S& x, IfInfo ifp) {
    // The length is held in a local and goes into the record only after the octets were read, so a
    // refused length never ends up in if_physaddr_len.
    uint32_t len = ifp->if_physaddr_len;
    if (!x.word(&len)) return false;
    // The octets go into a fixed array in the record, so this test has to stand before the read.
    if (len > TOPO_MAX_LLA) return false;
    if (!x.bytes(reinterpret_cast<char*>(ifp->if_physaddr), len)) return false;
    if (x.op() == XDR_DECODE) ifp->if_physaddr_len = len;
    return true;
}

template <typename S>
bool oidItem(S& x, NodeInfo node) {
    // Written as a length and then one word per element. As in llaItem, the length is checked
    // against the array and stored last.
    uint32_t len = node->node_sysobjid_len;
    if (!x.word(&len)) return false;
    if (len > TOPO_MAX_OID) return false;
    for (uint32_t i = 0; i < len; ++i)
        if (!x.word(&node->node_sysobjid[i])) return false;
    if (x.op() == XDR_DECODE) node->node_sysobjid_len = len;
    return true;
}

// When encoding, the caller's version is set as well as written, so the branches that follow
// choose the newest layout. When decoding, the value is taken as found and the caller must check
// its range.
template <typename S>
bool versionItem(S& x, uint32_t* version, uint32_t newest) {
    if (x.op() == XDR_ENCODE) *version = newest;
    return x.word(version);
}

// A record is created when decoding into a null pointer; an existing one is filled in place. A
// false result therefore means that there was nothing to encode.
template <typename S, typename T>
bool allocate(S& x, T** rec) {
    if (x.op() == XDR_DECODE && !*rec) {
        *rec = static_cast<T*>(calloc(1, sizeof(T)));
        if (!*rec) topmOutOfMemory(nullptr);
    }
    return *rec != nullptr;
}

// ---- free direction ------------------------------------------------------------------

void freeCommonStrings(Obj o) {
    free(o->obj_name);
    free(o->obj_comments);
    free(o->obj_label);
    o->obj_name = o->obj_comments = o->obj_label = nullptr;
}

// Frees directly, without the interface hook that freeInterface in records_alloc.cpp calls.
void releaseInterface(IfInfo ifp) {
    freeCommonStrings(&ifp->if_obj);
    free(ifp->if_alias);
    free(ifp);
}

// Frees the node with its whole chain, which is why ifList links an interface into the node even
// when decoding it failed.
void releaseNode(NodeInfo node) {
    for (IfInfo ifp = node->node_ifs; ifp;) {
        IfInfo next = ifp->if_next;
        releaseInterface(ifp);
        ifp = next;
    }
    freeCommonStrings(&node->node_obj);
    free(node->node_sysdescr);
    free(node->node_syslocation);
    free(node->node_syscontact);
    free(node->node_zvqsystemname);
    free(node->node_zvqclustrelname);
    free(node->node_zvqprocname);
    free(node);
}

// Clearing the caller's pointer makes a repeated free harmless, and a null record is a success.
template <typename T>
bool_t releaseRecord(T** rec, void (*release)(T*)) {
    if (*rec) release(*rec);
    *rec = nullptr;
    return TRUE;
}

// Frees the record through its common part, which works only while that part is the first member
// and so shares the record's address.
void releasePlain(Obj o) {
    freeCommonStrings(o);
    free(o);
}

void releaseTopoInfo(TopoInfo t) { releasePlain(&t->topo_obj); }
void releaseNetwork(Network n) { releasePlain(&n->net_obj); }
void releaseSegment(Segment s) { releasePlain(&s->seg_obj); }

// Declared ahead because the interface and node codecs below use it before its definition.
template <typename S>
bool_t objCodec(S& x, Obj* pp);

// ---- bodies -------------------------------------------------------------------------

template <typename S>
bool ifBody(S& x, IfInfo p) {
    // The order of this chain is the stored order, shared by all interface versions, so moving an
    // entry would make existing records unreadable. Evaluation stops at the first item that fails.
    return uintItem(x, &p->if_mask) && uintItem(x, &p->if_ifnumber) && uintItem(x, &p->if_iftype) &&
           llaItem(x, p) && uintItem(x, &p->if_segid) && uintItem(x, &p->if_netid) &&
           uintItem(x, &p->if_nodeid) && uintItem(x, &p->if_position) &&
           uintItem(x, &p->if_neighbornode) && uintItem(x, &p->if_neighborif) &&
           uintItem(x, &p->if_snmpstate) && intItem(x, &p->if_timeout) && intItem(x, &p->if_lastpoll) &&
           intItem(x, &p->if_maskpoll) && fixedItem(x, p->if_polls, TOPO_NUM_POLLS) &&
           uintItem(x, &p->if_badpolls) && uintItem(x, &p->if_llafrom) && uintItem(x, &p->if_portclass) &&
           uintItem(x, &p->if_maskfrom);
}

template <typename S>
bool extraItem(S& x, Obj o) { return fixedItem(x, o->obj_extra, TOPO_NUM_EXTRA); }

// The interface codec of either generation (newest 6, or 5 for the older one).
template <typename S>
bool_t ifCodec(S& x, IfInfo* pp, uint32_t newest) {
    if (!pp) return nullRecord();
    // Freeing comes before the version handling because it reads and writes no words.
    if (x.op() == XDR_FREE) return releaseRecord<ifInfo_struct>(pp, releaseInterface);
    if (!allocate(x, pp)) return nullRecord();
    IfInfo p = *pp;
    Obj o = &p->if_obj;
    // Known from the start, so that a partly decoded record is freed as its kind.
    if (x.op() == XDR_DECODE) o->obj_ttype = TOPO_IF;
    uint32_t version = 0;
    if (!versionItem(x, &version, newest)) return fail();
    // The upper bound depends on the generation: with newest 5, a version 6 record is refused
    // rather than read in part.
    if (version < 3 || version > newest) return mismatch("xdr_if_info(): version mismatch with DB!\n");
    bool ok;
    if (version == 3) {
        // Version 3 stores the common fields directly, without the nested object version, and has
        // the extra words after the body instead of among the common fields.
        ok = stringItem(x, &o->obj_name) && uintItem(x, &o->obj_id) && intItem(x, &o->obj_ctime) &&
             intItem(x, &o->obj_mtime) && intItem(x, &o->obj_stime) && uintItem(x, &o->obj_status) &&
             flagsItem(x, &o->obj_flags) && uintItem(x, &o->obj_addr) && ifBody(x, p) && extraItem(x, o) &&
             uintItem(x, &p->if_next_ifid);
    } else {
        ok = objCodec(x, &o) && ifBody(x, p) && uintItem(x, &p->if_next_ifid);
        // Later fields were added at the end, so the tests add up. A version 5 record gets
        // if_segchangetime, while if_alias stays null and if_boolfields zero in a new record.
        // Encoding with newest 5 leaves out the last two in the same way.
        if (ok && version >= 5) ok = intItem(x, &p->if_segchangetime);
        if (ok && version >= 6) ok = stringItem(x, &p->if_alias) && uintItem(x, &p->if_boolfields);
    }
    // What was decoded so far stays in *pp, so the caller has to release it; readStored does this
    // for stored bytes.
    if (!ok) return fail();
    if (x.op() == XDR_DECODE) o->obj_ttype = TOPO_IF;
    return TRUE;
}

template <typename S>
bool nodeBody(S& x, NodeInfo n, bool discardAfterOid) {
    if (!(stringItem(x, &n->node_sysdescr) && stringItem(x, &n->node_syslocation) &&
          stringItem(x, &n->node_syscontact) && oidItem(x, n)))
        return false;
    // Version 2 holds one more word at this place. It must be consumed, or all later fields would
    // be read one word off.
    if (discardAfterOid && !discardedWord(x)) return false;
    return uintItem(x, &n->node_ipforwarding) && uintItem(x, &n->node_snmpstate) &&
           uintItem(x, &n->node_snmpaddr) && intItem(x, &n->node_snmptimeout) &&
           intItem(x, &n->node_atcycletime) && intItem(x, &n->node_initpoll) &&
           intItem(x, &n->node_configpoll) && intItem(x, &n->node_atpoll) && intItem(x, &n->node_topopoll) &&
           uintItem(x, &n->node_rootport) && fixedItem(x, n->node_polls, TOPO_NUM_POLLS);
}

template <typename S>
bool ifList(S& x, NodeInfo n, uint32_t ifNewest) {
    if (x.op() == XDR_ENCODE) {
        uint32_t length = 0;
        for (IfInfo p = n->node_ifs; p; p = p->if_next) ++length;
        // The count tells the reader how many interfaces follow, so a count that disagrees with
        // the chain is refused before anything of the list is written.
        if (length != n->node_ifcnt) return false;
        uint32_t count = n->node_ifcnt;
        if (!x.word(&count)) return false;
        // ifCodec wants the address of a pointer; the loop variable serves, as encoding does not
        // change it.
        for (IfInfo p = n->node_ifs; p; p = p->if_next)
            if (!ifCodec(x, &p, ifNewest)) return false;
        return true;
    }
    uint32_t count = 0;
    if (!x.word(&count)) return false;
    // The count is stored before the interfaces are read, so after a failure it can exceed the
    // number linked. releaseNode follows the links and does not use it.
    n->node_ifcnt = count;
    n->node_ifs = nullptr;
    IfInfo prev = nullptr;
    // Records are allocated one at a time as their data arrives, so a large count over short data
    // ends at the first failed read.
    for (uint32_t i = 0; i < count; ++i) {
        // The link that receives the next record: the node's head for the first, then the previous
        // interface's if_next. It is set to null so that allocate creates a new record there.
        IfInfo* place = prev ? &prev->if_next : &n->node_ifs;
        *place = nullptr;
        bool ok = ifCodec(x, place, ifNewest);
        // Whatever was decoded stays linked, so that the free direction finds it.
        if (*place) {
            (*place)->if_prev = prev;
            (*place)->if_node = n;
        }
        if (!ok) return false;
        // An interface must name this node as its owner. The test relies on the node's id having
        // been decoded before the list.
        if ((*place)->if_nodeid != n->node_obj.obj_id) return false;
        prev = *place;
    }
    return true;
}

// The two version limits go together, because a node record contains interface records: the older
// node form is written with the older interface form.
template <typename S>
bool_t nodeCodec(S& x, NodeInfo* pp, uint32_t newest, uint32_t ifNewest) {
    if (!pp) return nullRecord();
    if (x.op() == XDR_FREE) return releaseRecord<nodeinfo_struct>(pp, releaseNode);
    if (!allocate(x, pp)) return nullRecord();
    NodeInfo n = *pp;
    Obj o = &n->node_obj;
    // Known from the start, so that a partly decoded record is freed as its kind.
    if (x.op() == XDR_DECODE) o->obj_ttype = TOPO_NODE;
    uint32_t version = 0;
    if (!versionItem(x, &version, newest)) return fail();
    if (version < 2 || version > newest) return mismatch("xdr_nodeinfo(): version mismatch with DB!\n");
    bool ok;
    if (version == 2) {
        // Version 2 has its common fields directly in the record and no obj_addr, which stays zero
        // in a new node.
        ok = stringItem(x, &o->obj_name) && uintItem(x, &o->obj_id) && intItem(x, &o->obj_ctime) &&
             intItem(x, &o->obj_mtime) && intItem(x, &o->obj_stime) && uintItem(x, &o->obj_status) &&
             flagsItem(x, &o->obj_flags) && nodeBody(x, n, true) && extraItem(x, o) &&
             uintItem(x, &n->node_first_ifid) && ifList(x, n, ifNewest);
    } else {
        ok = objCodec(x, &o) && nodeBody(x, n, false) && uintItem(x, &n->node_first_ifid) && ifList(x, n, ifNewest);
    }
    // Version 4 stores vendor and agent as text, which is turned into the numeric values that
    // version 5 and later store directly.
    if (ok && version == 4) {
        char* vendor = nullptr;
        char* agent = nullptr;
        ok = stringItem(x, &vendor) && stringItem(x, &agent);
        if (ok && x.op() == XDR_DECODE) {
            // An absent string leaves the field as it was instead of looking up a null name.
            if (vendor) n->node_vendor = vendorEnumValue(nullptr, vendor);
            if (agent) n->node_agent = snmpAgentEnumValue(nullptr, agent);
        }
        // Both are freed on every path, because the first may have been read when the second
        // failed.
        free(vendor);
        free(agent);
    }
    // The tests add up here as well: a version 6 record passes this one and the next but not the
    // last, so its three names stay null in a new node.
    if (ok && version >= 5) ok = intItem(x, &n->node_vendor) && intItem(x, &n->node_agent);
    if (ok && version >= 6) ok = uintItem(x, &n->node_l2status);
    if (ok && version >= 7)
        ok = stringItem(x, &n->node_zvqsystemname) && stringItem(x, &n->node_zvqclustrelname) &&
             stringItem(x, &n->node_zvqprocname) && uintItem(x, &n->node_flags2);
    if (!ok) return fail();
    if (x.op() == XDR_DECODE) o->obj_ttype = TOPO_NODE;
    return TRUE;
}

// Handles the common part nested in newer records, with a version of its own. It does not
// allocate: the caller passes the address of the part inside its existing record.
template <typename S>
bool_t objCodec(S& x, Obj* pp) {
    if (!pp || !*pp) return nullRecord();
    Obj o = *pp;
    uint32_t version = 0;
    if (!versionItem(x, &version, TOPO_XDR_OBJ_VERSION)) return fail();
    if (version == 0 || version > TOPO_XDR_OBJ_VERSION)
        return mismatch("xdr_obj(): Version mismatch with topology database!\n");
    bool ok = uintItem(x, &o->obj_id) && stringItem(x, &o->obj_name) && intItem(x, &o->obj_ctime) &&
              intItem(x, &o->obj_mtime) && intItem(x, &o->obj_stime);
    // Version 1 has a string where later versions have the obj_xkqtype word. It is read and
    // dropped to reach the fields behind it, and obj_xkqtype keeps its value.
    if (ok) ok = version == 1 ? discardedString(x) : uintItem(x, &o->obj_xkqtype);
    ok = ok && uintItem(x, &o->obj_status) && flagsItem(x, &o->obj_flags) && uintItem(x, &o->obj_addr) &&
         extraItem(x, o) && stringItem(x, &o->obj_comments) && stringItem(x, &o->obj_label) &&
         intItem(x, &o->obj_x) && intItem(x, &o->obj_y);
    return ok ? TRUE : fail();
}

template <typename S>
bool_t topoCodec(S& x, TopoInfo* pp) {
    if (!pp) return nullRecord();
    if (x.op() == XDR_FREE)
        return releaseRecord<topoInfo_struct>(pp, releaseTopoInfo);
    if (!allocate(x, pp)) return nullRecord();
    TopoInfo t = *pp;
    Obj o = &t->topo_obj;
    // Known from the start, so that a partly decoded record is freed as its kind.
    if (x.op() == XDR_DECODE) o->obj_ttype = TOPO_TOPINFO;
    // The summary has no name, comments or label.
    auto unnamed = [o] { return !o->obj_name && !o->obj_comments && !o->obj_label; };
    // Tested before the first word goes out, so a refused summary leaves nothing on the stream.
    if (x.op() == XDR_ENCODE && !unnamed()) return fail();
    uint32_t version = 0;
    if (!versionItem(x, &version, TOPO_XDR_TOPOINFO_VERSION)) return fail();
    if (version < 2 || version > TOPO_XDR_TOPOINFO_VERSION)
        return mismatch("xdr_topoinfo(): version mismatch with DB!\n");
    bool ok;
    if (version == 2) {
        // This layout has no obj_stime, no interface count and no scale, so these stay zero in a
        // new summary.
        ok = uintItem(x, &o->obj_id) && intItem(x, &o->obj_ctime) && intItem(x, &o->obj_mtime) &&
             flagsItem(x, &o->obj_flags) && uintItem(x, &t->topo_netcnt) && uintItem(x, &t->topo_segcnt) &&
             uintItem(x, &t->topo_nodecnt) && uintItem(x, &t->topo_gwcnt) && extraItem(x, o);
    } else {
        ok = objCodec(x, &o) && uintItem(x, &t->topo_netcnt) && uintItem(x, &t->topo_segcnt) &&
             uintItem(x, &t->topo_nodecnt) && uintItem(x, &t->topo_ifcnt) && uintItem(x, &t->topo_gwcnt) &&
             intItem(x, &t->topo_scale_x) && intItem(x, &t->topo_scale_y);
    }
    // The second test catches a name, comment or label that came in through objCodec while
    // decoding; such data is refused although it was readable.
    if (!ok || !unnamed()) return fail();
    if (x.op() == XDR_DECODE) o->obj_ttype = TOPO_TOPINFO;
    return TRUE;
}

template <typename S>
bool_t netCodec(S& x, Network* pp) {
    if (!pp) return nullRecord();
    if (x.op() == XDR_FREE)
        return releaseRecord<network_struct>(pp, releaseNetwork);
    if (!allocate(x, pp)) return nullRecord();
    Network n = *pp;
    Obj o = &n->net_obj;
    // Known from the start, so that a partly decoded record is freed as its kind.
    if (x.op() == XDR_DECODE) o->obj_ttype = TOPO_NETWORK;
    uint32_t version = 0;
    if (!versionItem(x, &version, TOPO_XDR_NETWORK_VERSION)) return fail();
    if (version < 2 || version > TOPO_XDR_NETWORK_VERSION)
        return mismatch("xdr_network(): version mismatch with DB!\n");
    bool ok;
    if (version == 2) {
        ok = uintItem(x, &o->obj_id) && stringItem(x, &o->obj_name) && intItem(x, &o->obj_ctime) &&
             intItem(x, &o->obj_mtime) && intItem(x, &o->obj_stime) && uintItem(x, &o->obj_status) &&
             flagsItem(x, &o->obj_flags) && uintItem(x, &o->obj_addr);
    } else {
        ok = objCodec(x, &o);
    }
    // These fields follow the common part in both layouts; only what comes before and after them
    // differs.
    ok = ok && uintItem(x, &n->net_mask) && uintItem(x, &n->net_ifcnt) && uintItem(x, &n->net_segcnt) &&
         uintItem(x, &n->net_nextsegid) && uintItem(x, &n->net_defsegid) && uintItem(x, &n->net_rootdev);
    // Version 2 ends with the extra words. In later versions these are part of objCodec, and the
    // scale stands here instead.
    if (ok) ok = version == 2 ? extraItem(x, o) : intItem(x, &n->net_scale_x) && intItem(x, &n->net_scale_y);
    if (!ok) return fail();
    if (x.op() == XDR_DECODE) o->obj_ttype = TOPO_NETWORK;
    return TRUE;
}

template <typename S>
bool_t segCodec(S& x, Segment* pp) {
    if (!pp) return nullRecord();
    if (x.op() == XDR_FREE)
        return releaseRecord<segment_struct>(pp, releaseSegment);
    if (!allocate(x, pp)) return nullRecord();
    Segment s = *pp;
    Obj o = &s->seg_obj;
    // Known from the start, so that a partly decoded record is freed as its kind.
    if (x.op() == XDR_DECODE) o->obj_ttype = TOPO_SEGMENT;
    uint32_t version = 0;
    if (!versionItem(x, &version, TOPO_XDR_SEGMENT_VERSION)) return fail();
    if (version < 2 || version > TOPO_XDR_SEGMENT_VERSION)
        return mismatch("xdr_segment(): version mismatch with DB!\n");
    bool ok;
    if (version == 2) {
        // Unlike version 2 of a network, this layout holds no obj_addr.
        ok = uintItem(x, &o->obj_id) && stringItem(x, &o->obj_name) && intItem(x, &o->obj_ctime) &&
             intItem(x, &o->obj_mtime) && intItem(x, &o->obj_stime) && uintItem(x, &o->obj_status) &&
             flagsItem(x, &o->obj_flags);
    } else {
        ok = objCodec(x, &o);
    }
    ok = ok && uintItem(x, &s->seg_netid) && uintItem(x, &s->seg_segid) && uintItem(x, &s->seg_ifcnt) &&
         uintItem(x, &s->seg_hubifid);
    // In version 2 the extra words come last; later versions have already read them in objCodec.
    if (ok && version == 2) ok = extraItem(x, o);
    if (!ok) return fail();
    if (x.op() == XDR_DECODE) o->obj_ttype = TOPO_SEGMENT;
    return TRUE;
}

// A record read from its stored bytes, or null when they hold no whole
// record of its kind; what a failed read allocated is freed as the free
// direction frees it.
template <typename T, typename Read>
void* readStored(const char* data, int length, Read read, void (*release)(T*)) {
    // The sign is tested before the conversion to size_t, where -1 would become a huge length. A
    // length of 0 passes, but then fails at the version word and gives null as well.
    if (!data || length < 0) return nullptr;
    ByteReader in(data, static_cast<size_t>(length));
    T* rec = nullptr;
    // Success means that one whole record was read; bytes left over behind it are not examined.
    // The caller owns the result.
    if (read(in, &rec)) return rec;
    // A codec that fails leaves its partly filled record behind, and this is where it is released.
    if (rec) release(rec);
    return nullptr;
}

}  // namespace

extern "C" {

// Works on an object that already exists, also when decoding, since objCodec does not create one.
bool_t xdr_obj(XDR* x, Obj* pp) {
    XdrStream s(x);
    return objCodec(s, pp);
}

bool_t xdr_topoinfo(XDR* x, TopoInfo* pp) {
    XdrStream s(x);
    return topoCodec(s, pp);
}

bool_t xdr_network(XDR* x, Network* pp) {
    XdrStream s(x);
    return netCodec(s, pp);
}

bool_t xdr_segment(XDR* x, Segment* pp) {
    XdrStream s(x);
    return segCodec(s, pp);
}

bool_t xdr_if_info(XDR* x, IfInfo* pp) {
    XdrStream s(x);
    return ifCodec(s, pp, TOPO_XDR_IFINFO_VERSION);
}

// The older interface form. It still reads versions from 3 up to its own limit, and writes that
// limit.
bool_t xdr_if_info1(XDR* x, IfInfo* pp) {
    XdrStream s(x);
    return ifCodec(s, pp, TOPO_XDR_IFINFO1_VERSION);
}

bool_t xdr_nodeinfo(XDR* x, NodeInfo* pp) {
    XdrStream s(x);
    return nodeCodec(s, pp, TOPO_XDR_NODEINFO_VERSION, TOPO_XDR_IFINFO_VERSION);
}

// The older node form, paired with the older interface form for the list inside it.
bool_t xdr_nodeinfo1(XDR* x, NodeInfo* pp) {
    XdrStream s(x);
    return nodeCodec(s, pp, TOPO_XDR_NODEINFO1_VERSION, TOPO_XDR_IFINFO1_VERSION);
}

void* readTopoInfo(const char* data, int length) {
    // The lambda settles which instance of the codec template is meant; the template's bare name
    // would not tell readStored. The other readers do the same.
    return readStored<topoInfo_struct>(data, length, [](ByteReader& in, TopoInfo* t) { return topoCodec(in, t); },
                                       releaseTopoInfo);
}

void* readNetwork(const char* data, int length) {
    return readStored<network_struct>(data, length, [](ByteReader& in, Network* n) { return netCodec(in, n); },
                                      releaseNetwork);
}

void* readSegment(const char* data, int length) {
    return readStored<segment_struct>(data, length, [](ByteReader& in, Segment* g) { return segCodec(in, g); },
                                      releaseSegment);
}

void* readIfInfo(const char* data, int length) {
    return readStored<ifInfo_struct>(
        data, length, [](ByteReader& in, IfInfo* p) { return ifCodec(in, p, TOPO_XDR_IFINFO_VERSION); },
        releaseInterface);
}

// Accepts nothing newer than the older form, so it is not a substitute for readIfInfo on newer
// records.
void* readIfInfo1(const char* data, int length) {
    return readStored<ifInfo_struct>(
        data, length, [](ByteReader& in, IfInfo* p) { return ifCodec(in, p, TOPO_XDR_IFINFO1_VERSION); },
        releaseInterface);
}

void* readNodeInfo(const char* data, int length) {
    return readStored<nodeinfo_struct>(
        data, length,
        [](ByteReader& in, NodeInfo* n) {
            // The limits must match those in xdr_nodeinfo, so that stored bytes and streams accept
            // the same versions.
            return nodeCodec(in, n, TOPO_XDR_NODEINFO_VERSION, TOPO_XDR_IFINFO_VERSION);
        },
        releaseNode);
}

void* readNodeInfo1(const char* data, int length) {
    return readStored<nodeinfo_struct>(
        data, length,
        [](ByteReader& in, NodeInfo* n) {
            return nodeCodec(in, n, TOPO_XDR_NODEINFO1_VERSION, TOPO_XDR_IFINFO1_VERSION);
        },
        releaseNode);
}

// Handles a record whose kind is not known beforehand by putting a word with the kind in front of
// it. Data from the single-kind functions lacks that word and cannot be read here.
bool_t xdr_object(XDR* x, Obj* pp) {
    if (!pp) return nullRecord();
    // Starts as a value meant to match no kind.
    int32_t kind = -1;
    if (x->x_op == XDR_DECODE) {
        if (!xdr_int(x, &kind)) return fail();
    } else {
        // Freeing nothing succeeds, while encoding nothing is an error, since there is no kind to
        // write.
        if (!*pp) return x->x_op == XDR_FREE ? TRUE : nullRecord();
        kind = (*pp)->obj_ttype;
        // The word is written only when encoding; when freeing, the kind just selects the matching
        // release.
        if (x->x_op == XDR_ENCODE && !xdr_int(x, &kind)) return fail();
    }
    // The casts rely on each record starting with its common part. When decoding, *pp should be
    // null or a record of the arriving kind, because an existing record is filled in place without
    // a check of its type.
    switch (kind) {
    case TOPO_TOPINFO: return xdr_topoinfo(x, reinterpret_cast<TopoInfo*>(pp));
    case TOPO_NETWORK: return xdr_network(x, reinterpret_cast<Network*>(pp));
    case TOPO_SEGMENT: return xdr_segment(x, reinterpret_cast<Segment*>(pp));
    case TOPO_NODE: return xdr_nodeinfo(x, reinterpret_cast<NodeInfo*>(pp));
    case TOPO_IF: return xdr_if_info(x, reinterpret_cast<IfInfo*>(pp));
    default: return fail();
    }
}

}  // extern "C"
