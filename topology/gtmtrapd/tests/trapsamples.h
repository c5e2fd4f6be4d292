// Decoded topology traps for the conversion and transport tests, built
// variable by variable, and the agent model's variable names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gtmtrapconv.h"

namespace traptest {

// The variable of a table's column: 1.3.6.1.4.1.2.5.3.a.b.1.column.
std::vector<ObjectID> column(int a, int b, int col);
// The arcs of each table's subtree.
struct Arcs {
    int a, b;
};
constexpr Arcs VERTEX{1, 1}, SAP{1, 2}, SCONN{2, 1}, ULCONN{2, 2}, ARC{3, 1}, ULARC{3, 2}, GRAPH{4, 1},
    MAGRAPH{4, 2}, AAGRAPH{4, 3}, MEMBERS{4, 4}, ADDMEMBERS{4, 5}, ADDGRAPH{4, 6};
inline std::vector<ObjectID> column(Arcs t, int col) { return column(t.a, t.b, col); }

class DecodedTrap {
public:
    explicit DecodedTrap(uint32_t specific, int generic = 6);
    DecodedTrap& integer(const std::vector<ObjectID>& oid, int32_t value);
    DecodedTrap& octets(const std::vector<ObjectID>& oid, const std::string& value);
    DecodedTrap& objectId(const std::vector<ObjectID>& oid, const std::vector<ObjectID>& value);
    // A variable of any type tag with the given raw length and no value.
    DecodedTrap& typed(const std::vector<ObjectID>& oid, int type, int valLen);

    snmp_trap_infoEMS trap;
    std::vector<SnmpVarBindEMS> vars;

private:
    SnmpVarBindEMS& add(const std::vector<ObjectID>& oid, int type);
};

// The text of a row string, "<null>" for none.
std::string text(const OctetString* s);

// Runs a conversion the way the transport does: the strings go to the
// entry or are deleted, the kinds start again. The entry is the caller's.
struct Converted {
    bool consumed = false;
    Entry* entry = nullptr;
    gtmReturnCode error = 0;
};
Converted convert(const DecodedTrap& t);

}  // namespace traptest
