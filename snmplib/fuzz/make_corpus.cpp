// Writes the seed corpus of the message decoder: one file per message shape,
// each a sound message from our own encoder. Run again when the wire form
// changes:
//   snmp_make_corpus snmplib/fuzz/corpus
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qzsnmp.h"

namespace {

// Set once by main before the first save; both overloads of save build on it.
std::string dir;

void save(const char* name, const uint8_t* p, int n) {
    std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    fwrite(p, 1, static_cast<size_t>(n), f);
    fclose(f);
}

// Encodes the PDU and hands the bytes to the overload above. The PDU stays the caller's, so main
// can alter it and save it again as another seed before freeing it. len goes in as the buffer's
// room and comes out as the message length.
void save(const char* name, QZsnmpPdu* pdu) {
    uint8_t buf[4500];
    int len = sizeof buf;
    if (snmp_build(nullptr, pdu, buf, &len) == 0)
        save(name, buf, len);
    else
        fprintf(stderr, "could not encode %s\n", name);
}

// The community is copied to the heap with its terminating zero, but the length leaves the zero
// out: "public" gives length 6 in a block of 7 bytes. Because of calloc, fields not set here start
// as 0 or null, including the binding list that add appends to.
QZsnmpPdu* pduOf(int command, const char* community) {
    QZsnmpPdu* p = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
    p->command = command;
    p->request_id = 0x1234;
    p->community_length = static_cast<uint32_t>(strlen(community));
    p->community = static_cast<uint8_t*>(malloc(p->community_length + 1));
    memcpy(p->community, community, p->community_length + 1);
    return p;
}

// The copy outlives the vector, which in many calls is a temporary built from a braced list.
ObjectID* oidCopy(const std::vector<ObjectID>& o) {
    ObjectID* c = static_cast<ObjectID*>(malloc(o.size() * sizeof(ObjectID)));
    memcpy(c, o.data(), o.size() * sizeof(ObjectID));
    return c;
}

// len is the binding's val_len in the unit of its type, bytes the memory to copy: 1 and 4 for an
// integer, 10 and 10 * sizeof(ObjectID) for an identifier of ten arcs. The two must agree, as
// nothing here checks them. With bytes 0 the value pointer stays null.
void add(QZsnmpPdu* pdu, std::vector<ObjectID> name, uint8_t type, const void* value, uint32_t len,
         size_t bytes) {
    QZsnmpVarBind* v = static_cast<QZsnmpVarBind*>(calloc(1, sizeof(QZsnmpVarBind)));
    v->oid = oidCopy(name);
    v->oid_length = static_cast<uint32_t>(name.size());
    v->type = type;
    v->val_len = len;
    if (bytes) {
        v->val.string = static_cast<uint8_t*>(malloc(bytes));
        memcpy(v->val.string, value, bytes);
    }
    // t points at the link to fill, not at a binding, so an empty list needs no case of its own.
    // Bindings keep the order of the add calls, which error_index depends on.
    QZsnmpVarBind** t = &pdu->variables;
    while (*t) t = &(*t)->next_variable;
    *t = v;
}

const std::vector<ObjectID> kSysDescr = {1, 3, 6, 1, 2, 1, 1, 1, 0};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    dir = argv[1];
    // big has all 32 bits set: -1 as a signed number, 4294967295 when taken as unsigned, the top
    // value of a counter.
    int32_t i32 = -5, big = static_cast<int32_t>(0xFFFFFFFFu), ticks = 8640000;
    const uint8_t ip[4] = {127, 0, 0, 1};
    const char text[] = "Linux test 6.1 x86_64";
    const uint8_t opaque[] = {0x9F, 0x78, 0x04, 0x3F, 0x80, 0, 0};
    const ObjectID objid[] = {1, 3, 6, 1, 4, 1, 8072, 3, 2, 10};

    QZsnmpPdu* get = pduOf(QZSNMP_GET_REQ, "public");
    add(get, kSysDescr, QZASN_NULL, nullptr, 0, 0);
    save("get_request", get);
    // The same PDU serves again: it keeps its first binding and gains a second, so this seed asks
    // for two names.
    get->command = QZSNMP_GETNEXT_REQ;
    add(get, {1, 3, 6, 1, 2, 1, 2, 2, 1, 2}, QZASN_NULL, nullptr, 0, 0);
    save("getnext_two", get);
    QZsnmpFreePdu(get);

    QZsnmpPdu* rsp = pduOf(QZSNMP_GET_RSP, "public");
    // The - 1 leaves the literal's terminating zero out of the value.
    add(rsp, kSysDescr, QZASN_OCTET_STR, text, sizeof text - 1, sizeof text - 1);
    add(rsp, {1, 3, 6, 1, 2, 1, 1, 2, 0}, QZASN_OBJECT_ID, objid, 10, sizeof objid);
    add(rsp, {1, 3, 6, 1, 2, 1, 1, 3, 0}, QZASN_TIMETICKS, &ticks, 1, 4);
    add(rsp, {1, 3, 6, 1, 2, 1, 2, 1, 0}, QZASN_INTEGER, &i32, 1, 4);
    add(rsp, {1, 3, 6, 1, 2, 1, 2, 2, 1, 10, 1}, QZASN_COUNTER, &big, 1, 4);
    add(rsp, {1, 3, 6, 1, 2, 1, 2, 2, 1, 5, 1}, QZASN_GAUGE, &ticks, 1, 4);
    add(rsp, {1, 3, 6, 1, 2, 1, 4, 20, 1, 1, 127, 0, 0, 1}, QZASN_IPADDRESS, ip, 4, 4);
    add(rsp, {1, 3, 6, 1, 4, 1, 2021, 10, 1, 6, 1}, QZASN_OPAQUE, opaque, sizeof opaque, sizeof opaque);
    add(rsp, {1, 3, 6, 1, 2, 1, 1, 4, 0}, QZASN_OCTET_STR, nullptr, 0, 0);
    save("get_response_all_types", rsp);
    // The bindings stay as they were; only the error fields change. Error indexes count from 1 in
    // SNMP, so 2 means the identifier binding, the second one added.
    rsp->error_status = QZSNMP_NOSUCHNAME;
    rsp->error_index = 2;
    save("get_response_error", rsp);
    QZsnmpFreePdu(rsp);

