// The client against the running pmd: the doors and paths of an open, a
// second station over TCP, the table and transaction-id bounds, and a
// manager and agent processes exchanging PEI messages built with the codec:
// requests, indications, responses and confirmations, linked replies,
// cancel-get, event reports, errors, a dying agent, routing by qzors and by
// AE title, and raw SNMP from net-snmp's tools.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <thread>

#include "pei_messages.h"
#include "pmd_fixture.h"
#include "pm_internal.h"
#include "qzcsession.h"
#include "qzcsnmp.h"
#include "qztest.h"
#include "require.h"
#include "snmpd_fixture.h"
#include "svc_fixture.h"
#include "station.h"

using codectest::Bytes;

namespace {

using pmdtest::kPort;
using pmdtest::kQzGid;
using pmdtest::kRawRequestPort;
using pmdtest::kRawTrapPort;
using pmdtest::kSocket;

// Starting pmd is left to each test, because some must first write a configuration file or choose
// options that pmd is to start with. TearDown stops it even when an assertion has ended the test
// early.
class WithPmd : public ::testing::Test {
 protected:
  void SetUp() override {
    // A value inherited from the environment would send the opens to another socket than the one
    // of the pmd under test.
    unsetenv("PSOCKPATH");
    ASSERT_TRUE(qztest::overlayGroup("qz", kQzGid));
    ASSERT_TRUE(qztest::overlayFile("/etc/services", "pmd " + std::to_string(kPort) + "/tcp\n"));
  }
  void TearDown() override { stop(); }
  void start(const std::vector<std::string>& more = {}) {
    std::vector<std::string> argv = {"-raw-request-port", std::to_string(kRawRequestPort), "-raw-trap-port",
                                     std::to_string(kRawTrapPort)};
    argv.insert(argv.end(), more.begin(), more.end());
    pmdtest::startPmd(argv, {}, &pid_);
  }
  void stop() {
    // May be called twice: after the first call pid_ is -1 and nothing is left to stop. The
    // station test relies on this, as it stops pmd after each case and TearDown follows.
    if (pid_ > 0) qztest::stopProgram(pid_);
    pid_ = -1;
  }
  std::string log() const { return pmdtest::pmdLog(); }
  pid_t pid_ = -1;
};

// ---- the two sides ---------------------------------------------------------------

// The postmaster operation code of a received fu_type.
int opOf(int fu_type) {
  // Indexed by fu_type, 0 to 8: type 1 gives operation 6 and type 8 gives 9. Anything outside
  // gives -1 rather than reading past the table. respond needs this because it starts from a
  // received message, while request is handed the operation code itself.
  static const int m[] = {0, 6, 1, 3, 2, 4, 5, 7, 9};
  return fu_type >= 0 && fu_type <= 8 ? m[fu_type] : -1;
}

// Unlike svctest::Received this keeps the encoded message as octets for the codec. An rc of 0 is
// not an empty read: it is how an error report arrives, with cntl telling the request id and the
// reason.
struct Received {
  int32_t rc = 0;
  QZcPDUCntl cntl{};
  Bytes pei;
};

// The next message on sd, waited for within the bound of the receive.
Received receive(QZcRcvHandle sd) {
  Received r;
  // Enough for the small messages of these tests. The test with long messages reads into rooms of
  // its own.
  unsigned char buf[4096];
  r.rc = QZcReceive(sd, 0, &r.cntl, sizeof buf, buf);
  if (r.rc > 0) r.pei.assign(buf, buf + r.rc);
  return r;
}

// Whether a message is waiting on sd within ms.
bool waiting(QZcRcvHandle sd, int ms) {
  pollfd p{sd, POLLIN, 0};
  // Both a timeout and a failed poll count as nothing waiting.
  return poll(&p, 1, ms) == 1;
}

// A confirmed or unconfirmed request; its request id (>= 0) or a code.
int request(int32_t bind, int op, int cnfmode, const Bytes& pei, ADDR_T* dest = nullptr, const char* dname = nullptr,
            PSERVERObjectClass* oc = nullptr, PSERVERObjectInstance* oi = nullptr, int cancelGetId = 0) {
  // The destination is given in one of three ways: an address, a name, or neither, in which case
  // the object class and instance have to lead to an agent. The id comes from p_operation, which
  // writes it into r. Since 0 is a valid id, callers test for at least 0.
  P_OP_REQ r{};
  r.fu = FU_T{0, cnfmode, op};
  r.destination_address = dest;
  r.destination_name = const_cast<char*>(dname);
  r.pei_type = PEI_QZCAPI;
  r.fwd_evt_to_laddr = -1;
  // Of use for a cancel-get alone, where it is the id of the get to be ended; the other requests
  // leave it 0.
  r.cancelGetId = cancelGetId;
  int fd = -1;
  int rc = p_operation(static_cast<short>(bind), &r, oc, oi, const_cast<unsigned char*>(pei.data()),
                       static_cast<int>(pei.size()), &fd);
  return rc < 0 ? rc : r.transactid;
}

ADDR_T localTo(int laddr) {
  ADDR_T a{};
  a.t = ADDR_LOCAL;
  a.u.lc_addr.t = LC_LADDR;
  a.u.lc_addr.u.laddr = static_cast<short>(laddr);
  return a;
}

// The answer to an indication; linked 0 for the last or only reply.
int respond(int32_t bind, const QZcPDUCntl& ind, const Bytes& pei, int linked = 0) {
  P_OP_REQ r{};
  // The leading 2 makes this an answer where request has 0, and the operation is worked out from
  // the indication, so an agent can answer whatever it received.
  r.fu = FU_T{2, 1, opOf(ind.u.msg.fu_type)};
  // The answer must carry the id of the indication instead of a new one. No destination is set:
  // the id is what ties the answer to its request.
  r.transactid_supplied = 1;
  r.transactid = ind.u.msg.req_id;
  r.linked = linked;
  r.pei_type = PEI_QZCAPI;
  r.fwd_evt_to_laddr = -1;
  int fd = -1;
  return p_operation(static_cast<short>(bind), &r, nullptr, nullptr, const_cast<unsigned char*>(pei.data()),
                     static_cast<int>(pei.size()), &fd);
}

using svctest::Agent;
using svctest::spawn;

// An agent that answers every get with a get of its own class 99, `replies`
// replies linked, until told to stop by a cancel-get of id -1 or `count`
// requests.
Agent echoAgent(const std::string& name, int count, int replies = 1) {
  // Captures by value, because the function passed to spawn must not depend on parameters that are
  // gone once echoAgent returns. The agent ends with 0 after count requests; 2 means no indication
  // came and 3 that it was not a get.
  return spawn(name, [=](int32_t bind, QZcRcvHandle sd) {
    for (int i = 0; i < count; i++) {
      Received r = receive(sd);
      if (r.rc <= 0 || r.cntl.u.msg.primitive != QZC_PRIM_INDICATION) return 2;
      int cls = -1;
      if (peitest::choiceOf(r.pei.data(), static_cast<int>(r.pei.size()), &cls) != 0x4003) return 3;
      // With three replies the linked values passed are 2, 2 and 1, and the manager reads 1, 1 and
      // 0. The class 99 lets a manager tell an answer from its own request.
      for (int k = 1; k <= replies; k++)
        if (respond(bind, r.cntl, peitest::getRequest(99, "reply"), k < replies ? 2 : 1) != 0) return 4;
    }
    return 0;
  });
}

// ---- doors ---------------------------------------------------------------------------

TEST_F(WithPmd, OpenByEachPathOrRefused) {
  start();
  struct Case {
    const char* what;
    const char* psockpath;  // null: unset
    uid_t uid;              // 0: root
    std::vector<gid_t> groups;
    bool ok;
    int code;
  };
  // 108 characters, as many as a Unix socket address on Linux has octets for its path, so no room
  // is left for the closing zero. The string must outlive cases, which keeps only a pointer to its
  // text.
  const std::string longPath = "/tmp/" + std::string(103, 's');
  const std::vector<Case> cases = {
      {"the default socket", nullptr, 0, {}, true, 0},
      {"PSOCKPATH naming it", kSocket, 0, {}, true, 0},
      {"PSOCKPATH naming nothing", "/tmp/no-pmd-here.sock", 0, {}, false, -1115},
      {"PSOCKPATH longer than an address", longPath.c_str(), 0, {}, false, -1115},
      {"a member of qz", nullptr, 65534, {kQzGid}, true, 0},
      // The socket is root's and group qz's alone: no connection at all.
      {"a user outside qz", nullptr, 31001, {}, false, -1115},
  };
  for (const Case& c : cases) {
    // Runs in a child process, since the changed environment and the dropped user id could not be
    // taken back for the cases that follow.
    int got = qztest::inChild([&] {
      if (c.psockpath) setenv("PSOCKPATH", c.psockpath, 1);
      // The order matters: groups first, then the group id, then the user id. Once the user id is
      // no longer root's, the process may not change its groups any more.
      if (c.uid && (setgroups(c.groups.size(), c.groups.data()) != 0 || setresgid(c.uid, c.uid, c.uid) != 0 ||
                    setresuid(c.uid, c.uid, c.uid) != 0))
        return 250;
      QZcRcvHandle sd = -1;
      int32_t b = QZcOpen(nullptr, "door", "pw", nullptr, &sd);
      if (b > 0) return sd > 0 && QZcClose(b) == 0 ? 0 : 251;
      // An exit status holds 0 to 255, so the code is shifted to fit: -1115 becomes 115. The
      // values 250 and 251 are kept for failures of the test's own steps.
      return -b - 1000;  // 115, 122, ...
    });
    EXPECT_EQ(got, c.ok ? 0 : -c.code - 1000) << c.what << "\n" << log();
    (void)0;
  }
}

TEST_F(WithPmd, ASecondStationOpensOverTcpWhenListed) {
  std::string why;
  QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
  qztest::Station station(8);
  QZTEST_REQUIRE(station.ok(), "a second station", station.error());
  const std::string server = station.localAddress();
  struct Case {
    const char* what;
    bool listed;
    bool service;
    int code;  // 0: opens
  };
  const Case cases[] = {
      {"listed in pmd.clients", true, true, 0},
      {"not listed", false, true, -1122},
      // Last: the station keeps the services file the child gives it.
      {"no pmd service on the station", true, false, -1113},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written before each start, and pmd is stopped at the end of each case, so each case is
    // judged by its own client list.
    qztest::writeFile("/usr/QZ/conf/pmd.clients", c.listed ? station.address() + "\n" : "10.99.8.9\n", 0644);
    start();
    // The child tries its open once, so the port must already be listening; otherwise a slow start
    // would look like a refusal.
    ASSERT_TRUE(qztest::waitForTcpAddress(server, kPort, 20000)) << log();
    int got = qztest::inChild([&] {
      if (!station.join()) return 250;
      // Done after joining the station, so the entry for pmd is missing for the client there and
      // not for the server.
      if (!c.service && !qztest::overlayFile("/etc/services", "other 1/tcp\n")) return 251;
      // The station is a client of the server: the link is TCP.
      setenv("ZRSERVER", server.c_str(), 1);
      QZcRcvHandle sd = -1;
      int32_t b = QZcOpen(nullptr, "remote-manager", nullptr, nullptr, &sd);
      if (b > 0) return QZcClose(b) == 0 ? 0 : 252;
      return -b - 1000;
    });
    EXPECT_EQ(got, c.code ? -c.code - 1000 : 0) << log();
    stop();
  }
}

// Two limits of one client process: 100 open registrations and 2048 requests waiting for an
// answer.
TEST_F(WithPmd, The101stOpenIsRefusedAndIdsRotate) {
  start();
  std::vector<int32_t> binds;
  for (int i = 0; i < 100; i++) {
    QZcRcvHandle sd = -1;
    int32_t b = QZcOpen(nullptr, ("m" + std::to_string(i)).c_str(), nullptr, nullptr, &sd);
    ASSERT_GT(b, 0) << i << "\n" << log();
    binds.push_back(b);
  }
  QZcRcvHandle sd = -1;
  EXPECT_EQ(QZcOpen(nullptr, "one-too-many", nullptr, nullptr, &sd), -1103);
  // Registrations 0 and 1 stay open, the first to send and the second to receive without ever
  // answering.
  for (size_t i = 2; i < binds.size(); i++) ASSERT_EQ(QZcClose(binds[i]), 0);

  // Requests to a registration that answers nothing hold their ids; ids
  // come in turn, and the 2049th request finds none.
  ADDR_T to = localTo(binds[1]);
  Bytes pei = peitest::getRequest(1, "x");
  // The ids must be 0 to 2047 in turn, so no request may have been made in this process before.
  for (int i = 0; i < 2048; i++) ASSERT_EQ(request(binds[0], 0, 1, pei, &to), i) << log();
  EXPECT_EQ(request(binds[0], 0, 1, pei, &to), -105);
}

TEST_F(WithPmd, ControlCommandsAndTheirResults) {
  start();
  int h1 = p_open(nullptr, "pmd", "one", nullptr, nullptr, 2, nullptr, nullptr);
  int h2 = p_open(nullptr, "pmd", "two", nullptr, nullptr, 2, nullptr, nullptr);
  ASSERT_GE(h1, 0);
  ASSERT_GE(h2, 0);
  // The result of p_open holds two things: the low 16 bits are the registration's id and the bits
  // above them are its socket.
  short l2 = static_cast<short>(h2 & 0xffff);
  struct Case {
    int command;
    int result;
    bool kept;
  };
  const Case cases[] = {
      {0, 0, true},     // alive
      {1, 2, true},     // registrations open
      {4, l2, true},    // the asker's own id
      {99, -101, false},  // unknown: a negative status, the registration goes
  };
  // The unknown command must come last, since it costs the asker its registration and the others
  // need it. The first registration, h1, is there to make the count of open ones 2.
  for (const Case& c : cases) {
    psc_special sp{-1, nullptr, c.command, nullptr, 0};
    EXPECT_EQ(p_control(l2, 5, &sp), c.result) << "command " << c.command << "\n" << log();
    EXPECT_EQ(_get_applsd(l2) >= 0, c.kept);
  }
  // The missing description is refused with -104 although the registration itself went with the
  // last case.
  EXPECT_EQ(p_control(l2, 5, nullptr), -104);
}

// ---- exchanges ---------------------------------------------------------------------

TEST_F(WithPmd, RequestsAndConfirmationsMatchByRequestId) {
  start();
  Agent agent = echoAgent("agent", 3);
  ASSERT_GT(agent.bind, 0) << log();
  QZcRcvHandle sd = -1;
  int32_t m = QZcOpen(nullptr, "manager", nullptr, nullptr, &sd);
  ASSERT_GT(m, 0);
  ADDR_T to = localTo(agent.bind);
  std::set<int> ids;
  // All three are sent before the first answer is read, so three ids are in use at once and the
  // answers must be told apart by them.
  for (int i = 0; i < 3; i++) ids.insert(request(m, 0, 1, peitest::getRequest(i, "obj"), &to));
  EXPECT_EQ(ids, (std::set<int>{0, 1, 2}));
  for (int i = 0; i < 3; i++) {
    Received c = receive(sd);
    ASSERT_GT(c.rc, 0) << log();
    EXPECT_EQ(c.cntl.u.msg.primitive, QZC_PRIM_CONFIRMATION);
    EXPECT_EQ(c.cntl.u.msg.fu_type, QZC_FU_GET);
    EXPECT_EQ(c.cntl.u.msg.error, 0);
    EXPECT_EQ(c.cntl.u.msg.addr.t, QZC_ADDR_LOCAL);
    EXPECT_EQ(c.cntl.u.msg.addr.u.laddr, agent.bind);
    // erase gives 1 only for an id still awaited, so the answers may come in whatever order, but a
    // repeated or foreign id fails.
    EXPECT_EQ(ids.erase(c.cntl.u.msg.req_id), 1u) << c.cntl.u.msg.req_id;
    int cls = -1;
    EXPECT_EQ(peitest::choiceOf(c.pei.data(), static_cast<int>(c.pei.size()), &cls), 0x4003);
    EXPECT_EQ(cls, 99);
  }
  EXPECT_EQ(agent.status(), 0);
  EXPECT_EQ(qzc::pm::trids_in_use(), 0);
  // The next request takes the next id, not a freed one.
  Agent again = echoAgent("agent2", 1);
  to = localTo(again.bind);
  // Ids 0, 1 and 2 are free again by now, yet the next is 3. An id is not reused at once, so a
  // late answer to an old request can't be taken for one to a new request.
  EXPECT_EQ(request(m, 0, 1, peitest::getRequest(1, "obj"), &to), 3);
  EXPECT_GT(receive(sd).rc, 0);
}

TEST_F(WithPmd, LinkedRepliesKeepTheIdUntilTheLast) {
  start();
  Agent agent = echoAgent("agent", 1, 3);
  ASSERT_GT(agent.bind, 0);
  QZcRcvHandle sd = -1;
  int32_t m = QZcOpen(nullptr, "manager", nullptr, nullptr, &sd);
  ADDR_T to = localTo(agent.bind);
  int id = request(m, 0, 1, peitest::getRequest(1, "all"), &to);
  ASSERT_GE(id, 0);
  for (int linked : {1, 1, 0}) {
    Received c = receive(sd);
    ASSERT_GT(c.rc, 0) << log();
    EXPECT_EQ(c.cntl.u.msg.req_id, id);
    EXPECT_EQ(c.cntl.u.msg.linked, linked);
    // With one request outstanding the number of ids in use equals the linked flag: 1 while
    // replies are still to come, 0 once the last has been read.
    EXPECT_EQ(qzc::pm::trids_in_use(), linked);
  }
  EXPECT_EQ(agent.status(), 0);
}

TEST_F(WithPmd, TwoManagersUsingOneIdTowardsOneAgent) {
  start();
  Agent agent = echoAgent("agent", 2);
  ASSERT_GT(agent.bind, 0);
  QZcRcvHandle s1 = -1, s2 = -1;
  int32_t m1 = QZcOpen(nullptr, "manager1", nullptr, nullptr, &s1);
  int32_t m2 = QZcOpen(nullptr, "manager2", nullptr, nullptr, &s2);
  ADDR_T to = localTo(agent.bind);
  for (int32_t m : {m1, m2}) {
    P_OP_REQ r{};
    r.fu = FU_T{0, 1, 0};
    r.destination_address = &to;
    // Left to itself p_operation would give the two requests different ids, as both come from this
    // process. Supplying 77 twice forces the clash, and only the registration that asked can then
    // tell the answers apart.
    r.transactid_supplied = 1;
    r.transactid = 77;
    r.pei_type = PEI_QZCAPI;
    r.fwd_evt_to_laddr = -1;
    Bytes pei = peitest::getRequest(static_cast<int>(m), "same-id");
    ASSERT_EQ(p_operation(static_cast<short>(m), &r, nullptr, nullptr, pei.data(), static_cast<int>(pei.size()), nullptr), 0);
  }
  for (QZcRcvHandle sd : {s1, s2}) {
    Received c = receive(sd);
    ASSERT_GT(c.rc, 0) << log();
    EXPECT_EQ(c.cntl.u.msg.req_id, 77);
    EXPECT_EQ(c.cntl.u.msg.error, 0);
    // Each manager must have had one answer; a second one waiting would mean both went to the same
    // place.
    EXPECT_FALSE(waiting(sd, 0)) << "a manager got the other's answer too";
  }
  EXPECT_EQ(agent.status(), 0);
}

TEST_F(WithPmd, AnUnconfirmedOperationFreesItsId) {
  start();
  Agent agent = spawn("agent", [](int32_t, QZcRcvHandle sd) {
    Received r = receive(sd);
    return r.rc > 0 && r.cntl.u.msg.fu_type == QZC_FU_SET && r.cntl.u.msg.cnfmode == 0 ? 0 : 2;
  });
  QZcRcvHandle sd = -1;
  int32_t m = QZcOpen(nullptr, "manager", nullptr, nullptr, &sd);
  ADDR_T to = localTo(agent.bind);
  ASSERT_GE(request(m, 1, 0, peitest::getRequest(1, "set"), &to), 0);
  // Checked without waiting for the agent: no answer will come to release the id, so it has to be
  // free as soon as the request is sent.
  EXPECT_EQ(qzc::pm::trids_in_use(), 0);
  EXPECT_EQ(agent.status(), 0) << log();
}

TEST_F(WithPmd, CancelGetReachesTheAgentHoldingTheGet) {
  start();
  Agent agent = spawn("agent", [](int32_t bind, QZcRcvHandle sd) {
    Received get = receive(sd);
    if (get.rc <= 0 || get.cntl.u.msg.fu_type != QZC_FU_GET) return 2;
    Received cancel = receive(sd);
    if (cancel.rc <= 0 || cancel.cntl.u.msg.fu_type != QZC_FU_CANCELGET) return 3;
    // The cancel names the get by the id this agent received it under.
    if (cancel.cntl.u.msg.reserved[0] != get.cntl.u.msg.req_id) return 4;
    // The cancel is answered before the get, and the manager below reads the two confirmations in
    // that order.
    if (respond(bind, cancel.cntl, peitest::cancelGet(cancel.cntl.u.msg.reserved[0], true)) != 0) return 5;
    return respond(bind, get.cntl, peitest::getRequest(99, "cut short")) == 0 ? 0 : 6;
  });
  QZcRcvHandle sd = -1;
  int32_t m = QZcOpen(nullptr, "manager", nullptr, nullptr, &sd);
  ADDR_T to = localTo(agent.bind);
  int get = request(m, 0, 1, peitest::getRequest(1, "big"), &to);
  ASSERT_GE(get, 0);
  // The get is named twice by the manager's own id, in the encoded message and in the request's
  // cancelGetId. The agent knows the get by the id it received, so it compares with that one.
  int cancel = request(m, 9, 1, peitest::cancelGet(get, false), &to, nullptr, nullptr, nullptr, get);
  ASSERT_GE(cancel, 0);
  Received c1 = receive(sd);
  ASSERT_GT(c1.rc, 0) << log();
  EXPECT_EQ(c1.cntl.u.msg.fu_type, QZC_FU_CANCELGET);
  EXPECT_EQ(c1.cntl.u.msg.req_id, cancel);
  Received c2 = receive(sd);
  EXPECT_EQ(c2.cntl.u.msg.req_id, get);
  EXPECT_EQ(agent.status(), 0) << log();
}

// A look at the length first, then a read into a room of that length: the
// way a daemon reads what it cannot bound beforehand. The look must work for
// messages longer than can be looked at without taking them, and a room too
// small drops that one message and no more.
TEST_F(WithPmd, ALookAtTheLengthThenTheReadForAnySize) {
  start();
  // One process on both ends: what the receiver reads is what was sent.
  QZcRcvHandle rsd = -1, ssd = -1;
  const int32_t receiver = QZcOpen(nullptr, "receiver", nullptr, nullptr, &rsd);
  ASSERT_GT(receiver, 0);
  ADDR_T to = localTo(receiver);
  const int32_t sender = QZcOpen(nullptr, "sender", nullptr, nullptr, &ssd);
  ASSERT_GT(sender, 0);
  // The first 1 asks to look without taking. No room is passed, so what comes back is the length
  // and the description, not the message.
  auto look = [&](QZcPDUCntl* c) { return QZcReceive(rsd, 1, c, 0, nullptr); };

  struct Case {
    size_t instance;  // octets of the instance name: the message grows with it
    bool roomy;       // a room of the length the look gave, or one of 8 octets
  };
  // The cramped room of 8 octets is tried with a long and a short message, since dropping the rest
  // must work for both.
  const Case cases[] = {{10, true}, {32000, true}, {40000, true}, {300000, true}, {40000, false}, {10, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.instance) + (k.roomy ? " roomy" : " cramped"));
    Bytes pei = peitest::getRequest(1, std::string(k.instance, 'i'));
    // A small message behind it shows where the next read starts.
    Bytes after = peitest::getRequest(7, "after");
    // An unconfirmed set, so nothing has to answer and no request id stays in use from one case to
    // the next.
    ASSERT_GE(request(sender, 1, 0, pei, &to), 0) << log();
    ASSERT_GE(request(sender, 1, 0, after, &to), 0) << log();

    QZcPDUCntl c{};
    int32_t len = look(&c);
    ASSERT_EQ(len, static_cast<int32_t>(pei.size())) << log();
    EXPECT_EQ(c.u.msg.len_read, len);
    EXPECT_EQ(c.u.msg.fu_type, QZC_FU_SET);
    EXPECT_EQ(c.u.msg.primitive, QZC_PRIM_INDICATION);
    EXPECT_EQ(c.u.msg.addr.u.laddr, sender);
    // A second look sees the same message: the look took nothing.
    QZcPDUCntl again{};
    EXPECT_EQ(look(&again), len);

    Bytes room(k.roomy ? static_cast<size_t>(len) : 8u, 0);
    QZcPDUCntl r{};
    int32_t got = QZcReceive(rsd, 0, &r, static_cast<int32_t>(room.size()), room.data());
    if (k.roomy) {
      ASSERT_EQ(got, len);
      EXPECT_EQ(r.u.msg.error, 0);
      EXPECT_EQ(room, pei);
    } else {
      // A room too small gives 0 and not a shortened message. The description still tells the full
      // length, so the caller can see how much room was needed.
      EXPECT_EQ(got, 0);
      EXPECT_EQ(r.u.msg.error, QZC_RCV_TOO_LONG);
      EXPECT_EQ(r.u.msg.subsysid, 2);
      EXPECT_EQ(r.u.msg.len_read, len);
    }

    QZcPDUCntl n{};
    // The look must find the small message from its first octet: if part of the dropped one were
    // still there, the length would be wrong here.
    ASSERT_EQ(look(&n), static_cast<int32_t>(after.size()));
    Received next = receive(rsd);
    ASSERT_EQ(next.rc, static_cast<int32_t>(after.size()));
    EXPECT_EQ(next.pei, after);
  }
  EXPECT_FALSE(waiting(rsd, 0));
}

