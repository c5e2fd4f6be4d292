/*
 * Serves scoped reads of the naming tree: a request may give only part of an index, and the rows
 * handed out are those at or below the node that part names. first() resets the state, picks the
 * table's level scheme and finds that node; next() then resumes a depth-first walk whose place is
 * kept on an explicit stack of sibling cursors. Index values met on the way down gather in slots,
 * and build() copies them into one reused Entry, so a row lasts only until the following call. The
 * stack keeps raw list cells between calls, so the tree's lists must not change during a walk.
 */
#include "gtmgetscoped.h"

#include <cstring>

namespace {

constexpr rdnAttr7603Type NONE = ROOT_RDN;
// The scheme tables are read by level - 1, then by alternative; NONE marks an alternative that
// does not exist, which descend() skips.
const rdnAttr7603Type kVertexScheme[2][2] = {{VERTEX_PROTOCOL_RDN, NONE}, {VERTEX_NAME_RDN, NONE}};
const rdnAttr7603Type kConnScheme[3][2] = {
    {GRAPH_PROTOCOL_RDN, VERTEX_PROTOCOL_RDN}, {GRAPH_NAME_RDN, VERTEX_NAME_RDN}, {SIMPLE_CONN_INDEX_RDN, NONE}};
// An arc's path finishes one end (protocol, name) before it starts the other, which is not the
// order of the index slots; slotOf() translates.
const rdnAttr7603Type kArcScheme[5][2] = {{GRAPH_PROTOCOL_RDN, VERTEX_PROTOCOL_RDN},
                                          {GRAPH_NAME_RDN, VERTEX_NAME_RDN},
                                          {GRAPH_PROTOCOL_RDN, VERTEX_PROTOCOL_RDN},
                                          {GRAPH_NAME_RDN, VERTEX_NAME_RDN},
                                          {ARC_INDEX_RDN, NONE}};
const rdnAttr7603Type kGraphScheme[2][2] = {{GRAPH_PROTOCOL_RDN, NONE}, {GRAPH_NAME_RDN, NONE}};

bool isConn(tableIds t) { return t == simpleConnTableId || t == ulConnectionTableId; }
bool isArc(tableIds t) { return t == arcTableId || t == ulArcTableId; }
// A vertex protocol is handled as a number and a graph protocol as a string, although both use the
// same slot. child() and store() both rely on this test to pick the member.
bool numeric(rdnAttr7603Type k) { return k == VERTEX_PROTOCOL_RDN || k == SIMPLE_CONN_INDEX_RDN || k == ARC_INDEX_RDN; }

// One bit for each index slot of the table: 0x7 for three, 0x1F for five, 0x3 for two.
attributeBitmap indexMask(tableIds t) { return isConn(t) ? 0x7 : isArc(t) ? 0x1F : 0x3; }

}  // namespace

GetScoped::GetScoped(AvaComponent* r) : root(r) {
    memset(slots, 0, sizeof slots);
}

GetScoped::~GetScoped() {
    while (top >= 0) pop();
    release();
}

// Zeroes the row without deleting any string it refers to, and clears the mask too, so that no bit
// vouches for a zeroed field.
void GetScoped::release() {
    memset(&current.getRow(), 0, sizeof(rowType));
    current.setValidAttributes(0);
}

// Binding and level go back to those of the frame below; when the last frame goes they keep their
// old values, which first() resets.
void GetScoped::pop() {
    top--;
    if (top >= 0) {
        binding = stack[top].binding;
        level = stack[top].level;
    }
}

int GetScoped::slotOf(int l) const {
    if (isConn(tableId)) return l - 1;
    if (isArc(tableId)) {
        // Entry 0 is filler, as levels start at 1. Level 2, the first end's name, goes to slot 2,
        // and level 3, the second end's protocol, goes to slot 1.
        static const int arcSlots[6] = {0, 0, 2, 1, 3, 4};
        return arcSlots[l];
    }
    return l == 1 ? 0 : 1;
}

