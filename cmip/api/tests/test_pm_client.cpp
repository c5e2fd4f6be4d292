// The postmaster client against a stand-in postmaster on PSOCKPATH: the
// open exchange and its handle, close, control, operation requests as they
// go on the wire, and the transaction ids they hold.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "fake_pmd.h"
#include "pm_internal.h"

using codectest::Bytes;
using pmtest::Decoded;
using pmtest::FakePmd;
using pmtest::Kind;

namespace {

// F_GETFD reads the descriptor's flags and changes nothing; it fails on a closed number. A number
// that something else in the process has opened since also reads as open, so the check belongs
// directly after the close it is about.
bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

int openOne(FakePmd& pmd, const char* name = "mgr", int appid = 1) {
  pmd.queueOpenAnswer(pmtest::openRsp(appid, 0));
  return p_open(nullptr, "pmd", name, "secret", "chars", 2, nullptr, nullptr);
}

TEST(PmOpen, TheHandlePacksSocketAndApplicationId) {
  FakePmd pmd;
  int h = openOne(pmd, "mgr", 4711);
  ASSERT_GE(h, 0);
  // The socket sits above bit 16 and the application id in the low 16 bits. With socket 5 and id
  // 4711 the handle is 5 * 65536 + 4711 = 332391, and the shift gives 5 back.
  int sock = h >> 16;
  EXPECT_EQ(h & 0xffff, 4711);
  EXPECT_EQ(_get_applsd(4711), sock);
  ASSERT_TRUE(pmd.waitSeen(1));
  Decoded d(pmd.seen()[0].octets);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d.msg().nmVersion, 2);
  const PSERVERPsOpenReq& o = *d.req().v.openReq;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(o.nmUserName.value), o.nmUserName.length), "mgr");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(o.nmCommChar.value), o.nmCommChar.length), "chars");
  EXPECT_EQ(o.pid, getpid());
  std::string cred(reinterpret_cast<const char*>(o.passwd.value), o.passwd.length);
  // Searched for, not compared whole, since the user and host in front of the password depend on
  // the machine running the test.
  EXPECT_NE(cred.find("%secret"), std::string::npos) << cred;
}

TEST(PmOpen, RefusedOrUnusableAnswersCloseTheSocket) {
  struct Case {
    const char* what;
    Bytes answer;
    const char* name;
    int code;
  };
  // The code tells whether a name was passed, not what was wrong with the answer: -122 with a
  // name, -121 without. The third row has status 0, so it is refused for its choice alone.
  const Case cases[] = {
      {"negative status, named", pmtest::openRsp(1, -3), "om", -122},
      {"negative status, unnamed", pmtest::openRsp(1, -3), nullptr, -121},
      {"a control answer", pmtest::openRsp(1, 0, 0x4002), "om", -122},
      {"no postmaster message", codectest::hex("30 12 04 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"), nullptr, -121},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePmd pmd;
    pmd.queueOpenAnswer(c.answer);
    int before = dup(0);
    close(before);
    EXPECT_EQ(p_open(nullptr, "pmd", c.name, nullptr, nullptr, 2, nullptr, nullptr), c.code);
    // The socket the open used is the lowest free descriptor again.
    int after = dup(0);
    EXPECT_EQ(after, before);
    close(after);
    EXPECT_EQ(_find_appl(), 0);
  }
}

TEST(PmOpen, APositiveStatusIsSuccess) {
  FakePmd pmd;
  // Id 9 with status 3: a status counts as a refusal when it is below zero, not when it differs
  // from zero.
  pmd.queueOpenAnswer(pmtest::openRsp(9, 3));
  EXPECT_GE(p_open(nullptr, "pmd", "x", nullptr, nullptr, 2, nullptr, nullptr), 0);
}