TEST_F(WithPmd, AnEventReportReachesTheManagers) {
  start();
  QZcRcvHandle s1 = -1, s2 = -1;
  int32_t m1 = QZcOpen(nullptr, "manager1", nullptr, nullptr, &s1);
  int32_t m2 = QZcOpen(nullptr, "manager2", nullptr, nullptr, &s2);
  ASSERT_GT(m1, 0);
  ASSERT_GT(m2, 0);
  Agent agent = spawn("agent", [](int32_t bind, QZcRcvHandle) {
    return request(bind, 3, 0, peitest::eventReport(5, 7)) >= 0 ? 0 : 2;
  });
  // Waits for the agent to finish before reading, so the report has to reach the managers even
  // though its sender is already gone.
  EXPECT_EQ(agent.status(), 0);
  for (QZcRcvHandle sd : {s1, s2}) {
    Received e = receive(sd);
    ASSERT_GT(e.rc, 0) << log();
    EXPECT_EQ(e.cntl.u.msg.fu_type, QZC_FU_EVENT);
    EXPECT_EQ(e.cntl.u.msg.primitive, QZC_PRIM_INDICATION);
    EXPECT_EQ(e.cntl.u.msg.cnfmode, 0);
    int cls = -1;
    EXPECT_EQ(peitest::choiceOf(e.pei.data(), static_cast<int>(e.pei.size()), &cls), 0x4000);
    EXPECT_EQ(cls, 5);
  }

  // Forwarded to one application id (not a registration of the sender's):
  // that manager alone gets it.
  Agent forwarder = spawn("agent2", [m2](int32_t bind, QZcRcvHandle) {
    P_OP_REQ r{};
    r.fu = FU_T{0, 0, 3};
    r.pei_type = PEI_QZCAPI;
    // An id here instead of -1 sends the report to that registration alone. The lambda copies m2,
    // the id of the second manager.
    r.fwd_evt_to_laddr = m2;
    Bytes pei = peitest::eventReport(6, 8);
    return p_operation(static_cast<short>(bind), &r, nullptr, nullptr, pei.data(), static_cast<int>(pei.size()),
                       nullptr) == 0 ? 0 : 2;
  });
  EXPECT_EQ(forwarder.status(), 0);
  Received e = receive(s2);
  ASSERT_GT(e.rc, 0) << log();
  EXPECT_EQ(e.cntl.u.msg.fu_type, QZC_FU_EVENT);
  // Nothing announces that a message will not come, so the test allows half a second. The second
  // manager has its report by then, and a copy for the first would be close behind.
  EXPECT_FALSE(waiting(s1, 500)) << "the other manager got the forwarded report too";
}

