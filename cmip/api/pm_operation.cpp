// Operation requests: a PEI message wrapped in a postmaster operation
// request with its function unit, destination, transaction and link id.
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "pm_internal.h"
#include "qzcnames.h"

using namespace qzc::pm;

namespace {

// Everything the request points to lives here for the length of one call.
struct Parts {
  // Everything starts at zero, so an optional part stays absent until its bit in m is set. The
  // members point at each other, so the object must not be copied or moved once filled.
  PSERVERPsOperationReq op{};
  PSERVERNmAddress dest{};
  PSERVERArpaNodeName node{};
  PSERVERSocketAddress ip{};
  PSERVERLocalAddress local{};
  PSERVERPresentationAddress paddr{};
  PSERVERNmName name{};
  PSERVERNmPEIOperation ext{};
  PSERVERPsHeader h{};
  PSERVERMSG msg{};
};

template <int N>
void put(octstgN<N>& f, const void* p, int n) {
  // A negative count is taken as 0 and a large one is cut to N; with 0 the source is not touched
  // and may be null.
  if (n < 0) n = 0;
  if (n > N) n = N;
  f.length = static_cast<int16_t>(n);
  if (n) std::memcpy(f.value, p, static_cast<size_t>(n));
}

// Fills the member of w that suits the address kind and points w.dest at it by tag. Gives 0 or a
// negative code, and the caller sets the presence bit only after 0.
int fill_destination(Parts& w, const ADDR_T* a) {
  if (a->t == ADDR_REMOTE) {
    const remoteaddr_t& r = a->u.rm_addr;
    switch (r.t) {
      case RM_NODENAME:
        put(w.node, r.u.nodename, r.u.nodename ? static_cast<int>(std::strlen(r.u.nodename)) : 0);
        w.dest.t = 0x2005;
        w.dest.v.nodename = &w.node;
        return 0;
      case RM_ADDR:
        put(w.ip.ip, &r.u.addr.sin_addr, 4);
        // The port goes as it is stored, in network order.
        w.ip.port = static_cast<uint16_t>(r.u.addr.sin_port);
        w.ip.protocol = 3;
        w.dest.t = 0x4000;
        w.dest.v.ipaddress = &w.ip;
        return 0;
      case RM_PADDR:
        // The field has room for 32 octets, but selectors are cut to 16, the same bound cp_address
        // uses on the way back: a psufl of 20 sends the first 16.
        put(w.paddr.psuf, r.u.paddr.psuf, r.u.paddr.psufl > 16 ? 16 : r.u.paddr.psufl);
        put(w.paddr.ssuf, r.u.paddr.ssuf, r.u.paddr.ssufl > 16 ? 16 : r.u.paddr.ssufl);
        put(w.paddr.tsuf, r.u.paddr.tsuf, r.u.paddr.tsufl > 16 ? 16 : r.u.paddr.tsufl);
        put(w.paddr.nsuf, r.u.paddr.nsuf, r.u.paddr.nsufl > 16 ? 16 : r.u.paddr.nsufl);
        w.dest.t = 0x4002;
        w.dest.v.paddr = &w.paddr;
        return 0;
      case RM_AETITLE: {
        char text[1024];
        // This code is returned without a report, and p_operation treats it apart from all others
        // by keeping the connection.
        if (!r.u.aetitle || title2str(r.u.aetitle, text, sizeof text) != 0) return PM_AETITLE;
        char om[256] = {0};
        QZcNetworkAddress na{};
        int stack = 0, qos = 0, flags = 0;
        char pw[256] = {0};
        // The title itself is not sent: it is looked up as text, and the address found goes out as
        // an ordinary IP destination with port 0.
        if (QZsGetOMInfo(0, 1, 0, "", "AETITLE", text, om, &na, &stack, &qos, &flags, pw) < 0)
          return PM_FAIL(PM_NOSERVER, "aetitle");
        put(w.ip.ip, na.u.ipAddress, 4);
        w.ip.port = 0;
        w.ip.protocol = 3;
        w.dest.t = 0x4000;
        w.dest.v.ipaddress = &w.ip;
        return 0;
      }
      default:
        return PM_FAIL(PM_BADREMOTE, "p_ctl->destination_address->u.rm_addr.t");
    }
  }
  if (a->t == ADDR_LOCAL) {
    if (a->u.lc_addr.t != LC_LADDR) return PM_FAIL(PM_BADLOCAL, "p_ctl->destination_address->u.lc_addr.t");
    w.local.t = 0x2007;
    w.local.v.paddr = a->u.lc_addr.u.laddr;
    w.dest.t = 0x4001;
    w.dest.v.local = &w.local;
    return 0;
  }
  return PM_FAIL(PM_BADADDRKIND, "p_ctl->destination_address->t");
}

// Builds and encodes the request; the encoded length or a negative code.
// *allocated tells whether the transaction id was taken here.
int _f_p_operation_req(Parts& w, short laddr, P_OP_REQ* c, PSERVERObjectClass* obcp, PSERVERObjectInstance* obip,
                       unsigned char* peip, int n, bool* allocated) {
  *allocated = false;
  // encode_request works on this buffer, so it has to be ready before anything is encoded.
  if (prepare_request() != 0) return PM_FAIL(PM_NOMEMORY, "malloc failed");
  PSERVERPsOperationReq& op = w.op;
  op.applicationId = laddr;
  if (obcp) op.m |= 0x10, op.objectClass = obcp;
  if (obip) op.m |= 0x20, op.objectInstance = obip;
  op.scoped = (c->scope_supplied && c->fu.type != 2) ? 1 : 0;
  op.filtered = (c->filter_supplied && c->fu.type != 2) ? 1 : 0;
  // The mode sent is the type plus one, 0 as 1 and 2 as 3, which map_mode reverses on receipt. A
  // response must be marked confirmed.
  if (c->fu.type == 0) {
    op.protofu.mode = 1;
  } else if (c->fu.type == 2) {
    op.protofu.mode = 3;
    op.scoped = op.filtered = 0;
    if (c->fu.cnfmode != 1) return PM_RSPUNCONFIRMED;
  } else {
    return PM_FAIL(PM_BADTYPE, "p_ctl->fu.type");
  }
  if (c->fu.cnfmode != 0 && c->fu.cnfmode != 1) return PM_FAIL(PM_BADCNFMODE, "p_ctl->fu.cnfmode");
  bool conf = c->fu.cnfmode == 1;
  struct Op {
    int code;
    bool unconfirmed;
  };
  // Indexed by fu.op: the code to send, and whether the operation may go unconfirmed. Operation 3
  // is sent as code 0 and 9 as 13, while 7 has no code and is refused. map_op in pm_receive.cpp
  // turns codes 0 to 6 and 13 back, so the two tables have to change together.
  static const Op ops[] = {{1, false}, {2, true}, {3, true}, {0, true}, {4, false},
                           {5, false}, {6, false}, {-1, false}, {12, false}, {13, false}};
  if (c->fu.op < 0 || c->fu.op > 9 || ops[c->fu.op].code < 0) return PM_FAIL(PM_BADOP, "p_ctl->fu.op");
  if (!conf && !ops[c->fu.op].unconfirmed) return PM_FAIL(PM_NOUNCONFIRMED, "p_ctl->fu.cnfmode");
  op.protofu.op = static_cast<int16_t>(ops[c->fu.op].code);
  op.protofu.conf = conf ? 1 : 2;
  // Operation 3 goes without object class and instance, even if the caller passed them.
  if (c->fu.op == 3) {
    op.m &= ~0x30;
    op.objectClass = nullptr;
    op.objectInstance = nullptr;
  }
  if (c->fu.op == 9) op.cancelGetId = c->cancelGetId;

  if (c->destination_address) {
    int rc = fill_destination(w, c->destination_address);
    if (rc < 0) return rc;
    op.m |= 0x40;
    op.destination = &w.dest;
  }
  if (c->destination_name) {
    put(w.name, c->destination_name, static_cast<int>(std::strlen(c->destination_name)));
    op.m |= 0x80;
    op.destinationName = &w.name;
  }

  op.m |= 0x2;
  if (c->transactid_supplied) {
    // Only the low 16 bits travel: 70000 is sent as 4464.
    op.transactionId = static_cast<int16_t>(c->transactid & 0xffff);
  } else {
    // An id is taken only after the function unit and destination have passed, so a request
    // refused for those uses none. Later failures leave allocated set, and p_operation gives the
    // id back.
    int id = _generate_transactionid();
    if (id < 0) return PM_FAIL(PM_NOTRID, "transaction ids");
    *allocated = true;
    own_trid(id, laddr);
    c->transactid = id;
    op.transactionId = static_cast<int16_t>(id);
  }
  // 0 means no link, so an id of 0 cannot be linked to.
  if (c->linked) op.m |= 0x4, op.linkid = static_cast<int16_t>(c->linked & 0xffff);

  op.peitype = c->pei_type == PEI_QZCAPI ? 1 : c->pei_type == PEI_CMASNMP ? 2 : 3;
  if (c->pei_type == PEI_CMASNMP) {
    op.m |= 0x1000;
    op.snmpinfo.version = static_cast<int16_t>(c->snmp_info.version);
    if (c->snmp_info.mask & 1) {
      op.snmpinfo.m = 0x2;
      op.snmpinfo.community = c->snmp_info.community_name;
    }
  }
  if (c->connectparms) op.m |= 0x2000, op.connectparms = c->connectparms;
  if (c->environparms) op.m |= 0x4000, op.environmentparms = c->environparms;

  int assoc = -1;
  if (c->fwd_evt_to_laddr >= 0) {
    // Forwarding names an association id, which pmd hands out as the
    // application ids of registrations: one of our own is no forwarding.
    if (_get_applsd(static_cast<short>(c->fwd_evt_to_laddr)) >= 0) return PM_FAIL(PM_OWNFORWARD, "fwd_evt_to_laddr");
    assoc = c->fwd_evt_to_laddr;
  }
  // Stays -1 even when forwarding; the association id travels in the last part of the operation's
  // identifier below.
  op.evtladdr = -1;

  w.h.t = 0x4000;
  w.h.v.psreq.t = 0x4003;
  w.h.v.psreq.v.operationReq = &op;
  w.msg.nmVersion = 2;
  w.msg.nmControlHeader = &w.h;
  // Without PEI octets the message is the control header alone. Otherwise peip is only pointed at,
  // so the caller's octets must stay in place until the encoder has run.
  if (n >= 1) {
    w.msg.m |= 0x4;
    w.ext.ctxid = -1;
    w.ext.id.length = 4;
    w.ext.id.id[0] = 1;
    w.ext.id.id[1] = 3;
    w.ext.id.id[2] = 6;
    w.ext.id.id[3] = assoc;
    w.ext.encoding = 0x4001;
    w.ext.v.v.length = n;
    w.ext.v.v.data = peip;
    w.msg.nmOperation = &w.ext;
  }
  int l = encode_request(&w.msg);
  if (l == PM_NOMEMORY) return PM_FAIL(PM_NOMEMORY, "malloc failed");
  if (l < 0) return PM_FAIL(PM_ENCODEREQ, "operation format failed", c->transactid, req.len, req.p);
  return l;
}

}  // namespace

