// The CMIS primitives of libqzc through the running pmd, a manager (this
// process) and an agent (a process of its own):
//
// 1. A get round trip: QZcGetReq -> agent QZcGetInd, QZcGetRsp with 16
//    attributes -> QZcGetCnf. Anchor: the postmaster's bare relay of the
//    same octets (p_operation of the encoded request, the agent answering
//    each indication with the encoded reply, QZcReceive on both sides), in
//    the same run. Goal: at most 1.5 times the anchor's time.
// 2. A scoped get answered by 10,000 linked replies, decoded one by one
//    with QZcGetCnf: replies per second against the bare relay of replies
//    of the same octets. Goal: at least half its rate.
// 3. A confirmed set whose modification list is 1 MiB, against one of
//    100 KiB: the round trip within 12 times the small one's time.
//
// The measurements take turns in every round; the figures are medians of
// the rounds with their spread. A primitive clears the whole decode buffer
// it is given, so each side gives one the size a caller would: 16 KiB, or
// four times the message for a larger one.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../figures.h"
#include "../reexec_isolated.h"
#include "qzcops.h"
#include "qzcsession.h"
#include "qztest.h"

namespace {

using Octets = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

// Size of each receive and decode buffer, 8 MiB. The largest message here, the set of 1 MiB, needs
// a decode room of a little over 4 MiB by roomFor, so it fits.
constexpr int kRoom = 1 << 23;
constexpr int32_t kDecodeRoom = 1 << 14;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// One received message. octets holds rc octets when rc is positive and stays empty otherwise, so
// callers look at rc before they use cntl or octets.
struct Msg {
  int32_t rc = 0;
  QZcPDUCntl cntl{};
  Octets octets;
};

// Receives into one static buffer and copies out just the octets that came, so a Msg stays valid
// after the next receive and the 8 MiB are not allocated per message. The buffer is shared by all
// callers in a process, so two threads must not receive at once.
Msg receiveOn(QZcRcvHandle sd) {
  static Octets buf(kRoom);
  Msg m;
  m.rc = QZcReceive(sd, 0, &m.cntl, kRoom, buf.data());
  if (m.rc > 0) m.octets.assign(buf.begin(), buf.begin() + m.rc);
  return m;
}

// ---- the records --------------------------------------------------------------

QZcOIdType kArcs[] = {1, 3, 6, 1, 4, 1, 9999, 1, 7};

// The class, instance and 16 attributes that both sides use. Its structures point into its own
// members (base at oc and oi, the lists at attrs and idv, the strings at texts and name), so a
// copy would still point into the object it was copied from.
struct Records {
  QZcObjectClass oc{};
  QZcObjectInstance oi{};
  QZcObject base{&oc, &oi};
  std::string name = "system=station-1";
  std::vector<std::string> texts;
  std::vector<QZcAttribute> attrs;
  QZcAttrList list{};
  QZcAttrIdList ids{};
  std::vector<QZcAttributeId> idv;