// What p_error prints of a received error report: standard output, error.
std::pair<std::string, std::string> printed(const P_OP_RSP& r) {
  // Puts pipes in place of descriptors 1 and 2 while p_error runs. Nothing reads the pipes until
  // it has returned, so its text must fit into a pipe's buffer.
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) std::abort();
  // Text still buffered from before would otherwise be flushed into the pipes and counted as
  // p_error's.
  fflush(stdout);
  fflush(stderr);
  int so = dup(1), se = dup(2);
  dup2(out[1], 1);
  dup2(err[1], 2);
  p_error(&r);
  // Flushed while the pipes are still in place; later the text would go to the test's own output.
  fflush(stdout);
  fflush(stderr);
  dup2(so, 1);
  dup2(se, 2);
  close(so);
  close(se);
  // The write ends must be closed, here as well as on 1 and 2 by the dup2 calls above. With one
  // left open drain would wait forever for the end of the pipe.
  close(out[1]);
  close(err[1]);
  auto drain = [](int fd) {
    std::string s;
    char b[256];
    ssize_t n;
    while ((n = read(fd, b, sizeof b)) > 0) s.append(b, static_cast<size_t>(n));
    close(fd);
    return s;
  };
  std::string o = drain(out[0]);
  return {o, drain(err[0])};
}

