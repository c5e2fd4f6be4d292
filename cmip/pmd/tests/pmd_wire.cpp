/*
 * Builds postmaster requests, reads the answers, and carries both over a stream socket. The
 * request builders fill structures on their own stack, link them by pointer and pass them to
 * encode, which returns the octets. In the other direction Link::receive cuts one whole message
 * out of the stream, and the decode overloads copy its fields out while the codec's memory is
 * still held. An empty Octets means failure throughout: encode returns it, Link::send refuses it,
 * and receive gives it at a time-out. The functions at the end write BER by hand, for forms such
 * as indefinite lengths, overlong lengths and deeply nested strings.
 */
#include "pmd_wire.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

#include "qzc_pserver.h"

namespace pmdwire {

namespace {

// setf gives the codec its buffer outside the fPSERVERMSG call, so setf, fPSERVERMSG and getf must
// stay in this order. extra is room beyond the fixed 8192 octets. A codec error or a length of 0
// gives an empty result.
Octets encode(const PSERVERMSG& msg, size_t extra) {
    std::vector<unsigned char> buf(extra + 8192);
    setf(buf.data(), int(buf.size()));
    int len = 0;
    if (aarecover([&] { len = fPSERVERMSG(&msg); }) != 0 || len <= 0) return {};
    // The start comes from getf, as the message need not begin at the head of buf. It is copied
    // out before buf goes away.
    unsigned char* start = getf();
    return Octets(start, start + len);
}

// A string longer than the field's N octets is cut to N without notice, so a test of long names
// has to mind the limit.
template <int N>
void put(octstgN<N>* f, const std::string& s) {
    f->length = int16_t(std::min<size_t>(s.size(), N));
    std::memcpy(f->value, s.data(), size_t(f->length));
}

// f runs before aafreeall, so it must copy whatever it keeps: pointers inside msg are dead once
// this returns. f is called only for a message that decoded and whose header is the 0x4001 choice,
// the response side; requests built here carry 0x4000. The list is freed on failure too.
template <class F>
bool withDecoded(const Octets& in, F&& f) {
    // The copy is exactly as long as the input, with one octet for an empty one, so setp gets a
    // writable buffer of its own and in stays unchanged.
    std::unique_ptr<unsigned char[]> buf(new unsigned char[in.size() ? in.size() : 1]);
    if (!in.empty()) std::memcpy(buf.get(), in.data(), in.size());
    setp(buf.get(), int(in.size()));
    PSERVERMSG msg{};
    int present = 0;
    bool ok = aarecover([&] { present = aPSERVERMSG(&msg); }) == 0 && present == 1 &&
              msg.nmControlHeader != nullptr && msg.nmControlHeader->t == 0x4001 && f(msg);
    aafreeall(aagetlist());
    return ok;
}

objid oidOf(const std::string& s) {
    objid o{};
    size_t at = 0;
    while (at < s.size() && o.length < QZC_OID_MAX) {
        size_t dot = s.find('.', at);
        o.id[o.length++] = int32_t(std::stoul(s.substr(at, dot - at)));
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    return o;
}

}  // namespace

// The version travels in the message itself, beside the header, and not in the open request.
Octets openReq(const std::string& name, const std::string& commChar, int version, const std::string& credential) {
    PSERVERPsOpenReq req{};
    req.m = 0x8;
    put(&req.nmUserName, name);
    put(&req.nmCommChar, commChar);
    put(&req.passwd, credential);
    req.pid = int32_t(getpid());
    PSERVERPsHeader h{};
    h.t = 0x4000;
    h.v.psreq.t = 0x4000;
    h.v.psreq.v.openReq = &req;
    PSERVERMSG msg{0, int16_t(version), &h, nullptr};
    return encode(msg, 0);
}

// The id is narrowed to 16 bits on the wire, here and in the other requests: 40000 would go out as
// -25536.
Octets closeReq(int appId) {
    PSERVERPsCloseReq req{};
    req.applicationId = int16_t(appId);
    PSERVERPsHeader h{};
    h.t = 0x4000;
    h.v.psreq.t = 0x4001;
    h.v.psreq.v.closeReq = &req;
    PSERVERMSG msg{0, 2, &h, nullptr};
    return encode(msg, 0);
}

// command is used only with choice 0x4002. 0x4000 asks for a profile, and any other value fills
// the reconfig arm while the choice code goes out as given.
Octets controlReq(int appId, int command, int choice) {
    PSERVERPsControlReq req{};
    req.applicationId = int16_t(appId);
    req.choice.t = choice;
    if (choice == 0x4002) {
        put(&req.choice.v.special.password, "any");
        req.choice.v.special.command = int16_t(command);
    } else if (choice == 0x4000) {
        put(&req.choice.v.getProfile, "x");
    } else {
        put(&req.choice.v.reconfig.password, "any");
    }
    PSERVERPsHeader h{};
    h.t = 0x4000;
    h.v.psreq.t = 0x4002;
    h.v.psreq.v.controlReq = &req;
    PSERVERMSG msg{0, 2, &h, nullptr};
    return encode(msg, 0);
}

// Each optional part that is filled also sets its bit in req.m, and a part left out leaves its bit
// clear; a new optional field needs both steps.
Octets operationReq(const Op& o) {
    PSERVERPsOperationReq req{};
    req.applicationId = int16_t(o.appId);
    if (o.hasTid) {
        req.m |= 0x2;
        req.transactionId = int16_t(o.tid);
    }
    if (o.link != 0) {
        req.m |= 0x4;
        req.linkid = int16_t(o.link);
    }
    req.protofu.mode = int16_t(o.mode);
    req.protofu.conf = int16_t(o.conf);
    req.protofu.op = int16_t(o.op);
    // This and the other optional parts are declared outside their conditions because req only
    // points at them: they must live until encode reads them at the end.
    PSERVERObjectClass oc{};
    if (!o.objectClass.empty()) {
        oc.t = 0x4000;
        oc.v.globalForm = oidOf(o.objectClass);
        req.m |= 0x10;
        req.objectClass = &oc;
    }
    PSERVERObjectInstance oi{};
    if (!o.objectInstance.empty()) {
        oi.t = 0x4003;
        oi.v.nonSpecificForm.length = int32_t(o.objectInstance.size());
        // The string's own octets are lent, not copied, so o has to outlive the encoding. The cast
        // is there because the codec's type has no const.
        oi.v.nonSpecificForm.value = reinterpret_cast<unsigned char*>(const_cast<char*>(o.objectInstance.data()));
        req.m |= 0x20;
        req.objectInstance = &oi;
    }
    // Sized once, before any element's address is stored in oi below; growing it later would leave
    // those pointers dangling. Names past the sixteenth are dropped.
    std::vector<PSERVERRelativeDistinguishedName> rdns(std::min<size_t>(o.instanceDn.size(), 16));
    if (!o.instanceDn.empty()) {
        // The same oi is reused, so a distinguished name replaces the non-specific form when an Op
        // gives both.
        oi.t = 0x4002;
        oi.v.distinguishedName.n = int(rdns.size());
        for (size_t i = 0; i < rdns.size(); ++i) {
            const auto& [type, value] = o.instanceDn[i];
            rdns[i].n = 1;
            rdns[i].v[0].attributeType = oidOf(type);
            rdns[i].v[0].attributeValue.t = 4;
            rdns[i].v[0].attributeValue.v.sstring.length = int32_t(value.size());
            rdns[i].v[0].attributeValue.v.sstring.value =
                reinterpret_cast<unsigned char*>(const_cast<char*>(value.data()));
            oi.v.distinguishedName.v[i] = &rdns[i];
        }
        req.m |= 0x20;
        req.objectInstance = &oi;
    }
    PSERVERNmAddress dest{};
    PSERVERLocalAddress local{};
    PSERVERSocketAddress ip{};
    PSERVERArpaNodeName node{};
    // The first destination given wins: local id, then address, then node name. Id 0 counts as a
    // destination, as only a negative toAppId means none. toName is independent and can go along
    // with any of them.
    if (o.toAppId >= 0) {
        local.t = 0x2007;
        local.v.paddr = int16_t(o.toAppId);
        dest.t = 0x4001;
        dest.v.local = &local;
        req.m |= 0x40;
    } else if (o.toIp) {
        ip.ip.length = 4;
        std::memcpy(ip.ip.value, &o.ip, 4);
        ip.port = o.port;
        ip.protocol = 3;
        dest.t = 0x4000;
        dest.v.ipaddress = &ip;
        req.m |= 0x40;
    } else if (!o.toNode.empty()) {
        put(&node, o.toNode);
        dest.t = 0x2005;
        dest.v.nodename = &node;
        req.m |= 0x40;
    }
    if (req.m & 0x40) req.destination = &dest;
    PSERVERNmName name{};
    if (!o.toName.empty()) {
        put(&name, o.toName);
        req.m |= 0x80;
        req.destinationName = &name;
    }
    req.cancelGetId = o.cancelGetId;
    req.peitype = int16_t(o.peitype);
    if (o.snmp) {
        req.m |= 0x1000;
        req.snmpinfo.version = int16_t(o.snmpVersion);
        // The community has a presence bit of its own inside snmpinfo, so an empty one is left out
        // rather than sent with length 0.
        if (!o.community.empty()) {
            req.snmpinfo.m = 0x2;
            req.snmpinfo.community.length = int32_t(o.community.size());
            req.snmpinfo.community.value = reinterpret_cast<unsigned char*>(const_cast<char*>(o.community.data()));
        }
    }
    req.evtladdr = -1;
    PSERVERPsHeader h{};
    h.t = 0x4000;
    h.v.psreq.t = 0x4003;
    h.v.psreq.v.operationReq = &req;
    PSERVERNmPEIOperation op{};
    PSERVERMSG msg{0, 2, &h, nullptr};
    if (o.hasContents) {
        op.ctxid = -1;
        op.id.length = 4;
        op.id.id[0] = 1;
        op.id.id[1] = 3;
        op.id.id[2] = 6;
        // An assocId of 5 makes the direct reference 1.3.6.5.
        op.id.id[3] = o.assocId;
        op.encoding = 0x4001;
        op.v.v.length = int32_t(o.contents.size());
        op.v.v.data = const_cast<unsigned char*>(o.contents.data());
        msg.m = 0x4;
        msg.nmOperation = &op;
    }
    // Contents of 100000 octets get a buffer of 108192. Only the contents enlarge it; names,
    // instance and community share the fixed 8192 with the rest.
    return encode(msg, o.contents.size());
}

// Any other kind of response gives false and leaves *out as it was.
bool decode(const Octets& in, OpenRsp* out) {
    return withDecoded(in, [&](const PSERVERMSG& m) {
        if (m.nmControlHeader->v.psrsp.t != 0x4000 || m.nmControlHeader->v.psrsp.v.openRsp == nullptr) return false;
        out->appId = m.nmControlHeader->v.psrsp.v.openRsp->applicationId;
        out->status = m.nmControlHeader->v.psrsp.v.openRsp->openStatus;
        return true;
    });
}

bool decode(const Octets& in, ControlRsp* out) {
    return withDecoded(in, [&](const PSERVERMSG& m) {
        // The pointer is taken before the kind is checked, so it must not be followed until the
        // next line has passed.
        const PSERVERPsControlRsp* r = m.nmControlHeader->v.psrsp.v.controlRsp;
        if (m.nmControlHeader->v.psrsp.t != 0x4002 || r == nullptr) return false;
        out->choice = r->choice.t;
        // The value comes from the arm the choice names; for a choice other than these two it is
        // 0.
        out->value = r->choice.t == 0x4002 ? r->choice.v.special : r->choice.t == 0x4001 ? r->choice.v.reconfig : 0;
        out->status = r->controlStatus;
        return true;
    });
}

// *out is reset once the kind is known, so a reused ReadRsp keeps nothing from the message before,
// and a part that is absent shows its default, such as sourceAppId -1.
bool decode(const Octets& in, ReadRsp* out) {
    return withDecoded(in, [&](const PSERVERMSG& m) {
        const PSERVERPsReadRsp* r = m.nmControlHeader->v.psrsp.v.readRsp;
        if (m.nmControlHeader->v.psrsp.t != 0x4004 || r == nullptr) return false;
        *out = ReadRsp{};
        out->tid = r->transactionId;
        out->length = r->length;
        out->link = r->link;
        out->mode = r->protofu.mode;
        out->conf = r->protofu.conf;
        out->op = r->protofu.op;
        if (r->source != nullptr) {
            out->sourceKind = r->source->t;
            if (r->source->t == 0x4001 && r->source->v.local != nullptr) out->sourceAppId = r->source->v.local->v.paddr;
            if (r->source->t == 0x4000 && r->source->v.ipaddress != nullptr) {
                // The four octets are copied as they stand, so sourceIp is in network order like
                // Op's ip.
                std::memcpy(&out->sourceIp, r->source->v.ipaddress->ip.value, 4);
                out->sourcePort = r->source->v.ipaddress->port;
            }
        }
        out->protocol = r->protocol;
        out->qos = r->qos;
        out->peitype = r->peitype;
        if (r->m & 0x100) {
            out->snmp = true;
            out->snmpVersion = r->snmpinfo.version;
            if (r->snmpinfo.m & 0x2)
                out->community.assign(reinterpret_cast<const char*>(r->snmpinfo.community.value),
                                      size_t(r->snmpinfo.community.length));
        }
        out->cancelGetId = r->cancelGetId;
        if (r->m & 0x800) {
            out->hasSenderUid = true;
            out->senderUid = uint32_t(r->senderUid);
        }
        // Both the bit and the pointer must be there; the bit alone leaves error false.
        if ((r->m & 0x400) && r->error != nullptr) {
            out->error = true;
            out->errorSource = r->error->source;
            out->errorReason = r->error->reason;
        }
        if ((m.m & 0x4) && m.nmOperation != nullptr) {
            out->hasContents = true;
            for (int i = 0; i < m.nmOperation->id.length; ++i) out->directRef.push_back(m.nmOperation->id.id[i]);
            out->contents.assign(m.nmOperation->v.v.data, m.nmOperation->v.v.data + m.nmOperation->v.v.length);
        }
        return true;
    });
}

// ---- Link ------------------------------------------------------------------------

Link::~Link() {
    if (fd_ >= 0) close(fd_);
}

// The descriptor held so far is closed first, which is why self-assignment has to be skipped.
// Octets received but not yet handed out move along, so a message half read is not lost.
Link& Link::operator=(Link&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0) close(fd_);
        fd_ = o.fd_;
        o.fd_ = -1;
        pending_ = std::move(o.pending_);
    }
    return *this;
}

