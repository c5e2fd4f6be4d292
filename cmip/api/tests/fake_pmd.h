// A stand-in postmaster for the client's tests: a UNIX-domain socket (the
// client finds it through PSOCKPATH) served by one thread. The BER runtime
// is process-wide and not for two threads, so the server never decodes:
// it tells requests apart by their first tags, keeps every request's octets
// for the test to decode afterwards, and answers with octets the test
// encoded beforehand.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "codec_fixture.h"
#include "qzc_pserver.h"
#include "qztest.h"

namespace pmtest {

using codectest::Bytes;

// Which request a message is, by the tags of psreq's alternative.
enum class Kind { Open, Close, Control, Operation, Other };

// One BER element's header at p (n octets there): header length and content
// length, or false.
inline bool tlv(const unsigned char* p, size_t n, size_t* hdr, size_t* len) {
  if (n < 2) return false;
  size_t k = 1;
  unsigned l = p[k++];
  if (l & 0x80) {
    unsigned c = l & 0x7f;
    if (c == 0 || c > 4 || n < k + c) return false;
    size_t v = 0;
    for (unsigned i = 0; i < c; i++) v = v * 256 + p[k++];
    *len = v;
  } else {
    *len = l;
  }
  *hdr = k;
  return true;
}

inline Kind kindOf(const Bytes& m) {
  // 30 L  02 01 vv  A0 L (header) A0 L (psreq) Ax (the alternative)
  size_t h, l;
  if (!tlv(m.data(), m.size(), &h, &l)) return Kind::Other;
  size_t at = h;
  if (!tlv(m.data() + at, m.size() - at, &h, &l)) return Kind::Other;
  at += h + l;  // nmVersion
  if (at >= m.size() || m[at] != 0xA0) return Kind::Other;
  if (!tlv(m.data() + at, m.size() - at, &h, &l)) return Kind::Other;
  at += h;
  if (at >= m.size() || m[at] != 0xA0) return Kind::Other;
  if (!tlv(m.data() + at, m.size() - at, &h, &l)) return Kind::Other;
  at += h;
  if (at >= m.size()) return Kind::Other;
  switch (m[at]) {
    case 0xA0: return Kind::Open;
    case 0xA1: return Kind::Close;
    case 0xA2: return Kind::Control;
    case 0xA3: return Kind::Operation;
    default: return Kind::Other;
  }
}

// ---- messages the tests encode (main thread only) -----------------------------

inline Bytes encodeMsg(const PSERVERMSG& m) {
  Bytes out;
  int rc = codectest::encode(&out, 1 << 20, [&] { return fPSERVERMSG(&m); });
  if (rc != 0) std::abort();
  return out;
}

inline Bytes openRsp(int appid, int status, int alternative = 0x4000) {
  PSERVERPsOpenRsp o{0, static_cast<int16_t>(appid), static_cast<int16_t>(status), nullptr};
  PSERVERPsControlRsp c{};
  c.choice.t = 0x4002;
  c.choice.v.special = 1;
  PSERVERPsHeader h{};
  h.t = 0x4001;
  h.v.psrsp.t = alternative;
  if (alternative == 0x4002)
    h.v.psrsp.v.controlRsp = &c;
  else
    h.v.psrsp.v.openRsp = &o;
  PSERVERMSG m{0, 2, &h, nullptr};
  return encodeMsg(m);
}

inline Bytes controlRsp(int choice, int value, int status) {
  PSERVERPsControlRsp c{};
  c.choice.t = choice;
  if (choice == 0x4002) c.choice.v.special = static_cast<int16_t>(value);
  if (choice == 0x4001) c.choice.v.reconfig = static_cast<int16_t>(value);
  if (choice == 0x4000) c.choice.v.getProfile.stacks = 1;
  c.controlStatus = static_cast<int16_t>(status);
  PSERVERPsHeader h{};
  h.t = 0x4001;
  h.v.psrsp.t = 0x4002;
  h.v.psrsp.v.controlRsp = &c;
  PSERVERMSG m{0, 2, &h, nullptr};
  return encodeMsg(m);
}

// A read response as pmd sends it: mode 2 indication or 4 confirmation.
struct Read {
  int tid = 7;
  int mode = 2;
  int conf = 1;
  int op = 1;
  int link = 1;
  int protocol = 2;
  int qos = 1;
  int peitype = 1;
  int cancelGetId = 0;
  int assoc = 5;        // the fourth arc of the direct reference
  int sourceLaddr = 3;  // local source; -1: an IP source
  unsigned char ip[4] = {10, 1, 2, 3};
  int port = 0;
  bool error = false;
  int errSource = 0, errReason = -6, errLog = -1;
  bool community = false;
  Bytes pei = Bytes(20, 0xAB);
  int length = -1;  // announced; -1: the PEI length
  long senderUid = -1;  // the sender's user as pmd gives it; -1 none
};

inline Bytes readRsp(const Read& r) {
  PSERVERPsReadRsp rr{};
  rr.transactionId = static_cast<int16_t>(r.tid);
  rr.length = r.length >= 0 ? r.length : static_cast<int32_t>(r.pei.size());
  rr.link = static_cast<int16_t>(r.link);
  rr.protofu.mode = static_cast<int16_t>(r.mode);
  rr.protofu.conf = static_cast<int16_t>(r.conf);
  rr.protofu.op = static_cast<int16_t>(r.op);
  PSERVERNmAddress src{};
  PSERVERLocalAddress la{};
  PSERVERSocketAddress sa{};
  if (r.sourceLaddr >= 0) {
    la.t = 0x2007;
    la.v.paddr = static_cast<int16_t>(r.sourceLaddr);
    src.t = 0x4001;
    src.v.local = &la;
  } else {
    sa.ip.length = 4;
    std::memcpy(sa.ip.value, r.ip, 4);
    sa.port = r.port;
    sa.protocol = 3;
    src.t = 0x4000;
    src.v.ipaddress = &sa;
  }
  rr.source = &src;
  rr.protocol = static_cast<int16_t>(r.protocol);
  rr.qos = static_cast<int16_t>(r.qos);
  rr.peitype = static_cast<int16_t>(r.peitype);
  static unsigned char comm[] = {'p', 'u', 'b', 'l', 'i', 'c'};
  if (r.community) {
    rr.m |= 0x100;
    rr.snmpinfo.version = 0;
    rr.snmpinfo.m = 0x2;
    rr.snmpinfo.community = octstgv{6, comm};
  }
  rr.cancelGetId = r.cancelGetId;
  if (r.senderUid >= 0) {
    rr.m |= 0x800;
    rr.senderUid = static_cast<int32_t>(r.senderUid);
  }
  PSERVERAsyncError e{};
  if (r.error) {
    e.source = static_cast<int16_t>(r.errSource);
    e.reason = static_cast<int16_t>(r.errReason);
    if (r.errLog >= 0) {
      e.m |= 0x4 | 0x8;
      e.id = 1;
      e.logInstance = static_cast<int16_t>(r.errLog);
    }
    rr.m |= 0x400;
    rr.error = &e;
  }
  PSERVERPsHeader h{};
  h.t = 0x4001;
  h.v.psrsp.t = 0x4004;
  h.v.psrsp.v.readRsp = &rr;
  Bytes pei = r.pei;
  PSERVERNmPEIOperation ext{};
  PSERVERMSG m{0, 2, &h, nullptr};
  if (!pei.empty()) {
    ext.ctxid = -1;
    ext.id.length = 4;
    ext.id.id[0] = 1;
    ext.id.id[1] = 3;
    ext.id.id[2] = 6;
    ext.id.id[3] = r.assoc;
    ext.encoding = 0x4001;
    ext.v.v.length = static_cast<int32_t>(pei.size());
    ext.v.v.data = pei.data();
    m.m = 0x4;
    m.nmOperation = &ext;
  }
  return encodeMsg(m);
}

// ---- the server ----------------------------------------------------------------

class FakePmd {
 public:
  struct Seen {
    int conn;
    Kind kind;
    Bytes octets;
  };