TEST_F(WithPmd, UnroutableRequestsGiveErrorReports) {
  start();
  // Opened with p_open because the report is to be read with p_receive in the form p_error takes.
  int h = p_open(nullptr, "pmd", "manager", nullptr, nullptr, 2, nullptr, nullptr);
  ASSERT_GE(h, 0);
  short m = static_cast<short>(h & 0xffff);
  int sd = h >> 16;
  struct Case {
    const char* what;
    int laddr;             // -1: by name
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"a local address nobody holds", 32000, nullptr, "Error: Local Destination Not Found\n"},
      {"a name nobody opened", -1, "no-such-agent", "Error: Local Destination Not Found\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ADDR_T to = localTo(c.laddr);
    int id = request(m, 0, 1, peitest::getRequest(1, "x"), c.laddr >= 0 ? &to : nullptr, c.name);
    // The request itself is accepted and gets an id. That nobody holds the destination is learned
    // later, from a report that arrives like an answer.
    ASSERT_GE(id, 0);
    P_OP_RSP r{};
    ASSERT_GT(p_receive(sd, &r, nullptr, nullptr, 0, 0), 0) << log();
    p_free();
    EXPECT_EQ(r.transactid, id);
    EXPECT_EQ(r.fu.type, 3);
    ASSERT_EQ(r.error_supplied, 1);
    EXPECT_EQ(r.error.source, 0);
    EXPECT_EQ(r.error.reason, -2);
    auto [out, err] = printed(r);
    EXPECT_EQ(out, "Have a LOCAL ERROR RESPONSE\n");
    EXPECT_EQ(err, std::string("Source is POSTMASTER\n") + c.text);
    // The error report ends the exchange as an answer would, so the id is released and the next
    // case starts with none in use.
    EXPECT_EQ(qzc::pm::trids_in_use(), 0);
  }
}

