// CMIP sessions against a stand-in postmaster: QZcOpen's bind id and
// receive handle, QZcReceive's control block, its checks and the message
// longer than the caller's buffer, QZcClose's codes, and the raw SNMP calls.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "fake_pmd.h"
#include "pm_internal.h"
#include "qzcsession.h"
#include "qzcsnmp.h"
#include "require.h"

using codectest::Bytes;
using pmtest::Decoded;
using pmtest::FakePmd;
using pmtest::Kind;

// An allocation that cannot succeed must come back null, under the address
// sanitizer too.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

TEST(QZcOpen, AllNamesNullStillOpens) {
  FakePmd pmd;
  // The answer is queued first because QZcOpen does not return before it has one.
  pmd.queueOpenAnswer(pmtest::openRsp(321, 0));
  QZcRcvHandle sd = 0;
  int32_t bind = QZcOpen(nullptr, nullptr, nullptr, nullptr, &sd);
  EXPECT_EQ(bind, 321);
  // The receive handle is the socket registered under the bind id, the same that _get_applsd
  // finds.
  EXPECT_EQ(sd, _get_applsd(321));
  ASSERT_TRUE(pmd.waitSeen(1));
  Decoded d(pmd.seen()[0].octets);
  ASSERT_TRUE(d.ok());
  // A null name travels as a string of length 0.
  EXPECT_EQ(d.req().v.openReq->nmUserName.length, 0);
  EXPECT_EQ(d.req().v.openReq->nmCommChar.length, 0);
  EXPECT_EQ(QZcClose(bind), 0);
  // The first close removed the id, so a second one finds nothing to close and is told so.
  EXPECT_EQ(QZcClose(bind), -1104);
}

TEST(QZcOpen, FailuresAreShiftedAndLeaveNoHandle) {
  FakePmd pmd;
  pmd.queueOpenAnswer(pmtest::openRsp(1, -2));
  // Starting from 0 shows that the failing open itself writes -1 into the handle.
  QZcRcvHandle sd = 0;
  EXPECT_EQ(QZcOpen(nullptr, "om", nullptr, nullptr, &sd), -1122);
  EXPECT_EQ(sd, -1);
  setenv("PSOCKPATH", "/tmp/nobody-listens-here", 1);
  EXPECT_EQ(QZcOpen(nullptr, "om", nullptr, nullptr, &sd), -1115);
}

TEST(QZcOpen, ASocketAbove2000ClosesTheRegistrationItOpened) {
  rlimit lim{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
  // The test needs numbers up to 2001 and some to spare; a process cannot raise its soft limit
  // above the hard one.
  QZTEST_REQUIRE(lim.rlim_max > 2100, "a descriptor limit above 2100", "RLIMIT_NOFILE hard limit too low");
  rlimit want = lim;
  // The soft limit becomes 4096, or the hard limit if that is lower. With a soft limit below 2002,
  // dup would fail before the loop gets to its end.
  want.rlim_cur = lim.rlim_max < 4096 ? lim.rlim_max : 4096;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &want), 0);
  FakePmd pmd;
  pmd.queueOpenAnswer(pmtest::openRsp(8, 0));
  // Fill the descriptors below 2001 so that the connection gets one above.
  std::vector<int> held;
  for (;;) {
    // dup returns the lowest free number, so the loop fills every gap on its way up. It needs
    // descriptor 0 to be open.
    int fd = dup(0);
    ASSERT_GE(fd, 0);
    // By now all numbers up to 2000 are taken. Closing this one frees it as the lowest, and the
    // next socket opened gets it.
    if (fd >= 2001) {
      close(fd);
      break;
    }
    held.push_back(fd);
  }
  QZcRcvHandle sd = 0;
  EXPECT_EQ(QZcOpen(nullptr, "om", nullptr, nullptr, &sd), -1);
  for (int fd : held) close(fd);
  // pmd had already granted id 8 when the handle was refused, so the open must undo the local
  // entry and also send pmd a close, the second message seen.
  EXPECT_LT(_get_applsd(8), 0);
  ASSERT_TRUE(pmd.waitSeen(2));
  EXPECT_EQ(pmd.seen()[1].kind, Kind::Close);
}