  Records() {
    oc.t = QZC_GLOBAL_FORM;
    oc.u.globalForm = QZcObjectId{9, kArcs};
    oi.t = QZC_OI_NONSPECIFIC;
    oi.u.nonSpecificForm.length = static_cast<int32_t>(name.size());
    oi.u.nonSpecificForm.value = reinterpret_cast<uint8_t*>(name.data());
    // No more than 16 strings are added (four, at i = 3, 7, 11 and 15), so the vector never
    // reallocates. Without this a growing vector would move the strings, and a short string can
    // keep its characters inside the object, which would leave earlier value pointers dangling.
    texts.reserve(16);
    // Sized before the loop because the lists store the addresses of the elements.
    attrs.resize(16);
    idv.resize(16);
    for (int i = 0; i < 16; i++) {
      QZcAttribute& a = attrs[static_cast<size_t>(i)];
      a.attributeId.t = QZC_LOCAL_FORM;
      a.attributeId.u.localForm = i + 1;
      a.attributeValue.t = QZC_VAL_OS;
      // Four kinds of value in turn, four attributes of each: i = 4 is the number 4000, i = 5 the
      // counter, i = 6 the object identifier and i = 7 the string "interface 7". The counter's
      // 4000000000 is above the signed 32-bit range and needs the unsigned field.
      switch (i % 4) {
        case 0: a.attributeValue.u.os.t = QZC_OS_NUMBER, a.attributeValue.u.os.u.number = i * 1000; break;
        case 1: a.attributeValue.u.os.t = QZC_OS_COUNTER, a.attributeValue.u.os.u.counter = 4000000000u; break;
        case 2: a.attributeValue.u.os.t = QZC_OS_OBJECT, a.attributeValue.u.os.u.object = QZcObjectId{9, kArcs}; break;
        default:
          texts.push_back("interface " + std::to_string(i));
          a.attributeValue.u.os.t = QZC_OS_STRING;
          a.attributeValue.u.os.u.string.length = static_cast<int32_t>(texts.back().size());
          a.attributeValue.u.os.u.string.value = reinterpret_cast<uint8_t*>(texts.back().data());
      }
      list.v[i] = &a;
      // The identifiers a get asks for are the very ones the reply carries, so manager and agent
      // agree on 16.
      idv[static_cast<size_t>(i)] = a.attributeId;
      ids.v[i] = &idv[static_cast<size_t>(i)];
    }
    list.n = ids.n = 16;
  }
};

// Built on first use, once in a process. A process forked later inherits the object at the same
// addresses, so its inner pointers hold there too.
Records& records() {
  static Records r;
  return r;
}

// A modification list of 128 strings of `each` octets.
struct BigSet {
  // One string that all 128 items point to, so the list's octets are 128 times its length: 800
  // gives 102,400 octets (100 KiB) and 8192 gives 1,048,576 (1 MiB). It must not change while the
  // list is in use.
  std::string text;
  std::vector<QZcModifyItem> items = std::vector<QZcModifyItem>(128);
  QZcModList list{};
  explicit BigSet(size_t each) : text(each, 'v') {
    for (int i = 0; i < 128; i++) {
      QZcModifyItem& m = items[static_cast<size_t>(i)];
      m.m = QZC_MOD_VALUE;
      m.attributeId.t = QZC_LOCAL_FORM;
      m.attributeId.u.localForm = i;
      m.attributeValue.t = QZC_VAL_OS;
      m.attributeValue.u.os.t = QZC_OS_STRING;
      m.attributeValue.u.os.u.string.length = static_cast<int32_t>(each);
      m.attributeValue.u.os.u.string.value = reinterpret_cast<uint8_t*>(text.data());
      list.v[i] = &m;
    }
    list.n = 128;
  }
};

// ---- the agents ------------------------------------------------------------------

// The agent of the primitives: a get is answered with 16 attributes, or,
// scoped at level n, by n linked replies and the last; a set by its object.
int32_t roomFor(const Msg& m) { return std::max<int32_t>(kDecodeRoom, 4 * m.cntl.u.msg.len_read); }

// Serves indications until a receive yields nothing, then returns 0. Each failing step has a
// number of its own, which spawnAgent makes the exit status of the process.
int primitiveAgent(int32_t bind, QZcRcvHandle sd, int pipeOut) {
  Records& R = records();
  static Octets decode(kRoom);
  bool told = false;
  for (;;) {
    Msg m = receiveOn(sd);
    if (m.rc <= 0) return 0;
    // The reply must go out under this number: the manager compares it with the identifier its
    // request returned.
    int32_t req = m.cntl.u.msg.req_id;
    const int32_t room = roomFor(m);
    if (m.cntl.u.msg.fu_type == QZC_FU_GET) {
      QZcObject* b = nullptr;
      // The keywords wanted from the decode; their variables start null and the entry with keyword
      // 0 ends the list. A scope left null means an unscoped get, answered by a single reply.
      QZcOpParmsPair want[] = {{QZC_KW_SCOPE, nullptr}, {QZC_KW_ATTR_ID_LIST, nullptr}, {0, nullptr}};
      if (QZcGetInd(m.octets.data(), &m.cntl, decode.data(), room, &b, want) <= 0) return 2;
      QZcScope* scope = reinterpret_cast<QZcScope*>(want[0].variable);
      int linked = scope ? scope->scope : 0;
      // The octets of the first indication of each kind, for the bare relay.
      if (!told) {
        // Length first, then the octets, as readOctets expects. Only the first get is written, and
        // before its reply, while the manager reads the pipe after the reply has come. The request
        // must therefore fit in the pipe's own buffer, or this write would block and the get would
        // never finish.
        int32_t n = static_cast<int32_t>(m.octets.size());
        if (write(pipeOut, &n, sizeof n) != sizeof n || write(pipeOut, m.octets.data(), m.octets.size()) != n)
          return 3;
        told = true;
      }
      // With linked = 0 the loop runs once and sends a plain reply. With linked = 2 it sends
      // replies with linked identifiers 1 and 2, then a third whose keyword is 0, which ends the
      // parameter list early so that it goes out as the last one without an identifier.
      for (int k = 1; k <= linked + 1; k++) {
        int32_t link = k;
        QZcOpParmsPair rsp[] = {{QZC_KW_ATTR_LIST, reinterpret_cast<QZcOpVarType>(&R.list)},
                                {QZC_KW_MANAGED_OBJECT, reinterpret_cast<QZcOpVarType>(b)},
                                {k <= linked ? QZC_KW_LINKED_ID : 0, reinterpret_cast<QZcOpVarType>(&link)},
                                {0, nullptr}};
        if (QZcGetRsp(bind, req, rsp) != 0) return 4;
      }
    } else if (m.cntl.u.msg.fu_type == QZC_FU_SET) {
      QZcObject* b = nullptr;
      bool mode = false;
      QZcModList* mods = nullptr;
      QZcOpParmsPair none[] = {{0, nullptr}};
      if (QZcSetInd(m.octets.data(), &m.cntl, decode.data(), room, &b, &mode, &mods, none) <= 0) return 5;
      // The modifications are decoded but not applied; the answer names only the object, so the
      // reply stays small whatever the size of the list.
      QZcOpParmsPair rsp[] = {{QZC_KW_MANAGED_OBJECT, reinterpret_cast<QZcOpVarType>(b)}, {0, nullptr}};
      if (QZcSetRsp(bind, req, rsp) != 0) return 6;
    }
  }
}

// The bare relay's agent: every indication is answered with `reply`, as
// `linked` linked replies and the last.
int bareAgent(int32_t bind, QZcRcvHandle sd, const Octets& reply, int linked) {
  for (;;) {
    Msg m = receiveOn(sd);
    if (m.rc <= 0) return 0;
    for (int k = 1; k <= linked + 1; k++) {
      P_OP_REQ r{};
      r.fu = FU_T{2, 1, 0};
      r.transactid_supplied = 1;
      // The requester's own number goes back with the reply, since Manager::bare checks each
      // message against it.
      r.transactid = m.cntl.u.msg.req_id;
      // Marks every reply but the last as linked: with linked = 2 the values are 2, 2, 0. The
      // octets sent are the same each time, so nothing is encoded per reply.
      r.linked = k <= linked ? 2 : 0;
      r.pei_type = PEI_QZCAPI;
      r.fwd_evt_to_laddr = -1;
      int fd = -1;
      if (p_operation(static_cast<short>(bind), &r, nullptr, nullptr, const_cast<unsigned char*>(reply.data()),
                      static_cast<int>(reply.size()), &fd) != 0)
        return 2;
    }
  }
}

// Owns the agent process: the destructor terminates it and waits for its end. Two objects must not
// hold the same pid. The test for pid > 0 matters because kill with -1, the value after a failed
// fork, would signal every process the caller may signal.
struct Agent {
  pid_t pid = -1;
  int32_t bind = -1;
  ~Agent() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      qztest::waitExit(pid, 20000);
    }
  }
};