TEST_F(WithPmd, AnAgentDyingMidExchangeGivesReasonMinusOne) {
  start();
  Agent agent = spawn("agent", [](int32_t, QZcRcvHandle sd) {
    Received r = receive(sd);
    // Dies holding the indication, unanswered.
    return r.rc > 0 ? 0 : 2;
  });
  QZcRcvHandle sd = -1;
  int32_t m = QZcOpen(nullptr, "manager", nullptr, nullptr, &sd);
  ADDR_T to = localTo(agent.bind);
  int id = request(m, 0, 1, peitest::getRequest(1, "x"), &to);
  ASSERT_GE(id, 0);
  EXPECT_EQ(agent.status(), 0);
  Received c = receive(sd);
  // The answer that will never come is replaced by an error report: no message, but the id of the
  // request, so the manager knows which one failed. Reading it also frees the id.
  ASSERT_EQ(c.rc, 0) << "an error report carries no PEI message\n" << log();
  EXPECT_EQ(c.cntl.u.msg.req_id, id);
  EXPECT_EQ(c.cntl.u.msg.subsysid, 2);
  EXPECT_EQ(c.cntl.u.msg.error, -1);
  EXPECT_EQ(qzc::pm::trids_in_use(), 0);
}

// ---- routing by the registration file ---------------------------------------------------

