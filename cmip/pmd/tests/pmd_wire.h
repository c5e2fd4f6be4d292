// Raw postmaster messages for the tests and the benchmark, built and read
// with libqzc's PSERVER codec, and a connection that sends and receives
// them whole. No part of the client library is used: what pmd answers is
// what these bytes show.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pmdwire {

using Octets = std::vector<uint8_t>;

Octets openReq(const std::string& name, const std::string& commChar = "", int version = 2,
               const std::string& credential = "tester@127.0.0.1%secret");
Octets closeReq(int appId);
Octets controlReq(int appId, int command, int choice = 0x4002);

// An empty get's contents, the operation's default. Made by a call rather
// than a brace list in the member: GCC 12 at -O2 takes the list's array for
// uninitialised where an Op is copied.
inline Octets emptyGetContents() {
    static const uint8_t k[] = {0xBF, 0x21, 0x02, 0x05, 0x00};
    return Octets(k, k + sizeof k);
}

struct Op {
    int appId = 0;
    bool hasTid = true;
    int tid = 0;
    int link = 0;                 // linkid; 0 leaves it out
    int mode = 1;                 // 1 request, 3 response
    int conf = 1;
    int op = 1;                   // wire operation code
    // Destination: one of these at most.
    int toAppId = -1;             // local address
    std::string toName;           // destination name
    std::string toNode;           // node name
    bool toIp = false;
    uint32_t ip = 0;              // network order
    uint16_t port = 0;            // as stored in sin_port
    std::string objectClass;      // "1.3.6.1" (global form)
    std::string objectInstance;   // non-specific form
    // Or a distinguished name: each relative name one assertion of an
    // attribute (dotted) with a string value.
    std::vector<std::pair<std::string, std::string>> instanceDn;
    int peitype = 1;
    bool snmp = false;
    int snmpVersion = 0;
    std::string community;
    int32_t cancelGetId = 0;
    int assocId = -1;             // the direct reference's fourth arc
    bool hasContents = true;
    Octets contents = emptyGetContents();
};
Octets operationReq(const Op& op);

// The BER element at b[*at] written again with every constructed element in
// the indefinite form, as some agents write them; *at moved past it. The
// whole of b with no position.
Octets indefiniteForm(const Octets& b, size_t* at);
Octets indefiniteForm(const Octets& b);

// An open request whose name is the given encoding of an OCTET STRING.
Octets openNamed(const Octets& name);
// The name "x" as a constructed string inside `levels` constructed ones,
// in the indefinite form or the definite.
Octets deepName(int levels, bool indefinite = true);

struct OpenRsp {
    int appId = 0;
    int status = 0;
};
struct ControlRsp {
    int choice = 0;
    int value = 0;
    int status = 0;
};
struct ReadRsp {
    int tid = -1, length = 0, link = 0, mode = 0, conf = 0, op = 0;
    int sourceKind = 0;           // choice code of the source
    int sourceAppId = -1;
    uint32_t sourceIp = 0;
    int sourcePort = 0;
    int protocol = 0, qos = 0, peitype = 0;
    bool snmp = false;
    int snmpVersion = 0;
    std::string community;
    int32_t cancelGetId = 0;
    bool error = false;
    int errorSource = 0, errorReason = 0;
    bool hasSenderUid = false;    // a sender of pmd's station: its user
    uint32_t senderUid = 0;
    bool hasContents = false;
    std::vector<int> directRef;
    Octets contents;
};
bool decode(const Octets& msg, OpenRsp* out);
bool decode(const Octets& msg, ControlRsp* out);
bool decode(const Octets& msg, ReadRsp* out);

// A stream connection to pmd.
class Link {
public:
    Link() = default;
    explicit Link(int fd) : fd_(fd) {}
    ~Link();
    Link(Link&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Link& operator=(Link&& o) noexcept;
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    static Link unix(const std::string& path = "/usr/QZ/sockets/QZcPMDSocket");
    static Link tcp(const std::string& address, uint16_t port);
    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    bool send(const Octets& bytes) const;
    // One whole message within timeoutMs; empty at the end or the time-out.
    Octets receive(int timeoutMs = 20000);
    // Whether the peer closed the connection within timeoutMs (what comes
    // before the end is read and dropped).
    bool closedWithin(int timeoutMs);
    // Whether nothing arrives within timeoutMs.
    bool quietFor(int timeoutMs);

    // Opens a registration: its application id, or -1.
    int open(const std::string& name, const std::string& commChar = "", int version = 2);
    bool read(ReadRsp* out, int timeoutMs = 20000);

private:
    int fd_ = -1;
    Octets pending_;
};

}  // namespace pmdwire
