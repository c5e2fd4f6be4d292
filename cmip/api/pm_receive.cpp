// Reading what pmd sends: the length preview, one message off the
// connection (or a look at it), and the description of it in a P_OP_RSP.
#include <poll.h>
#include <sys/socket.h>
#include <time.h>

#include <cerrno>
#include <cstring>

#include "pm_internal.h"

using namespace qzc::pm;

namespace {

// The bound on waiting for a message to be complete: what 1000 waits of
// 50 ms gave, now spent in poll.
constexpr long kBoundMs = 50000;
constexpr int kMaxPeek = 32768;

long now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

enum class Wait { Ready, Closed, Timeout, Error };

// Waits until sd has something to read. With `more` the octets already
// queued are not enough: a closed peer then counts as closed at once, and
// otherwise the wait backs off (poll cannot wait for more than is queued).
Wait wait_for(int sd, long deadline, bool more, int* backoff) {
  for (;;) {
    long left = deadline - now_ms();
    if (left <= 0) return Wait::Timeout;
    pollfd p{sd, static_cast<short>(POLLIN | POLLRDHUP), 0};
    int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return Wait::Error;
    if (r == 0) return Wait::Timeout;
    if (p.revents & (POLLERR | POLLNVAL)) return Wait::Error;
    if (!more) return Wait::Ready;
    if (p.revents & (POLLRDHUP | POLLHUP)) return Wait::Closed;
    int ms = *backoff;
    *backoff = ms < 50 ? ms * 2 : 50;
    left = deadline - now_ms();
    poll(nullptr, 0, static_cast<int>(ms < left ? ms : (left > 0 ? left : 0)));
    return Wait::Ready;
  }
}

// Peeks at least `need` octets (at most `room`), waiting within the bound;
// what is queued already is looked at before any wait, so a message that is
// there whole costs no poll. The count peeked, 0 when the peer closed first,
// -1 on an error or the bound.
int peek_least(int sd, unsigned char* buf, int need, int room, long deadline) {
  int backoff = 1;
  bool more = false;
  Wait w = Wait::Ready;
  for (;;) {
    // The rest may have come with the close: what is queued decides.
    ssize_t r = recv(sd, buf, static_cast<size_t>(room), MSG_PEEK | MSG_DONTWAIT);
    if (r >= need) return static_cast<int>(r);
    if (r < 0 && w == Wait::Closed) return 0;
    if (r < 0 && errno != EINTR && errno != EAGAIN) return -1;
    if (r == 0 || w == Wait::Closed) return 0;
    if (r > 0) more = true;
    w = wait_for(sd, deadline, more, &backoff);
    if (w != Wait::Ready && w != Wait::Closed) return -1;
  }
}

// Peeks exactly `want` octets (see peek_least).
int peek_exact(int sd, unsigned char* buf, int want, long deadline) {
  int r = peek_least(sd, buf, want, want, deadline);
  return r > want ? want : r;
}

const char* kTexts[] = {"rtxmode", "rtxconf", "rtxop", "rtxqos", "rtxprot", "rtxlink"};

int map_mode(int v) { return v >= 1 && v <= 4 ? v - 1 : (PM_FAIL(0, kTexts[0]), -1); }
int map_conf(int v) { return v == 1 ? 1 : v == 2 ? 0 : (PM_FAIL(0, kTexts[1]), -1); }
int map_op(int v) {
  static const int m[] = {3, 0, 1, 2, 4, 5, 6, 7, -1, -1, -1, -1, -1, 9};
  if (v == 7) PM_FAIL(0, kTexts[2]);
  if (v < 0 || v > 13 || m[v] < 0) return PM_FAIL(0, kTexts[2]), -1;
  return m[v];
}
int map_qos(int v) { return v == 1 ? 0 : v == 2 ? 1 : (PM_FAIL(0, kTexts[3]), -1); }
int map_protocol(int v) {
  switch (v) {
    case 1: return 1;
    case 2:
    case 3: return 0;
    case 5: return 2;
    default: return PM_FAIL(0, kTexts[4]), -1;
  }
}
int map_linked(int v) { return v == 1 ? 0 : v == 2 ? 1 : (PM_FAIL(0, kTexts[5]), -1); }

void cp_address(const PSERVERNmAddress* a, ADDR_T* out) {
  switch (a->t) {
    case 0x4000: {  // ipaddress
      const PSERVERSocketAddress* s = a->v.ipaddress;
      out->t = ADDR_REMOTE;
      out->u.rm_addr.t = RM_ADDR;
      std::memset(&out->u.rm_addr.u.addr, 0, sizeof out->u.rm_addr.u.addr);
      out->u.rm_addr.u.addr.sin_family = AF_INET;
      out->u.rm_addr.u.addr.sin_port = static_cast<in_port_t>(s->port & 0xffff);
      int n = s->ip.length < 0 ? 0 : (s->ip.length > 4 ? 4 : s->ip.length);
      std::memcpy(&out->u.rm_addr.u.addr.sin_addr, s->ip.value, static_cast<size_t>(n));
      return;
    }
    case 0x4001: {  // local
      out->t = ADDR_LOCAL;
      if (a->v.local->t == 0x2007) {
        out->u.lc_addr.t = LC_LADDR;
        out->u.lc_addr.u.laddr = a->v.local->v.paddr;
      } else {
        PM_FAIL(0, "plocal->t");
      }
      return;
    }
    case 0x4002: {  // paddr
      const PSERVERPresentationAddress* p = a->v.paddr;
      _Paddr_type& o = out->u.rm_addr.u.paddr;
      out->t = ADDR_REMOTE;
      out->u.rm_addr.t = RM_PADDR;
      auto part = [](const octstgN<32>& f, int* len, unsigned char* to) {
        int n = f.length < 0 ? 0 : (f.length > 16 ? 16 : f.length);
        *len = f.length;
        std::memcpy(to, f.value, static_cast<size_t>(n));
      };
      part(p->psuf, &o.psufl, o.psuf);
      part(p->ssuf, &o.ssufl, o.ssuf);
      part(p->tsuf, &o.tsufl, o.tsuf);
      part(p->nsuf, &o.nsufl, o.nsuf);
      return;
    }
    default:
      PM_FAIL(0, "nmad->t");
  }
}

void cp_error(const PSERVERAsyncError* e, ERROR_T* out) {
  out->source = e->source;
  out->reason = e->reason;
  out->id = (e->m & 0x4) ? e->id : 0;
  out->log_instance_supplied = (e->m & 0x8) ? 1 : 0;
  out->log_instance = (e->m & 0x8) ? e->logInstance : 0;
  auto part = [](const octstgN<512>& f, decltype(out->data)& to) {
    int n = f.length < 0 ? 0 : (f.length > 512 ? 512 : f.length);
    to.length = n;
    std::memcpy(to.value, f.value, static_cast<size_t>(n));
  };
  if (e->m & 0x10) part(e->data, out->data);
  if (e->m & 0x20) part(e->coded, out->coded);
}

void handle_psreq(const PSERVERPsHeader* h, P_OP_RSP* c, int mode) {
  if (h->t != 0x4001 || h->v.psrsp.t != 0x4004 || !h->v.psrsp.v.readRsp) {
    PM_FAIL(0, "psheadp->v.psreq.t");
    return;
  }
  const PSERVERPsReadRsp& r = *h->v.psrsp.v.readRsp;
  c->transactid = r.transactionId;
  c->length = r.length;
  c->fu.op = map_op(r.protofu.op);
  c->fu.cnfmode = map_conf(r.protofu.conf);
  c->fu.type = c->t = map_mode(r.protofu.mode);
  c->qos = map_qos(r.qos);
  c->stack = map_protocol(r.protocol);
  if (r.source) cp_address(r.source, &c->source_address);
  c->pei_type = (r.peitype == 1 || r.peitype == 2) ? static_cast<Pei_types>(r.peitype) : PEI_CMACMIS;
  if (r.m & 0x100) {
    c->snmp_info.version = r.snmpinfo.version;
    c->snmp_info.mask = (r.snmpinfo.m & 0x2) ? 1 : 0;
    if (r.snmpinfo.m & 0x2) c->snmp_info.community_name = r.snmpinfo.community;
  }
  if ((r.m & 0x400) && r.error) {
    c->error_supplied = 1;
    cp_error(r.error, &c->error);
  }
  c->linked = map_linked(r.link);
  c->cancelGetId = r.cancelGetId;
  if (r.m & 0x800) {
    c->sender_uid_supplied = 1;
    c->sender_uid = static_cast<uint32_t>(r.senderUid);
  }
  if (r.protofu.mode == 4) {
    // The last reply of a confirmation ends the exchange; a look at the
    // message (mode 1) leaves the id to the read that takes it.
    if (r.link == 1 && mode == 0) _clear_trid(r.transactionId);
  } else if (r.protofu.mode != 2) {
    PM_FAIL(0, "rrsp->protofu.mode");
  }
}

// The length octets at p (at most n of them there): the content length and
// how many octets they take, or false when they are cut short, indefinite
// or too long to hold.
bool content_length(const unsigned char* p, int n, long* content, int* lenlen) {
  if (n < 1 || p[0] == 0x80) return false;
  int l = (p[0] & 0x80) ? 1 + (p[0] & 0x7f) : 1;
  if (l > 5 || l > n) return false;
  long c = l == 1 ? p[0] : 0;
  for (int i = 1; i < l; i++) c = c * 256 + p[i];
  *content = c;
  *lenlen = l;
  return true;
}

// A look needs only the description that leads the message, not the PEI
// operation after it, which may be far longer than can be looked at without
// taking the message. Of the `have` octets at p (the start of a longer
// message), keeps the leading elements that are there whole under a
// SEQUENCE of their own length, in place; the new length, or -1 when not
// even one element is whole.
int leading_elements(unsigned char* p, int have) {
  long outer = 0;
  int lenlen = 0;
  if (have < 2 || !content_length(p + 1, have - 1, &outer, &lenlen)) return -1;
  const int start = 1 + lenlen;
  int end = start;
  while (end < have) {
    // Every tag of the message's description is one octet.
    if ((p[end] & 0x1f) == 0x1f) break;
    long c = 0;
    int l = 0;
    if (!content_length(p + end + 1, have - end - 1, &c, &l)) break;
    long next = end + 1L + l + c;
    if (next > have || next > start + outer) break;
    end = static_cast<int>(next);
  }
  if (end == start) return -1;
  const int content = end - start;
  unsigned char head[6];
  int h = 0;
  head[h++] = 0x30;
  if (content < 0x80) {
    head[h++] = static_cast<unsigned char>(content);
  } else {
    int octets = content > 0xffffff ? 4 : content > 0xffff ? 3 : content > 0xff ? 2 : 1;
    head[h++] = static_cast<unsigned char>(0x80 | octets);
    for (int i = octets - 1; i >= 0; i--) head[h++] = static_cast<unsigned char>(content >> (8 * i));
  }
  // The new length never takes more octets than the one it replaces.
  std::memmove(p + h, p + start, static_cast<size_t>(content));
  std::memcpy(p, head, static_cast<size_t>(h));
  return h + content;
}

}  // namespace