std::string orsHeader() { return "1a2b:00000010:5f000000:" + std::string(256, ' ') + ":\n"; }
// Builds one line of the registration file, with the class, instance, agent name and host to match
// on; the other fields are the same for all entries here. The agent has to be opened under the
// name given.
std::string orsEntry(const std::string& oc, const std::string& oi, const std::string& agent, const std::string& target) {
  return "0:00000001:" + oc + ":" + oi + ":YYYYYYYYYYY:QZs_ACMIP:QZs_CMIP_EXP:" + agent + "::" + target + ":here:\n";
}

TEST_F(WithPmd, RoutingByObjectAndByAeTitle) {
  // One entry: the class and the instance the manager names, and the AE
  // title's text as that instance, held by the agent on this station.
  const std::string title = "1.3.6.1.4.1.59413.7";
  // The instance is the title's own text, so this one entry serves both the search by object and
  // the search by title.
  qztest::writeFile("/usr/QZ/conf/qzors", orsHeader() + orsEntry("1.3.6.1.4.1.59413.2", title, "ors-agent", "127.0.0.1"));
  start();
  Agent agent = echoAgent("ors-agent", 2);
  ASSERT_GT(agent.bind, 0);
  QZcRcvHandle sd = -1;
  int32_t m = QZcOpen(nullptr, "manager", nullptr, nullptr, &sd);

  PSERVERObjectClass oc{};
  oc.t = 0x4000;
  const int arcs[] = {1, 3, 6, 1, 4, 1, 59413, 2};
  oc.v.globalForm.length = 8;
  for (int i = 0; i < 8; i++) oc.v.globalForm.id[i] = arcs[i];
  PSERVERObjectInstance oi{};
  oi.t = 0x4003;
  oi.v.nonSpecificForm = octstgv{static_cast<int32_t>(title.size()),
                                 reinterpret_cast<unsigned char*>(const_cast<char*>(title.data()))};
  // No destination: by object class and instance.
  int id = request(m, 0, 1, peitest::getRequest(1, "by-object"), nullptr, nullptr, &oc, &oi);
  ASSERT_GE(id, 0);
  Received c = receive(sd);
  ASSERT_GT(c.rc, 0) << log();
  EXPECT_EQ(c.cntl.u.msg.req_id, id);
  EXPECT_EQ(c.cntl.u.msg.error, 0);

  // An AE title: the registrar names the agent's host, this station.
  PSERVERAETitle ae{};
  ae.t = 0x4002;
  // The same arcs as the text in title; the last arc, 7, is the one changed further down to get a
  // title without an entry.
  const int tarcs[] = {1, 3, 6, 1, 4, 1, 59413, 7};
  ae.v.form2.apTitle.length = 8;
  for (int i = 0; i < 8; i++) ae.v.form2.apTitle.id[i] = tarcs[i];
  ADDR_T to{};
  to.t = ADDR_REMOTE;
  to.u.rm_addr.t = RM_AETITLE;
  to.u.rm_addr.u.aetitle = &ae;
  id = request(m, 0, 1, peitest::getRequest(1, "by-title"), &to, nullptr, &oc, &oi);
  ASSERT_GE(id, 0);
  c = receive(sd);
  ASSERT_GT(c.rc, 0) << "error " << c.cntl.u.msg.error << "\n" << log();
  EXPECT_EQ(c.cntl.u.msg.req_id, id);
  EXPECT_EQ(agent.status(), 0);

  // A title nobody registered: -112, the registration kept.
  ae.v.form2.apTitle.id[7] = 8;
  // The address refers to ae, so the change above reaches it without rebuilding. This time the
  // refusal is the result of the call itself, not a report to be received later, and the agent has
  // already ended after its two requests.
  EXPECT_EQ(request(m, 0, 1, peitest::getRequest(1, "x"), &to, nullptr, &oc, &oi), -112);
}

