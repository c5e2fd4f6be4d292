// Birth, copy and death of topology records, their owned strings, the
// interface chain of a node and the labels records are shown under.
#include "topo_events.h"
#include "topo_format.h"
#include "topo_handle.h"
#include "topo_log.h"
#include "topo_records.h"
#include "topo_util.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern "C" {
// allocNode refuses a new node once topo_nodecnt has reached this value: with a limit of 100, the
// hundredth node is created and the next call gets null with TOPO_E_FULL.
uint32_t max_num_nodes = 0x7FFFFFE;
// freeInterface calls this hook just before it releases an interface; null means no check.
// freeInterfaceCopy skips it.
TopoIfFreeCheck chkIfListPtr = nullptr;
// The same kind of hook for freeSegment, which passes chkSegListPtrAbort along as the second
// argument.
TopoSegFreeCheck chkSegListPtr = nullptr;
void* chkSegListPtrAbort = nullptr;
}

namespace {

TimeStamp now() { return static_cast<TimeStamp>(time(nullptr)); }

// The zero fill matters: string and link fields not set by a constructor stay null, and the free
// functions can then be run on a half-filled record.
template <typename T>
T* zeroed() {
    T* rec = static_cast<T*>(calloc(1, sizeof(T)));
    if (!rec) topmOutOfMemory(nullptr);
    return rec;
}

// This is a byte copy, so each pointer in the result still refers to memory owned by the source.
// The caller must replace or clear those pointers before the copy is freed, or the source's
// strings would go with it.
template <typename T>
T* duplicate(const T* src) {
    T* rec = static_cast<T*>(malloc(sizeof(T)));
    if (!rec) topmOutOfMemory(nullptr);
    memcpy(rec, src, sizeof(T));
    return rec;
}

// A copy that keeps null as null.
char* copyOrNull(const char* s) {
    if (!s) return nullptr;
    char* c = strdup(s);
    if (!c) topmOutOfMemory(nullptr);
    return c;
}

// Unlike copyOrNull, a null text becomes an owned empty string here, so records from the
// constructors have a non-null obj_name.
char* mustDup(const char* s) {
    char* c = dupString(s);
    if (!c) topmOutOfMemory(nullptr);
    return c;
}

// One clock reading is shared by the three stamps, so they are equal in a new record.
void stampNew(Obj o) { o->obj_ctime = o->obj_mtime = o->obj_stime = now(); }

// The old pointers in the target are overwritten without being freed, because after duplicate they
// are still the source's own strings.
void copyCommonStrings(Obj to, Obj from) {
    to->obj_name = copyOrNull(from->obj_name);
    to->obj_label = copyOrNull(from->obj_label);
    to->obj_comments = copyOrNull(from->obj_comments);
}

// The fields keep their stale pointers afterwards, so the record itself has to be freed next.
void freeCommonStrings(Obj o) {
    freeString(o->obj_name);
    freeString(o->obj_label);
    freeString(o->obj_comments);
}

// The cast to unsigned char is required: isprint has no defined result for negative char values
// such as bytes above 0x7F. An empty string counts as printable.
bool printable(const char* s) {
    for (; *s; ++s)
        if (!isprint(static_cast<unsigned char>(*s))) return false;
    return true;
}

bool empty(const char* s) { return !s || !*s; }

// These two adapters fix the third argument of allocIfObjectId, so that it fits the two-parameter
// allocator type withObjectId expects.
TopoObjectId ifId(TopoHandle th, IfInfo ifp) { return allocIfObjectId(th, ifp, 0); }
TopoObjectId addressDownIfId(TopoHandle th, IfInfo ifp) { return allocIfObjectId(th, ifp, 1); }

// Gives a new record the object id of its object-database object (and,
// with ownHandle, the handle); without an id the record is freed, after the
// kind's message when it has one.
template <typename Rec>
Rec* withObjectId(TopoHandle th, Rec* rec, TopoObjectId (*alloc)(TopoHandle, Rec*), void (*release)(Rec*),
                  int level, const char* message, bool ownHandle) {
    // The cast holds only while the common object part is the first member of the record type.
    Obj o = reinterpret_cast<Obj>(rec);
    TopoObjectId id = alloc(th, rec);
    if (!id) {
        // The message has to come before the release, since it prints the name owned by the
        // record.
        if (message) dblogPrint(th, level, message, o->obj_name);
        release(rec);
        return nullptr;
    }
    o->obj_id = id;
    // Without ownHandle, obj_th keeps the null it got from the zero fill.
    if (ownHandle) o->obj_th = th;
    return rec;
}

}  // namespace