int getlenlen(const unsigned char* ad) { return (*ad & 0x80) ? 1 + (*ad & 0x7f) : 1; }

int preview_len(int sd) {
  long deadline = now_ms() + kBoundMs;
  unsigned char h[6];
  // The tag and the first length octet tell how much more of the header
  // there is; nothing beyond the header is needed to know the length. One
  // look takes the whole header when it is there, as it nearly always is;
  // each part is judged as soon as it is there.
  int r = peek_least(sd, h, 1, sizeof h, deadline);
  if (r == 0) return PM_FAIL(PM_CONNECT, "peer closed");
  if (r < 0) return PM_FAIL(PM_PREVIEW, "preview");
  if (h[0] != 0x30) return PM_FAIL(PM_DECODERSP, "not a SEQUENCE");
  if (r < 2) r = peek_least(sd, h, 2, sizeof h, deadline);
  if (r == 0) return PM_FAIL(PM_CONNECT, "peer closed");
  if (r < 0) return PM_FAIL(PM_PREVIEW, "preview");
  if (h[1] == 0x80) return PM_FAIL(PM_DECODERSP, "indefinite length");
  int lenlen = getlenlen(h + 1);
  if (lenlen > 5) return PM_FAIL(PM_DECODERSP, "length octets");
  long content = h[1];
  if (lenlen > 1) {
    if (r < 1 + lenlen) r = peek_least(sd, h, 1 + lenlen, sizeof h, deadline);
    if (r == 0) return PM_FAIL(PM_CONNECT, "peer closed");
    if (r < 0) return PM_FAIL(PM_PREVIEW, "preview");
    content = 0;
    for (int i = 0; i < lenlen - 1; i++) content = content * 256 + h[2 + i];
  }
  long total = 1 + lenlen + content;
  if (total > PM_MAX_MESSAGE || total < PM_PREVIEW_OCTETS) return PM_FAIL(PM_DECODERSP, "message length");
  return static_cast<int>(total);
}