// The binding after one more step down. For an arc the first protocol gives a plain vertex or
// graph binding, and the second combines it: GRAPH_NAME_BINDING followed by a vertex protocol
// becomes ARC_GRAPH_VERTEX_NAME_BINDING. Names and indexes leave the binding as it is.
nameBinding7603Type GetScoped::computeNameBinding(rdnAttr7603Type kind, nameBinding7603Type b) const {
    bool arc = isArc(tableId);
    if (kind == VERTEX_PROTOCOL_RDN) {
        if (b == VERTEX_NAME_BINDING) return arc ? ARC_VERTEX_VERTEX_NAME_BINDING : VERTEX_NAME_BINDING;
        if (b == GRAPH_NAME_BINDING) return arc ? ARC_GRAPH_VERTEX_NAME_BINDING : VERTEX_NAME_BINDING;
        return isConn(tableId) ? SIMPLE_CONN_VERTEX_NAME_BINDING : VERTEX_NAME_BINDING;
    }
    if (kind == GRAPH_PROTOCOL_RDN) {
        if (b == GRAPH_NAME_BINDING || b == VERTEX_NAME_BINDING) {
            if (arc) return b == VERTEX_NAME_BINDING ? ARC_VERTEX_GRAPH_NAME_BINDING : ARC_GRAPH_GRAPH_NAME_BINDING;
            return VERTEX_NAME_BINDING;
        }
        return isConn(tableId) ? SIMPLE_CONN_GRAPH_NAME_BINDING : GRAPH_NAME_BINDING;
    }
    return b;
}

AvaComponent* GetScoped::child(AvaComponent* node, rdnAttr7603Type kind, const gtmSlot& value) {
    int status = SEARCH_LOOKUP;
    SchemeComponent* s = NameTree::searchRdnInSchemeLst(node, kind, &status);
    if (s == nullptr) return nullptr;
    // The status is passed by address, so it is set afresh for the second search; in the end the
    // status, not just the pointer, decides whether the value was found.
    status = SEARCH_LOOKUP;
    AvaComponent* a = numeric(kind) ? NameTree::searchRdnInAvaLst(s, value.num, &status)
                                    : NameTree::searchRdnInAvaLst(s, value.str, &status);
    return status == SEARCH_FOUND ? a : nullptr;
}

// Walks one end, protocol then name, as far as the mask allows, recording level, slots and binding
// on the way. Status 1 means both were found, 2 that the mask stopped the walk early and the node
// reached is the scope, 0 that a given value was not found. A name bit without its protocol bit
// has no effect.
AvaComponent* GetScoped::endpointStep(AvaComponent* node, attributeBitmap mask, attributeBitmap protocolBit,
                                      attributeBitmap nameBit, bool graph, const rowType& row, int protocolSlot,
                                      int nameSlot, int& status, const char* place) {
    status = 2;
    if (!(mask & protocolBit)) return node;
    rdnAttr7603Type pk = graph ? GRAPH_PROTOCOL_RDN : VERTEX_PROTOCOL_RDN;
    AvaComponent* p = child(node, pk, row.slot[protocolSlot]);
    if (p == nullptr) {
        status = 0;
        GtmForwardError(place);
        return nullptr;
    }
    level++;
    slots[protocolSlot] = row.slot[protocolSlot];
    binding = computeNameBinding(pk, binding);
    if (!(mask & nameBit)) return p;
    AvaComponent* n = child(p, graph ? GRAPH_NAME_RDN : VERTEX_NAME_RDN, row.slot[nameSlot]);
    if (n == nullptr) {
        status = 0;
        GtmForwardError(place);
        return nullptr;
    }
    level++;
    slots[nameSlot] = row.slot[nameSlot];
    status = 1;
    return n;
}