Link Link::unix(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    // One octet less than the field is copied into a zeroed address, so the path always ends in a
    // zero; a longer path is cut.
    std::strncpy(sa.sun_path, path.c_str(), sizeof sa.sun_path - 1);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        if (fd >= 0) close(fd);
        return Link();
    }
    return Link(fd);
}

// The address must be dotted IPv4, since inet_pton looks up no names.
Link Link::tcp(const std::string& address, uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        if (fd >= 0) close(fd);
        return Link();
    }
    return Link(fd);
}

// A stream socket may take only part of the octets, so the rest is sent in further rounds. Empty
// input returns false, which catches a request that encode could not build.
bool Link::send(const Octets& bytes) const {
    size_t at = 0;
    while (at < bytes.size()) {
        // MSG_NOSIGNAL turns a peer that has gone into a false result; without it SIGPIPE would
        // end the test program.
        ssize_t n = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return false;
        at += size_t(n);
    }
    return !bytes.empty();
}

// Octets gather in pending_ until a whole message is there, and what follows it stays for the next
// call. Two messages that arrive in one recv are therefore returned by two calls, the second
// without polling. Data that does not begin with 0x30 is never returned.
Octets Link::receive(int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // A whole message already here?
        if (pending_.size() >= 2 && pending_[0] == 0x30) {
            // 30 03 02 01 05 has a two-octet header and length 3, five octets in all. With the
            // long form 30 82 01 00, n is 2, the length 256 and the header 4, so 260 octets are
            // awaited.
            size_t hdr = 2, len = pending_[1];
            if (len & 0x80) {
                size_t n = len & 0x7f;
                if (pending_.size() >= 2 + n) {
                    len = 0;
                    for (size_t i = 0; i < n; ++i) len = (len << 8) | pending_[2 + i];
                    hdr = 2 + n;
                } else {
                    // This marks a length whose own octets have not all arrived; the check below
                    // passes over it and more is read.
                    len = SIZE_MAX - 64;
                }
            }
            if (len != SIZE_MAX - 64 && pending_.size() >= hdr + len) {
                Octets msg(pending_.begin(), pending_.begin() + long(hdr + len));
                pending_.erase(pending_.begin(), pending_.begin() + long(hdr + len));
                return msg;
            }
        }
        // The time left is counted against one fixed end, so a peer that sends octet by octet
        // cannot stretch the wait.
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        if (left <= 0) return {};
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) return {};
        uint8_t buf[65536];
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) return {};
        pending_.insert(pending_.end(), buf, buf + n);
    }
}