  FakePmd() {
    dir_ = qztest::makeTempDir("fakepmd");
    path_ = dir_ + "/pmd.sock";
    lfd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path_.c_str(), sizeof a.sun_path - 1);
    if (bind(lfd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(lfd_, 256) != 0) std::abort();
    pipe(wake_);
    setenv("PSOCKPATH", path_.c_str(), 1);
    thread_ = std::thread([this] { run(); });
  }
  ~FakePmd() {
    stop_ = true;
    char c = 0;
    (void)!write(wake_[1], &c, 1);
    thread_.join();
    for (auto& c2 : conns_) close(c2.fd);
    close(lfd_);
    close(wake_[0]);
    close(wake_[1]);
    unlink(path_.c_str());
    unsetenv("PSOCKPATH");
  }

  const std::string& path() const { return path_; }

  // The answers to the next opens, in order; when none is queued an open is
  // answered with status 0 and the next application id from 1.
  void queueOpenAnswer(const Bytes& b) {
    std::lock_guard<std::mutex> g(mu_);
    openAnswers_.push_back(b);
  }
  void queueControlAnswer(const Bytes& b) {
    std::lock_guard<std::mutex> g(mu_);
    controlAnswers_.push_back(b);
  }
  // Answers opens with the default answer, encoded by the test for ids 1..n.
  void setDefaultOpenAnswers(std::vector<Bytes> byId) {
    std::lock_guard<std::mutex> g(mu_);
    defaults_ = std::move(byId);
  }