AvaComponent* GetScoped::findScope(Entry& request) {
    attributeBitmap mask = request.getValidAttributes();
    const rowType& row = request.getRow();
    nameBinding7603Type b = request.getNameBinding();
    int status = 0;
    const char* vplace = "GetScoped::findVertexScope";
    const char* gplace = "GetScoped::findGraphScope";
    switch (tableId) {
    case vertexTableId:
    case sapTableId: return endpointStep(root, mask, 0x1, 0x2, false, row, 0, 1, status, vplace);
    case graphTableId:
    case membersTableId:
    case maGraphTableId:
    case aaGraphTableId:
    case addGraphTableId:
    case addMembersTableId: return endpointStep(root, mask, 0x1, 0x2, true, row, 0, 1, status, gplace);
    case simpleConnTableId:
    case ulConnectionTableId: {
        bool g = b == SIMPLE_CONN_GRAPH_NAME_BINDING;
        AvaComponent* n = endpointStep(root, mask, 0x1, 0x2, g, row, 0, 1, status, g ? gplace : vplace);
        // The index counts only below a complete end; with a partial end the node already reached
        // stays the scope.
        if (n != nullptr && status == 1 && (mask & 0x4)) {
            n = child(n, SIMPLE_CONN_INDEX_RDN, row.slot[2]);
            if (n != nullptr) {
                level++;
                slots[2] = row.slot[2];
            }
        }
        if (GtmGetError() != 0) GtmForwardError("GetScoped::findSimpleConnScope");
        return n;
    }
    case arcTableId:
    case ulArcTableId: {
        // Each end is a graph or a vertex independently, so the four arc bindings are split into
        // one flag for each end.
        bool ga = b == ARC_GRAPH_GRAPH_NAME_BINDING || b == ARC_GRAPH_VERTEX_NAME_BINDING;
        bool gz = b == ARC_GRAPH_GRAPH_NAME_BINDING || b == ARC_VERTEX_GRAPH_NAME_BINDING;
        // The first end uses mask bits 0x1 and 0x4 with slots 0 and 2, the second 0x2 and 0x8 with
        // slots 1 and 3.
        AvaComponent* n = endpointStep(root, mask, 0x1, 0x4, ga, row, 0, 2, status, ga ? gplace : vplace);
        if (n != nullptr && status == 1) {
            n = endpointStep(n, mask, 0x2, 0x8, gz, row, 1, 3, status, gz ? gplace : vplace);
            if (n != nullptr && status == 1 && (mask & 0x10)) {
                n = child(n, ARC_INDEX_RDN, row.slot[4]);
                if (n != nullptr) {
                    level++;
                    slots[4] = row.slot[4];
                }
            }
        }
        if (GtmGetError() != 0) GtmForwardError("GetScoped::findArcScope");
        return n;
    }
    default: return nullptr;
    }
}

void GetScoped::store(const Frame& f) {
    const AvaComponent* a = static_cast<const AvaComponent*>(f.current->elementPtr);
    int s = slotOf(f.level);
    if (numeric(f.kind)) slots[s].num = f.kind == VERTEX_PROTOCOL_RDN ? a->value.vertexProtocol : a->value.indexId;
    else slots[s].str = f.kind == GRAPH_PROTOCOL_RDN ? a->value.graphProtocol : a->value.name;
}

bool GetScoped::descend(AvaComponent* node, int l, nameBinding7603Type b) {
    if (l > levels) return false;
    // One walk of the node's schemes finds both alternatives of the level:
    // most nodes the walk passes hold neither, and each walk is a chain of
    // cache misses.
    const rdnAttr7603Type* kinds = scheme[l - 1];
    SchemeComponent* found[2] = {nullptr, nullptr};
    for (ObjectListElement* c = node->schemeLst.firstCell(); c != nullptr; c = c->next) {
        auto* s = static_cast<SchemeComponent*>(c->elementPtr);
        for (int k = 0; k < 2; k++)
            if (kinds[k] != NONE && s->attr == kinds[k] && found[k] == nullptr) found[k] = s;
    }
    bool pushed = false;
    for (int k = 0; k < 2; k++) {
        SchemeComponent* s = found[k];
        if (s == nullptr || s->avaLst.firstCell() == nullptr || top + 1 >= STACK_ROOM) continue;
        // The second alternative is pushed last and so is walked first: where both exist, vertices
        // come before graphs. An arc walk needs at most seven frames, two for each protocol level
        // and one for each other level.
        stack[++top] = Frame{computeNameBinding(kinds[k], b), s->avaLst.firstCell(), l, kinds[k]};
        pushed = true;
    }
    return pushed;
}