extern "C" {

// ---- strings ---------------------------------------------------------------------

char* dupString(const char* text) { return strdup(text ? text : ""); }

void freeString(char* text) { free(text); }

// Replaces an owned string. The field must hold null or a heap string, since the old value goes to
// free; a null text clears the field.
int setString(char** field, const char* text) {
    if (!text) {
        free(*field);
        *field = nullptr;
        return 1;
    }
    // The copy is made before the old string is freed, so text may point at the current value or
    // into it, as in setString(&f, f + 2).
    char* copy = strdup(text);
    if (!copy) topmOutOfMemory(nullptr);
    free(*field);
    *field = copy;
    return 1;
}

// ---- plain constructors --------------------------------------------------------------

TopoInfo newTopoInfo(void) {
    TopoInfo ti = zeroed<topoInfo_struct>();
    ti->topo_obj.obj_ttype = TOPO_TOPINFO;
    ti->topo_obj.obj_mflags = TOPO_CHG_NEW | TOPO_CHG_STIME;
    stampNew(&ti->topo_obj);
    return ti;
}

// The record is not yet known to the object database: obj_id and obj_th stay zero until
// allocNetwork or a similar caller fills them through withObjectId.
Network newNetwork(const char* name, flag_t flags) {
    Network net = zeroed<network_struct>();
    Obj o = &net->net_obj;
    o->obj_ttype = TOPO_NETWORK;
    o->obj_name = mustDup(name);
    o->obj_status = TOPO_STATUS_UNKNOWN;
    o->obj_flags |= flags;
    // Segment numbering within a network starts at 1.
    net->net_nextsegid = 1;
    o->obj_mflags = TOPO_CHG_NEW | TOPO_CHG_STATUS | TOPO_CHG_FLAGS | TOPO_CHG_STIME | TOPO_CHG_NET_NEXTSEGID;
    stampNew(o);
    return net;
}

// With a null name, the text netname builds from number and mask is used. newNetwork copies it, so
// the record does not depend on the buffer behind it.
Network newNetworkByNumber(ipAddr_t number, ipAddr_t mask, const char* name) {
    Network net = newNetwork(name ? name : netname(number, mask), 0);
    net->net_obj.obj_addr = number;
    net->net_mask = mask;
    return net;
}

Segment newSegment(const char* name, flag_t flags) {
    Segment seg = zeroed<segment_struct>();
    Obj o = &seg->seg_obj;
    o->obj_ttype = TOPO_SEGMENT;
    o->obj_name = mustDup(name);
    o->obj_status = TOPO_STATUS_UNKNOWN;
    o->obj_flags |= flags;
    o->obj_mflags = TOPO_CHG_NEW | TOPO_CHG_NAME | TOPO_CHG_STATUS | TOPO_CHG_STIME;
    stampNew(o);
    return seg;
}

Segment newNetSegment(TopoHandle th, Network net, flag_t flags) {
    int number = getNextSegID(th, net);
    char name[TOPO_MAX_STRING + 32];
    snprintf(name, sizeof name, "%s.Segment%d", net->net_obj.obj_name ? net->net_obj.obj_name : "", number);
    Segment seg = newSegment(name, flags);
    // A segment created in an unmanaged network starts unmanaged too, instead of with the unknown
    // status set by newSegment.
    if (net->net_obj.obj_status == TOPO_STATUS_UNMANAGED) {
        seg->seg_obj.obj_status = TOPO_STATUS_UNMANAGED;
        seg->seg_obj.obj_mflags |= TOPO_CHG_STATUS;
    }
    seg->seg_segid = static_cast<segid_t>(number);
    // The link to the network is stored by object id, so the network needs its id before this
    // call; seg_net is not set here.
    seg->seg_netid = net->net_obj.obj_id;
    seg->seg_obj.obj_mflags |= TOPO_CHG_SEG_NETID | TOPO_CHG_SEG_SEGID;
    return seg;
}

Segment newDefaultSegment(TopoHandle th, Network net) { return newNetSegment(th, net, TOPO_BUS_SEG); }

NodeInfo newNode(const char* name, TopoStatusType status, flag_t flags, uint32_t snmpstate) {
    NodeInfo node = zeroed<nodeinfo_struct>();
    Obj o = &node->node_obj;
    o->obj_ttype = TOPO_NODE;
    o->obj_name = mustDup(name);
    o->obj_flags |= flags;
    o->obj_status = status;
    node->node_snmpstate |= snmpstate;
    o->obj_mflags = TOPO_CHG_NEW | TOPO_CHG_STATUS | TOPO_CHG_FLAGS | TOPO_CHG_STIME | TOPO_CHG_NODE_SNMPSTATE;
    stampNew(o);
    return node;
}

// The octets of lla are copied, so the caller keeps its buffer. A null lla or a negative length
// gives an interface without a physical address.
IfInfo newInterface(const char* name, uint32_t iftype, TopoStatusType status, ipAddr_t addr, ipAddr_t mask,
                    int llalen, const Octet* lla, uint32_t snmpstate) {
    IfInfo ifp = zeroed<ifInfo_struct>();
    Obj o = &ifp->if_obj;
    o->obj_ttype = TOPO_IF;
    o->obj_name = mustDup(name);
    ifp->if_iftype = iftype;
    o->obj_status = status;
    o->obj_addr = addr;
    ifp->if_mask = mask;
    ifp->if_snmpstate = snmpstate;
    // The stored form holds at most 30 bytes; a longer address is cut there.
    if (llalen < 0 || !lla) llalen = 0;
    // The clamp must precede the memcpy below, which writes into a fixed array inside the record.
    if (llalen > TOPO_MAX_LLA) llalen = TOPO_MAX_LLA;
    ifp->if_physaddr_len = static_cast<uint32_t>(llalen);
    if (llalen) memcpy(ifp->if_physaddr, lla, static_cast<size_t>(llalen));
    // All bits set marks the position as not assigned; zero would read as a real position.
    ifp->if_position = static_cast<uint32_t>(-1);
    o->obj_mflags = TOPO_CHG_NEW | TOPO_CHG_NAME | TOPO_CHG_STATUS | TOPO_CHG_ADDR | TOPO_CHG_IF_MASK |
                    TOPO_CHG_IF_IFTYPE | TOPO_CHG_IF_LLA | TOPO_CHG_IF_SNMPSTATE;
    stampNew(o);
    // Taken from the creation stamp rather than a second clock reading, so the two are equal in a
    // new interface.
    ifp->if_segchangetime = o->obj_ctime;
    return ifp;
}

// ---- allocating constructors ------------------------------------------------------------

TopoInfo allocTopoInfo(TopoHandle th) {
    // With a null message, a failure to get an object id is not logged; the caller just sees null.
    return withObjectId(th, newTopoInfo(), allocTopoObjectId, freeTopoInfo, 0, nullptr, true);
}

// Takes ownership of net: on failure the record has been freed and null is returned, so callers
// must not keep their own pointer to it.
static Network finishNetwork(TopoHandle th, Network net) {
    return withObjectId(th, net, allocNetObjectId, freeNetwork, DBLOG_ERROR,
                        "Could not allocate object ID for net %s\n", true);
}

Network allocNetwork(TopoHandle th, const char* name, flag_t flags) {
    return finishNetwork(th, newNetwork(name, flags));
}

Network allocNetworkByNumber(TopoHandle th, ipAddr_t number, ipAddr_t mask, const char* name) {
    return finishNetwork(th, newNetworkByNumber(number, mask, name));
}

// As with finishNetwork, the segment is consumed on failure. Its release goes through freeSegment,
// so the segment hook runs for it as well.
static Segment finishSegment(TopoHandle th, Segment seg) {
    return withObjectId(th, seg, allocSegObjectId, freeSegment, DBLOG_WARNING,
                        "Could not allocate object ID for segment %s", true);
}

Segment allocSegment(TopoHandle th, const char* name, flag_t flags) {
    return finishSegment(th, newSegment(name, flags));
}

// The segment number is drawn from the network before the object id is requested.
Segment allocNetSegment(TopoHandle th, Network net, flag_t flags) {
    return finishSegment(th, newNetSegment(th, net, flags));
}

Segment allocDefaultSegment(TopoHandle th, Network net) { return finishSegment(th, newDefaultSegment(th, net)); }

NodeInfo allocNode(TopoHandle th, const char* name, TopoStatusType status, flag_t flags, uint32_t snmpstate) {
    // The limit is tested before anything is built, so a refusal leaves nothing to free. Without a
    // handle or a loaded topology summary there is no count to compare, and the test is skipped.
    if (th && th->topo && th->topo->topo_nodecnt >= max_num_nodes) {
        topoSetError(th, TOPO_E_FULL, 0);
        return nullptr;
    }
    return withObjectId(th, newNode(name, status, flags, snmpstate), allocNodeObjectId, freeNode, DBLOG_ERROR,
                        "Could not allocate Topo Object ID for node %s", true);
}

static IfInfo interfaceWithId(TopoHandle th, const char* name, uint32_t iftype, TopoStatusType status,
                              ipAddr_t addr, ipAddr_t mask, int llalen, const Octet* lla, uint32_t snmpstate,
                              bool ownHandle) {
    // The object of an address-down interface (status 7) is asked for as such.
    TopoObjectId (*allocId)(TopoHandle, IfInfo) = status == TOPO_STATUS_USER1 ? addressDownIfId : ifId;
    return withObjectId(th, newInterface(name, iftype, status, addr, mask, llalen, lla, snmpstate), allocId,
                        freeInterface, DBLOG_ERROR, "Could not allocate object ID for interface %s", ownHandle);
}

IfInfo allocInterface(TopoHandle th, const char* name, uint32_t iftype, TopoStatusType status, ipAddr_t addr,
                      ipAddr_t mask, int llalen, const Octet* lla, uint32_t snmpstate) {
    return interfaceWithId(th, name, iftype, status, addr, mask, llalen, lla, snmpstate, true);
}

// The record is created without its own handle and appended to the node's chain. The node must not
// be null, since attachInterface dereferences it; when no id can be had, the node is left
// unchanged.
IfInfo allocNodeInterface(TopoHandle th, NodeInfo node, const char* name, uint32_t iftype, TopoStatusType status,
                          ipAddr_t addr, ipAddr_t mask, int llalen, const Octet* lla, uint32_t snmpstate) {
    IfInfo ifp = interfaceWithId(th, name, iftype, status, addr, mask, llalen, lla, snmpstate, false);
    if (ifp) attachInterface(node, ifp);
    return ifp;
}

// ---- interface chain ---------------------------------------------------------------------

void attachInterface(NodeInfo node, IfInfo ifp) {
    // Appends at the end of the chain, keeping the order of attachment: with A and B present, C
    // gets if_prev = B and B gets if_next = C. The walk makes each append proportional to the
    // chain's length. The interface must not be in another chain, because its links are
    // overwritten.
    ifp->if_next = nullptr;
    ifp->if_node = node;
    ifp->if_nodeid = node->node_obj.obj_id;
    if (!node->node_ifs || node->node_ifcnt == 0) {
        node->node_ifs = ifp;
        ifp->if_prev = nullptr;
    } else {
        IfInfo last = node->node_ifs;
        while (last->if_next) last = last->if_next;
        last->if_next = ifp;
        ifp->if_prev = last;
    }
    ifp->if_obj.obj_mflags |= TOPO_CHG_IF_NODEID;
    node->node_ifcnt++;
    node->node_obj.obj_mflags |= TOPO_CHG_NODE_IFLIST;
}

// Unlinks the interface without freeing it. Its own if_next, if_prev and if_node keep their old
// values until attachInterface sets them again.
void detachInterface(IfInfo ifp) {
    NodeInfo node = ifp ? ifp->if_node : nullptr;
    if (!node) return;
    if (ifp->if_prev)
        ifp->if_prev->if_next = ifp->if_next;
    else if (node->node_ifs == ifp)
        node->node_ifs = ifp->if_next;
    if (ifp->if_next) ifp->if_next->if_prev = ifp->if_prev;
    // The test keeps the count from going below zero.
    if (node->node_ifcnt) node->node_ifcnt--;
    node->node_obj.obj_mflags |= TOPO_CHG_NODE_IFLIST;
}

// The match is by object id, not by address, so a copy of an interface can be used to find the
// linked record it was taken from.
IfInfo findNodeInterface(IfInfo record, NodeInfo node) {
    if (!record || !node) return nullptr;
    for (IfInfo p = node->node_ifs; p; p = p->if_next)
        if (p->if_obj.obj_id == record->if_obj.obj_id) return p;
    return nullptr;
}

// ---- copies ---------------------------------------------------------------------------------

TopoInfo copyTopoInfo(TopoInfo ti) { return ti ? duplicate(ti) : nullptr; }

// The copy owns its name, label and comments and is released with freeNetwork; its other fields,
// obj_th included, keep the source's values.
Network copyNetwork(Network net) {
    if (!net) return nullptr;
    Network c = duplicate(net);
    copyCommonStrings(&c->net_obj, &net->net_obj);
    return c;
}

Segment copySegment(Segment seg) {
    if (!seg) return nullptr;
    Segment c = duplicate(seg);
    copyCommonStrings(&c->seg_obj, &seg->seg_obj);
    // The copy is not tied to a network record in memory; seg_netid still names the network by id.
    c->seg_net = nullptr;
    return c;
}

IfInfo copyInterface(IfInfo ifp) {
    if (!ifp) return nullptr;
    IfInfo c = duplicate(ifp);
    copyCommonStrings(&c->if_obj, &ifp->if_obj);
    c->if_alias = copyOrNull(ifp->if_alias);
    // A copy belongs to no chain, and links left from the source would lead into records it does
    // not own. copyNode sets if_node and the chain links again for its own copies.
    c->if_seg = nullptr;
    c->if_net = nullptr;
    c->if_node = nullptr;
    c->if_next = nullptr;
    c->if_prev = nullptr;
    return c;
}

// Makes a deep copy whose interfaces are copies as well, to be released with freeNodeCopy.
NodeInfo copyNode(NodeInfo node) {
    if (!node) return nullptr;
    NodeInfo c = duplicate(node);
    copyCommonStrings(&c->node_obj, &node->node_obj);
    c->node_sysdescr = copyOrNull(node->node_sysdescr);
    c->node_syslocation = copyOrNull(node->node_syslocation);
    c->node_syscontact = copyOrNull(node->node_syscontact);
    c->node_zvqsystemname = copyOrNull(node->node_zvqsystemname);
    c->node_zvqclustrelname = copyOrNull(node->node_zvqclustrelname);
    c->node_zvqprocname = copyOrNull(node->node_zvqprocname);
    // The auxiliary items are not copied. Clearing the pointer keeps the copy from sharing the
    // list that freeNode releases with the original.
    c->node_auxlist = nullptr;
    c->node_ifs = nullptr;
    // The whole chain, to its end.
    IfInfo last = nullptr;
    counter_t count = 0;
    for (IfInfo p = node->node_ifs; p; p = p->if_next) {
        IfInfo ci = copyInterface(p);
        ci->if_node = c;
        ci->if_prev = last;
        if (last)
            last->if_next = ci;
        else
            c->node_ifs = ci;
        last = ci;
        ++count;
    }
    // The count comes from the interfaces actually copied, so chain and count agree in the copy
    // even if they differed in the source.
    c->node_ifcnt = count;
    return c;
}

// ---- frees -----------------------------------------------------------------------------------

void freeTopoInfo(TopoInfo ti) { free(ti); }

void freeNetwork(Network net) {
    if (!net) return;
    freeCommonStrings(&net->net_obj);
    free(net);
}

void freeSegment(Segment seg) {
    if (!seg) return;
    // The hook runs first, while the segment and its strings are still intact.
    if (chkSegListPtr) chkSegListPtr(seg, chkSegListPtrAbort);
    freeCommonStrings(&seg->seg_obj);
    free(seg);
}

static void freeInterfaceStrings(IfInfo ifp) {
    freeCommonStrings(&ifp->if_obj);
    freeString(ifp->if_alias);
}

// Does not unlink the interface. If its node lives on, detachInterface has to come first, or the
// node's chain would lead to freed memory.
void freeInterface(IfInfo ifp) {
    if (!ifp) return;
    if (chkIfListPtr) chkIfListPtr(ifp);
    freeInterfaceStrings(ifp);
    free(ifp);
}

// For copies: the same release without the hook.
void freeInterfaceCopy(IfInfo ifp) {
    if (!ifp) return;
    freeInterfaceStrings(ifp);
    free(ifp);
}

static void freeNodeStrings(NodeInfo node) {
    freeCommonStrings(&node->node_obj);
    freeString(node->node_sysdescr);
    freeString(node->node_syslocation);
    freeString(node->node_syscontact);
    freeString(node->node_zvqsystemname);
    freeString(node->node_zvqclustrelname);
    freeString(node->node_zvqprocname);
}

void freeNode(NodeInfo node) {
    if (!node) return;
    IfInfo p = node->node_ifs;
    // The head is cleared before the loop, so a hook run by freeInterface finds no chain on the
    // node instead of one with freed members. The node itself stays valid until the loops are
    // done.
    node->node_ifs = nullptr;
    while (p) {
        // The link is read before the interface is freed, since it lives inside it.
        IfInfo next = p->if_next;
        freeInterface(p);
        p = next;
    }
    for (TopoAuxItem item = node->node_auxlist; item;) {
        TopoAuxItem next = item->next;
        free(item);
        item = next;
    }
    node->node_auxlist = nullptr;
    freeNodeStrings(node);
    free(node);
}

// No hook runs here, and the auxiliary list is not walked because copyNode leaves it null.
void freeNodeCopy(NodeInfo node) {
    if (!node) return;
    IfInfo p = node->node_ifs;
    node->node_ifs = nullptr;
    while (p) {
        IfInfo next = p->if_next;
        freeInterfaceCopy(p);
        p = next;
    }
    freeNodeStrings(node);
    free(node);
}

// ---- hooks -------------------------------------------------------------------------------------

void setIfFreeCheck(TopoIfFreeCheck fn) { chkIfListPtr = fn; }
void setSegFreeCheck(TopoSegFreeCheck fn) { chkSegListPtr = fn; }
// Stored apart from the hook and read at each freeSegment call, so it can be changed while the
// hook stays in place.
void setSegFreeCheckArg(void* arg) { chkSegListPtrAbort = arg; }

// ---- labels -------------------------------------------------------------------------------------

const char* topoInfoName(TopoInfo) { return "IP Internet"; }

// The result points into the record, so it is valid until the label or name is replaced or the
// record is freed.
const char* networkLabel(Network net) {
    if (!net) return "";
    if (!empty(net->net_obj.obj_label)) return net->net_obj.obj_label;
    return net->net_obj.obj_name ? net->net_obj.obj_name : "";
}

const char* segmentLabel(Segment seg) {
    if (!seg) return "";
    if (!empty(seg->seg_obj.obj_label)) return seg->seg_obj.obj_label;
    const char* name = seg->seg_obj.obj_name;
    if (!name) return "";
    const char* dot = strrchr(name, '.');
    // "10.1.0.0.Segment3" is shown as "Segment3". A name that ends in a dot, such as "lab.", is
    // shown whole, since nothing follows the dot.
    return dot && dot[1] ? dot + 1 : name;
}

const char* nodeShortName(NodeInfo node) {
    // Names are cut in this one static buffer, so a later call overwrites an earlier result;
    // callers that need two names at once must copy the first.
    static char buffer[TOPO_MAX_STRING + 1];
    if (!node) return "";
    if (!empty(node->node_obj.obj_label)) return node->node_obj.obj_label;
    const char* name = node->node_obj.obj_name ? node->node_obj.obj_name : "";
    snprintf(buffer, sizeof buffer, "%s", name);
    if (strspn(buffer, "0123456789.") == strlen(buffer)) return buffer;
    if (char* dot = strchr(buffer, '.')) *dot = '\0';
    return buffer;
}

// The first usable source wins: label, name, IP address, physical address, object id. The result
// may lie in the record or in a shared buffer, so it should be used or copied at once.
const char* interfaceLabel(IfInfo ifp) {
    static char buffer[512];
    if (!ifp) return "";
    Obj o = &ifp->if_obj;
    // An unprintable label leads straight to the address; the name is not tried.
    if (!empty(o->obj_label)) return printable(o->obj_label) ? o->obj_label : formatIpAddress(o->obj_addr);
    if (!empty(o->obj_name)) {
        if (!printable(o->obj_name)) return formatIpAddress(o->obj_addr);
        // strtok_r writes terminators into its input, so it works on this copy and leaves the
        // record's name unchanged.
        char words[256];
        snprintf(words, sizeof words, "%s", o->obj_name);
        char* save = nullptr;
        // Only the first word is shown: "eth0; uplink" gives "eth0". A name of nothing but
        // separators has no first word and falls through to the address.
        const char* first = strtok_r(words, " \t\n;", &save);
        if (first) {
            // This one first word is too general to stand alone, so the second word is kept with
            // it when there is one.
            if (strcmp(first, "Vorlex") == 0) {
                const char* second = strtok_r(nullptr, " \t\n;", &save);
                if (second)
                    snprintf(buffer, sizeof buffer, "Vorlex %s", second);
                else
                    snprintf(buffer, sizeof buffer, "Vorlex");
            } else {
                snprintf(buffer, sizeof buffer, "%s", first);
            }
            return buffer;
        }
    }
    if (o->obj_addr) return formatIpAddress(o->obj_addr);
    if (ifp->if_physaddr_len)
        return formatHexBytes(ifp->if_physaddr, static_cast<int>(ifp->if_physaddr_len));
    return formatInt(static_cast<int>(o->obj_id));
}

}  // extern "C"