// A read error, such as a reset, counts as closed too. A peer that keeps sending without closing
// gives false once the time is up. Octets dropped here do not reach pending_, so a later receive
// will not see them.
bool Link::closedWithin(int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        if (left <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) return false;
        uint8_t buf[65536];
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) return true;
    }
}

// A close also makes the socket readable, so a connection that ends is not quiet; nor is one with
// octets still waiting in pending_.
bool Link::quietFor(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    return pending_.empty() && poll(&p, 1, timeoutMs) == 0;
}

// A failed send, a time-out, an answer of another kind and a refusal all give -1; a test that must
// tell them apart sends openReq itself.
int Link::open(const std::string& name, const std::string& commChar, int version) {
    if (!send(openReq(name, commChar, version))) return -1;
    OpenRsp r;
    Octets m = receive();
    if (m.empty() || !decode(m, &r) || r.status != 0) return -1;
    return r.appId;
}

// The message is taken off the stream even when it is not a read response, so a false result may
// have used one up.
bool Link::read(ReadRsp* out, int timeoutMs) {
    Octets m = receive(timeoutMs);
    return !m.empty() && decode(m, out);
}

// b must be whole BER with definite lengths, as its end is not checked. 30 03 02 01 05 becomes 30
// 80 02 01 05 00 00: the inner integer is written as it was and the sequence is closed by two zero
// octets.
Octets indefiniteForm(const Octets& b, size_t* at) {
    const uint8_t tag = b[(*at)++];
    size_t len = b[(*at)++];
    if (len & 0x80) {
        const size_t n = len & 0x7F;
        len = 0;
        for (size_t i = 0; i < n; ++i) len = (len << 8) | b[(*at)++];
    }
    Octets out = {tag};
    // Bit 0x20 of the tag marks a constructed element. A primitive keeps its definite length,
    // because BER allows the indefinite form for constructed elements only.
    if (!(tag & 0x20)) {
        out.push_back(uint8_t(len));
        out.insert(out.end(), b.begin() + long(*at), b.begin() + long(*at + len));
        *at += len;
        return out;
    }
    out.push_back(0x80);
    // The end is fixed from the definite length before the inner elements move *at on.
    const size_t end = *at + len;
    while (*at < end) {
        Octets inner = indefiniteForm(b, at);
        out.insert(out.end(), inner.begin(), inner.end());
    }
    out.push_back(0x00);
    out.push_back(0x00);
    return out;
}