// Forks a process that opens its own session as `name`, reports its bind number through a pipe and
// runs body. The caller checks bind: it stays -1 when the fork fails, when the child ends before
// it reports or when no report comes within 30 seconds, and it is negative when the open failed.
Agent spawnAgent(const std::string& name, const std::function<int(int32_t, QZcRcvHandle)>& body) {
  int p[2];
  if (pipe(p) != 0) std::abort();
  Agent a;
  a.pid = fork();
  if (a.pid == 0) {
    close(p[0]);
    QZcRcvHandle sd = -1;
    int32_t bind = QZcOpen(nullptr, name.c_str(), nullptr, nullptr, &sd);
    (void)!write(p[1], &bind, sizeof bind);
    // _exit runs no destructors, so the child does not stop the pmd or the other agents through
    // the objects it inherited from its parent.
    _exit(bind < 0 ? 90 : body(bind, sd));
  }
  // With the parent's copy of the write end closed, a child that dies early gives end of file at
  // once instead of a wait of 30 seconds.
  close(p[1]);
  pollfd pf{p[0], POLLIN, 0};
  if (poll(&pf, 1, 30000) == 1) (void)!read(p[0], &a.bind, sizeof a.bind);
  close(p[0]);
  return a;
}

// Reads one record of length and octets as primitiveAgent writes it; empty on a timeout, a short
// read or a length that is not positive.
Octets readOctets(int fd) {
  int32_t n = 0;
  pollfd pf{fd, POLLIN, 0};
  if (poll(&pf, 1, 30000) != 1 || read(fd, &n, sizeof n) != sizeof n || n <= 0) return {};
  Octets o(static_cast<size_t>(n));
  size_t got = 0;
  // A pipe may hand over a record in pieces, so the read goes on until the whole length is there.
  while (got < o.size()) {
    ssize_t r = read(fd, o.data() + got, o.size() - got);
    if (r <= 0) return {};
    got += static_cast<size_t>(r);
  }
  return o;
}