TEST(PmOpen, TheSocketPathComesFromPSOCKPATH) {
  struct Case {
    const char* what;
    std::string path;  // empty: the stand-in's
    int code;
  };
  // "/tmp/" is 5 characters, so 102 more make 107, which with the terminating null fills the 108
  // bytes of a Linux socket address. One more character leaves no room for the null. Both lengths
  // must end in -115 like a path with no listener, and a path cut short must not reach some other
  // socket.
  const Case cases[] = {
      {"the stand-in", "", 0},
      {"nothing listens", "/tmp/no-such-pmd.sock", -115},
      {"107 characters", "/tmp/" + std::string(102, 'p'), -115},
      {"108 characters, longer than an address holds", "/tmp/" + std::string(103, 'p'), -115},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePmd pmd;
    pmd.setDefaultOpenAnswers(pmtest::openAnswers(1));
    if (!c.path.empty()) setenv("PSOCKPATH", c.path.c_str(), 1);
    int h = p_open(nullptr, "pmd", "x", nullptr, nullptr, 2, nullptr, nullptr);
    if (c.code == 0) {
      EXPECT_GE(h, 0);
      EXPECT_EQ(pmd.connections(), 1);
      EXPECT_EQ(p_close(1, nullptr), 0);
    } else {
      EXPECT_EQ(h, c.code);
      EXPECT_EQ(pmd.connections(), 0);
    }
  }
}

TEST(PmOpen, The101stOpenFailsBeforeConnecting) {
  FakePmd pmd;
  // 101 answers serve 100 opens in the loop and the one after the close. The refused open in
  // between uses none, because it stops before it connects, which the unchanged count of 100
  // connections shows.
  pmd.setDefaultOpenAnswers(pmtest::openAnswers(101));
  for (int i = 0; i < 100; i++) ASSERT_GE(p_open(nullptr, "pmd", "x", nullptr, nullptr, 2, nullptr, nullptr), 0) << i;
  EXPECT_EQ(p_open(nullptr, "pmd", "x", nullptr, nullptr, 2, nullptr, nullptr), -103);
  EXPECT_EQ(pmd.connections(), 100);
  // A closed registration makes room again.
  ASSERT_EQ(p_close(50, nullptr), 0);
  EXPECT_GE(p_open(nullptr, "pmd", "x", nullptr, nullptr, 2, nullptr, nullptr), 0);
}

TEST(PmCredential, TheTextIsUserHostAndPassword) {
  struct Case {
    const char* what;
    std::string password;
    bool null;
    std::string tail;
    size_t length;  // 0: any
  };
  // A null password is written as the literal text "(null)". The 600-character one is cut so that
  // the whole text, user and host included, is 511 characters: the 512-byte buffer less its
  // terminating null. An expected length of 0 skips that check, as the other texts vary with user
  // and host.
  const Case cases[] = {
      {"a password", "pw", false, "%pw", 0},
      {"no password", "", true, "%(null)", 0},
      {"600 characters", std::string(600, 'z'), false, "zzzz", 511},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char dest[512];
    // ins_pw is given no buffer size, so the caller has to supply the full 512 bytes. It returns
    // the text's length without the null, or -1 when there is no destination.
    short n = ins_pw(dest, c.null ? nullptr : c.password.c_str());
    ASSERT_GT(n, 0);
    std::string t(dest);
    EXPECT_EQ(static_cast<size_t>(n), t.size());
    if (c.length) {
      EXPECT_EQ(t.size(), c.length);
    }
    EXPECT_EQ(t.substr(t.size() - c.tail.size()), c.tail);
    size_t at = t.find('@');
    ASSERT_NE(at, std::string::npos);
    // The host is what stands between the first '@' and the first '%'. Three dots mean it was
    // written as a dotted IPv4 address and not as a host name.
    std::string host = t.substr(at + 1, t.find('%') - at - 1);
    int dots = 0;
    for (char ch : host) dots += ch == '.';
    EXPECT_EQ(dots, 3) << host;
  }
  EXPECT_EQ(ins_pw(nullptr, "x"), -1);
}

TEST(PmClose, CloseSendsItsRequestAndDropsTheRegistration) {
  FakePmd pmd;
  int h = openOne(pmd, "mgr", 12);
  ASSERT_GE(h, 0);
  int sock = h >> 16;
  EXPECT_EQ(p_close(12, nullptr), 0);
  EXPECT_FALSE(isOpen(sock));
  ASSERT_TRUE(pmd.waitSeen(2));
  auto seen = pmd.seen();
  ASSERT_EQ(seen[1].kind, Kind::Close);
  Decoded d(seen[1].octets);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d.req().v.closeReq->applicationId, 12);
  // Gone: a second close names no registration and sends nothing.
  EXPECT_EQ(p_close(12, nullptr), -104);
  EXPECT_TRUE(qztest::eventually([&] { return pmd.closedByPeer() == 1; }, 30000));
  EXPECT_EQ(pmd.seen().size(), 2u);
}

