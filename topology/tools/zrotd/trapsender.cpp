/*
 * Turns a daemon notification into an SNMPv1 trap and takes a received trap apart again. On the
 * sending side, setEntry arms the sender, buildTrap copies the entry's fields into a PDU and send
 * hands it to the session; sendState_ carries the progress between them, and a failure blocks
 * further building until the next setEntry. The reading side finds the parts by their position in
 * the binding list, so the order in which buildTrap adds bindings and the order in which
 * TrapReader reads them must change together.
 */
#include "trapsender.h"

#include "qzsnmp_api.h"
#include "qzwevent.h"
#include "vado.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// P = 1.3.6.1.4.1.2.5.3; every binding's name has 13 sub-identifiers.
#define P 1, 3, 6, 1, 4, 1, 2, 5, 3
const ObjectID kVertexBinding[] = {P, 1, 1, 1, 50}, kVertexProtocol[] = {P, 1, 1, 1, 2},
               kVertexName[] = {P, 1, 1, 1, 3}, kVertexDetails[] = {P, 1, 1, 1, 7};
const ObjectID kGraphBinding[] = {P, 4, 1, 1, 50}, kGraphProtocol[] = {P, 4, 1, 1, 2},
               kGraphName[] = {P, 4, 1, 1, 3}, kGraphDetails[] = {P, 4, 1, 1, 8};
const ObjectID kArcBinding[] = {P, 3, 1, 1, 50}, kArcAProtocol[] = {P, 3, 1, 1, 4}, kArcAName[] = {P, 3, 1, 1, 5},
               kArcZProtocol[] = {P, 3, 1, 1, 7}, kArcZName[] = {P, 3, 1, 1, 8}, kArcIndex[] = {P, 3, 1, 1, 9},
               kArcDetails[] = {P, 3, 1, 1, 12};
// Holds a position that a vertex or graph trap has no value for.
const ObjectID kFiller[] = {P, 3, 0, 0, 0};
#undef P
// The nine numbers of P plus four. addInteger and addText pass this length for whichever name they
// are given, so a new name must have exactly 13 numbers too.
const int kOidLength = 13;
const ObjectID kEnterprise[] = {1, 3, 6, 1, 4, 1, 2, 6, 3};

// Rows are 0 vertex, 1 graph, 2 arc, one less than the numbers TrapReader::kind() returns. A
// deleted arc is row 2, column 1: ZROTD_ARC_DELETED. A graph's state change and any other
// notification give 0.
int32_t specificCode(int kind, gtmNotification n) {
    static const int32_t codes[3][3] = {
        {ZROTD_VERTEX_CREATED, ZROTD_VERTEX_DELETED, ZROTD_VERTEX_STATE},
        {ZROTD_GRAPH_CREATED, ZROTD_GRAPH_DELETED, 0},
        {ZROTD_ARC_CREATED, ZROTD_ARC_DELETED, ZROTD_ARC_STATE},
    };
    int column = n == gtmCreate ? 0 : n == gtmDelete ? 1 : n == gtmStatus ? 2 : -1;
    return column < 0 ? 0 : codes[kind][column];
}

// The first IPv4 address the resolver gives for this host's own name, in network byte order as
// sin_addr holds it; 0 when the name or address cannot be found.
QZipAddr_t hostAddress() {
    char host[256];
    if (gethostname(host, sizeof host) != 0) return 0;
    // POSIX does not promise a terminating zero when the name is cut.
    host[sizeof host - 1] = '\0';
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return 0;
    QZipAddr_t a = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return a;
}

// Copies by length, not up to a zero byte. A negative length counts as empty, and a length beyond
// the binding's own buffer is cut to that buffer.
std::string octets(const SnmpVarBindEMS& b) {
    size_t n = b.val_len < 0 ? 0 : std::min<size_t>(static_cast<size_t>(b.val_len), sizeof b.val.string);
    return std::string(reinterpret_cast<const char*>(b.val.string), n);
}

}  // namespace