TEST_F(WithPmd, AGetOfAnInstanceNamedByRdnsReachesItsEntry) {
  // The entry names the instance as pmd writes a distinguished name; no
  // other entry and no destination: only the name can route the request.
  qztest::writeFile("/usr/QZ/conf/qzors",
                    orsHeader() + orsEntry("1.3.6.1.4.1.59413.2", "2.5.4.3=alpha,2.5.4.11=7", "ors-agent", "127.0.0.1"));
  start();
  Agent agent = echoAgent("ors-agent", 1);
  ASSERT_GT(agent.bind, 0);
  QZcRcvHandle sd = -1;
  int32_t m = QZcOpen(nullptr, "manager", nullptr, nullptr, &sd);
  ASSERT_GT(m, 0);

  QZcOIdType classArcs[] = {1, 3, 6, 1, 4, 1, 59413, 2};
  QZcOIdType cnArcs[] = {2, 5, 4, 3};
  QZcOIdType ouArcs[] = {2, 5, 4, 11};
  QZcObjectClass oc{};
  oc.t = QZC_GLOBAL_FORM;
  oc.u.globalForm = QZcObjectId{8, classArcs};
  std::string alpha = "alpha";
  QZcRelativeDistinguishedName rdn[2]{};
  rdn[0].n = 1;
  rdn[0].ava[0].attributeType = QZcObjectId{4, cnArcs};
  rdn[0].ava[0].attributeValue.t = QZC_VAL_OS;
  rdn[0].ava[0].attributeValue.u.os.t = QZC_OS_STRING;
  rdn[0].ava[0].attributeValue.u.os.u.string.length = static_cast<int32_t>(alpha.size());
  rdn[0].ava[0].attributeValue.u.os.u.string.value = reinterpret_cast<uint8_t*>(alpha.data());
  rdn[1].n = 1;
  rdn[1].ava[0].attributeType = QZcObjectId{4, ouArcs};
  rdn[1].ava[0].attributeValue.t = QZC_VAL_OS;
  rdn[1].ava[0].attributeValue.u.os.t = QZC_OS_NUMBER;
  rdn[1].ava[0].attributeValue.u.os.u.number = 7;
  QZcObjectInstance oi{};
  oi.t = QZC_OI_DN;
  oi.u.dn.n = 2;
  oi.u.dn.v[0] = &rdn[0];
  oi.u.dn.v[1] = &rdn[1];
  QZcObject base{&oc, &oi};
  // Empty, so the request goes out with no destination.
  svctest::Vector none;
  QZcRcvHandle fd = -1;
  int32_t status = -1;
  int id = QZcGetReq(m, &base, none.vv(), &fd, &status);
  ASSERT_GE(id, 0);
  Received c = receive(sd);
  ASSERT_GT(c.rc, 0) << log();
  EXPECT_EQ(c.cntl.u.msg.req_id, id);
  EXPECT_EQ(c.cntl.u.msg.error, 0) << log();
  EXPECT_EQ(agent.status(), 0);
}

// ---- raw SNMP ------------------------------------------------------------------------

// One BER header at p: its length and the contents' length.
bool header(const unsigned char* p, size_t n, size_t* h, size_t* l) {
  if (n < 2) return false;
  // Short form: one octet holds a length below 128, and the header is two octets long.
  if (p[1] < 0x80) {
    *h = 2;
    *l = p[1];
    return true;
  }
  size_t k = p[1] & 0x7f;
  // The low seven bits count the length octets that follow. Zero would be the indefinite form and
  // is refused, as are more than two, which the messages here don't need.
  if (k == 0 || k > 2 || n < 2 + k) return false;
  *l = 0;
  // Most significant octet first: 0x82 0x01 0x2C means two octets, 1 * 256 + 44 = 300, and a
  // header of 4. Only the header is known to fit in n, so callers still have to check the
  // contents.
  for (size_t i = 0; i < k; i++) *l = *l * 256 + p[2 + i];
  *h = 2 + k;
  return true;
}

// The SNMP message with its PDU made a GetResponse: the values the request
// carried (NULL) go back as they were.
Bytes answerOf(Bytes msg) {
  size_t h, l, at = 0;
  if (!header(msg.data(), msg.size(), &h, &l)) return {};
  // Steps into the outer sequence, then over two whole elements to reach the PDU. With the
  // community "public" and a two-octet outer header that is 2 + 3 + 8 = 13.
  at = h;  // into the message
  for (int skip = 0; skip < 2; skip++) {  // version, community
    if (!header(msg.data() + at, msg.size() - at, &h, &l)) return {};
    at += h + l;
  }
  // Only a GetRequest is turned into an answer; anything else gives an empty result, which the
  // caller takes as failure. Tag and replacement are one octet each, so none of the lengths around
  // them change.
  if (at >= msg.size() || msg[at] != 0xA0) return {};
  msg[at] = 0xA2;
  return msg;
}

TEST_F(WithPmd, SnmpgetIsAnsweredByARawRequestRegistration) {
  start();
  int fd = QZcSNMPOpen("raw-agent", "pw", "QZCRAWSNMPREQ");
  ASSERT_GE(fd, 0) << log();
  qztest::RunResult got;
  // snmpget waits for its answer, which this test has to give, so it runs on a second thread. Its
  // result may be read only after the join.
  std::thread tool([&] {
    got = qztest::runProgram({"/usr/bin/snmpget", "-v1", "-c", "public", "-r", "0", "-t", "20", "-On",
                              "127.0.0.1:" + std::to_string(kRawRequestPort), ".1.3.6.1.2.1.1.5.0"});
  });
  sockaddr_in src{};
  unsigned char pdu[1500];
  int len = sizeof pdu;
  int tid = QZcSNMPReceive(fd, &src, pdu, &len);
  bool answered = false;
  // Until the join nothing here may leave the test early: destroying a thread that was not joined
  // ends the whole process. That is why the id is tested with an if and asserted only afterwards.
  if (tid >= 0) {
    EXPECT_EQ(src.sin_addr.s_addr, inet_addr("127.0.0.1"));
    EXPECT_NE(src.sin_port, 0);
    Bytes rsp = answerOf(Bytes(pdu, pdu + len));
    EXPECT_FALSE(rsp.empty());
    answered = !rsp.empty() && QZcSNMPSendRsp(fd, tid, rsp.data(), static_cast<int>(rsp.size())) == 0;
  }
  tool.join();
  ASSERT_GE(tid, 0) << log();
  EXPECT_TRUE(answered);
  EXPECT_EQ(got.exitCode(), 0) << got.out << got.err << log();
  EXPECT_NE(got.out.find(".1.3.6.1.2.1.1.5.0"), std::string::npos) << got.out;
  EXPECT_EQ(QZcSNMPClose(fd), 0);
}