int p_operation(short laddr, P_OP_REQ* p_cntl, PSERVERObjectClass* obcp, PSERVERObjectInstance* obip,
                unsigned char* peip, int n, int* fd) {
  int sock = _get_applsd(laddr);
  if (sock < 0) {
    if (fd) *fd = -1;
    return PM_FAIL(PM_BADLADDR, "bad local address", p_cntl ? p_cntl->transactid : -1);
  }
  // Lives here rather than in _f_p_operation_req, but once that returns the message is complete in
  // the request buffer and sending no longer needs w.
  Parts w;
  bool allocated = false;
  int l = _f_p_operation_req(w, laddr, p_cntl, obcp, obip, peip, n, &allocated);
  int rc = l;
  if (l >= 1) {
    if (_send_p_req(sock, l) < 0)
      rc = PM_FAIL(PM_SENDFAILED, "formatted operation req", p_cntl->transactid, l, request_start(l));
    else
      rc = 0;
  } else if (l == 0) {
    rc = PM_ENCODEOP;
  }
  if (rc < 0) {
    // No reply comes to a request that failed: its id is free again.
    if (allocated) _clear_trid(p_cntl->transactid);
    // A title that could not be turned into text fails before anything is sent, so the
    // registration stays usable and *fd is left as it was. Every other failure from here closes
    // the socket and removes the registration.
    if (rc == PM_AETITLE) return rc;
    close(sock);
    _rm_applicationid(laddr);
    if (fd) *fd = -1;
    return rc;
  }
  // Neither an unconfirmed request nor a response is ever answered.
  if (allocated && (p_cntl->fu.cnfmode == 0 || p_cntl->fu.type == 2)) _clear_trid(p_cntl->transactid);
  // The record now counts its id as supplied: passing it in again sends the same id unless the
  // caller clears this field.
  p_cntl->transactid_supplied = 1;
  // The caller gets the socket on which an answer would arrive, the one p_receive takes.
  if (fd) *fd = sock;
  return 0;
}