// A session whose messages the test pushes from the stand-in.
struct Session {
  FakePmd pmd;
  QZcRcvHandle sd = -1;
  int32_t bind = -1;
  Session() {
    pmd.queueOpenAnswer(pmtest::openRsp(5, 0));
    // The constructor cannot assert, so a failed open shows as a bind other than 5, for the test
    // to check.
    bind = QZcOpen(nullptr, "agent", nullptr, nullptr, &sd);
  }
  // The body runs before the members are destroyed, so pmd is still there to take the close.
  ~Session() { QZcClose(bind); }
  void push(const pmtest::Read& r) { pmd.push(0, pmtest::readRsp(r)); }
};

TEST(QZcReceive, TheControlBlockFollowsTheMaps) {
  struct Case {
    const char* what;
    pmtest::Read in;
    int result;  // 0: the length read
    int fu_type, primitive, cnfmode, stack, subsysid, error;
  };
  auto rd = [](int mode, int conf, int op, int protocol) {
    pmtest::Read r;
    r.mode = mode;
    r.conf = conf;
    r.op = op;
    r.protocol = protocol;
    return r;
  };
  pmtest::Read err = rd(4, 1, 1, 2);
  err.error = true;
  err.errSource = 0;
  err.errReason = -6;
  // The copy is taken after err is complete, so the two rows differ in the error source alone.
  pmtest::Read badSource = err;
  badSource.errSource = 7;
  pmtest::Read cancel = rd(2, 1, 13, 2);
  cancel.cancelGetId = 99;
  // Good rows map op 1, 6, 2, 0, 3, 4, 5 and 13 to fu_type 0, 1, 2, 3, 4, 5, 6 and 8, mode 2 and 4
  // to primitive 1 and 2, conf 2 to cnfmode 0, and protocol 2, 1 and 5 to stack 2, 4 and 1. An
  // error report is still a successful receive: its reason stands in error and the call returns
  // the length.
  const Case cases[] = {
      {"get indication", rd(2, 1, 1, 2), 0, 0, 1, 1, 2, 0, 0},
      {"set confirmation", rd(4, 1, 2, 1), 0, 2, 2, 1, 4, 0, 0},
      {"unconfirmed action", rd(2, 2, 3, 5), 0, 4, 1, 0, 1, 0, 0},
      {"event report", rd(2, 2, 0, 2), 0, 3, 1, 0, 2, 0, 0},
      {"create", rd(4, 1, 4, 2), 0, 5, 2, 1, 2, 0, 0},
      {"delete", rd(4, 1, 5, 2), 0, 6, 2, 1, 2, 0, 0},
      {"get-next", rd(2, 1, 6, 2), 0, 1, 1, 1, 2, 0, 0},
      {"cancel-get", cancel, 0, 8, 1, 1, 2, 0, 0},
      {"an error report", err, 0, 0, 2, 1, 2, 2, -6},
      {"a request", rd(1, 1, 1, 2), -118, 0, 0, 1, 0, 0, 0},
      {"a response", rd(3, 1, 1, 2), -118, 0, 0, 1, 0, 0, 0},
      {"operation 12", rd(2, 1, 12, 2), -112, -1, 0, 0, 0, 0, 0},
      {"confirmation mode 3", rd(2, 3, 1, 2), -111, 0, 0, -1, 0, 0, 0},
      {"stack 4", rd(2, 1, 1, 4), -116, 0, 1, 1, -1, 0, 0},
      {"error source 7", badSource, -117, 0, 2, 1, 2, 7, -6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    ASSERT_EQ(s.bind, 5);
    s.push(c.in);
    QZcPDUCntl cntl;
    unsigned char buf[64];
    int32_t rc = QZcReceive(s.sd, 0, &cntl, sizeof buf, buf);
    EXPECT_EQ(rc, c.result ? c.result : static_cast<int>(c.in.pei.size()));
    // The refused rows show the order of the conversions: operation, confirmation mode, primitive,
    // stack, error source. A field behind the refused one stays 0: operation 12 has primitive 0
    // although its mode 2 would give 1, while stack 4 has both earlier fields set.
    const auto& m = cntl.u.msg;
    EXPECT_EQ(m.fu_type, c.fu_type);
    EXPECT_EQ(m.primitive, c.primitive);
    EXPECT_EQ(m.cnfmode, c.cnfmode);
    EXPECT_EQ(m.stack, c.stack);
    EXPECT_EQ(m.subsysid, c.subsysid);
    EXPECT_EQ(m.error, c.error);
    if (c.result == 0) {
      EXPECT_EQ(m.req_id, c.in.tid);
      EXPECT_EQ(m.addr.t, QZC_ADDR_LOCAL);
      // The 3 is the sender's address and not the session's bind id, which is 5.
      EXPECT_EQ(m.addr.u.laddr, 3);
      EXPECT_EQ(m.log_instance, -1);
      // Only a cancel-get carries the id of the request to cancel, and it is delivered in
      // reserved[0].
      EXPECT_EQ(m.reserved[0], c.in.op == 13 ? 99 : 0);
    }
  }
}

// The user pmd verified for a sender of this station; a source of another
// station has none here, whatever the message carries.
TEST(QZcReceive, TheSendersUserIsTakenForALocalSourceAlone) {
  struct Case {
    const char* what;
    int sourceLaddr;  // -1: an IP source
    long senderUid;   // -1: none in the message
    // Uid 0 is a real answer, so whether a user is known needs a flag of its own.
    bool known;
    uint32_t uid;
  };
  const std::vector<Case> cases = {
      {"root of this station", 3, 0, true, 0},
      {"an operator of this station", 3, 65534, true, 65534},
      {"a local sender without it", 3, -1, false, 0},
      {"another station's sender with one", -1, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    pmtest::Read in;
    in.sourceLaddr = c.sourceLaddr;
    in.senderUid = c.senderUid;
    s.push(in);
    QZcPDUCntl cntl;
    unsigned char buf[64];
    ASSERT_GT(QZcReceive(s.sd, 0, &cntl, sizeof buf, buf), 0);
    // 12345 is the uid of no row, so an expected 0 must have been written by the call and cannot
    // be a leftover.
    uint32_t uid = 12345;
    EXPECT_EQ(c.known, QZcSenderUid(&cntl, &uid));
    if (c.known) {
      EXPECT_EQ(c.uid, uid);
    }
  }
  // A null control block is answered with false, and the null result pointer is not a problem
  // then.
  EXPECT_FALSE(QZcSenderUid(nullptr, nullptr));
}

TEST(QZcReceive, ArgumentChecks) {
  struct Case {
    int mode;
    bool cntl;
    int len;
    bool buffer;
    int code;
  };
  const Case cases[] = {
      {0, false, 10, true, -38}, {2, true, 10, true, -25}, {0, true, -1, true, -24}, {0, true, 10, false, -33},
  };
  // Nothing is pushed to this session, so each code has to come from the arguments alone, before
  // any message is read. One session therefore serves all rows.
  Session s;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " len " << c.len);
    QZcPDUCntl cntl;
    unsigned char buf[16];
    EXPECT_EQ(QZcReceive(s.sd, c.mode, c.cntl ? &cntl : nullptr, c.len, c.buffer ? buf : nullptr), c.code);
  }
}