TEST_F(WithPmd, SnmptrapReachesARawTrapRegistrationWithItsSource) {
  start();
  // Registered before the trap is sent, as a trap goes out once over UDP and nobody repeats it for
  // a late listener.
  int fd = QZcSNMPOpen("trap-listener", nullptr, "QZCRAWAGENTTRAP");
  ASSERT_GE(fd, 0) << log();
  qztest::RunResult sent = qztest::runProgram({"/usr/bin/snmptrap", "-v1", "-c", "public",
                                               "127.0.0.1:" + std::to_string(kRawTrapPort), ".1.3.6.1.4.1.59413",
                                               "127.0.0.1", "6", "17", ""});
  ASSERT_EQ(sent.exitCode(), 0) << sent.err;
  sockaddr_in src{};
  unsigned char pdu[1500];
  int len = sizeof pdu;
  ASSERT_GE(QZcSNMPReceive(fd, &src, pdu, &len), 0) << log();
  EXPECT_EQ(src.sin_addr.s_addr, inet_addr("127.0.0.1"));
  EXPECT_NE(src.sin_port, 0);
  ASSERT_GT(len, 0);
  // 0x30 is the tag of the outer sequence, so the registration gets the complete SNMP message with
  // version and community and not just the trap PDU.
  EXPECT_EQ(pdu[0], 0x30) << "the message as it came";
  EXPECT_EQ(QZcSNMPClose(fd), 0);
}

// A get of sysDescr.0 with request-id 0x1092, as an SNMP PDU.
const Bytes kGetSysDescr = {0xA0, 0x1A, 0x02, 0x02, 0x10, 0x92, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x0E,
                            0x30, 0x0C, 0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x01, 0x00, 0x05, 0x00};

// An SNMP get through pmd to 127.0.0.1:port; its answer's description and
// PDU.
std::pair<P_OP_RSP, Bytes> snmpGet(uint16_t port, const char* community, int* id) {
  // On a failure here or in p_operation the caller gets an empty pair and its id unchanged, which
  // the tests set to -1.
  int h = p_open(nullptr, "pmd", "snmp-manager", nullptr, nullptr, 2, nullptr, nullptr);
  if (h < 0) return {};
  ADDR_T to{};
  to.t = ADDR_REMOTE;
  to.u.rm_addr.t = RM_ADDR;
  to.u.rm_addr.u.addr.sin_family = AF_INET;
  to.u.rm_addr.u.addr.sin_addr.s_addr = inet_addr("127.0.0.1");
  to.u.rm_addr.u.addr.sin_port = htons(port);
  P_OP_REQ r{};
  r.fu = FU_T{0, 1, 0};
  r.destination_address = &to;
  r.pei_type = PEI_CMASNMP;
  // The octets passed are a bare PDU, so the version and community of the message around it are
  // given separately.
  r.snmp_info.mask = 1;
  r.snmp_info.version = 0;
  r.snmp_info.community_name = octstgv{static_cast<int32_t>(strlen(community)),
                                       reinterpret_cast<unsigned char*>(const_cast<char*>(community))};
  r.fwd_evt_to_laddr = -1;
  Bytes pdu = kGetSysDescr;
  if (p_operation(static_cast<short>(h & 0xffff), &r, nullptr, nullptr, pdu.data(), static_cast<int>(pdu.size()),
                  nullptr) != 0)
    return {};
  *id = r.transactid;
  P_OP_RSP rsp{};
  static unsigned char buf[2048];
  if (p_receive(h >> 16, &rsp, nullptr, buf, sizeof buf, 0) <= 0) return {};
  p_free();
  // The octets are copied out of the static buffer, which the next call reuses. An error report
  // has no PDU, so it comes back as an empty one beside a filled description.
  return {rsp, Bytes(buf, buf + (rsp.length > 0 && rsp.length < 2048 ? rsp.length : 0))};
}

TEST_F(WithPmd, AnSnmpGetReachesSnmpdAndItsAnswerComesBack) {
  qzsnmptest::TestAgent agent;
  std::string why;
  QZTEST_REQUIRE(agent.start(&why), "Debian's snmpd", why);
  start();
  int id = -1;
  auto [rsp, pdu] = snmpGet(agent.port(), qzsnmptest::TestAgent::kReadCommunity, &id);
  ASSERT_FALSE(pdu.empty()) << log() << agent.log();
  EXPECT_EQ(rsp.transactid, id);
  EXPECT_EQ(rsp.fu.type, 3);
  EXPECT_EQ(rsp.error_supplied, 0);
  EXPECT_EQ(rsp.pei_type, PEI_CMASNMP);
  EXPECT_EQ(pdu[0], 0xA2) << "a GetResponse";
  // The request-id as the manager gave it, and the agent's description.
  ASSERT_GT(pdu.size(), 6u);
  // In a PDU with a one-octet length the request-id's two octets follow the tag, the length and
  // the integer's own two-octet header, so they stand at 4 and 5.
  EXPECT_EQ(pdu[4], 0x10);
  EXPECT_EQ(pdu[5], 0x92);
  // The agent's description contains the system's name, so the test asks uname for it rather than
  // fixing a text. The newline is cut off because the description doesn't have it there.
  qztest::RunResult uname = qztest::runProgram({"/bin/uname", "-s"});
  std::string sys = uname.out.substr(0, uname.out.find('\n'));
  EXPECT_NE(std::string(pdu.begin(), pdu.end()).find(sys), std::string::npos);
  EXPECT_EQ(qzc::pm::trids_in_use(), 0);
}

TEST_F(WithPmd, ASilentSnmpPortGivesReasonMinusOne) {
  uint16_t port = 0;
  // A bound socket that nobody reads. With the port closed the system would report it unreachable,
  // which is a different failure from silence, so the socket stays open until snmpGet has
  // returned.
  int silent = qztest::bindLoopback(SOCK_DGRAM, &port);
  ASSERT_GE(silent, 0);
  // A short timeout, so the report comes soon. It has to be set when pmd is started, as it is an
  // option of its command line.
  start({"-snmp-timeout", "500"});
  int id = -1;
  auto [rsp, pdu] = snmpGet(port, "public", &id);
  close(silent);
  EXPECT_EQ(rsp.transactid, id);
  EXPECT_EQ(rsp.fu.type, 3);
  ASSERT_EQ(rsp.error_supplied, 1) << log();
  EXPECT_EQ(rsp.error.reason, -1);
  EXPECT_EQ(qzc::pm::trids_in_use(), 0);
}

}  // namespace