Octets indefiniteForm(const Octets& b) {
    size_t at = 0;
    return indefiniteForm(b, &at);
}

namespace {

// The length takes three octets however small it is, which BER permits: 300 octets of contents
// give 83 00 01 2C after the tag. It holds up to 16777215.
Octets withLongLength(uint8_t tag, const Octets& in) {
    // Sized once and filled: growing a five-octet vector by insert draws a
    // false array-bounds warning from the optimiser.
    Octets out(5 + in.size());
    out[0] = tag;
    out[1] = 0x83;
    out[2] = uint8_t(in.size() >> 16);
    out[3] = uint8_t(in.size() >> 8);
    out[4] = uint8_t(in.size());
    std::copy(in.begin(), in.end(), out.begin() + 5);
    return out;
}

}  // namespace

// The message is put together by hand so that name goes in exactly as given, whatever its form;
// the codec would write its own encoding. After the name come an empty string and the credential,
// whose 16 octets make its length octet 0x10.
Octets openNamed(const Octets& name) {
    Octets req = name;
    const std::string cred = "deep@127.0.0.1%x";
    req.insert(req.end(), {0x04, 0x00, 0x04, uint8_t(cred.size())});
    req.insert(req.end(), cred.begin(), cred.end());
    Octets body = {0x02, 0x01, 0x02};
    // Built from the inside out, as each length covers everything within: the request in a 0x30
    // element, then three 0xA0 elements around it.
    const Octets hdr = withLongLength(0xA0, withLongLength(0xA0, withLongLength(0xA0, withLongLength(0x30, req))));
    body.insert(body.end(), hdr.begin(), hdr.end());
    return withLongLength(0x30, body);
}

// Two levels in the indefinite form give 24 80 24 80 04 01 78 00 00 00 00, four octets a level
// around the three of "x". The definite form adds five a level, 13 octets for two. With 0 levels
// both give the plain string.
Octets deepName(int levels, bool indefinite) {
    Octets n = {0x04, 0x01, 'x'};
    if (!indefinite) {
        for (int i = 0; i < levels; ++i) n = withLongLength(0x24, n);
        return n;
    }
    Octets out;
    for (int i = 0; i < levels; ++i) out.insert(out.end(), {0x24, 0x80});
    out.insert(out.end(), n.begin(), n.end());
    for (int i = 0; i < levels; ++i) out.insert(out.end(), {0x00, 0x00});
    return out;
}

}  // namespace pmdwire