// ---- the manager's side ---------------------------------------------------------

struct Manager {
  int32_t bind = -1;
  QZcRcvHandle sd = -1;
  Octets decode = Octets(kRoom);

  // One get to `to` by the primitives, scoped for `linked` linked replies;
  // false when anything went wrong.
  bool get(QZcAddress* to, int linked, Octets* reply = nullptr) {
    Records& R = records();
    // The agent takes this number as the count of linked replies to send, not as a depth in a
    // tree. For linked = 0 the scope's keyword below is 0, which ends the list before it.
    QZcScope scope{QZC_SCOPE_INDIVIDUAL, linked};
    QZcOpParmsPair vv[] = {{QZC_KW_DEST_ADDRESS, reinterpret_cast<QZcOpVarType>(to)},
                           {QZC_KW_ATTR_ID_LIST, reinterpret_cast<QZcOpVarType>(&R.ids)},
                           {linked ? QZC_KW_SCOPE : 0, reinterpret_cast<QZcOpVarType>(&scope)},
                           {0, nullptr}};
    QZcRcvHandle fd = -1;
    int32_t st = 0;
    int id = QZcGetReq(bind, &R.base, vv, &fd, &st);
    if (id < 0) return false;
    // One turn for each linked reply and one for the last. A message with another request's number
    // ends the get as failed, so no stray reply can be counted in a measurement.
    for (int k = 0; k <= linked; k++) {
      Msg c = receiveOn(sd);
      if (c.rc <= 0 || c.cntl.u.msg.req_id != id) return false;
      // Keeps the first reply only. For a scoped get that is a linked one, with its linked
      // identifier, and not the last.
      if (reply && reply->empty()) *reply = c.octets;
      QZcOpParmsPair got[] = {{QZC_KW_ATTR_LIST, nullptr}, {QZC_KW_MANAGED_OBJECT, nullptr},
                              {QZC_KW_LINKED_ID, nullptr}, {0, nullptr}};
      if (QZcGetCnf(c.octets.data(), &c.cntl, decode.data(), roomFor(c), got) <= 0) return false;
      QZcAttrList* l = reinterpret_cast<QZcAttrList*>(got[0].variable);
      if (!l || l->n != 16) return false;
    }
    return true;
  }

  // The same octets through the postmaster client alone.
  bool bare(short to, const Octets& request, int replies) {
    ADDR_T dest{};
    dest.t = ADDR_LOCAL;
    dest.u.lc_addr.t = LC_LADDR;
    dest.u.lc_addr.u.laddr = to;
    P_OP_REQ r{};
    r.fu = FU_T{0, 1, 0};
    r.destination_address = &dest;
    r.pei_type = PEI_QZCAPI;
    r.fwd_evt_to_laddr = -1;
    int fd = -1;
    if (p_operation(static_cast<short>(bind), &r, nullptr, nullptr, const_cast<unsigned char*>(request.data()),
                    static_cast<int>(request.size()), &fd) != 0)
      return false;
    // The replies are received and matched by number but not decoded, which leaves the cost of the
    // relay alone. The request supplied no transaction number, so r.transactid is read after the
    // call, which has filled it in.
    for (int k = 0; k < replies; k++) {
      Msg c = receiveOn(sd);
      if (c.rc <= 0 || c.cntl.u.msg.req_id != r.transactid) return false;
    }
    return true;
  }

