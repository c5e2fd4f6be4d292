#include "psmessages.h"

#include <cstring>
#include <memory>

#include "qzc_pserver.h"

namespace pmd {

namespace {

// The encoder writes backwards from the end of its room; one room serves
// every message, grown as the largest asks and never cleared (the writer
// sets every octet it hands back).
struct Room {
    std::unique_ptr<unsigned char[]> buf;
    size_t size = 0;
    unsigned char* take(size_t need) {
        if (need > size) {
            buf.reset(new unsigned char[need]);
            size = need;
        }
        return buf.get();
    }
};

const uint8_t* encodeInPlace(const PSERVERMSG& msg, size_t extra, size_t* len) {
    static Room room;
    // Room for the header fields besides whatever the operation carries.
    const size_t need = extra + 4096;
    unsigned char* buf = room.take(need);
    setf(buf, int(need));
    int n = 0;
    if (aarecover([&] { n = fPSERVERMSG(&msg); }) != 0 || n <= 0) return nullptr;
    *len = size_t(n);
    return getf();
}

bool encode(const PSERVERMSG& msg, size_t extra, Octets* out) {
    size_t len = 0;
    const uint8_t* start = encodeInPlace(msg, extra, &len);
    if (start == nullptr) return false;
    out->assign(start, start + len);
    return true;
}

// A message of the header alone.
bool encodeHeader(PSERVERPsHeader* h, Octets* out) {
    PSERVERMSG msg{0, 2, h, nullptr};
    return encode(msg, 0, out);
}

}  // namespace

bool encodeOpenRsp(int appId, int status, Octets* out) {
    PSERVERPsOpenRsp rsp{};
    rsp.applicationId = int16_t(appId);
    rsp.openStatus = int16_t(status);
    PSERVERPsHeader h{};
    h.t = kPsRsp;
    h.v.psrsp.t = kOpenRsp;
    h.v.psrsp.v.openRsp = &rsp;
    return encodeHeader(&h, out);
}

bool encodeControlRsp(int choice, int value, int status, Octets* out) {
    PSERVERPsControlRsp rsp{};
    rsp.choice.t = choice;
    if (choice == 0x4000) {
        rsp.choice.v.getProfile.stacks = 0;
        rsp.choice.v.getProfile.version.length = 0;
    } else if (choice == 0x4001) {
        rsp.choice.v.reconfig = int16_t(value);
    } else {
        rsp.choice.t = 0x4002;
        rsp.choice.v.special = int16_t(value);
    }
    rsp.controlStatus = int16_t(status);
    PSERVERPsHeader h{};
    h.t = kPsRsp;
    h.v.psrsp.t = kControlRsp;
    h.v.psrsp.v.controlRsp = &rsp;
    return encodeHeader(&h, out);
}

bool encodeOpenReq(const std::string& name, const std::string& commChar, Octets* out) {
    PSERVERPsOpenReq req{};
    req.m = 0x8;
    if (name.size() > sizeof req.nmUserName.value || commChar.size() > sizeof req.nmCommChar.value) return false;
    req.nmUserName.length = int16_t(name.size());
    std::memcpy(req.nmUserName.value, name.data(), name.size());
    req.nmCommChar.length = int16_t(commChar.size());
    std::memcpy(req.nmCommChar.value, commChar.data(), commChar.size());
    req.passwd.length = 0;
    req.pid = 0;
    PSERVERPsHeader h{};
    h.t = kPsReq;
    h.v.psreq.t = kOpenReq;
    h.v.psreq.v.openReq = &req;
    return encodeHeader(&h, out);
}

bool encodeForwarded(const PSERVERMSG& in, int tid, int32_t cancelGetId, const std::string* toName, Octets* out) {
    if (in.nmControlHeader == nullptr || in.nmControlHeader->t != kPsReq ||
        in.nmControlHeader->v.psreq.t != kOperationReq || in.nmControlHeader->v.psreq.v.operationReq == nullptr)
        return false;
    PSERVERPsOperationReq req = *in.nmControlHeader->v.psreq.v.operationReq;
    // The far pmd knows the link by its connection, not by this id.
    req.applicationId = 0;
    req.transactionId = int16_t(tid);
    if (cancelGetId >= 0) req.cancelGetId = cancelGetId;
    PSERVERNmName name{};
    if (toName != nullptr) {
        if (toName->size() > sizeof name.value) return false;
        name.length = int16_t(toName->size());
        std::memcpy(name.value, toName->data(), toName->size());
        req.m &= ~0x40;
        req.destination = nullptr;
        req.m |= 0x80;
        req.destinationName = &name;
    }
    PSERVERPsHeader h = *in.nmControlHeader;
    h.v.psreq.v.operationReq = &req;
    PSERVERMSG msg = in;
    msg.nmControlHeader = &h;
    const size_t extra = (msg.m & 0x4) && msg.nmOperation != nullptr && msg.nmOperation->v.v.length > 0
                             ? size_t(msg.nmOperation->v.v.length)
                             : 0;
    return encode(msg, extra, out);
}

namespace {

template <class F>
auto withReadRsp(const ReadRsp& r, F&& f) {
    PSERVERPsReadRsp rsp{};
    rsp.transactionId = int16_t(r.tid);
    rsp.length = r.length;
    rsp.link = int16_t(r.link);
    rsp.protofu.mode = int16_t(r.mode);
    rsp.protofu.conf = int16_t(r.conf);
    rsp.protofu.op = int16_t(r.op);
    PSERVERNmAddress source{};
    PSERVERSocketAddress ip{};
    PSERVERLocalAddress local{};
    if (r.sourceIsIp) {
        ip.ip.length = 4;
        std::memcpy(ip.ip.value, &r.sourceIp.sin_addr, 4);
        ip.port = r.sourceIp.sin_port;  // as stored: the client takes it so
        ip.protocol = 3;
        source.t = kAddrIp;
        source.v.ipaddress = &ip;
    } else {
        local.t = kLocalPaddr;
        local.v.paddr = int16_t(r.sourceAppId);
        source.t = kAddrLocal;
        source.v.local = &local;
    }
    rsp.source = &source;
    rsp.protocol = int16_t(r.peiType == kPeiSnmp ? 1 : 2);
    rsp.qos = 1;
    rsp.peitype = int16_t(r.peiType);
    if (r.snmpInfo) {
        rsp.m |= 0x100;
        rsp.snmpinfo.version = int16_t(r.snmpVersion);
        if (r.hasCommunity) {
            rsp.snmpinfo.m = 0x2;
            rsp.snmpinfo.community.length = int32_t(r.community.size());
            rsp.snmpinfo.community.value =
                reinterpret_cast<unsigned char*>(const_cast<char*>(r.community.data()));
        }
    }
    rsp.cancelGetId = r.cancelGetId;
    if (r.hasSenderUid) {
        rsp.m |= 0x800;
        rsp.senderUid = int32_t(r.senderUid);
    }
    PSERVERAsyncError err{};
    if (r.error) {
        rsp.m |= 0x400;
        err.source = 0;
        err.reason = int16_t(r.errorReason);
        rsp.error = &err;
    }
    PSERVERPsHeader h{};
    h.t = kPsRsp;
    h.v.psrsp.t = kReadRspAlt;
    h.v.psrsp.v.readRsp = &rsp;
    PSERVERNmPEIOperation op{};
    PSERVERMSG msg{0, 2, &h, nullptr};
    if (r.hasContents) {
        op.ctxid = -1;
        op.id.length = 4;
        op.id.id[0] = 1;
        op.id.id[1] = 3;
        op.id.id[2] = 6;
        op.id.id[3] = r.assocId;
        op.encoding = 0x4001;
        op.v.v.length = int32_t(r.contentsLen);
        op.v.v.data = const_cast<unsigned char*>(r.contents);
        msg.m = 0x4;
        msg.nmOperation = &op;
    }
    return f(msg, r.hasContents ? r.contentsLen : 0);
}

}  // namespace

bool encodeReadRsp(const ReadRsp& r, Octets* out) {
    return withReadRsp(r, [&](const PSERVERMSG& msg, size_t extra) { return encode(msg, extra, out); });
}

const uint8_t* encodeReadRspInPlace(const ReadRsp& r, size_t* len) {
    return withReadRsp(r, [&](const PSERVERMSG& msg, size_t extra) { return encodeInPlace(msg, extra, len); });
}

}  // namespace pmd
