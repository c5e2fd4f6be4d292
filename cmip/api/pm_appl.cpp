// The client's process-wide state: the application table of open
// registrations, the transaction-id bitmap and the two message buffers.
#include <cstdlib>
#include <cstring>

#include "pm_internal.h"

namespace {

struct applsock_t {
  int inuse;
  int sock;
  short laddr;
};

constexpr int kApplications = 100;
constexpr int kIds = 2048;
constexpr int kFirstBuffer = 9216;

applsock_t appl[kApplications];
uint32_t trid_map[kIds / 32];
int lastrid = 0;
// The registration whose request holds each id, so that closing it frees
// the ids its unanswered requests still hold.
short trid_owner[kIds];
bool trid_owned[kIds];

}  // namespace

int _find_appl() {
  for (int i = 0; i < kApplications; i++)
    if (!appl[i].inuse) return i;
  return -1;
}

void _save_applicationid(int slot, int sock, short laddr) {
  if (slot < 0 || slot >= kApplications) return;
  appl[slot] = applsock_t{1, sock, laddr};
}

int _get_appladdr(int sock) {
  for (auto& a : appl)
    if (a.inuse && a.sock == sock) return a.laddr;
  return -1;
}

int _get_applsd(short laddr) {
  for (auto& a : appl)
    if (a.inuse && a.laddr == laddr) return a.sock;
  return -1;
}

int _rm_applicationid(short laddr) {
  for (auto& a : appl)
    if (a.inuse && a.laddr == laddr) {
      a = applsock_t{0, 0, 0};
      for (int id = 0; id < kIds; id++)
        if (trid_owned[id] && trid_owner[id] == laddr) _clear_trid(id);
      return 0;
    }
  return -1;
}

int _generate_transactionid() {
  // From where the last search stopped to the end, then from the start: ids
  // rotate through the whole range before one is given again.
  for (int k = 0; k < kIds; k++) {
    int id = (lastrid + k) % kIds;
    uint32_t bit = 1u << (id % 32);
    if (!(trid_map[id / 32] & bit)) {
      trid_map[id / 32] |= bit;
      lastrid = (id + 1) % kIds;
      return id;
    }
  }
  return -1;
}

void _clear_trid(int id) {
  if (id < 0 || id >= kIds) return;
  trid_map[id / 32] &= ~(1u << (id % 32));
  trid_owned[id] = false;
}

namespace qzc::pm {

void own_trid(int id, short laddr) {
  if (id < 0 || id >= kIds) return;
  trid_owner[id] = laddr;
  trid_owned[id] = true;
}

int trids_in_use() {
  int n = 0;
  for (uint32_t w : trid_map) n += __builtin_popcount(w);
  return n;
}

}  // namespace qzc::pm

namespace qzc::pm {

Buffer req;
Buffer rsp;

namespace {

int replace(Buffer& b, int len) {
  std::free(b.p);
  b.p = static_cast<unsigned char*>(std::calloc(1, static_cast<size_t>(len)));
  b.len = b.p ? len : 0;
  return b.p ? 0 : PM_NOMEMORY;
}

}  // namespace

int prepare_request() {
  if (!req.p) return replace(req, kFirstBuffer);
  std::memset(req.p, 0, static_cast<size_t>(req.len));
  return 0;
}

int grow_request() {
  // Doubling keeps a large operation to a few encode passes.
  if (req.len > PM_MAX_MESSAGE) {
    std::free(req.p);
    req = Buffer{};
    return PM_NOMEMORY;
  }
  return replace(req, req.len ? req.len * 2 : kFirstBuffer);
}

int prepare_response(int need) {
  int want = need > kFirstBuffer ? need : kFirstBuffer;
  if (rsp.len < want) return replace(rsp, want);
  std::memset(rsp.p, 0, static_cast<size_t>(rsp.len));
  return 0;
}

int encode_request(const PSERVERMSG* msg) {
  for (;;) {
    int len = 0;
    setf(req.p, req.len);
    int rc = aarecover([&] { len = fPSERVERMSG(msg); });
    if (rc == 0) return len;
    if (rc != -2026) return rc;
    if (grow_request() != 0) return PM_NOMEMORY;
  }
}

unsigned char* request_start(int len) { return req.p + req.len - len; }

}  // namespace qzc::pm