  std::vector<Seen> seen() {
    std::lock_guard<std::mutex> g(mu_);
    return seen_;
  }
  int connections() {
    std::lock_guard<std::mutex> g(mu_);
    return accepted_;
  }
  // Connections the client has closed.
  int closedByPeer() {
    std::lock_guard<std::mutex> g(mu_);
    return peerClosed_;
  }
  // The server side of the n-th connection (from 0), for pushing messages.
  int serverFd(int n) {
    std::lock_guard<std::mutex> g(mu_);
    return n < static_cast<int>(conns_.size()) ? conns_[n].fd : -1;
  }
  void push(int n, const Bytes& b) {
    int fd = serverFd(n);
    size_t off = 0;
    while (off < b.size()) {
      ssize_t w = send(fd, b.data() + off, b.size() - off, MSG_NOSIGNAL);
      if (w <= 0) return;
      off += static_cast<size_t>(w);
    }
  }
  bool waitSeen(size_t n, int ms = 30000) {
    return qztest::eventually([&] { return seen().size() >= n; }, ms);
  }

 private:
  struct Conn {
    int fd;
    Bytes in;
    bool open = true;
  };

  void run() {
    while (!stop_) {
      std::vector<pollfd> p;
      p.push_back({wake_[0], POLLIN, 0});
      p.push_back({lfd_, POLLIN, 0});
      std::vector<int> idx;
      {
        std::lock_guard<std::mutex> g(mu_);
        for (size_t i = 0; i < conns_.size(); i++)
          if (conns_[i].open) {
            p.push_back({conns_[i].fd, POLLIN, 0});
            idx.push_back(static_cast<int>(i));
          }
      }
      if (poll(p.data(), p.size(), 1000) <= 0) continue;
      if (p[0].revents) return;
      if (p[1].revents & POLLIN) {
        int c = accept4(lfd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) {
          std::lock_guard<std::mutex> g(mu_);
          conns_.push_back(Conn{c, {}, true});
          accepted_++;
        }
      }
      for (size_t k = 2; k < p.size(); k++) {
        if (!p[k].revents) continue;
        int i = idx[k - 2];
        unsigned char buf[65536];
        ssize_t r = recv(p[k].fd, buf, sizeof buf, 0);
        std::lock_guard<std::mutex> g(mu_);
        if (r <= 0) {
          conns_[i].open = false;
          peerClosed_++;
          continue;
        }
        conns_[i].in.insert(conns_[i].in.end(), buf, buf + r);
        take(i);
      }
    }
  }

  // Takes every whole message of connection i and answers it (mu_ held).
  void take(int i) {
    Conn& c = conns_[i];
    for (;;) {
      size_t h, l;
      if (!tlv(c.in.data(), c.in.size(), &h, &l) || c.in.size() < h + l) return;
      Bytes m(c.in.begin(), c.in.begin() + static_cast<long>(h + l));
      c.in.erase(c.in.begin(), c.in.begin() + static_cast<long>(h + l));
      Kind k = kindOf(m);
      seen_.push_back(Seen{i, k, m});
      Bytes answer;
      if (k == Kind::Open) {
        if (!openAnswers_.empty()) {
          answer = openAnswers_.front();
          openAnswers_.pop_front();
        } else if (nextId_ < defaults_.size()) {
          answer = defaults_[nextId_++];
        }
      } else if (k == Kind::Control && !controlAnswers_.empty()) {
        answer = controlAnswers_.front();
        controlAnswers_.pop_front();
        if (answer.empty()) {
          // An empty answer stands for pmd going away without one.
          shutdown(c.fd, SHUT_RDWR);
        }
      }
      if (!answer.empty()) (void)!send(c.fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    }
  }

  std::string dir_, path_;
  int lfd_ = -1;
  int wake_[2] = {-1, -1};
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mu_;
  std::vector<Conn> conns_;
  std::vector<Seen> seen_;
  std::deque<Bytes> openAnswers_, controlAnswers_;
  std::vector<Bytes> defaults_;
  size_t nextId_ = 0;
  int accepted_ = 0;
  int peerClosed_ = 0;
};

// Default open answers for application ids 1..n.
inline std::vector<Bytes> openAnswers(int n) {
  std::vector<Bytes> v;
  for (int i = 1; i <= n; i++) v.push_back(openRsp(i, 0));
  return v;
}

// The decoded form of a request the server kept (main thread).
class Decoded {
 public:
  explicit Decoded(const Bytes& b) : d_(b) { rc_ = d_.run([&] { ok_ = aPSERVERMSG(&msg_); }); }
  bool ok() const { return rc_ == 0 && ok_ == 1; }
  const PSERVERMSG& msg() const { return msg_; }
  const PSERVERPsHeader_psreq& req() const { return msg_.nmControlHeader->v.psreq; }

 private:
  codectest::Decode d_;
  PSERVERMSG msg_{};
  int rc_ = -1, ok_ = 0;
};

}  // namespace pmtest