TEST(PmClose, AnEncoderErrorSendsNothingAndStillCloses) {
  FakePmd pmd;
  int h = openOne(pmd, "mgr", 12);
  ASSERT_GE(h, 0);
  PSERVERConnectionParms bad{};
  // The bit marks the requestor address as present, which makes the encoder visit the choice whose
  // tag it cannot encode. With the bit clear, the bad tag would go unnoticed.
  bad.m = 0x1;
  bad.requestoraddress.t = 0x1234;  // no alternative of the choice
  // The result is still 0: p_close does not report that its request could not be encoded, and the
  // local side is torn down all the same.
  EXPECT_EQ(p_close(12, &bad), 0);
  EXPECT_FALSE(isOpen(h >> 16));
  EXPECT_LT(_get_applsd(12), 0);
  EXPECT_TRUE(qztest::eventually([&] { return pmd.closedByPeer() == 1; }, 30000));
  // Half a request is never sent: pmd sees only the open, then the end.
  ASSERT_EQ(pmd.seen().size(), 1u);
  EXPECT_EQ(pmd.seen()[0].kind, Kind::Open);
}

TEST(PmControl, AnswersAndTheirResults) {
  struct Case {
    const char* what;
    int request;
    Bytes answer;  // empty: pmd goes away without answering
    bool sent;
    int result;
    bool kept;  // the registration stays
  };
  // A reply of zero or more is returned and keeps the registration. A negative reply is returned
  // unchanged but drops it. A negative status, a wrong choice or a lost connection gives -101,
  // whatever reply came along: 42 with status -1 is still -101. Request kind 4 is refused with
  // -102 before anything is sent, and that drops the registration too.
  const Case cases[] = {
      {"a special reply", 5, pmtest::controlRsp(0x4002, 42, 0), true, 42, true},
      {"a zero reply", 5, pmtest::controlRsp(0x4002, 0, 0), true, 0, true},
      {"a negative reply", 5, pmtest::controlRsp(0x4002, -7, 0), true, -7, false},
      {"a negative status", 5, pmtest::controlRsp(0x4002, 42, -1), true, -101, false},
      {"another choice", 5, pmtest::controlRsp(0x4001, 42, 0), true, -101, false},
      {"no answer", 5, Bytes{}, true, -101, false},
      {"request kind 4", 4, pmtest::controlRsp(0x4002, 1, 0), false, -102, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePmd pmd;
    ASSERT_GE(openOne(pmd, "mgr", 3), 0);
    pmd.queueControlAnswer(c.answer);
    char pw[] = "ctlpw";
    unsigned char other[] = {1, 2, 3};
    // The reply starts at -1, so in the zero case a 0 found there afterwards must have been stored
    // by the call.
    psc_special sp{-1, pw, 17, other, 3};
    EXPECT_EQ(p_control(3, c.request, &sp), c.result);
    if (c.result >= 0) {
      EXPECT_EQ(sp.reply, c.result);
    }
    EXPECT_EQ(_get_applsd(3) >= 0, c.kept);
    if (c.sent) {
      ASSERT_TRUE(pmd.waitSeen(2));
      Decoded d(pmd.seen()[1].octets);
      ASSERT_TRUE(d.ok());
      const PSERVERPsControlReq& r = *d.req().v.controlReq;
      EXPECT_EQ(r.applicationId, 3);
      EXPECT_EQ(r.choice.v.special.command, 17);
      EXPECT_EQ(r.choice.v.special.otherinfo.length, 3);
    } else {
      EXPECT_EQ(pmd.seen().size(), 1u);
    }
    // The result is ignored on purpose: in the rows that dropped the registration there is nothing
    // left to close.
    p_close(3, nullptr);
  }
  FakePmd pmd;
  psc_special sp{};
  EXPECT_EQ(p_control(99, 5, &sp), -104);
}

// ---- operations ---------------------------------------------------------------

P_OP_REQ request(int type, int cnfmode, int op) {
  P_OP_REQ c{};
  c.fu = FU_T{type, cnfmode, op};
  c.pei_type = PEI_QZCAPI;
  c.fwd_evt_to_laddr = -1;
  return c;
}

TEST(PmOperation, FunctionUnitsOnTheWire) {
  struct Case {
    const char* what;
    FU_T fu;
    int code;
    int mode, op, conf;
  };
  // The operation numbers are mapped, not shifted by a constant: get 0 goes as 1, set 1 as 2,
  // event report 3 as 0, create 4 stays 4, and 8 and 9 become 12 and 13. Type 0 goes as mode 1 and
  // type 2 as mode 3; confirmed is 1 and unconfirmed 2. In the refused rows the wire columns are
  // not looked at.
  const Case cases[] = {
      {"get", {0, 1, 0}, 0, 1, 1, 1},
      {"unconfirmed get", {0, 0, 0}, -124, 0, 0, 0},
      {"unconfirmed set", {0, 0, 1}, 0, 1, 2, 2},
      {"action", {0, 1, 2}, 0, 1, 3, 1},
      {"event report", {0, 0, 3}, 0, 1, 0, 2},
      {"create", {0, 1, 4}, 0, 1, 4, 1},
      {"delete", {0, 1, 5}, 0, 1, 5, 1},
      {"get-next", {0, 1, 6}, 0, 1, 6, 1},
      {"operation 7", {0, 1, 7}, -126, 0, 0, 0},
      {"SNMP response", {2, 1, 8}, 0, 3, 12, 1},
      {"cancel-get", {0, 1, 9}, 0, 1, 13, 1},
      {"operation 10", {0, 1, 10}, -126, 0, 0, 0},
      {"a response unconfirmed", {2, 0, 1}, -130, 0, 0, 0},
      {"an indication", {1, 1, 0}, -123, 0, 0, 0},
      {"cnfmode 2", {0, 2, 0}, -125, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePmd pmd;
    ASSERT_GE(openOne(pmd, "mgr", 6), 0);
    P_OP_REQ r = request(c.fu.type, c.fu.cnfmode, c.fu.op);
    // Both fields are filled in for all rows to show where they are dropped: 77 reaches the wire
    // for cancel-get alone, and the scope flag is cleared for a response.
    r.cancelGetId = 77;
    r.scope_supplied = 1;
    // A response has to carry the id of the request it answers, so the caller supplies it. For
    // requests p_operation picks an id and writes it back into the structure, which the transactid
    // checks below rely on.
    if (c.fu.type == 2) r.transactid_supplied = 1, r.transactid = 40;
    unsigned char pei[] = {0x30, 0x03, 0x02, 0x01, 0x05};
    // -2 is neither a descriptor nor the -1 stored on failure, so either outcome must have been
    // written by the call.
    int fd = -2;
    EXPECT_EQ(p_operation(6, &r, nullptr, nullptr, pei, sizeof pei, &fd), c.code);
    if (c.code < 0) {
      // A refused operation takes the registration with it.
      EXPECT_EQ(fd, -1);
      EXPECT_LT(_get_applsd(6), 0);
      EXPECT_EQ(qzc::pm::trids_in_use(), 0);
      continue;
    }
    EXPECT_EQ(fd, _get_applsd(6));
    EXPECT_EQ(r.transactid_supplied, 1);
    ASSERT_TRUE(pmd.waitSeen(2));
    Decoded d(pmd.seen()[1].octets);
    ASSERT_TRUE(d.ok());
    const PSERVERPsOperationReq& o = *d.req().v.operationReq;
    EXPECT_EQ(o.applicationId, 6);
    EXPECT_EQ(o.protofu.mode, c.mode);
    EXPECT_EQ(o.protofu.op, c.op);
    EXPECT_EQ(o.protofu.conf, c.conf);
    EXPECT_EQ(o.transactionId, r.transactid);
    EXPECT_EQ(o.scoped, c.fu.type == 2 ? 0 : 1);
    EXPECT_EQ(o.cancelGetId, c.fu.op == 9 ? 77 : 0);
    EXPECT_EQ(o.evtladdr, -1);
    ASSERT_NE(d.msg().nmOperation, nullptr);
    EXPECT_EQ(d.msg().nmOperation->id.length, 4);
    // The fourth element of the identifier carries the forwarding address, here the -1 set by
    // request().
    EXPECT_EQ(d.msg().nmOperation->id.id[3], -1);
    EXPECT_EQ(d.msg().nmOperation->v.v.length, 5);
    // Only a confirmed request waits for a reply under its id.
    EXPECT_EQ(qzc::pm::trids_in_use(), c.fu.type == 0 && c.fu.cnfmode == 1 ? 1 : 0);
    EXPECT_EQ(p_close(6, nullptr), 0);
  }
}

TEST(PmOperation, DestinationsOnTheWire) {
  struct Case {
    const char* what;
    ADDR_T a;
    int code;
    int alternative;
  };
  ADDR_T node{}, ip{}, pa{}, local{}, badLocal{}, badRemote{}, badKind{};
  static char name[] = "agenthost";
  node.t = ADDR_REMOTE;
  node.u.rm_addr.t = RM_NODENAME;
  node.u.rm_addr.u.nodename = name;
  ip.t = ADDR_REMOTE;
  ip.u.rm_addr.t = RM_ADDR;
  ip.u.rm_addr.u.addr.sin_port = htons(161);
  ip.u.rm_addr.u.addr.sin_addr.s_addr = htonl(0x7f000001);
  pa.t = ADDR_REMOTE;
  pa.u.rm_addr.t = RM_PADDR;
  // The length field decides how much of the selector is sent. Only the first octet is set, yet
  // two must arrive: 9 and the zero after it.
  pa.u.rm_addr.u.paddr.tsufl = 2;
  pa.u.rm_addr.u.paddr.tsuf[0] = 9;
  local.t = ADDR_LOCAL;
  local.u.lc_addr.t = LC_LADDR;
  local.u.lc_addr.u.laddr = 21;
  badLocal.t = ADDR_LOCAL;
  badLocal.u.lc_addr.t = LC_UNIX;
  badRemote.t = ADDR_REMOTE;
  badRemote.u.rm_addr.t = 7;
  badKind.t = 5;
  // Each refusal has its own code for the level at which the choice failed: -127 for the form of a
  // local address, -128 for the form of a remote one, -129 for the kind of address itself.
  const Case cases[] = {
      {"node name", node, 0, 0x2005},  {"IP address", ip, 0, 0x4000},   {"presentation address", pa, 0, 0x4002},
      {"local address", local, 0, 0x4001}, {"another local form", badLocal, -127, 0},
      {"another remote form", badRemote, -128, 0}, {"another kind", badKind, -129, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePmd pmd;
    ASSERT_GE(openOne(pmd, "mgr", 6), 0);
    P_OP_REQ r = request(0, 1, 0);
    ADDR_T a = c.a;
    r.destination_address = &a;
    static char dname[] = "byname";
    r.destination_name = dname;
    unsigned char pei[] = {0x05, 0x00};
    EXPECT_EQ(p_operation(6, &r, nullptr, nullptr, pei, sizeof pei, nullptr), c.code);
    if (c.code < 0) {
      EXPECT_EQ(qzc::pm::trids_in_use(), 0);
      continue;
    }
    ASSERT_TRUE(pmd.waitSeen(2));
    Decoded d(pmd.seen()[1].octets);
    ASSERT_TRUE(d.ok());
    const PSERVERPsOperationReq& o = *d.req().v.operationReq;
    // The mask bits say which optional members are present, 0x40 for the destination and 0x80 for
    // its name. They are asserted before the pointers are followed, so a missing member fails the
    // test instead of crashing it.
    ASSERT_TRUE(o.m & 0x40);
    ASSERT_EQ(o.destination->t, c.alternative);
    ASSERT_TRUE(o.m & 0x80);
    EXPECT_EQ(o.destinationName->length, 6);
    if (c.alternative == 0x4000) {
      EXPECT_EQ(o.destination->v.ipaddress->ip.value[0], 127);
      EXPECT_EQ(o.destination->v.ipaddress->port, htons(161));  // as stored
      EXPECT_EQ(o.destination->v.ipaddress->protocol, 3);
    }
    if (c.alternative == 0x4001) {
      EXPECT_EQ(o.destination->v.local->v.paddr, 21);
    } else if (c.alternative == 0x4002) {
      EXPECT_EQ(o.destination->v.paddr->tsuf.length, 2);
    } else if (c.alternative == 0x2005) {
      EXPECT_EQ(o.destination->v.nodename->length, 9);
    }
    EXPECT_EQ(p_close(6, nullptr), 0);
  }
}

TEST(PmOperation, AnAeTitleGoesAsTheAddressTheRegistrarGives) {
  std::string dir = qztest::makeTempDir("ors");
  std::string ors = dir + "/qzors";
  qztest::writeFile(ors, "1a2b:00000010:5f000000:" + std::string(256, ' ') + ":\n" +
                             "0:00000001:1.3.6.1.4.1.59413.2:1.3.6.1.4.1.59413.7:YYYYYYYYYYY:QZs_ACMIP:"
                             "QZs_CMIP_EXP:title-agent::10.1.2.3:here:\n");
  // This setting outlives the test's own objects, so the last line of the test puts it back with a
  // null path.
  QZsSetRegistrarFile(ors.c_str());
  FakePmd pmd;
  ASSERT_GE(openOne(pmd, "mgr", 6), 0);
  struct Case {
    const char* what;
    int lastArc;
    int code;
  };
  // Both rows share the one registration opened above. The failing row has to come last, because
  // its failure closes that registration and a row after it would find none.
  const Case cases[] = {
      {"a registered title", 7, 0},
      {"a title nobody registered", 8, -112},
  };
  size_t sent = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PSERVERAETitle ae{};
    ae.t = 0x4002;
    const int arcs[] = {1, 3, 6, 1, 4, 1, 59413, c.lastArc};
    ae.v.form2.apTitle.length = 8;
    for (int i = 0; i < 8; i++) ae.v.form2.apTitle.id[i] = arcs[i];
    ADDR_T to{};
    to.t = ADDR_REMOTE;
    to.u.rm_addr.t = RM_AETITLE;
    to.u.rm_addr.u.aetitle = &ae;
    P_OP_REQ r = request(0, 1, 0);
    r.destination_address = &to;
    unsigned char pei[] = {0x05, 0x00};
    EXPECT_EQ(p_operation(6, &r, nullptr, nullptr, pei, sizeof pei, nullptr), c.code);
    if (c.code < 0) {
      // The registration is closed with the failure; the id is free.
      EXPECT_EQ(qzc::pm::trids_in_use(), 0);
      continue;
    }
    ASSERT_TRUE(pmd.waitSeen(++sent));
    Decoded d(pmd.seen()[sent - 1].octets);
    ASSERT_TRUE(d.ok());
    const PSERVERPsOperationReq& o = *d.req().v.operationReq;
    ASSERT_EQ(o.destination->t, 0x4000);
    const unsigned char want[] = {10, 1, 2, 3};
    EXPECT_EQ(0, std::memcmp(o.destination->v.ipaddress->ip.value, want, 4));
    EXPECT_EQ(o.destination->v.ipaddress->protocol, 3);
  }
  // A title that cannot be written as text leaves the registration alone.
  ASSERT_GE(openOne(pmd, "mgr", 6), 0);
  // The title has no arcs, so there is no text to look up. This is rejected before the
  // registration is touched: the descriptor variable keeps its 5, where other failures store -1,
  // and id 6 stays usable.
  PSERVERAETitle empty{};
  empty.t = 0x4002;
  ADDR_T to{};
  to.t = ADDR_REMOTE;
  to.u.rm_addr.t = RM_AETITLE;
  to.u.rm_addr.u.aetitle = &empty;
  P_OP_REQ r = request(0, 1, 0);
  r.destination_address = &to;
  int fd = 5;
  EXPECT_EQ(p_operation(6, &r, nullptr, nullptr, nullptr, 0, &fd), -134);
  EXPECT_EQ(fd, 5);
  EXPECT_GE(_get_applsd(6), 0);
  QZsSetRegistrarFile(nullptr);
}

TEST(PmOperation, ALargeOperationIsEncodedWhole) {
  FakePmd pmd;
  ASSERT_GE(openOne(pmd, "mgr", 6), 0);
  // 100000 is beyond what a 16-bit length can express, so the encoder needs a three-octet length
  // (0x0186a0) and room for far more than a small fixed buffer. The last octet is checked because
  // a cut would show there.
  Bytes pei(100000, 0x42);
  P_OP_REQ r = request(0, 1, 2);
  ASSERT_EQ(p_operation(6, &r, nullptr, nullptr, pei.data(), static_cast<int>(pei.size()), nullptr), 0);
  ASSERT_TRUE(pmd.waitSeen(2));
  Decoded d(pmd.seen()[1].octets);
  ASSERT_TRUE(d.ok());
  ASSERT_NE(d.msg().nmOperation, nullptr);
  EXPECT_EQ(d.msg().nmOperation->v.v.length, 100000);
  EXPECT_EQ(d.msg().nmOperation->v.v.data[99999], 0x42);
}

TEST(PmOperation, ForwardingIsComparedWithApplicationIds) {
  FakePmd pmd;
  int h = openOne(pmd, "mgr", 6);
  ASSERT_GE(h, 0);
  int sock = h >> 16;
  // The premise of the test: were the socket number 6 too, it would equal the application id, and
  // a comparison with the wrong one of the two could not be told apart.
  ASSERT_NE(sock, 6);
  // The socket number is no application id of ours: it is forwarded to.
  P_OP_REQ r = request(0, 0, 3);
  r.fwd_evt_to_laddr = sock;
  unsigned char pei[] = {0x05, 0x00};
  ASSERT_EQ(p_operation(6, &r, nullptr, nullptr, pei, sizeof pei, nullptr), 0);
  ASSERT_TRUE(pmd.waitSeen(2));
  {
    Decoded d(pmd.seen()[1].octets);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.msg().nmOperation->id.id[3], sock);
  }
  // Our own application id is refused, and the id it took is free again.
  r = request(0, 1, 2);
  r.fwd_evt_to_laddr = 6;
  EXPECT_EQ(p_operation(6, &r, nullptr, nullptr, pei, sizeof pei, nullptr), -135);
  EXPECT_EQ(qzc::pm::trids_in_use(), 0);
}

TEST(PmOperation, AnUnknownLocalAddressSendsNothing) {
  FakePmd pmd;
  ASSERT_GE(openOne(pmd, "mgr", 6), 0);
  P_OP_REQ r = request(0, 1, 0);
  int fd = 0;
  EXPECT_EQ(p_operation(7, &r, nullptr, nullptr, nullptr, 0, &fd), -104);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(qzc::pm::trids_in_use(), 0);
}

TEST(PmOperation, ASendFailureFreesItsId) {
  FakePmd pmd;
  int h = openOne(pmd, "mgr", 6);
  ASSERT_GE(h, 0);
  // The connection can no longer carry anything.
  ASSERT_EQ(shutdown(h >> 16, SHUT_WR), 0);
  P_OP_REQ r = request(0, 1, 0);
  unsigned char pei[] = {0x05, 0x00};
  EXPECT_EQ(p_operation(6, &r, nullptr, nullptr, pei, sizeof pei, nullptr), -131);
  EXPECT_EQ(qzc::pm::trids_in_use(), 0);
  EXPECT_LT(_get_applsd(6), 0);
}

TEST(PmOperation, RepeatedFailuresNeverExhaustTheIds) {
  // Each failure used to keep its id: 2048 of them ended every request in
  // -105. Each failed request here also closes its registration.
  FakePmd pmd;
  pmd.setDefaultOpenAnswers(pmtest::openAnswers(2100));
  unsigned char pei[] = {0x05, 0x00};
  for (int i = 1; i <= 2100; i++) {
    int h = p_open(nullptr, "pmd", "m", nullptr, nullptr, 2, nullptr, nullptr);
    ASSERT_GE(h, 0) << i;
    P_OP_REQ r = request(0, 1, 0);
    // Forwarding to the registration's own id forces the refusal. The loop also depends on each
    // failure dropping its registration: otherwise the open at i = 101 would hit the limit of 100
    // and return -103.
    r.fwd_evt_to_laddr = i;
    ASSERT_EQ(p_operation(static_cast<short>(i), &r, nullptr, nullptr, pei, sizeof pei, nullptr), -135) << i;
  }
  EXPECT_EQ(qzc::pm::trids_in_use(), 0);
}

TEST(PmOperation, ClosingFreesTheIdsOfUnansweredRequests) {
  FakePmd pmd;
  pmd.setDefaultOpenAnswers(pmtest::openAnswers(2));
  ASSERT_GE(p_open(nullptr, "pmd", "a", nullptr, nullptr, 2, nullptr, nullptr), 0);
  ASSERT_GE(p_open(nullptr, "pmd", "b", nullptr, nullptr, 2, nullptr, nullptr), 0);
  unsigned char pei[] = {0x05, 0x00};
  for (int i = 0; i < 5; i++) {
    P_OP_REQ r = request(0, 1, 0);
    ASSERT_EQ(p_operation(1, &r, nullptr, nullptr, pei, sizeof pei, nullptr), 0);
    // Rebuilt for each call, because a successful p_operation leaves its id in the structure
    // marked as supplied, and a reused structure would carry that id again.
    r = request(0, 1, 0);
    ASSERT_EQ(p_operation(2, &r, nullptr, nullptr, pei, sizeof pei, nullptr), 0);
  }
  // Five confirmed requests on each of two registrations hold 10 ids. Closing one must release its
  // own 5 and leave the other's alone.
  EXPECT_EQ(qzc::pm::trids_in_use(), 10);
  ASSERT_EQ(p_close(1, nullptr), 0);
  EXPECT_EQ(qzc::pm::trids_in_use(), 5);
  ASSERT_EQ(p_close(2, nullptr), 0);
  EXPECT_EQ(qzc::pm::trids_in_use(), 0);
}

TEST(PmTransactionIds, RotationAndExhaustion) {
  std::vector<int> got;
  // The run 0, 1, 2 and so on needs all 2048 ids free and the rotation at its start.
  for (int i = 0; i < 2048; i++) got.push_back(_generate_transactionid());
  for (int i = 0; i < 2048; i++) ASSERT_EQ(got[i], i);
  EXPECT_EQ(_generate_transactionid(), -1);
  // Only 3 and 12 free, the last id given 9: 12 comes first, then 3.
  for (int i = 0; i < 2048; i++) _clear_trid(i);
  for (int i = 0; i <= 9; i++) ASSERT_EQ(_generate_transactionid(), i);
  for (int i = 10; i < 2048; i++) ASSERT_EQ(_generate_transactionid(), i);
  // Every id is taken again at this point and the last one given was 2047. Freeing 0 to 9 and
  // taking them once more moves the last given id to 9 with the table full. The search then starts
  // at 10, meets 12, and reaches 3 after wrapping past 2047; a search for the lowest free id would
  // give 3 first.
  for (int i = 0; i <= 9; i++) _clear_trid(i);
  for (int i = 0; i <= 9; i++) ASSERT_EQ(_generate_transactionid(), i);
  _clear_trid(3);
  _clear_trid(12);
  EXPECT_EQ(_generate_transactionid(), 12);
  EXPECT_EQ(_generate_transactionid(), 3);
  EXPECT_EQ(_generate_transactionid(), -1);
}

TEST(PmOperation, ExhaustedIdsGive105) {
  FakePmd pmd;
  ASSERT_GE(openOne(pmd, "mgr", 6), 0);
  // The ids are taken directly, with no request behind them, so the table is full while the
  // registration itself is sound. The confirmed get then fails for want of an id alone.
  for (int i = 0; i < 2048; i++) ASSERT_GE(_generate_transactionid(), 0);
  P_OP_REQ r = request(0, 1, 0);
  unsigned char pei[] = {0x05, 0x00};
  EXPECT_EQ(p_operation(6, &r, nullptr, nullptr, pei, sizeof pei, nullptr), -105);
}

}  // namespace