TEST(QZcReceive, ALookReportsTheLengthAndLeavesTheMessage) {
  Session s;
  pmtest::Read r;
  r.pei = Bytes(40, 0x77);
  s.push(r);
  QZcPDUCntl cntl;
  // In mode 1 the length and the buffer are not checked: -5 and null would give -24 and -33 in
  // mode 0.
  EXPECT_EQ(QZcReceive(s.sd, 1, &cntl, -5, nullptr), 40);
  EXPECT_EQ(cntl.u.msg.len_read, 40);
  unsigned char buf[40];
  EXPECT_EQ(QZcReceive(s.sd, 0, &cntl, sizeof buf, buf), 40);
  EXPECT_EQ(buf[39], 0x77);
}

TEST(QZcReceive, AMessageLongerThanTheBufferIsTakenWithError99) {
  Session s;
  pmtest::Read a;
  a.tid = 1;
  a.pei = Bytes(40, 0x11);
  pmtest::Read b;
  b.tid = 2;
  b.pei = Bytes(8, 0x22);
  s.push(a);
  s.push(b);
  QZcPDUCntl cntl;
  unsigned char buf[10] = {0};
  // The call returns 0 and not the 10 octets copied; error -99 under subsysid 2 tells the caller
  // about the cut, and len_read gives the 40 it would have needed.
  EXPECT_EQ(QZcReceive(s.sd, 0, &cntl, sizeof buf, buf), 0);
  EXPECT_EQ(cntl.u.msg.error, -99);
  EXPECT_EQ(cntl.u.msg.subsysid, 2);
  EXPECT_EQ(cntl.u.msg.len_read, 40);
  // The buffer is filled to its last octet; the other 30 octets of this message are gone.
  EXPECT_EQ(buf[9], 0x11);
  // The next receive sees the following message.
  EXPECT_EQ(QZcReceive(s.sd, 0, &cntl, sizeof buf, buf), 8);
  EXPECT_EQ(cntl.u.msg.req_id, 2);
  // The same control block is used again, and the -99 of the call before must not survive in it.
  EXPECT_EQ(cntl.u.msg.error, 0);
}