    QZsnmpPdu* set = pduOf(QZSNMP_SET_REQ, "private");
    add(set, {1, 3, 6, 1, 2, 1, 1, 4, 0}, QZASN_OCTET_STR, "admin", 5, 5);
    add(set, {1, 3, 6, 1, 2, 1, 2, 2, 1, 7, 1}, QZASN_UINTEGER, &big, 1, 4);
    save("set_request", set);
    QZsnmpFreePdu(set);

    QZsnmpPdu* trap = pduOf(QZSNMP_TRAP, "public");
    trap->enterprise = oidCopy({1, 3, 6, 1, 4, 1, 4242, 1});
    // Must match the number of arcs in the list above, since the pointer alone carries no length.
    trap->enterprise_length = 8;
    // Copied byte by byte, so the address keeps network order on any host.
    memcpy(&trap->agent_addr, ip, 4);
    trap->generic_type = 6;
    trap->specific_type = 58916871;
    trap->time = 1000;
    add(trap, {1, 3, 6, 1, 2, 1, 2, 2, 1, 1, 2}, QZASN_INTEGER, &i32, 1, 4);
    save("trap", trap);
    // The relay's binding that names the real agent.
    const uint8_t relay[7] = {1, 192, 0, 2, 9, 0, 161};
    // The last two bytes of relay are the port in network order: 0 * 256 + 161 = 161. The 12 is
    // the length of spAgentAddressOID, which is declared without a bound. The trap saved before
    // stays the front part of this one.
    add(trap, std::vector<ObjectID>(spAgentAddressOID, spAgentAddressOID + 12), QZASN_OCTET_STR,
        relay, 7, 7);
    save("trap_relayed", trap);
    QZsnmpFreePdu(trap);

    // Identifier values at their edges: a lone first arc (written as the
    // one byte of the arc) and one of 103 sub-identifiers that fill 506 of
    // the 511 bytes a received identifier may have.
    QZsnmpPdu* ids = pduOf(QZSNMP_GET_RSP, "public");
    const ObjectID lone[] = {1};
    add(ids, {1, 3, 6, 1, 2, 1, 1, 2, 0}, QZASN_OBJECT_ID, lone, 1, sizeof lone);
    // BER packs the first two arcs, 1 and 3, into one byte and needs five bytes for each 32-bit
    // arc of all ones, at 7 bits a byte: 1 + 101 * 5 = 506.
    std::vector<ObjectID> longest(103, 0xFFFFFFFFu);
    longest[0] = 1;
    longest[1] = 3;
    add(ids, {1, 3, 6, 1, 2, 1, 1, 2, 0}, QZASN_OBJECT_ID, longest.data(), 103, 103 * sizeof(ObjectID));
    save("response_oid_edges", ids);
    QZsnmpFreePdu(ids);
    // An identifier value with empty contents, which our encoder never
    // writes: it reads as the one sub-identifier 0.
    const uint8_t emptyOid[] = {0x30, 0x26, 0x02, 0x01, 0x00, 0x04, 0x06, 'p', 'u', 'b', 'l', 'i', 'c',
                                0xA2, 0x19, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00,
                                0x30, 0x0E, 0x30, 0x0C, 0x06, 0x08, 0x2B, 6, 1, 2, 1, 1, 2, 0, 0x06, 0x00};
    save("response_empty_oid_value", emptyOid, sizeof emptyOid);

    // BER lengths above 127 need the long form: the 200-byte community takes one length byte after
    // the prefix (0x81 0xC8), the 300-byte text two (0x82 0x01 0x2C).
    QZsnmpPdu* wide = pduOf(QZSNMP_GET_RSP, std::string(200, 'c').c_str());
    std::string longText(300, 'L');
    add(wide, kSysDescr, QZASN_OCTET_STR, longText.data(), 300, 300);
    save("long_forms", wide);
    QZsnmpFreePdu(wide);

    uint8_t buf[600];
    int len = sizeof buf;
    const ObjectID ent[] = {1, 3, 6, 1, 4, 1, 4242};
    std::string v150(150, 'v');
    QZipAddr_t me;
    memcpy(&me, ip, 4);
    // Here a nonzero result counts as success, whereas snmp_build reports it with 0. The counts 7,
    // 9 and 150 must match ent, kSysDescr and v150.
    if (snmp_build_trap(buf, &len, ent, 7, me, 2, 0, 12345, kSysDescr.data(), 9, QZASN_OCTET_STR,
                        150, v150.data()))
        save("trap_single_binding", buf, len);

    // A version-2c answer: our decoder reads it all the same.
    QZsnmpPdu* v2 = pduOf(QZSNMP_GET_RSP, "public");
    add(v2, kSysDescr, QZASN_INTEGER, &i32, 1, 4);
    // Set again because the trap call above may have left its message length here.
    len = sizeof buf;
    if (snmp_build(nullptr, v2, buf, &len) == 0) {
        // Byte 4 is the version's value: tag and length of the outer sequence, then tag, length
        // and value of the version. That holds only while the outer length fits in one byte, so
        // the message must stay short.
        buf[4] = 1;
        save("version1_response", buf, len);
    }
    QZsnmpFreePdu(v2);
    return 0;
}