TrapSender::TrapSender(Entry* entry) : entry_(entry), session_(nullptr), pdu_(nullptr), sendState_(-1) {
    char host[256] = "localhost";
    if (gethostname(host, sizeof host) != 0) snprintf(host, sizeof host, "localhost");
    host[sizeof host - 1] = '\0';
    session_ = QZsnmpOpen(nullptr, host, -1, -1, 0xFFFF, 162, nullptr, nullptr);
    if (!session_) {
        sendState_ = 0;
        return;
    }
    // The sender frees its own PDUs.
    session_->session_flags &= static_cast<uint16_t>(~QZSNMP_SESS_FREE_PDU);
    // With an entry given here buildTrap can follow at once; without one the sender stays idle
    // until setEntry.
    sendState_ = entry ? 1 : -1;
}

TrapSender::~TrapSender() {
    if (session_) QZsnmpClose(session_);
    QZsnmpFreePdu(pdu_);
}

// The entry is borrowed, not copied: it must be non-null and stay alive until buildTrap has
// returned. Setting the state anew lets one sender serve a whole list, since an entry that failed
// does not stop the next. Without a session the state stays 0.
void TrapSender::setEntry(Entry* e) {
    entry_ = e;
    QZsnmpFreePdu(pdu_);
    pdu_ = nullptr;
    sendState_ = session_ ? 1 : 0;
}

// Once the state is 0 the add methods return at once, so buildTrap can call them in a row without
// checking each one.
void TrapSender::fail() {
    sendState_ = 0;
    QZsnmpFreePdu(pdu_);
    pdu_ = nullptr;
}

void TrapSender::addInteger(const ObjectID* oid, long value) {
    if (sendState_ != 1) return;
    int32_t v = static_cast<int32_t>(value);
    QZsnmpVal val;
    val.integer = &v;
    if (!QZsnmpAddTypedVarBind(pdu_, oid, kOidLength, QZASN_INTEGER, &val, 1)) fail();
}

void TrapSender::addText(const ObjectID* oid, const char* text, size_t length) {
    if (sendState_ != 1) return;
    // An empty text leaves its binding out, moving the later ones forward.
    if (!text || length == 0) return;
    QZsnmpVal val;
    val.string = reinterpret_cast<uint8_t*>(const_cast<char*>(text));
    if (!QZsnmpAddTypedVarBind(pdu_, oid, kOidLength, QZASN_OCTET_STR, &val, static_cast<int>(length))) fail();
}

// A null or empty string adds no binding, as in addText.
void TrapSender::addOctets(const ObjectID* oid, const OctetString* s) {
    if (s && s->getLen()) addText(oid, s->getStrPtr(), s->getLen());
}

void TrapSender::addFiller() { addInteger(kFiller, 0); }