TEST(QZcReceive, ClientCodesAreShifted) {
  Session s;
  // A message begins with 30, so the leading 02 is refused by the client layer with -107, which
  // comes out 1000 lower.
  s.pmd.push(0, codectest::hex("02 01 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
  QZcPDUCntl cntl;
  unsigned char buf[16];
  EXPECT_EQ(QZcReceive(s.sd, 0, &cntl, sizeof buf, buf), -1107);
  // The shift keeps two meanings apart: -1116 is the client layer's -116 for an unknown socket,
  // while a plain -116 is QZcReceive's own code for a stack it cannot map.
  EXPECT_EQ(QZcReceive(999, 0, &cntl, sizeof buf, buf), -1116);
}

TEST(QZcAddress, ConversionOfSources) {
  struct Case {
    const char* what;
    ADDR_T in;
    int code;
    int t;
  };
  // All start zeroed, and zero kinds mean a remote address given by node name. That is why node
  // sets only its name, and why ip and pa set only the inner kind.
  ADDR_T node{}, ip{}, pa{}, local{}, badLocal{}, badRemote{}, badKind{};
  static char name[] = "host";
  node.u.rm_addr.u.nodename = name;
  ip.u.rm_addr.t = RM_ADDR;
  ip.u.rm_addr.u.addr.sin_addr.s_addr = htonl(0x0a000001);
  pa.u.rm_addr.t = RM_PADDR;
  pa.u.rm_addr.u.paddr.nsufl = 5;
  local.t = ADDR_LOCAL;
  local.u.lc_addr.t = LC_LADDR;
  local.u.lc_addr.u.laddr = 17;
  // Its inner kind stays 0, which is not the one local form that is converted.
  badLocal.t = ADDR_LOCAL;
  badRemote.u.rm_addr.t = RM_AETITLE;
  badKind.t = 2;
  const Case cases[] = {
      {"node name", node, 0, QZC_ADDR_NODE_NAME}, {"IP", ip, 0, QZC_ADDR_NETWORK},
      {"presentation address", pa, 0, QZC_ADDR_PADDR}, {"local", local, 0, QZC_ADDR_LOCAL},
      {"another local form", badLocal, -113, 0}, {"AE title", badRemote, -114, 0}, {"another kind", badKind, -115, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QZcAddress out{};
    EXPECT_EQ(QZc_cp2usr_destaddr(&c.in, &out), c.code);
    // A refused source promises nothing about the result, so its fields are not looked at.
    if (c.code) continue;
    EXPECT_EQ(out.t, c.t);
    if (c.t == QZC_ADDR_NODE_NAME) {
      EXPECT_EQ(out.u.node_name, name);
    } else if (c.t == QZC_ADDR_NETWORK) {
      EXPECT_EQ(out.u.network_address.u.ipAddress[0], 10);
    } else if (c.t == QZC_ADDR_PADDR) {
      EXPECT_EQ(out.u.paddr.nsuf_length, 5);
    } else {
      EXPECT_EQ(out.u.laddr, 17);
    }
  }
}

TEST(QZcUtilities, FindAndAllocation) {
  char text[] = "a,b;c";
  EXPECT_EQ(i_find(text, ';'), text + 3);
  EXPECT_EQ(i_find(text, '#'), nullptr);
  EXPECT_EQ(i_find(nullptr, 'a'), nullptr);
  // Half the address space cannot be had, so this checks the failing path; the sanitizer option
  // above keeps it from ending the program instead.
  EXPECT_EQ(o_malloc(static_cast<size_t>(-1) / 2), nullptr);
  unsigned char* p = o_malloc(16);
  EXPECT_NE(p, nullptr);
  free(p);
  EXPECT_EQ(QZc_translate_pserver_error(-136), -1136);
  // The request id is the low 16 bits of the handle: 0x12345 gives 0x2345.
  EXPECT_EQ(QZc_generate_reqid_from_handle(0, 0x12345), 0x2345);
  EXPECT_EQ(QZc_generate_uid(0, -3), -3);
}

// ---- raw SNMP ------------------------------------------------------------------

TEST(QZcSNMP, OnlyTheTwoCharacteristicsNamesOpen) {
  FakePmd pmd;
  pmd.setDefaultOpenAnswers(pmtest::openAnswers(2));
  EXPECT_EQ(QZcSNMPOpen("agent", nullptr, "QZCRAWSNMP"), -201);
  EXPECT_EQ(QZcSNMPOpen("agent", nullptr, nullptr), -201);
  EXPECT_EQ(pmd.connections(), 0);
  int a = QZcSNMPOpen("agent", nullptr, "QZCRAWSNMPREQ");
  int b = QZcSNMPOpen("trap", nullptr, "QZCRAWAGENTTRAP");
  EXPECT_GE(a, 0);
  EXPECT_GE(b, 0);
  EXPECT_EQ(_get_appladdr(a), 1);
  EXPECT_EQ(QZcSNMPClose(a), 0);
  EXPECT_EQ(QZcSNMPClose(a), -204);
  EXPECT_EQ(QZcSNMPClose(b), 0);
  // Two opens and two closes make four messages. Both opens came first, so index 1 is the open of
  // the trap session.
  ASSERT_TRUE(pmd.waitSeen(4));
  Decoded d(pmd.seen()[1].octets);
  ASSERT_TRUE(d.ok());
  const PSERVERPsOpenReq& o = *d.req().v.openReq;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(o.nmCommChar.value), o.nmCommChar.length), "QZCRAWAGENTTRAP");
  // An answer queued by hand is used ahead of the default ones. Its status -4 comes back as it is,
  // unlike in QZcOpen, where a refusal is shifted.
  pmd.queueOpenAnswer(pmtest::openRsp(3, -4));
  EXPECT_EQ(QZcSNMPOpen("agent", nullptr, "QZCRAWSNMPREQ"), -4);
}

TEST(QZcSNMP, ReceiveCopiesWhatFitsAndReportsTheLength) {
  FakePmd pmd;
  pmd.queueOpenAnswer(pmtest::openRsp(4, 0));
  int fd = QZcSNMPOpen("agent", nullptr, "QZCRAWSNMPREQ");
  ASSERT_GE(fd, 0);
  pmtest::Read r;
  r.tid = 33;
  r.sourceLaddr = -1;
  r.port = htons(40000);
  r.pei = Bytes(300, 0x30);
  r.peitype = 2;
  pmd.push(0, pmtest::readRsp(r));
  sockaddr_in src{};
  unsigned char pdu[100];
  // On the way in len is the room in pdu, and on the way out the length of the whole operation. A
  // result of 300 against 100 tells the caller that the rest was cut off.
  int len = sizeof pdu;
  // The return value is the request's id, which the answer below has to repeat.
  EXPECT_EQ(QZcSNMPReceive(fd, &src, pdu, &len), 33);
  EXPECT_EQ(len, 300);
  EXPECT_EQ(src.sin_port, htons(40000));
  EXPECT_EQ(reinterpret_cast<unsigned char*>(&src.sin_addr)[0], 10);

  // The answer goes as a response of operation 8 under the request's id.
  unsigned char rsp[] = {0x30, 0x03, 0x02, 0x01, 0x00};
  EXPECT_EQ(QZcSNMPSendRsp(fd, 33, rsp, sizeof rsp), 0);
  ASSERT_TRUE(pmd.waitSeen(2));
  Decoded d(pmd.seen()[1].octets);
  ASSERT_TRUE(d.ok());
  const PSERVERPsOperationReq& o = *d.req().v.operationReq;
  EXPECT_EQ(o.transactionId, 33);
  EXPECT_EQ(o.protofu.mode, 3);
  EXPECT_EQ(o.protofu.op, 12);
  EXPECT_EQ(o.protofu.conf, 1);
  // The request came with peitype 2, but the response goes out with 1: the type is not carried
  // over from the request.
  EXPECT_EQ(o.peitype, 1);
  EXPECT_EQ(d.msg().nmOperation->v.v.length, 5);
  // A descriptor that was never opened here gets the same code as a session closed twice.
  EXPECT_EQ(QZcSNMPSendRsp(12345, 1, rsp, sizeof rsp), -204);
  EXPECT_EQ(QZcSNMPClose(fd), 0);
}

}  // namespace
