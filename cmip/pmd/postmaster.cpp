#include "postmaster.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "decoder_notes.h"
#include "framing.h"
#include "qzc_pserver.h"
#include "snmpwire.h"

namespace pmd {

namespace {

std::string text(const unsigned char* p, int len) {
    return len > 0 ? std::string(reinterpret_cast<const char*>(p), size_t(len)) : std::string();
}

std::string oidText(const objid& o);

// "1.3.6.1.4" of an object class (its local form as the number).
std::string classText(const PSERVERObjectClass* c) {
    if (c == nullptr) return "";
    if (c->t == 0x4001) return std::to_string(c->v.localForm);
    return oidText(c->v.globalForm);
}

std::string oidText(const objid& o) {
    std::string s;
    for (int i = 0; i < o.length && i < QZC_OID_MAX; ++i) {
        if (i) s += '.';
        s += std::to_string(uint32_t(o.id[i]));
    }
    return s;
}

// The instance as qzors writes it: the non-specific form's octets, or a
// distinguished name as "attribute=value" of each of its assertions, the
// attribute dotted, joined by ','. A value is its text (octet and
// character strings) or its number.
std::string instanceText(const PSERVERObjectInstance* inst) {
    if (inst == nullptr) return "";
    if (inst->t == 0x4003) return text(inst->v.nonSpecificForm.value, inst->v.nonSpecificForm.length);
    const PSERVERRDNSequence& dn = inst->v.distinguishedName;
    std::string s;
    for (int i = 0; i < dn.n && i < 16; ++i) {
        const PSERVERRelativeDistinguishedName* rdn = dn.v[i];
        if (rdn == nullptr) continue;
        for (int j = 0; j < rdn->n && j < 6; ++j) {
            const PSERVERAttributeValue& v = rdn->v[j].attributeValue;
            if (!s.empty()) s += ',';
            s += oidText(rdn->v[j].attributeType) + "=";
            if (v.t == 4)
                s += text(v.v.sstring.value, v.v.sstring.length);
            else if (v.t == 0x2004)
                s += text(v.v.arbitrary.value, v.v.arbitrary.length);
            else if (v.t == 0x4003 && v.v.fullsmi != nullptr && v.v.fullsmi->v.smiPrintStr != nullptr &&
                     (v.v.fullsmi->t == 19 || v.v.fullsmi->t == 22 || v.v.fullsmi->t == 26))
                s += v.v.fullsmi->v.smiPrintStr;
            else if (v.t == 2)
                s += std::to_string(v.v.snumber);
        }
    }
    return s;
}

// The source a receiver is told: the sending station as its socket named
// it. A registration of this station is its local address, and to a
// receiver of this station its user as the kernel told it; one that came
// over TCP from another station is that station's address, never anything
// a message of it claims.
void sourceOf(const Registration& from, const Registration& to, ReadRsp* r) {
    r->sourceAppId = from.appId;
    if (from.remoteIp == 0) {
        // Another station has no use for this one's users.
        r->hasSenderUid = from.userKnown && to.remoteIp == 0;
        r->senderUid = from.uid;
        return;
    }
    r->sourceIsIp = true;
    r->sourceIp = sockaddr_in{};
    r->sourceIp.sin_family = AF_INET;
    r->sourceIp.sin_addr.s_addr = from.remoteIp;
}

// The classes of the registration service's master and slave objects.
const char* const kOrsMasterClass = "1.3.6.1.4.1.59413.2.2.2.19";
const char* const kOrsSlaveClass = "1.3.6.1.4.1.59413.2.2.2.18";

// An error report to the side that waits under tid.
ReadRsp errorReport(int tid, int conf, int op, int peiType, int reason) {
    ReadRsp r;
    r.tid = tid;
    r.mode = kModeConfirmation;
    r.conf = conf;
    r.op = op;
    r.sourceAppId = 0;
    r.peiType = peiType;
    r.error = true;
    r.errorReason = reason;
    return r;
}

// What a datagram's sender and its message give every read response of it.
ReadRsp fromDatagram(const sockaddr_in& from, int32_t version, const std::string& community) {
    ReadRsp r;
    r.sourceIsIp = true;
    r.sourceIp = from;
    r.peiType = kPeiSnmp;
    r.snmpInfo = true;
    r.snmpVersion = version;
    r.hasCommunity = true;
    r.community = community;
    return r;
}

void carry(ReadRsp* r, const uint8_t* contents, size_t len) {
    r->hasContents = true;
    r->contents = contents;
    r->contentsLen = len;
    r->length = int(len);
}

// The request's SNMP version and community, passed on as they came.
void passSnmpInfo(const PSERVERPsOperationReq& req, ReadRsp* r) {
    if (!(req.m & 0x1000)) return;
    r->snmpInfo = true;
    r->snmpVersion = req.snmpinfo.version;
    if ((req.snmpinfo.m & 0x2) && req.snmpinfo.community.length > 0) {
        r->hasCommunity = true;
        r->community = text(req.snmpinfo.community.value, req.snmpinfo.community.length);
    }
}

// "root (uid 0)", or the uid alone when the password file names none.
std::string accountText(const PeerUser& u) {
    const std::string uid = "uid " + std::to_string(u.uid);
    return u.account.empty() ? uid + " (no name)" : u.account + " (" + uid + ")";
}

}  // namespace

struct Postmaster::Request {
    const PSERVERMSG* msg = nullptr;
    const PSERVERPsOperationReq* req = nullptr;
    int tid = 0;
    int mode = 0, conf = 0, op = 0;
    bool more = false;            // a linked reply with more to follow
    const uint8_t* contents = nullptr;
    size_t len = 0;
    bool hasContents = false;
    int assocId = -1;             // the fourth arc of the operation's direct reference
    bool confirmed() const { return conf == kConfirmed; }
};

// The interval of the refusal log's counts.
constexpr int kRefusalReportMs = 10000;

Postmaster::Postmaster(Outlet out, Settings s)
    : out_(std::move(out)),
      set_(s),
      refusals_([this](const std::string& line) { log(line); },
                [](const std::string& kind, unsigned long long more) {
                    return std::to_string(more) + " more in " + std::to_string(kRefusalReportMs / 1000) + " s" +
                           (kind.empty() ? std::string(" of other kinds") : ": " + kind);
                }) {}

Postmaster::~Postmaster() {
    if (refusalReport_ != 0 && out_.cancel) out_.cancel(refusalReport_);
}

void Postmaster::refused(const std::string& kind, const std::string& line, const std::string& sender) {
    refusals_.note(kind, line, sender);
    if (refusalReport_ != 0 || !out_.after) return;
    refusalReport_ = out_.after(kRefusalReportMs, [this] {
        refusalReport_ = 0;
        refusals_.report();
    });
}

void Postmaster::onConnect(uint64_t conn, const std::string& peer, uint32_t remoteIp, const PeerUser& user) {
    peers_[conn] = peer;
    if (remoteIp) remoteIps_[conn] = remoteIp;
    else if (user.known) users_[conn] = user;
}

void Postmaster::onMessage(uint64_t conn, const uint8_t* bytes, size_t len) {
    auto link = linkConns_.find(conn);
    // No message of the link nests so deep; the decoder would note each
    // such level in its file.
    if (deepElements(bytes, len) > kMostNotedElements) {
        if (link != linkConns_.end()) return linkDown(link->second, "sent a message nested past any message");
        refused("messages nested past any message (connection closed)",
                peers_[conn] + ": a message nested past any message; connection closed");
        out_.close(conn);
        return;
    }
    // The reader is handed a copy it may mark as it likes, in a room kept
    // for the next message (as large as the largest so far).
    if (len > inputRoom_.size()) inputRoom_.resize(len);
    if (len) std::memcpy(inputRoom_.data(), bytes, len);
    setp(inputRoom_.data(), int(len));
    PSERVERMSG msg{};
    int present = 0;
    int rc = aarecover([&] { present = aPSERVERMSG(&msg); });
    if (link != linkConns_.end()) {
        const uint64_t key = link->second;
        if (rc != 0 || present != 1 || msg.nmControlHeader == nullptr) {
            aafreeall(aagetlist());
            return linkDown(key, "sent a message that does not read");
        }
        linkMessage(key, links_[key], msg);
        aafreeall(aagetlist());
        return;
    }
    if (rc != 0 || present != 1 || msg.nmControlHeader == nullptr || msg.nmControlHeader->t != kPsReq) {
        refused("messages that are no request (connection closed)",
                peers_[conn] + ": a message that is no request (" + std::to_string(rc) + "); connection closed");
        aafreeall(aagetlist());
        out_.close(conn);
        return;
    }
    switch (msg.nmControlHeader->v.psreq.t) {
        case kOpenReq: open(conn, msg); break;
        case kCloseReq: closeRegistration(conn); out_.close(conn); break;
        case kControlReq: control(conn, msg); break;
        case kOperationReq: operation(conn, msg); break;
        default:
            refused("unknown requests (connection closed)", peers_[conn] + ": an unknown request; connection closed");
            out_.close(conn);
            break;
    }
    aafreeall(aagetlist());
}

void Postmaster::open(uint64_t conn, const PSERVERMSG& msg) {
    const PSERVERPsOpenReq* req = msg.nmControlHeader->v.psreq.v.openReq;
    Octets rsp;
    if (req == nullptr) {
        out_.close(conn);
        return;
    }
    Registration r;
    r.conn = conn;
    r.name = text(req->nmUserName.value, req->nmUserName.length);
    r.commChar = text(req->nmCommChar.value, req->nmCommChar.length);
    r.version = msg.nmVersion == 3 ? 3 : 2;
    r.kind = r.commChar == "QZCRAWSNMPREQ"     ? RegKind::RawRequests
             : r.commChar == "QZCRAWAGENTTRAP" ? RegKind::RawTraps
                                               : RegKind::Cmis;
    r.peer = peers_[conn];
    auto ip = remoteIps_.find(conn);
    r.remoteIp = ip == remoteIps_.end() ? 0 : ip->second;
    // Only another station's pmd comes by TCP as a link.
    if (r.commChar == kLinkName && r.remoteIp != 0) r.kind = RegKind::Link;
    auto user = users_.find(conn);
    if (user != users_.end()) {
        r.userKnown = true;
        r.uid = user->second.uid;
    }
    // The credential text is "user@host%password": its user is only
    // noted, as what it is, a claim; the password never leaves this
    // function.
    std::string cred = text(req->passwd.value, req->passwd.length);
    std::string claimed = cred.substr(0, cred.find('%'));
    const std::string who = user != users_.end() ? "account " + accountText(user->second)
                            : r.remoteIp != 0    ? std::string("another station (no account of this one)")
                                                 : std::string("no known account");
    auto refuse = [&](const std::string& why) {
        refused("opens refused (" + why.substr(0, why.find(" by registration")) + ")",
                r.peer + ": open of \"" + r.name + "\" by " + who + " refused (" + why + ")", r.peer);
        if (encodeOpenRsp(-1, -1, &rsp)) out_.send(conn, rsp.data(), rsp.size());
    };
    if (isStationDaemonName(r.name)) {
        // What root's tools send such a name only root may read; a second
        // holder would leave the earliest to take it.
        if (r.remoteIp == 0 && !(r.userKnown && r.uid == 0)) return refuse("the name of a daemon of root's");
        Registration* held = regs_.byNameFrom(r.name, r.remoteIp);
        // A daemon started again may come before its old connection's end
        // has been read.
        if (held != nullptr && held->conn != conn && out_.hungUp && out_.hungUp(held->conn)) {
            const uint64_t gone = held->conn;
            closeRegistration(gone);
            out_.close(gone);
            held = regs_.byNameFrom(r.name, r.remoteIp);
        }
        if (held != nullptr && held->conn != conn)
            return refuse("the name is held by registration " + std::to_string(held->appId));
    }
    Registration* got = regs_.open(r);
    if (got == nullptr) return refuse("a second open, or every id in use");
    log(r.peer + ": \"" + r.name + "\" (" + r.commChar + ", version " + std::to_string(r.version) + ") open as " +
        std::to_string(got->appId) + " by " + who + "; its credential claims \"" + claimed + "\" (not verified)");
    if (out_.registered) out_.registered(conn);
    if (encodeOpenRsp(got->appId, 0, &rsp)) out_.send(conn, rsp.data(), rsp.size());
}

void Postmaster::closeRegistration(uint64_t conn) {
    Registration* r = regs_.byConn(conn);
    if (r == nullptr) return;
    log(r->peer + ": \"" + r->name + "\" (" + std::to_string(r->appId) + ") closed");
    std::vector<Exchange> waiting = tx_.dropConnection(conn);
    for (auto it = rawTimers_.begin(); it != rawTimers_.end();) {
        if (it->first.first == conn) {
            out_.cancel(it->second);
            it = rawTimers_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = relays_.begin(); it != relays_.end();) {
        if (it->second.sender == conn) {
            out_.cancel(it->second.timer);
            relayBytes_ -= it->second.message.size();
            it = relays_.erase(it);
        } else {
            ++it;
        }
    }
    regs_.close(conn);
    for (const Exchange& e : waiting) failWaiting(e);
}

void Postmaster::onClose(uint64_t conn) {
    auto link = linkConns_.find(conn);
    if (link != linkConns_.end()) {
        const uint64_t key = link->second;
        linkConns_.erase(link);
        links_[key].conn = 0;
        linkDown(key, "closed");
    }
    closeRegistration(conn);
    peers_.erase(conn);
    remoteIps_.erase(conn);
    users_.erase(conn);
}

void Postmaster::control(uint64_t conn, const PSERVERMSG& msg) {
    const PSERVERPsControlReq* req = msg.nmControlHeader->v.psreq.v.controlReq;
    Octets rsp;
    if (req == nullptr) {
        out_.close(conn);
        return;
    }
    if (req->choice.t != 0x4002) {
        if (encodeControlRsp(req->choice.t, 0, -1, &rsp)) out_.send(conn, rsp.data(), rsp.size());
        return;
    }
    long value = 0;
    int status = 0;
    const Registration* me = regs_.byConn(conn);
    switch (req->choice.v.special.command) {
        case 0: value = 0; break;
        case 1: value = long(regs_.size()); break;
        case 2:
            // Sent by an application that tells the event services that a
            // local address is obsolete: recorded, then answered.
            refused("special controls 2", (me != nullptr ? me->peer : peers_[conn]) + ": special control 2");
            value = long(tx_.size());
            break;
        case 3: value = long(relays_.size()); break;
        case 4: value = me != nullptr ? me->appId : -1; break;
        default: status = -1; break;
    }
    if (value > 32767) value = 32767;
    if (encodeControlRsp(0x4002, int(value), status, &rsp)) out_.send(conn, rsp.data(), rsp.size());
}

void Postmaster::operation(uint64_t conn, const PSERVERMSG& msg) {
    Registration* from = regs_.byConn(conn);
    const PSERVERPsOperationReq* req = msg.nmControlHeader->v.psreq.v.operationReq;
    if (from == nullptr || req == nullptr) {
        refused("operations before an open (connection closed)",
                peers_[conn] + ": an operation before an open; connection closed");
        out_.close(conn);
        return;
    }
    Request rq;
    rq.req = req;
    rq.tid = (req->m & 0x2) ? req->transactionId : 0;
    rq.mode = req->protofu.mode;
    rq.conf = req->protofu.conf;
    rq.op = req->protofu.op;
    rq.msg = &msg;
    rq.more = (req->m & 0x4) && req->linkid == kLinkMore;
    if ((msg.m & 0x4) && msg.nmOperation != nullptr && msg.nmOperation->v.v.length >= 0) {
        rq.hasContents = true;
        rq.contents = msg.nmOperation->v.v.data;
        rq.len = size_t(msg.nmOperation->v.v.length);
        if (msg.nmOperation->id.length >= 4) rq.assocId = msg.nmOperation->id.id[3];
    }
    if (rq.mode == kModeRequest)
        request(*from, rq);
    else if (rq.mode == kModeResponse)
        response(*from, rq);
    else
        refused("operations of no mode pmd knows, ignored",
                from->peer + ": an operation of mode " + std::to_string(rq.mode) + " ignored");
}

void Postmaster::request(Registration& from, const Request& rq) {
    const PSERVERPsOperationReq& req = *rq.req;
    if (rq.op == kOpCancelGet) {
        const Exchange* get = tx_.bySender(from.conn, req.cancelGetId, kOpGet);
        if (get == nullptr) get = tx_.bySender(from.conn, req.cancelGetId, kOpGetNext);
        // A get that went to another station is cancelled there.
        auto link = get != nullptr ? links_.find(get->receiver) : links_.end();
        if (link != links_.end()) return forward(from, rq, link->second.addr, nullptr, kLocalNotFound, get->receiverTid);
        Registration* to = get != nullptr ? regs_.byConn(get->receiver) : nullptr;
        if (to == nullptr) return fail(from, rq, kLocalNotFound);
        return deliver(from, *to, rq, get->receiverTid);
    }
    if ((req.m & 0x40) && req.destination != nullptr) {
        const PSERVERNmAddress& d = *req.destination;
        if (d.t == kAddrLocal && d.v.local != nullptr && d.v.local->t == kLocalPaddr) {
            Registration* to = regs_.byAppId(d.v.local->v.paddr);
            if (to == nullptr) return fail(from, rq, kLocalNotFound);
            return deliver(from, *to, rq, req.cancelGetId);
        }
        if (d.t == kAddrIp && d.v.ipaddress != nullptr) {
            sockaddr_in to{};
            to.sin_family = AF_INET;
            std::memcpy(&to.sin_addr, d.v.ipaddress->ip.value, 4);
            to.sin_port = uint16_t(d.v.ipaddress->port);
            if (req.peitype == kPeiSnmp) return relay(from, rq, to);
            if (local(to.sin_addr.s_addr)) return atThisStation(from, rq);
            // Another station whose applications are this postmaster's
            // clients over TCP: among them; else to its own pmd.
            if (regs_.anyFrom(to.sin_addr.s_addr)) return byObject(from, rq, to.sin_addr.s_addr);
            return forward(from, rq, to.sin_addr.s_addr, nullptr, kManagerNotFound);
        }
        if (d.t == kAddrNodename && d.v.nodename != nullptr) {
            std::string node = text(d.v.nodename->value, d.v.nodename->length);
            if (out_.isLocalName && out_.isLocalName(node)) return atThisStation(from, rq);
            uint32_t addr = 0;
            if (!out_.stationAddress || !out_.stationAddress(node, &addr)) return fail(from, rq, kNodeNotFound);
            if (local(addr)) return atThisStation(from, rq);
            if (regs_.anyFrom(addr)) return byObject(from, rq, addr);
            return forward(from, rq, addr, nullptr, kNodeNotFound);
        }
        return fail(from, rq, kUnknownAddress);
    }
    if ((req.m & 0x80) && req.destinationName != nullptr) {
        Registration* to = regs_.byNameHereFirst(text(req.destinationName->value, req.destinationName->length));
        if (to == nullptr) return fail(from, rq, kLocalNotFound);
        return deliver(from, *to, rq, req.cancelGetId);
    }
    if (rq.op == kOpEventReport) {
        // An association named by the sender takes the report alone (the
        // client's forwarding of events to one registration).
        Registration* to = rq.assocId > 0 ? regs_.byAppId(rq.assocId) : nullptr;
        if (to != nullptr && to->conn != from.conn) return deliver(from, *to, rq, rq.req->cancelGetId);
        return broadcastEvent(from, rq);
    }
    byObject(from, rq);
}

void Postmaster::atThisStation(Registration& from, const Request& rq) {
    // A destination name goes with the station: an event report carries no
    // object to route by, so one that another station's application sends
    // here by address reaches its registration by that name alone.
    const PSERVERPsOperationReq& req = *rq.req;
    if ((req.m & 0x80) && req.destinationName != nullptr) {
        Registration* to = regs_.byNameHereFirst(text(req.destinationName->value, req.destinationName->length));
        if (to == nullptr) return fail(from, rq, kLocalNotFound);
        return deliver(from, *to, rq, req.cancelGetId);
    }
    byObject(from, rq, 0, true);
}

void Postmaster::byObject(Registration& from, const Request& rq, uint32_t station, bool named) {
    std::string agent, host;
    const PSERVERObjectClass* c = (rq.req->m & 0x10) ? rq.req->objectClass : nullptr;
    const PSERVERObjectInstance* i = (rq.req->m & 0x20) ? rq.req->objectInstance : nullptr;
    const std::string cls = classText(c);
    Registration* to = nullptr;
    // A request for the registration service that another station sent to
    // this one is for this station's daemon, whatever master its database
    // names: a master handing its role over must still hear its slaves.
    if (named && station == 0 && from.kind == RegKind::Link && (cls == kOrsMasterClass || cls == kOrsSlaveClass)) {
        to = regs_.byNameFrom("QZORS_M", 0);
        if (to != nullptr) return deliver(from, *to, rq, rq.req->cancelGetId);
    }
    if (out_.lookupObjectManager && out_.lookupObjectManager(cls, instanceText(i), &agent, &host)) {
        // An entry whose manager runs on another station: there, by name,
        // unless that station's manager is a client here. A target host
        // this station cannot place leaves the entry to the registration
        // of its agent's name here.
        uint32_t addr = 0;
        if (station == 0 && !host.empty() && !(out_.isLocalName && out_.isLocalName(host)) && out_.stationAddress &&
            out_.stationAddress(host, &addr)) {
            if (!local(addr)) {
                to = regs_.byNameFrom(agent, addr);
                if (to != nullptr) return deliver(from, *to, rq, rq.req->cancelGetId);
                return forward(from, rq, addr, &agent, kNodeNotFound);
            }
        }
        // This station's own registration of the name before another
        // station's that happens to bear it.
        to = station == 0 ? regs_.byNameHereFirst(agent) : regs_.byNameFrom(agent, station);
    }
    // The registration service's own objects are its daemon's, registered
    // as "QZORS_M", when no entry names another.
    if (to == nullptr && (cls == kOrsMasterClass || cls == kOrsSlaveClass)) to = regs_.byNameFrom("QZORS_M", station);
    if (to == nullptr) return fail(from, rq, kManagerNotFound);
    deliver(from, *to, rq, rq.req->cancelGetId);
}

// A confirmed report for every registration is one question to the sender:
// the first answer is its confirmation, and the exchanges still open at the
// other registrations (most take no event reports and never answer) close
// with it, so that they neither pile up against the sender's share nor
// answer it twice.
constexpr size_t kGroupsKept = 4096;

void Postmaster::broadcastEvent(Registration& from, const Request& rq) {
    std::vector<uint64_t> to;
    for (const auto& [id, r] : regs_.all())
        if (r.conn != from.conn && r.kind == RegKind::Cmis) to.push_back(r.conn);
    if (rq.confirmed()) {
        delivering_ = nextGroup_++;
        // A group no answer ever came for is forgotten, oldest first; its
        // exchanges stay until their receivers go, as any unanswered one.
        if (groups_.size() >= kGroupsKept) groups_.erase(groups_.begin());
    }
    for (uint64_t conn : to) {
        Registration* r = regs_.byConn(conn);
        if (r != nullptr) deliver(from, *r, rq, rq.req->cancelGetId);
    }
    delivering_ = 0;
}

void Postmaster::closeGroup(uint64_t group, uint64_t answeredAt, int answeredTid) {
    auto g = groups_.find(group);
    if (g == groups_.end()) return;
    for (const auto& [receiver, tid] : g->second) {
        if (receiver == answeredAt && tid == answeredTid) continue;
        // An id its receiver has given to a later exchange since is left alone.
        const Exchange* x = tx_.atReceiver(receiver, tid);
        if (x != nullptr && x->group == group) tx_.release(receiver, tid);
    }
    groups_.erase(g);
}

int Postmaster::exchangeId(const Registration& from, const Request& rq, uint64_t receiver) {
    if (!rq.confirmed()) return tx_.passing(receiver);
    if (tx_.pendingFrom(from.conn) >= set_.maxPendingPerSender) return -1;
    Exchange e;
    e.sender = from.conn;
    e.senderTid = rq.tid;
    e.senderAppId = from.appId;
    e.receiver = receiver;
    e.op = rq.op;
    e.conf = rq.conf;
    e.group = delivering_;
    const int tid = tx_.open(e);
    if (tid >= 0 && delivering_ != 0) groups_[delivering_].push_back({receiver, tid});
    return tid;
}

void Postmaster::deliver(Registration& from, Registration& to, const Request& rq, int32_t cancelGetId) {
    // Another station's pmd only sends here; what it is sent it would take
    // for answers.
    if (to.kind == RegKind::Link) return fail(from, rq, kLocalNotFound);
    const int tid = exchangeId(from, rq, to.conn);
    if (tid < 0) return fail(from, rq, kTooManyRequests);
    const PSERVERPsOperationReq& req = *rq.req;
    ReadRsp r;
    r.tid = tid;
    r.mode = kModeIndication;
    r.conf = rq.conf;
    r.op = rq.op;
    sourceOf(from, to, &r);
    r.peiType = req.peitype == kPeiSnmp ? kPeiSnmp : to.peiType();
    passSnmpInfo(req, &r);
    r.cancelGetId = cancelGetId;
    r.assocId = from.appId;
    if (rq.hasContents) carry(&r, rq.contents, rq.len);
    if (send(to.conn, r)) return;
    if (rq.confirmed()) tx_.release(to.conn, tid);
    refused("operations whose indication would pass the largest message",
            from.peer + ": an operation whose indication would pass the largest message; not passed on");
    fail(from, rq, kNotResponding);
}

void Postmaster::response(Registration& from, const Request& rq) {
    const Exchange* found = tx_.atReceiver(from.conn, rq.tid);
    if (found == nullptr) {
        refused("answers no exchange holds, dropped",
                from.peer + ": an answer under " + std::to_string(rq.tid) + ", which no exchange holds; dropped");
        return;
    }
    Exchange e = *found;
    if (!rq.more) tx_.release(from.conn, rq.tid);
    if (e.group != 0 && !rq.more) closeGroup(e.group, from.conn, rq.tid);
    if (e.sender == 0) {
        auto t = rawTimers_.find({from.conn, rq.tid});
        if (t != rawTimers_.end() && !rq.more) {
            out_.cancel(t->second);
            rawTimers_.erase(t);
        }
        return answerDatagram(e, rq);
    }
    Registration* to = regs_.byConn(e.sender);
    if (to == nullptr) return;
    const PSERVERPsOperationReq& req = *rq.req;
    ReadRsp r;
    r.tid = e.senderTid;
    r.link = rq.more ? kLinkMore : kLinkLast;
    r.mode = kModeConfirmation;
    r.conf = kConfirmed;
    r.op = rq.op;
    sourceOf(from, *to, &r);
    r.peiType = req.peitype == kPeiSnmp ? kPeiSnmp : to->peiType();
    passSnmpInfo(req, &r);
    r.cancelGetId = req.cancelGetId;
    r.assocId = from.appId;
    if (rq.hasContents) carry(&r, rq.contents, rq.len);
    if (send(to->conn, r)) return;
    // The one waiting hears the answer will not come, as when its
    // answerer goes; the rest of a linked answer finds no exchange.
    if (rq.more) tx_.release(from.conn, rq.tid);
    refused("answers whose confirmation would pass the largest message",
            from.peer + ": an answer whose confirmation would pass the largest message; not passed on");
    send(to->conn, errorReport(e.senderTid, kConfirmed, rq.op, r.peiType, kNotResponding));
}

void Postmaster::answerDatagram(const Exchange& e, const Request& rq) {
    if (!rq.hasContents || rq.len == 0) return;
    Octets pdu(rq.contents, rq.contents + rq.len);
    Octets msg;
    if (pdu[0] == 0x30)
        msg = pdu;
    else if (!snmpWrap(pdu, e.snmpVersion, e.community, &msg))
        return;
    out_.sendDatagram(Datagrams::RawRequests, e.datagramFrom, msg);
}

void Postmaster::fail(Registration& to, const Request& rq, int reason) {
    // An unconfirmed sender released its id when it sent: a report under
    // it could release another exchange's at the client.
    if (!rq.confirmed()) {
        refused("unconfirmed operations not routed (reason " + std::to_string(reason) + ")",
                to.peer + ": an unconfirmed operation could not be routed (reason " + std::to_string(reason) + ")");
        return;
    }
    ReadRsp r = errorReport(rq.tid, rq.conf, rq.op, rq.req->peitype == kPeiSnmp ? kPeiSnmp : to.peiType(), reason);
    r.cancelGetId = rq.req->cancelGetId;
    send(to.conn, r);
}

void Postmaster::failWaiting(const Exchange& e) {
    if (e.sender == 0) return;  // a datagram's sender retries by itself
    Registration* to = regs_.byConn(e.sender);
    if (to == nullptr) return;
    send(to->conn, errorReport(e.senderTid, e.conf, e.op, to->peiType(), kNotResponding));
}

bool Postmaster::send(uint64_t conn, const ReadRsp& r) {
    size_t len = 0;
    const uint8_t* bytes = encodeReadRspInPlace(r, &len);
    if (bytes == nullptr) {
        log("a read response that does not encode; not sent");
        return false;
    }
    // Its envelope may take a carried value just past the limit.
    if (len > kMaxMessage) return false;
    out_.send(conn, bytes, len);
    return true;
}

// ---- other stations ----------------------------------------------------------------

void Postmaster::forward(Registration& from, const Request& rq, uint32_t station, const std::string* toName,
                         int unlisted, int32_t cancelGetId) {
    // One hop: what another station's pmd sent here is never sent on, so
    // two stations whose tables disagree cannot pass a message round.
    if (from.kind == RegKind::Link || rq.msg == nullptr) return fail(from, rq, unlisted);
    uint64_t key = 0;
    auto known = linkOf_.find(station);
    if (known != linkOf_.end()) {
        key = known->second;
    } else {
        key = (uint64_t(1) << 62) | nextLinkKey_++;
        if (!out_.connectStation || !out_.connectStation(key, station)) {
            refused("operations for stations pmd.clients does not list",
                    from.peer + ": " + inet_ntoa(in_addr{station}) + " is no station pmd.clients lists; not sent");
            return fail(from, rq, unlisted);
        }
        StationLink l;
        l.addr = station;
        links_[key] = l;
        linkOf_[station] = key;
    }
    StationLink& l = links_[key];
    const int tid = exchangeId(from, rq, key);
    if (tid < 0) return fail(from, rq, kTooManyRequests);
    Octets bytes;
    bool ok = encodeForwarded(*rq.msg, tid, cancelGetId, toName, &bytes);
    if (ok && bytes.size() > kMaxMessage) {
        // The far pmd would end the link at it.
        if (rq.confirmed()) tx_.release(key, tid);
        refused("operations that would pass the largest message on a link",
                from.peer + ": an operation that would pass the largest message on the link; not sent");
        return fail(from, rq, kNotResponding);
    }
    if (ok && !l.open && l.queued + bytes.size() > set_.maxLinkQueueBytes) ok = false;
    if (!ok) {
        if (rq.confirmed()) tx_.release(key, tid);
        return fail(from, rq, kTooManyRequests);
    }
    if (l.open) {
        out_.send(l.conn, bytes.data(), bytes.size());
        return;
    }
    l.queued += bytes.size();
    l.queue.push_back(std::move(bytes));
}

void Postmaster::onStationLink(uint64_t key, uint64_t conn) {
    auto it = links_.find(key);
    if (it == links_.end()) {
        if (conn != 0) out_.close(conn);
        return;
    }
    if (conn == 0) return linkDown(key, "could not be connected");
    it->second.conn = conn;
    linkConns_[conn] = key;
    if (out_.registered) out_.registered(conn);
    Octets open;
    if (!encodeOpenReq(kLinkName, kLinkName, &open) || !out_.send(conn, open.data(), open.size()))
        return linkDown(key, "took no open");
}

void Postmaster::linkMessage(uint64_t key, StationLink& l, const PSERVERMSG& msg) {
    const PSERVERPsHeader& h = *msg.nmControlHeader;
    if (h.t != kPsRsp) return linkDown(key, "sent a request on the link");
    if (h.v.psrsp.t == kOpenRsp && h.v.psrsp.v.openRsp != nullptr && !l.open) {
        if (h.v.psrsp.v.openRsp->openStatus != 0 || h.v.psrsp.v.openRsp->applicationId <= 0)
            return linkDown(key, "refused the open");
        l.open = true;
        std::vector<Octets> queue = std::move(l.queue);
        l.queue.clear();
        l.queued = 0;
        const uint64_t conn = l.conn;
        for (const Octets& m : queue)
            if (!out_.send(conn, m.data(), m.size())) break;
        return;
    }
    const PSERVERPsReadRsp* rsp = h.v.psrsp.t == kReadRspAlt ? h.v.psrsp.v.readRsp : nullptr;
    if (rsp == nullptr || !l.open || rsp->protofu.mode != kModeConfirmation) {
        log(std::string("the link to ") + inet_ntoa(in_addr{l.addr}) + " sent what answers nothing; dropped");
        return;
    }
    const Exchange* found = tx_.atReceiver(key, rsp->transactionId);
    if (found == nullptr) return;  // its sender has gone
    const Exchange e = *found;
    const bool more = rsp->link == kLinkMore && !((rsp->m & 0x400) && rsp->error != nullptr);
    if (!more) tx_.release(key, rsp->transactionId);
    Registration* to = regs_.byConn(e.sender);
    if (to == nullptr) return;
    ReadRsp r;
    r.tid = e.senderTid;
    r.link = more ? kLinkMore : kLinkLast;
    r.mode = kModeConfirmation;
    r.conf = kConfirmed;
    r.op = rsp->protofu.op;
    // The answer comes from the station the link reached, whatever it
    // says of itself.
    r.sourceIsIp = true;
    r.sourceIp = sockaddr_in{};
    r.sourceIp.sin_family = AF_INET;
    r.sourceIp.sin_addr.s_addr = l.addr;
    r.peiType = rsp->peitype == kPeiSnmp ? kPeiSnmp : to->peiType();
    if (rsp->m & 0x100) {
        r.snmpInfo = true;
        r.snmpVersion = rsp->snmpinfo.version;
        if ((rsp->snmpinfo.m & 0x2) && rsp->snmpinfo.community.length > 0) {
            r.hasCommunity = true;
            r.community = text(rsp->snmpinfo.community.value, rsp->snmpinfo.community.length);
        }
    }
    r.cancelGetId = rsp->cancelGetId;
    if ((rsp->m & 0x400) && rsp->error != nullptr) {
        r.error = true;
        r.errorReason = rsp->error->reason;
    }
    if ((msg.m & 0x4) && msg.nmOperation != nullptr && msg.nmOperation->v.v.length >= 0) {
        carry(&r, msg.nmOperation->v.v.data, size_t(msg.nmOperation->v.v.length));
        if (msg.nmOperation->id.length >= 4) r.assocId = msg.nmOperation->id.id[3];
    }
    if (send(to->conn, r)) return;
    if (more) tx_.release(key, rsp->transactionId);
    log(std::string("the link to ") + inet_ntoa(in_addr{l.addr}) +
        " sent an answer whose confirmation would pass the largest message; not passed on");
    send(to->conn, errorReport(e.senderTid, kConfirmed, r.op, r.peiType, kNotResponding));
}

void Postmaster::linkDown(uint64_t key, const std::string& why) {
    auto it = links_.find(key);
    if (it == links_.end()) return;
    const StationLink l = std::move(it->second);
    links_.erase(it);
    linkOf_.erase(l.addr);
    log(std::string("the link to the pmd of ") + inet_ntoa(in_addr{l.addr}) + " " + why);
    if (l.conn != 0) {
        linkConns_.erase(l.conn);
        out_.close(l.conn);
    }
    // What it still owed goes back to the senders as error reports.
    for (const Exchange& e : tx_.dropConnection(key)) failWaiting(e);
}

// ---- SNMP ---------------------------------------------------------------------------

void Postmaster::relay(Registration& from, const Request& rq, const sockaddr_in& dest) {
    if (!rq.hasContents || rq.len == 0) return fail(from, rq, kUnknownAddress);
    const PSERVERPsOperationReq& req = *rq.req;
    int32_t version = (req.m & 0x1000) ? req.snmpinfo.version : 0;
    std::string community = ((req.m & 0x1000) && (req.snmpinfo.m & 0x2))
                                ? text(req.snmpinfo.community.value, req.snmpinfo.community.length)
                                : std::string("public");
    Octets pdu(rq.contents, rq.contents + rq.len);
    sockaddr_in to = dest;
    const bool trap = pdu[0] == kSnmpTrapPdu;
    if (to.sin_port == 0) to.sin_port = htons(trap ? 162 : 161);
    Octets message;
    if (trap) {
        if (snmpWrap(pdu, version, community, &message)) out_.sendDatagram(Datagrams::Relay, to, message);
        return;
    }
    size_t mine = 0;
    for (const auto& [id, r] : relays_)
        if (r.sender == from.conn) mine++;
    if (mine >= set_.maxRelayPerSender || relayBytes_ + pdu.size() > set_.maxRelayBytes)
        return fail(from, rq, kTooManyRequests);
    int32_t id = nextRelayId_;
    while (relays_.count(id) != 0) id = id == 0x7fffffff ? 1 : id + 1;
    nextRelayId_ = id == 0x7fffffff ? 1 : id + 1;
    Relay r;
    Octets rewritten;
    if (!snmpSetRequestId(pdu, id, &rewritten, &r.requestId) || !snmpWrap(rewritten, version, community, &message)) {
        refused("SNMP PDUs that do not read", from.peer + ": an SNMP PDU that does not read; not relayed");
        return fail(from, rq, kUnknownAddress);
    }
    r.sender = from.conn;
    r.senderTid = rq.tid;
    r.op = rq.op;
    r.version = version;
    r.to = to;
    r.message = std::move(message);
    r.triesLeft = set_.snmpRetries;
    r.timer = out_.after(set_.snmpTimeoutMs, [this, id] { relayTimedOut(id); });
    out_.sendDatagram(Datagrams::Relay, to, r.message);
    relayBytes_ += r.message.size();
    relays_[id] = std::move(r);
}

void Postmaster::relayTimedOut(int32_t id) {
    auto it = relays_.find(id);
    if (it == relays_.end()) return;
    Relay& r = it->second;
    if (r.triesLeft > 0) {
        r.triesLeft--;
        out_.sendDatagram(Datagrams::Relay, r.to, r.message);
        r.timer = out_.after(set_.snmpTimeoutMs, [this, id] { relayTimedOut(id); });
        return;
    }
    Exchange e;
    e.sender = r.sender;
    e.senderTid = r.senderTid;
    e.op = r.op;
    e.conf = kConfirmed;
    relayBytes_ -= r.message.size();
    relays_.erase(it);
    Registration* to = regs_.byConn(e.sender);
    if (to == nullptr) return;
    send(to->conn, errorReport(e.senderTid, kConfirmed, e.op, kPeiSnmp, kNotResponding));
}

void Postmaster::onRelayAnswer(const uint8_t* bytes, size_t len, const sockaddr_in& from) {
    int32_t version = 0;
    std::string community;
    Octets pdu;
    if (!snmpUnwrap(bytes, len, &version, &community, &pdu)) return;
    int32_t id = 0;
    Octets probe;
    if (!snmpSetRequestId(pdu, 0, &probe, &id)) return;
    auto it = relays_.find(id);
    // Only the agent asked may answer, and in the version it was asked in
    // (an agent answers a request in that request's version).
    if (it == relays_.end() || it->second.to.sin_addr.s_addr != from.sin_addr.s_addr ||
        it->second.to.sin_port != from.sin_port || it->second.version != version)
        return;
    Relay r = std::move(it->second);
    relayBytes_ -= r.message.size();
    relays_.erase(it);
    out_.cancel(r.timer);
    Octets restored;
    int32_t ignored = 0;
    if (!snmpSetRequestId(pdu, r.requestId, &restored, &ignored)) return;
    Registration* to = regs_.byConn(r.sender);
    if (to == nullptr) return;
    ReadRsp rsp = fromDatagram(from, version, community);
    rsp.tid = r.senderTid;
    rsp.mode = kModeConfirmation;
    rsp.op = r.op;
    carry(&rsp, restored.data(), restored.size());
    send(to->conn, rsp);
}

void Postmaster::onRawRequest(const uint8_t* bytes, size_t len, const sockaddr_in& from) {
    int32_t version = 0;
    std::string community;
    Octets pdu;
    if (!snmpUnwrap(bytes, len, &version, &community, &pdu)) return;
    std::vector<uint64_t> agents;
    for (const auto& [id, r] : regs_.all())
        if (r.kind == RegKind::RawRequests) agents.push_back(r.conn);
    if (agents.empty()) return;
    // The agents take turns.
    Registration& to = *regs_.byConn(agents[rawTurn_++ % agents.size()]);
    Exchange e;
    e.sender = 0;
    e.datagramFrom = from;
    e.receiver = to.conn;
    e.op = kOpGet;
    e.conf = kConfirmed;
    e.snmpVersion = version;
    e.community = community;
    int tid = tx_.open(e);
    if (tid < 0) return;  // the agent is behind: the sender will retry
    const uint64_t conn = to.conn;
    rawTimers_[{conn, tid}] = out_.after(set_.rawExchangeMs, [this, conn, tid] {
        rawTimers_.erase({conn, tid});
        tx_.release(conn, tid);
    });
    ReadRsp r = fromDatagram(from, version, community);
    r.tid = tid;
    r.mode = kModeIndication;
    r.op = kOpGet;
    carry(&r, bytes, len);
    send(conn, r);
}

void Postmaster::onRawTrap(const uint8_t* bytes, size_t len, const sockaddr_in& from) {
    int32_t version = 0;
    std::string community;
    Octets pdu;
    if (!snmpUnwrap(bytes, len, &version, &community, &pdu)) return;
    std::vector<uint64_t> raw, xmp;
    for (const auto& [id, r] : regs_.all()) {
        if (r.kind == RegKind::RawTraps) raw.push_back(r.conn);
        else if (r.kind == RegKind::Cmis && r.version == 3) xmp.push_back(r.conn);
    }
    ReadRsp r = fromDatagram(from, version, community);
    r.mode = kModeIndication;
    r.conf = kUnconfirmed;
    r.op = kOpEventReport;
    // A raw trap registration reads the message as it came, XMP the PDU.
    for (uint64_t conn : raw) {
        r.tid = std::max(0, tx_.passing(conn));
        carry(&r, bytes, len);
        send(conn, r);
    }
    for (uint64_t conn : xmp) {
        r.tid = std::max(0, tx_.passing(conn));
        carry(&r, pdu.data(), pdu.size());
        send(conn, r);
    }
}

}  // namespace pmd
