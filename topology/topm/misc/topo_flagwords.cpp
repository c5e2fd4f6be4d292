// The words of the flag bits of each kind, as printing and the topology
// event texts show them. Every word starts with a blank.
#include <cstring>

#include "topo_print.h"

namespace {

// Shared by all the functions here that build a list of words. The returned pointer is this
// buffer, so the next such call overwrites the text; copy it if it must last.
char words[512];

struct Bit {
    flag_t bit;
    const char* word;
};

void add(const char* word) {
    size_t used = strlen(words);
    size_t n = strlen(word);
    // A word is added whole, with its terminator, or left out. With 500 bytes used, a word of 11
    // characters still fits and one of 12 does not.
    if (used + n < sizeof words) memcpy(words + used, word, n + 1);
}

template <size_t N>
void addBits(flag_t flags, const Bit (&bits)[N]) {
    // The words come out in table order, which need not be the order of the bits.
    for (const Bit& b : bits)
        if (flags & b.bit) add(b.word);
}

// These four low bits mean the same in all records. Higher bits depend on the kind of record: 0x10
// is BUS_SEG on a segment, CONNECTOR on a node and SERIAL_NETWORK on a network.
const Bit commonBits[] = {{0x1, " REMOVED"}, {0x2, " USER_ADDED"}, {0x4, " LAYOUT_OFF"}, {0x8, " USE_XY"}};

const char* kindWord(flag_t kind) {
    // Three bits form one number, not separate flags: 0x30 is TOKEN_RING, not a bus and a star.
    // The values 0 and 0x70 give no word.
    switch (kind & 0x70) {
        case 0x10: return " BUS_SEG";
        case 0x20: return " STAR_SEG";
        case 0x30: return " TOKEN_RING";
        case 0x40: return " FDDI_RING";
        case 0x50: return " SERIAL_SEG";
        case 0x60: return " CONTAINER_SEG";
        default: return "";
    }
}

// Clears the buffer, so it has to run before any other word is added.
void startWith(const obj_struct& o) {
    words[0] = '\0';
    addBits(o.obj_flags, commonBits);
}

}  // namespace

const char* commonFlagWords(Obj record) {
    words[0] = '\0';
    if (record != nullptr) addBits(record->obj_flags, commonBits);
    return words;
}

// Returns a constant, which later calls do not overwrite, unlike the flag word lists.
const char* segKindWord(flag_t kindBits) {
    return kindWord(kindBits);
}

const char* ifFlagWords(IfInfo iface) {
    words[0] = '\0';
    if (iface == nullptr) return words;
    flag_t f = iface->if_obj.obj_flags;
    startWith(iface->if_obj);
    if (f & 0x100) add(" SEGMENT_HUB");
    // An interface of the container kind gets no connection word; it is marked by CONTAINER_SEG
    // and, at the end, COMPOUNDPORTS.
    bool container = (f & 0x70) == 0x60;
    if (!container) {
        // Again a number in two bits: 0x600 is NOT_CONNECTED, not a mix of 0x200 and 0x400. Zero
        // has a word of its own, CONNECTED.
        switch (f & 0x600) {
            case 0x000: add(" CONNECTED"); break;
            case 0x200: add(" CONNECTED_TO_NET"); break;
            case 0x400: add(" CONNECTED_TO_SEG"); break;
            default: add(" NOT_CONNECTED"); break;
        }
    }
    add(kindWord(f));
    static const Bit more[] = {{0x800, " INVISIBLE"}, {0x1000, " RIZERI_MADE"}, {0x2000, " DONT_PING"},
                               {0x4000, " ADMIN_DOWN"}};
    addBits(f, more);
    // These come from a second word. Its bit 0x2 is left out here; the detailed listing shows it
    // as DORMANT beside the status.
    if (iface->if_boolfields & 0x1) add(" HSRP");
    if (iface->if_boolfields & 0x4) add(" ISDNBackup");
    if (container) add(" COMPOUNDPORTS");
    return words;
}

const char* nodeFlagWords(NodeInfo node) {
    words[0] = '\0';
    if (node == nullptr) return words;
    flag_t f = node->node_obj.obj_flags;
    // A node's bits are spread over two words, and the same value differs between them: 0x40 is
    // STAR_HUB in the first and IS_SNMPSHARE in the second.
    flag_t f2 = node->node_flags2;
    startWith(node->node_obj);
    static const Bit bits[] = {{0x10, " CONNECTOR"},   {0x20, " GATEWAY"},     {0x40, " STAR_HUB"},
                               {0x100, " IS_SMART_CONN"}, {0x80, " IS_BRIDGE"}, {0x2000, " IS_MIDLMNG"},
                               {0x4000, " IS_ZEV"},    {0x8000, " IS_SYSMON"}, {0x1000, " IS_ZR6000"},
                               {0x400, " IS_DAZ"},     {0x800, " IS_SIATARN"}};
    addBits(f, bits);
    if (f2 & 0x2) add(" HAS_SERIAL");
    if (f & 0x200) add(" IS_UNNUMBERED");
    if (f2 & 0x40) add(" IS_SNMPSHARE");
    if (f2 & 0x80) add(" IS_VESK");
    return words;
}

const char* segFlagWords(Segment seg) {
    words[0] = '\0';
    if (seg == nullptr) return words;
    startWith(seg->seg_obj);
    add(kindWord(seg->seg_obj.obj_flags));
    return words;
}

const char* netFlagWords(Network net) {
    words[0] = '\0';
    if (net == nullptr) return words;
    startWith(net->net_obj);
    static const Bit bits[] = {{0x10, " SERIAL_NETWORK"}, {0x80, " CONTAINER_NETWORK"}, {0x40, " UNREACHABLE_NETWORK"}};
    addBits(net->net_obj.obj_flags, bits);
    return words;
}

const char* topoFlagWords(TopoInfo topo) {
    words[0] = '\0';
    if (topo == nullptr) return words;
    startWith(topo->topo_obj);
    static const Bit bits[] = {{0x10000, " READONLY"},        {0x20000, " LOAD_IN_PROGRESS"},
                               {0x40000, " TOPOLOGY_LOADED"}, {0x80000, " AUTO-CREATE_OBJS"},
                               {0x100000, " DELAY_FLUSH"}};
    addBits(topo->topo_obj.obj_flags, bits);
    return words;
}

// No leading blank here, because the word fills a column of its own. Two kinds share NODES, and an
// unknown kind gives an empty text.
const char* topoClassWord(int kind) {
    switch (kind) {
        case 0: return "TOPOINFO";
        case 1: return "NETWORKS";
        case 2: return "SEGMENTS";
        case 3:
        case 4: return "NODES";
        default: return "";
    }
}