// A vertex or graph trap is binding, protocol, name and three fillers, an arc trap binding, two
// protocols, two names and the index: six either way. Details, when present, come seventh, which
// is where TrapReader looks for them.
int TrapSender::buildTrap() {
    if (sendState_ != 1) return sendState_;
    QZsnmpFreePdu(pdu_);
    pdu_ = QZsnmpCreatePdu(QZSNMP_TRAP);
    if (!pdu_) {
        sendState_ = 0;
        return 0;
    }
    pdu_->community = static_cast<uint8_t*>(malloc(6));
    pdu_->enterprise = static_cast<ObjectID*>(malloc(sizeof kEnterprise));
    if (!pdu_->community || !pdu_->enterprise) {
        fail();
        return 0;
    }
    memcpy(pdu_->community, "public", 6);
    // The six letters are stored without a terminating zero; the length alone marks the end.
    pdu_->community_length = 6;
    memcpy(pdu_->enterprise, kEnterprise, sizeof kEnterprise);
    pdu_->enterprise_length = sizeof kEnterprise / sizeof kEnterprise[0];
    pdu_->agent_addr = hostAddress();
    // Generic type 6 is enterpriseSpecific in SNMPv1: the meaning lies in enterprise and
    // specific_type.
    pdu_->generic_type = 6;

    rowType& row = entry_->getRow();
    long binding = entry_->getNameBinding();
    attributeBitmap valid = entry_->getValidAttributes();
    tableIds table = entry_->getTableId();
    if (table == vertexTableId && binding == _VERTEX_NAME_BINDING) {
        const vertexEntryType& v = row.vertexEntry;
        pdu_->specific_type = specificCode(0, entry_->getNotifId());
        addInteger(kVertexBinding, binding);
        addInteger(kVertexProtocol, v.vertexProtocol);
        addOctets(kVertexName, v.vertexName);
        addFiller();
        addFiller();
        addFiller();
        // Details are added only if the entry marks the attribute as valid; the bit differs for
        // each table.
        if (valid & 0x40) addOctets(kVertexDetails, v.managementExtension);
    } else if (table == graphTableId && binding == _GRAPH_NAME_BINDING) {
        const graphEntryType& g = row.graphEntry;
        pdu_->specific_type = specificCode(1, entry_->getNotifId());
        addInteger(kGraphBinding, binding);
        addOctets(kGraphProtocol, g.graphProtocol);
        addOctets(kGraphName, g.graphName);
        addFiller();
        addFiller();
        addFiller();
        if (valid & 0x80) addOctets(kGraphDetails, g.managementExtension);
    } else if (table == arcTableId && binding >= _ARC_GRAPH_GRAPH_NAME_BINDING &&
               binding <= _ARC_VERTEX_VERTEX_NAME_BINDING) {
        const arcEntryType& a = row.arcEntry;
        pdu_->specific_type = specificCode(2, entry_->getNotifId());
        // A vertex end carries its protocol as a number, a graph end as text.
        bool aVertex = binding == _ARC_VERTEX_GRAPH_NAME_BINDING || binding == _ARC_VERTEX_VERTEX_NAME_BINDING;
        bool zVertex = binding == _ARC_GRAPH_VERTEX_NAME_BINDING || binding == _ARC_VERTEX_VERTEX_NAME_BINDING;
        addInteger(kArcBinding, binding);
        if (aVertex) addInteger(kArcAProtocol, a.aEndpointProtocol.vertex);
        else addOctets(kArcAProtocol, a.aEndpointProtocol.graph);
        addOctets(kArcAName, a.aEndpointName);
        if (zVertex) addInteger(kArcZProtocol, a.zEndpointProtocol.vertex);
        else addOctets(kArcZProtocol, a.zEndpointProtocol.graph);
        addOctets(kArcZName, a.zEndpointName);
        addInteger(kArcIndex, a.arcIndexId);
        if (valid & 0x200) addOctets(kArcDetails, a.managementExtension);
    } else {
        // Other tables, and name bindings that do not belong to the table, get no trap, and
        // buildTrap returns 0.
        fail();
    }
    return sendState_;
}

// Returns true without sending when no trap is ready, so a caller must first see buildTrap return
// 1. After a send the state is idle, and setEntry has to arm the sender again.
bool TrapSender::send() {
    if (sendState_ == 1) {
        // On failure the PDU is kept until the next setEntry or the destructor frees it.
        if (QZsnmpSend(session_, pdu_) == -1) {
            sendState_ = 0;
            return false;
        }
    }
    QZsnmpFreePdu(pdu_);
    pdu_ = nullptr;
    sendState_ = -1;
    return true;
}

// ---- the reader ----------------------------------------------------------------------

TrapReader::TrapReader(const SnmpVarBindEMS* b, int count) {
    // Rejected input leaves valid_ false and kind_ 0, so format writes an empty text and
    // getObjectId returns 0.
    if (!b || (count != 6 && count != 7) || b[0].type != QZASN_INTEGER) return;
    nameBinding_ = b[0].val.integer;
    hasDetails_ = count == 7;
    if (nameBinding_ == _GRAPH_NAME_BINDING) {
        kind_ = 2;
        protocolA_ = octets(b[1]);
        nameA_ = octets(b[2]);
    } else if (nameBinding_ == _VERTEX_NAME_BINDING) {
        kind_ = 1;
        numberA_ = b[1].val.integer;
        nameA_ = octets(b[2]);
    } else if (nameBinding_ >= _ARC_GRAPH_GRAPH_NAME_BINDING && nameBinding_ <= _ARC_VERTEX_VERTEX_NAME_BINDING) {
        kind_ = 3;
        bool aVertex = nameBinding_ == _ARC_VERTEX_GRAPH_NAME_BINDING || nameBinding_ == _ARC_VERTEX_VERTEX_NAME_BINDING;
        bool zVertex = nameBinding_ == _ARC_GRAPH_VERTEX_NAME_BINDING || nameBinding_ == _ARC_VERTEX_VERTEX_NAME_BINDING;
        if (aVertex) numberA_ = b[1].val.integer;
        else protocolA_ = octets(b[1]);
        nameA_ = octets(b[2]);
        if (zVertex) numberZ_ = b[3].val.integer;
        else protocolZ_ = octets(b[3]);
        nameZ_ = octets(b[4]);
        arcIndex_ = b[5].val.integer;
    }
    // A name binding outside the known ones leaves kind_ at 0 though the reader becomes valid.
    if (hasDetails_) details_ = octets(b[6]);
    valid_ = true;
}