  bool set(QZcAddress* to, QZcModList* mods) {
    QZcOpParmsPair vv[] = {{QZC_KW_DEST_ADDRESS, reinterpret_cast<QZcOpVarType>(to)}, {0, nullptr}};
    QZcRcvHandle fd = -1;
    int32_t st = 0;
    int id = QZcSetReq(bind, &records().base, 1, mods, vv, &fd, &st);
    if (id < 0) return false;
    Msg c = receiveOn(sd);
    QZcOpParmsPair got[] = {{QZC_KW_MANAGED_OBJECT, nullptr}, {0, nullptr}};
    // The decode runs only when a message came and it answers this set.
    return c.rc > 0 && c.cntl.u.msg.req_id == id &&
           QZcSetCnf(c.octets.data(), &c.cntl, decode.data(), roomFor(c), got) > 0;
  }
};

int fail(const char* what) {
  std::fprintf(stderr, "bench_cmip_services: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // What follows changes the group and services files and starts a pmd, so it is kept for the run
  // with QZ_ISOLATED set.
  if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
  if (!qztest::overlayGroup("qz", 4343) || !qztest::overlayFile("/etc/services", "pmd 17694/tcp\n"))
    return fail("cannot lay out the isolated station");
  unsetenv("PSOCKPATH");
  pid_t pmd = qztest::startProgram({qztest::binPath("pmd"), "-raw-request-port", "0", "-raw-trap-port", "0"});
  if (pmd <= 0 || !qztest::waitForUnixSocket("/usr/QZ/sockets/QZcPMDSocket", 20000)) return fail("pmd did not start");
  // Declared before the agents, so it is destroyed after them: on every return from here on the
  // agents end first and the pmd they talk to last.
  struct Stop {
    pid_t pid;
    ~Stop() { qztest::stopProgram(pid); }
  } stop{pmd};

  Manager m;
  m.bind = QZcOpen(nullptr, "manager", nullptr, nullptr, &m.sd);
  if (m.bind < 0) return fail("the manager cannot open");
  // Made before the agent is forked, so that the child inherits the write end.
  int octetPipe[2];
  if (pipe(octetPipe) != 0) return fail("pipe");
  Agent prim = spawnAgent("agent", [&](int32_t b, QZcRcvHandle sd) { return primitiveAgent(b, sd, octetPipe[1]); });
  if (prim.bind < 0) return fail("the agent cannot open");
  QZcAddress to{};
  to.t = QZC_ADDR_LOCAL;
  to.u.laddr = prim.bind;

  // The octets of one get and its reply, for the bare relay.
  Octets reply;
  if (!m.get(&to, 0, &reply)) return fail("the first get failed");
  // Can be read now because the agent writes the request before it replies, and that reply has
  // arrived.
  Octets request = readOctets(octetPipe[0]);
  if (request.empty() || reply.empty()) return fail("no octets to relay");
  Octets linkedReply;
  if (!m.get(&to, 1, &linkedReply)) return fail("the first scoped get failed");
  // The relay's agents are forked only now, because each works on the copy of the reply octets
  // that exists at the fork; octets filled in later would not reach it.
  Agent bare1 = spawnAgent("bare1", [&](int32_t b, QZcRcvHandle sd) { return bareAgent(b, sd, reply, 0); });
  const int linkedCount = qzbench::quick() ? 100 : 10000;
  Agent bareN = spawnAgent("bareN", [&](int32_t b, QZcRcvHandle sd) {
    return bareAgent(b, sd, linkedReply, linkedCount);
  });
  if (bare1.bind < 0 || bareN.bind < 0) return fail("the relay's agents cannot open");

  const int trips = qzbench::quick() ? 20 : 2000;
  qzbench::Figure oursGet, bareGet, oursRate, bareRate, small, big;
  BigSet set100k(800), set1m(8192);
  // Shared by all the measurements: after one failure the later loops do no exchanges. The figures
  // still added then mean nothing, and none is printed.
  bool ok = true;
  qzbench::inTurns(7, {
                          [&] {
                            auto t0 = Clock::now();
                            for (int i = 0; i < trips && ok; i++) ok = m.get(&to, 0);
                            // Microseconds for one trip: a turn of 0.5 s over 2000 trips is 250
                            // us.
                            oursGet.add(seconds(t0, Clock::now()) / trips * 1e6);
                          },
                          [&] {
                            auto t0 = Clock::now();
                            for (int i = 0; i < trips && ok; i++)
                              ok = m.bare(static_cast<short>(bare1.bind), request, 1);
                            bareGet.add(seconds(t0, Clock::now()) / trips * 1e6);
                          },
                          [&] {
                            auto t0 = Clock::now();
                            ok = ok && m.get(&to, linkedCount);
                            // The last reply counts too: 10,001 replies in 0.5 s are 20,002 per
                            // second. The time includes the request and the wait for the first
                            // reply.
                            oursRate.add((linkedCount + 1) / seconds(t0, Clock::now()));
                          },
                          [&] {
                            auto t0 = Clock::now();
                            // Sends the unscoped request, which serves as well here, since the
                            // relay's agent never looks at the octets and sends its fixed number
                            // of replies to any indication. The count must match that number,
                            // linkedCount + 1, or replies would be left over for the next
                            // measurement.
                            ok = ok && m.bare(static_cast<short>(bareN.bind), request, linkedCount + 1);
                            bareRate.add((linkedCount + 1) / seconds(t0, Clock::now()));
                          },
                          [&] {
                            const int n = qzbench::quick() ? 2 : 20;
                            auto t0 = Clock::now();
                            for (int i = 0; i < n && ok; i++) ok = m.set(&to, &set100k.list);
                            small.add(seconds(t0, Clock::now()) / n * 1e3);
                          },
                          [&] {
                            const int n = qzbench::quick() ? 2 : 20;
                            auto t0 = Clock::now();
                            for (int i = 0; i < n && ok; i++) ok = m.set(&to, &set1m.list);
                            big.add(seconds(t0, Clock::now()) / n * 1e3);
                          },
                      });
  if (!ok) return fail("an exchange failed during the measurements");

  std::printf("get round trip with 16 attributes: request %zu octets, reply %zu octets\n", request.size(),
              reply.size());
  std::printf("figure | get round trip by the primitives | %s\n", oursGet.text("%.1f", " us").c_str());
  std::printf("figure | get round trip by the bare relay | %s\n", bareGet.text("%.1f", " us").c_str());
  std::printf("figure | linked replies per second by the primitives | %s\n", oursRate.text("%.0f", "/s").c_str());
  std::printf("figure | linked replies per second by the bare relay | %s\n", bareRate.text("%.0f", "/s").c_str());
  qzbench::warnIfUntrusted("primitives' get", oursGet);
  qzbench::warnIfUntrusted("relay's get", bareGet);
  // The ratio is the primitives' time over the relay's and must not exceed 1.5. The next goal is a
  // rate, so its flag is false and 0.5 is a lower bound: against a relay of 50,000 per second,
  // 25,000 is enough.
  bool met = qzbench::goalLine({"get round trip, 16 attributes, primitives vs bare relay", " us", "%.1f", true, 1.5},
                               bareGet, oursGet, oursGet.over(bareGet));
  met &= qzbench::goalLine({"linked replies per second, primitives vs bare relay", "/s", "%.0f", false, 0.5},
                           bareRate, oursRate, oursRate.over(bareRate));
  // The larger list has 10.24 times the octets of the smaller (1,048,576 over 102,400), so a bound
  // of 12 leaves a little room above linear growth.
  met &= qzbench::goalLine({"set of 1 MiB vs set of 100 KiB", " ms", "%.2f", true, 12.0}, small, big,
                           big.over(small));
  (void)met;
  // A missed goal shows in the printed lines only; the status tells whether the exchanges worked.
  return 0;
}