int p_receive(int sd, P_OP_RSP* p_cntl, void* /*objp*/, unsigned char* peip, int n, int mode) {
  short laddr = static_cast<short>(_get_appladdr(sd));
  if (_get_appladdr(sd) < 0) return PM_FAIL(PM_NOTREGISTERED, "socket");
  // Nothing of an earlier message may stay in the description.
  std::memset(p_cntl, 0, sizeof *p_cntl);
  int total = preview_len(sd);
  if (total < 0) return total;
  if (prepare_response(total) != 0) return PM_FAIL(PM_NOMEMORY, "malloc failed");
  long deadline = now_ms() + kBoundMs;
  int got = 0;
  if (mode == 0) {
    // Read first, wait only for what is not there yet: a message queued
    // whole is one read.
    while (got < total) {
      ssize_t r = recv(sd, rsp.p + got, static_cast<size_t>(total - got), MSG_DONTWAIT);
      if (r > 0) {
        got += static_cast<int>(r);
        continue;
      }
      if (r == 0 || (errno != EINTR && errno != EAGAIN)) return PM_FAIL(PM_SENDRECV, "receive");
      int backoff = 1;
      Wait w = wait_for(sd, deadline, false, &backoff);
      if (w != Wait::Ready) return PM_FAIL(PM_SENDRECV, "receive");
    }
  } else {
    int want = total < kMaxPeek ? total : kMaxPeek;
    if (peek_exact(sd, rsp.p, want, deadline) != want) return PM_FAIL(PM_PREVIEW, "peek");
    got = want;
  }
  api_trace(1, sd, got, mode, got, rsp.p, laddr);
  // The message stays queued whole whatever the look finds, so a read that
  // follows still takes exactly this message.
  int whole = got < total ? leading_elements(rsp.p, got) : got;
  if (whole < 0) return PM_FAIL(PM_DECODERSP, "psrspmsg");

  PSERVERMSG msg{};
  setp(rsp.p, whole);
  int ok = 0;
  int rc = aarecover([&] { ok = aPSERVERMSG(&msg); });
  if (rc != 0 || ok != 1 || !msg.nmControlHeader) return PM_FAIL(PM_DECODERSP, "psrspmsg");
  handle_psreq(msg.nmControlHeader, p_cntl, mode);
  if (mode == 0 && (msg.m & 0x4) && msg.nmOperation) {
    const PSERVERNmPEIOperation& op = *msg.nmOperation;
    int len = op.v.v.length;
    if (peip && n > 0 && len > 0) std::memcpy(peip, op.v.v.data, static_cast<size_t>(len < n ? len : n));
    if (op.id.length >= 4) p_cntl->qos = op.id.id[3];
  }
  return got;
}