TrapReader::~TrapReader() {
    // getObjectId makes its vado calls only when valid_ is set, so a reader that used vado also
    // reaches this call.
    if (valid_) vadoDone();
}

void TrapReader::format(char* buffer, size_t length) const {
    if (!buffer || length == 0) return;
    buffer[0] = '\0';
    if (kind_ == 0) return;
    std::string text;
    auto line = [&](const char* label, const std::string& value, bool first) {
        std::string l = std::string(first ? "\n" : "") + label + " " + value + "\n";
        // Lines go in whole or not at all, with one byte kept for the zero. Vertex protocol 5
        // makes a first line of 25 characters, which needs a length of 26; with 25 the text stays
        // empty.
        if (text.size() + l.size() + 1 > length) return false;
        text += l;
        return true;
    };
    auto protocol = [&](bool vertex, long number, const std::string& textual) {
        return vertex ? std::to_string(number) + " (Vertex)" : textual + " (Graph)";
    };
    bool fits = true;
    if (kind_ == 1) {
        // The && chain stops at the first line that does not fit, so a shorter later line is never
        // shown after a gap.
        fits = line("Vertex Protocol.....:", std::to_string(numberA_), true) &&
               line("Vertex Name.........:", nameA_, false);
    } else if (kind_ == 2) {
        fits = line("Graph Protocol......:", protocolA_, true) && line("Graph Name..........:", nameA_, false);
    } else {
        bool aVertex = nameBinding_ == _ARC_VERTEX_GRAPH_NAME_BINDING || nameBinding_ == _ARC_VERTEX_VERTEX_NAME_BINDING;
        bool zVertex = nameBinding_ == _ARC_GRAPH_VERTEX_NAME_BINDING || nameBinding_ == _ARC_VERTEX_VERTEX_NAME_BINDING;
        fits = line("Endpoint A Protocol.:", protocol(aVertex, numberA_, protocolA_), true) &&
               line("Endpoint A Name.....:", nameA_, false) &&
               line("Endpoint Z Protocol.:", protocol(zVertex, numberZ_, protocolZ_), false) &&
               line("Endpoint Z Name.....:", nameZ_, false) &&
               line("Arc Index Id........:", std::to_string(arcIndex_), false);
    }
    if (fits && hasDetails_) line("Details Information.:", details_, false);
    // Cannot overrun: each accepted line kept text.size() + 1 within length, and an empty text
    // needs one byte.
    memcpy(buffer, text.c_str(), text.size() + 1);
}

QZwObjectId TrapReader::getObjectId() const {
    if (!valid_) return 0;
    if (kind_ == 1) return vadoGetVertexObjectId(static_cast<vadoVertexProtocolType>(numberA_), nameA_.c_str());
    if (kind_ == 2) return vadoGetGraphObjectId(const_cast<char*>(protocolA_.c_str()), nameA_.c_str());
    if (kind_ == 3) {
        bool aVertex = nameBinding_ == _ARC_VERTEX_GRAPH_NAME_BINDING || nameBinding_ == _ARC_VERTEX_VERTEX_NAME_BINDING;
        bool zVertex = nameBinding_ == _ARC_GRAPH_VERTEX_NAME_BINDING || nameBinding_ == _ARC_VERTEX_VERTEX_NAME_BINDING;
        // Each end fills only the member that its binding calls for. A graph protocol points into
        // this reader's own string, which outlives the call.
        vadoProtocolType a, z;
        if (aVertex) a.vertexProtocol = static_cast<vadoVertexProtocolType>(numberA_);
        else a.graphProtocol = const_cast<char*>(protocolA_.c_str());
        if (zVertex) z.vertexProtocol = static_cast<vadoVertexProtocolType>(numberZ_);
        else z.graphProtocol = const_cast<char*>(protocolZ_.c_str());
        return vadoGetArcObjectId(nameBinding_, a, nameA_.c_str(), z, nameZ_.c_str(), arcIndex_);
    }
    return 0;
}