// Moves to the next complete index from the current stack; false when the
// walk is over.
bool GetScoped::advance() {
    for (;;) {
        // An exhausted list uncovers either its parent, whose subtree is now done and which moves
        // on, or the untouched other alternative of the same level, which keeps its first cell.
        while (top >= 0 && stack[top].current == nullptr) {
            int was = stack[top].level;
            pop();
            if (top < 0) return false;
            // The other alternative of the same level starts where it is.
            if (stack[top].level < was) stack[top].current = stack[top].current->next;
        }
        if (top < 0) return false;
        Frame& f = stack[top];
        // The next sibling is wanted soon: its node is fetched while this
        // one is walked.
        if (f.current->next != nullptr) __builtin_prefetch(f.current->next->elementPtr);
        binding = f.binding;
        level = f.level;
        store(f);
        // The cursor stays on the delivered cell, because next() still reads the instance from it
        // before moving on.
        if (f.level == levels) return true;
        AvaComponent* node = static_cast<AvaComponent*>(f.current->elementPtr);
        if (!descend(node, f.level + 1, f.binding)) f.current = f.current->next;
    }
}

Entry* GetScoped::build(nameBinding7603Type b) {
    release();
    current.setTableId(tableId);
    current.setNotifId(gtmGet);
    current.setNameBinding(b);
    for (int i = 0; i < SLOTS; i++) current.getRow().slot[i] = slots[i];
    current.setValidAttributes(indexMask(tableId));
    return &current;
}

// Leaves index and instance null when the table is not handled or the scope is not found. tableId,
// level, binding and slots must be set before findScope(), which reads or extends them.
void GetScoped::first(Entry& request, Entry*& index, Top*& instance) {
    while (top >= 0) pop();
    release();
    index = nullptr;
    instance = nullptr;
    tableId = request.getTableId();
    level = 0;
    binding = INVALID_NAME_BINDING;
    memset(slots, 0, sizeof slots);
    switch (tableId) {
    case vertexTableId:
    case sapTableId: scheme = kVertexScheme, levels = 2; break;
    case simpleConnTableId:
    case ulConnectionTableId: scheme = kConnScheme, levels = 3; break;
    case arcTableId:
    case ulArcTableId: scheme = kArcScheme, levels = 5; break;
    case graphTableId:
    case membersTableId:
    case maGraphTableId:
    case aaGraphTableId:
    case addGraphTableId:
    case addMembersTableId: scheme = kGraphScheme, levels = 2; break;
    default: return;
    }
    AvaComponent* node = findScope(request);
    if (node == nullptr) return;
    // The request named a complete index, so there is one row and nothing is pushed; a later
    // next() finds the stack empty and returns null.
    if (level >= levels) {
        instance = node->instance;
        index = build(binding);
        return;
    }
    if (!descend(node, level + 1, binding)) return;
    next(index, instance);
}

void GetScoped::next(Entry*& index, Top*& instance) {
    index = nullptr;
    instance = nullptr;
    release();
    if (top < 0 || !advance()) return;
    Frame& f = stack[top];
    instance = static_cast<AvaComponent*>(f.current->elementPtr)->instance;
    index = build(f.binding);
    // Stepping past the delivered cell here lets the next call start with advance(); a null cursor
    // is popped there.
    f.current = f.current->next;
}
