// p_receive and its length preview over a socket pair that carries crafted
// octets: one message off the connection, nothing read past a bad header,
// and the description of a read response in P_OP_RSP.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "fake_pmd.h"
#include "pm_internal.h"

using codectest::Bytes;
using codectest::hex;
using codectest::operator+;

namespace {

// A registered connection whose other end the test writes.
struct Pair {
  // A peer of -1 marks the test's end as closed already, so the destructor does not close a
  // descriptor number that may belong to something else by then.
  int client = -1, peer = -1;
  Pair() {
    int sv[2];
    // A gtest ASSERT cannot stand in a constructor, and no test can go on without both ends, so a
    // failure ends the whole process.
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) std::abort();
    client = sv[0];
    peer = sv[1];
    // p_receive answers -116 for a socket that is not registered, so the client end is entered
    // under id 3 before any test reads from it.
    _save_applicationid(_find_appl(), client, 3);
  }
  ~Pair() {
    // The entry goes before the descriptor is closed, because the kernel may give the same number
    // to the next Pair, and many tests make one per case.
    _rm_applicationid(3);
    close(client);
    if (peer >= 0) close(peer);
  }
  // The socket blocks and no one may be reading yet, so the octets must fit into its buffer. A
  // failing ASSERT_EQ returns from write alone, and the calling test runs on.
  void write(const Bytes& b) { ASSERT_EQ(send(peer, b.data(), b.size(), 0), static_cast<ssize_t>(b.size())); }
  // Octets written before the close stay readable at the client; the end of the stream shows only
  // after them.
  void hangUp() {
    close(peer);
    peer = -1;
  }
  // What is still queued for the client, taken without waiting.
  Bytes rest() {
    Bytes out(1 << 16);
    // Nothing queued (-1) and a closed peer (0) both come out as an empty result. One call returns
    // at most 65536 octets.
    ssize_t r = recv(client, out.data(), out.size(), MSG_DONTWAIT);
    out.resize(r > 0 ? static_cast<size_t>(r) : 0);
    return out;
  }
};

// The library's looks, reads and waits on its socket, counted while a test
// asks for it.
struct Calls {
  // Assigning Calls{true} switches counting on and sets both counters back to 0 in one step.
  bool counting = false;
  int recvs = 0, polls = 0;
};
// The counters are plain ints without a lock, so counting suits only a test in which no second
// thread calls recv or poll.
Calls gCalls;

}  // namespace

// A definition in the test program takes the place of the C library's, so the calls made by the
// code under test pass through here. Those of Pair::rest do too.
extern "C" ssize_t recv(int fd, void* buf, size_t n, int flags) {
  using Recv = ssize_t (*)(int, void*, size_t, int);
  // RTLD_NEXT looks the name up behind this program; a plain call to recv would come back to this
  // function and recurse without end. The static keeps the lookup to the first call.
  static const Recv real = reinterpret_cast<Recv>(dlsym(RTLD_NEXT, "recv"));
  if (gCalls.counting) ++gCalls.recvs;
  return real(fd, buf, n, flags);
}

extern "C" int poll(struct pollfd* fds, nfds_t n, int timeout) {
  using Poll = int (*)(struct pollfd*, nfds_t, int);
  static const Poll real = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"));
  if (gCalls.counting) ++gCalls.polls;
  return real(fds, n, timeout);
}

namespace {

// Whether the thread is asleep in the kernel (state S of its stat line).
bool threadSleeps(pid_t tid) {
  // A stat line reads like "7 (name) S 1 ...", and the number here must be the kernel's thread id,
  // not a pthread_t.
  std::string st = qztest::readFile("/proc/self/task/" + std::to_string(tid) + "/stat");
  // The name may itself hold spaces or a parenthesis, so the last one is searched for: in "7 (a)
  // b) S 1" the state stands two places after it. An empty or cut line gives false.
  size_t close = st.rfind(')');
  return close != std::string::npos && close + 2 < st.size() && st[close + 2] == 'S';
}

TEST(PmReceive, BadHeadersAreRefusedWithoutTakingAnything) {
  struct Case {
    const char* what;
    Bytes octets;
    bool hangUp;
    int code;
    bool consumed;  // whether octets were taken off the connection
  };
  // 30 octets are 0x1E, the length the context tag and the 5-octet form state, so those messages
  // are complete and only their header can be the reason for the refusal.
  Bytes body(30, 0x01);
  // The limits are hit closely: 01 00 00 01 is 16777217, one above 16 MiB, and 30 0E makes 2 + 14
  // = 16 octets, one short of 17. 30 28 promises 40 octets of which 20 come, so that reader is
  // already past the header when the stream ends, hence -119 and octets taken.
  const Case cases[] = {
      {"garbage", hex("02 01 05") + body, false, -107, false},
      {"a context tag", hex("A0 1E") + body, false, -107, false},
      {"indefinite length", hex("30 80") + body, false, -107, false},
      {"5 length octets", hex("30 85 00 00 00 00 1E") + body, false, -107, false},
      {"a length of 2^31", hex("30 84 80 00 00 00") + body, false, -107, false},
      {"just over 16 MiB", hex("30 84 01 00 00 01") + body, false, -107, false},
      {"shorter than 17 octets", hex("30 0E") + Bytes(14, 0x02), false, -107, false},
      {"nothing and closed", Bytes{}, true, -115, false},
      {"half a header and closed", hex("30 84 00"), true, -115, false},
      {"half a message and closed", hex("30 28") + Bytes(20, 0x02), true, -119, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pair p;
    if (!c.octets.empty()) p.write(c.octets);
    // The close says that no more will come; while the peer is open, an incomplete message is
    // waited for.
    if (c.hangUp) p.hangUp();
    P_OP_RSP r{};
    unsigned char pei[64];
    EXPECT_EQ(p_receive(p.client, &r, nullptr, pei, sizeof pei, 0), c.code);
    p_free();
    // After a refusal all the octets must still be queued, in order, which shows that the header
    // was only looked at. The case with octets taken makes no claim about what is left.
    if (!c.consumed) {
      EXPECT_EQ(codectest::toHex(p.rest()), codectest::toHex(c.octets));
    }
  }
}

TEST(PmReceive, AnUnregisteredSocketIsRefused) {
  int sv[2];
  // Both ends are open and valid, so the -116 below comes from the missing _save_applicationid
  // alone.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  P_OP_RSP r{};
  EXPECT_EQ(p_receive(sv[0], &r, nullptr, nullptr, 0, 0), -116);
  close(sv[0]);
  close(sv[1]);
}

TEST(PmReceive, MessagesSentBackToBackStaySeparate) {
  Pair p;
  pmtest::Read a;
  a.tid = 11;
  a.pei = Bytes(40, 0x11);
  pmtest::Read b;
  b.tid = 12;
  b.pei = Bytes(10, 0x22);
  Bytes ma = pmtest::readRsp(a), mb = pmtest::readRsp(b);
  // Both messages go in one send over a stream, which keeps no boundaries; only the length in the
  // first header tells where the second begins.
  p.write(ma + mb);
  unsigned char pei[64] = {0};
  P_OP_RSP r{};
  // A look takes nothing: the same message is there for the read after it.
  EXPECT_EQ(p_receive(p.client, &r, nullptr, pei, sizeof pei, 1), static_cast<int>(ma.size()));
  p_free();
  EXPECT_EQ(r.transactid, 11);
  // The look filled the description but left the caller's buffer as it was, although room for 64
  // octets was offered.
  EXPECT_EQ(pei[0], 0);
  EXPECT_EQ(p_receive(p.client, &r, nullptr, pei, sizeof pei, 0), static_cast<int>(ma.size()));
  p_free();
  EXPECT_EQ(r.transactid, 11);
  // Index 39 is the last of a's 40 octets, so the copy ran to its end.
  EXPECT_EQ(pei[39], 0x11);
  EXPECT_EQ(p_receive(p.client, &r, nullptr, pei, sizeof pei, 0), static_cast<int>(mb.size()));
  p_free();
  EXPECT_EQ(r.transactid, 12);
  EXPECT_TRUE(p.rest().empty());
}

TEST(PmReceive, AMessageQueuedWholeIsOneLookAndOneRead) {
  // Short and long length forms of the message's header; a second message
  // queued behind the first stays there.
  for (size_t size : {size_t(20), size_t(300), size_t(70000)}) {
    Pair p;
    pmtest::Read a;
    a.tid = 21;
    a.pei = Bytes(size, 0x33);
    pmtest::Read b;
    b.tid = 22;
    Bytes ma = pmtest::readRsp(a), mb = pmtest::readRsp(b);
    p.write(ma + mb);
    std::vector<unsigned char> pei(size);
    P_OP_RSP r{};
    gCalls = Calls{true};
    int got = p_receive(p.client, &r, nullptr, pei.data(), static_cast<int>(pei.size()), 0);
    // The counts are copied and counting is stopped before p.rest(), whose own recv would
    // otherwise be added.
    Calls seen = gCalls;
    gCalls.counting = false;
    p_free();
    EXPECT_EQ(got, static_cast<int>(ma.size())) << size;
    EXPECT_EQ(r.transactid, 21) << size;
    EXPECT_EQ(pei[size - 1], 0x33) << size;
    EXPECT_EQ(seen.recvs, 2) << size << " octets: a look at the header and one read";
    EXPECT_EQ(seen.polls, 0) << size << " octets: nothing to wait for";
    // The single read must end exactly at the first message, though the second was there to be
    // taken with it.
    EXPECT_EQ(p.rest(), mb) << size;
  }
}

TEST(PmReceive, AMessageArrivingInPiecesIsWaitedFor) {
  Pair p;
  pmtest::Read a;
  Bytes m = pmtest::readRsp(a);
  // The writer sends the header alone and the rest only once the reader has
  // peeked at it, so the reader must wait for more than is queued.
  pid_t reader = static_cast<pid_t>(syscall(SYS_gettid));
  // The reader's thread id is fetched outside the lambda; asked for inside, it would name the
  // writer itself.
  std::thread w([&] {
    ASSERT_EQ(send(p.peer, m.data(), 3, 0), 3);
    // The rest goes once the reader sleeps, in its wait for more.
    EXPECT_TRUE(qztest::eventually([&] { return threadSleeps(reader); }, 30000));
    ASSERT_EQ(send(p.peer, m.data() + 3, m.size() - 3, 0), static_cast<ssize_t>(m.size() - 3));
  });
  P_OP_RSP r{};
  unsigned char pei[64];
  // The full size comes back from one call, although only three octets were queued when it began.
  EXPECT_EQ(p_receive(p.client, &r, nullptr, pei, sizeof pei, 0), static_cast<int>(m.size()));
  p_free();
  // The writer holds references to p and m and must end before they do; destroying a std::thread
  // that was not joined would also terminate the process.
  w.join();
  EXPECT_EQ(r.transactid, a.tid);
}

TEST(PmReceive, TheRestArrivingWithTheCloseIsTaken) {
  Pair p;
  pmtest::Read a;
  Bytes m = pmtest::readRsp(a);
  // The kernel's id of this thread is what names its directory under /proc/self/task, where
  // threadSleeps looks.
  pid_t reader = static_cast<pid_t>(syscall(SYS_gettid));
  std::thread w([&] {
    // A single octet is not even a whole header: the tag is there and the length is not, so the
    // first wait comes earlier than in the test before.
    ASSERT_EQ(send(p.peer, m.data(), 1, 0), 1);
    EXPECT_TRUE(qztest::eventually([&] { return threadSleeps(reader); }, 30000));
    ASSERT_EQ(send(p.peer, m.data() + 1, m.size() - 1, 0), static_cast<ssize_t>(m.size() - 1));
    // The close follows the data at once, so the reader can wake to both together. It has to take
    // the queued octets before it treats the connection as ended.
    p.hangUp();
  });
  P_OP_RSP r{};
  unsigned char pei[64];
  EXPECT_EQ(p_receive(p.client, &r, nullptr, pei, sizeof pei, 0), static_cast<int>(m.size()));
  p_free();
  w.join();
}

TEST(PmReceive, TheDescriptionFollowsTheMaps) {
  struct Case {
    const char* what;
    pmtest::Read in;
    FU_T fu;
    int stack, qos, linked;
  };
  auto rd = [](int mode, int conf, int op, int link, int protocol, int qos) {
    pmtest::Read r;
    r.mode = mode;
    r.conf = conf;
    r.op = op;
    r.link = link;
    r.protocol = protocol;
    r.qos = qos;
    return r;
  };
  // Read as maps, mode 2 becomes type 1 and 4 becomes 3; conf 1 stays 1 and 2 becomes 0; op 1, 2,
  // 0 and 13 become 0, 1, 3 and 9; protocol 2 and 3 give stack 0, 1 gives 1 and 5 gives 2; link 1
  // gives 0 and 2 gives 1. Unmapped values give -1, as protocol 4 does, yet op 7 gives 7.
  const Case cases[] = {
      {"get indication", rd(2, 1, 1, 1, 2, 1), {1, 1, 0}, 0, 5, 0},
      {"unconfirmed set", rd(2, 2, 2, 1, 2, 1), {1, 0, 1}, 0, 5, 0},
      {"event report", rd(2, 2, 0, 1, 1, 2), {1, 0, 3}, 1, 5, 0},
      {"linked confirmation", rd(4, 1, 1, 2, 5, 1), {3, 1, 0}, 2, 5, 1},
      {"cancel-get", rd(4, 1, 13, 1, 3, 1), {3, 1, 9}, 0, 5, 0},
      {"operation 12", rd(2, 1, 12, 1, 4, 1), {1, 1, -1}, -1, 5, 0},
      {"unknown mode", rd(7, 3, 7, 3, 2, 1), {-1, -1, 7}, 0, 5, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pair p;
    p.write(pmtest::readRsp(c.in));
    P_OP_RSP r{};
    unsigned char pei[64];
    ASSERT_GT(p_receive(p.client, &r, nullptr, pei, sizeof pei, 0), 0);
    EXPECT_EQ(r.fu.type, c.fu.type);
    EXPECT_EQ(r.t, c.fu.type);
    EXPECT_EQ(r.fu.cnfmode, c.fu.cnfmode);
    EXPECT_EQ(r.fu.op, c.fu.op);
    EXPECT_EQ(r.stack, c.stack);
    // The rows put 1 or 2 into the message's qos, and 5 is expected for both, so this field does
    // not follow that input.
    EXPECT_EQ(r.qos, c.qos);  // the association id of the direct reference
    EXPECT_EQ(r.linked, c.linked);
    EXPECT_EQ(r.source_address.t, ADDR_LOCAL);
    EXPECT_EQ(r.source_address.u.lc_addr.u.laddr, 3);
    p_free();
  }
}

TEST(PmReceive, SourceErrorAndCommunityAreCopied) {
  Pair p;
  pmtest::Read a;
  // A sourceLaddr of -1 makes readRsp give the message an IP source in place of a local one.
  a.sourceLaddr = -1;
  a.port = 0x1234;
  a.error = true;
  a.errSource = 0;
  a.errReason = -6;
  a.errLog = 9;
  a.community = true;
  a.peitype = 2;
  p.write(pmtest::readRsp(a));
  P_OP_RSP r{};
  ASSERT_GT(p_receive(p.client, &r, nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(r.source_address.t, ADDR_REMOTE);
  EXPECT_EQ(r.source_address.u.rm_addr.t, RM_ADDR);
  // The address is held in network order, so it is checked octet by octet, which works the same on
  // any host.
  const unsigned char* ip = reinterpret_cast<const unsigned char*>(&r.source_address.u.rm_addr.u.addr.sin_addr);
  EXPECT_EQ(ip[0], 10);
  EXPECT_EQ(ip[3], 3);
  // The port comes through with its octets as they were given, without a swap on the way.
  EXPECT_EQ(r.source_address.u.rm_addr.u.addr.sin_port, 0x1234);
  EXPECT_EQ(r.error_supplied, 1);
  EXPECT_EQ(r.error.reason, -6);
  EXPECT_EQ(r.error.log_instance_supplied, 1);
  EXPECT_EQ(r.error.log_instance, 9);
  EXPECT_EQ(r.pei_type, PEI_CMASNMP);
  EXPECT_EQ(r.snmp_info.mask, 1);
  // The length is asserted first because the next check reads six octets through the pointer,
  // without relying on a terminator. It does so before p_free.
  ASSERT_EQ(r.snmp_info.community_name.length, 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r.snmp_info.community_name.value), 6), "public");
  p_free();
}

TEST(PmReceive, ADescriptionKeepsNothingOfTheMessageBefore) {
  Pair p;
  pmtest::Read a;
  a.sourceLaddr = -1;
  a.error = true;
  pmtest::Read b;  // local source, no error
  p.write(pmtest::readRsp(a) + pmtest::readRsp(b));
  // The same description serves both reads and is not reset between them, so what a left behind
  // would show in the checks for b.
  P_OP_RSP r{};
  ASSERT_GT(p_receive(p.client, &r, nullptr, nullptr, 0, 0), 0);
  p_free();
  ASSERT_GT(p_receive(p.client, &r, nullptr, nullptr, 0, 0), 0);
  p_free();
  EXPECT_EQ(r.error_supplied, 0);
  EXPECT_EQ(r.source_address.t, ADDR_LOCAL);
  // The port lies in the remote form of the address union, which a local source does not use; 0
  // there shows that the area was cleared.
  EXPECT_EQ(r.source_address.u.rm_addr.u.addr.sin_port, 0);
}

TEST(PmReceive, OnlyNOctetsOfTheOperationAreCopied) {
  Pair p;
  pmtest::Read a;
  a.pei = Bytes(300, 0x5A);
  p.write(pmtest::readRsp(a));
  // One octet more than the 100 offered below serves as a guard: it must stay 0.
  unsigned char pei[101];
  std::memset(pei, 0, sizeof pei);
  P_OP_RSP r{};
  ASSERT_GT(p_receive(p.client, &r, nullptr, pei, 100, 0), 0);
  p_free();
  // The length is that of the whole operation and not of the part copied, so a caller finds the
  // cut by comparing 300 with its 100.
  EXPECT_EQ(r.length, 300);
  EXPECT_EQ(pei[99], 0x5A);
  EXPECT_EQ(pei[100], 0);
}

TEST(PmReceive, TheLastLinkedReplyOfAConfirmationFreesItsId) {
  Pair p;
  int id = _generate_transactionid();
  ASSERT_GE(id, 0);
  // Exactly one id in use is the starting point for every count below.
  ASSERT_EQ(qzc::pm::trids_in_use(), 1);
  pmtest::Read r;
  r.tid = id;
  r.mode = 4;
  // Link 2 marks a reply with more to follow and is described as linked 1; the last reply carries
  // link 1 and is described as linked 0.
  r.link = 2;
  P_OP_RSP d{};
  for (int i = 0; i < 2; i++) {
    p.write(pmtest::readRsp(r));
    ASSERT_GT(p_receive(p.client, &d, nullptr, nullptr, 0, 0), 0);
    p_free();
    EXPECT_EQ(qzc::pm::trids_in_use(), 1) << "after linked reply " << i;
    EXPECT_EQ(d.linked, 1);
  }
  // A look at the last reply leaves the id to the read that takes it.
  r.link = 1;
  p.write(pmtest::readRsp(r));
  ASSERT_GT(p_receive(p.client, &d, nullptr, nullptr, 0, 1), 0);
  p_free();
  EXPECT_EQ(qzc::pm::trids_in_use(), 1);
  ASSERT_GT(p_receive(p.client, &d, nullptr, nullptr, 0, 0), 0);
  p_free();
  EXPECT_EQ(d.linked, 0);
  EXPECT_EQ(qzc::pm::trids_in_use(), 0);
  // An indication under the same id frees nothing of ours.
  id = _generate_transactionid();
  r.tid = id;
  // In an indication the id was chosen by the other side, so an equal number must not release the
  // one generated here.
  r.mode = 2;
  p.write(pmtest::readRsp(r));
  ASSERT_GT(p_receive(p.client, &d, nullptr, nullptr, 0, 0), 0);
  p_free();
  EXPECT_EQ(qzc::pm::trids_in_use(), 1);
}

TEST(PmReceive, APeekOfAMessageOver32768OctetsLeavesItWhole) {
  Pair p;
  pmtest::Read a;
  a.pei = Bytes(40000, 0x33);
  Bytes m = pmtest::readRsp(a);
  // Sending from a second thread lets the reader start while octets are still coming. send may
  // take fewer than offered, so the loop goes on from where it stopped.
  std::thread w([&] {
    size_t off = 0;
    while (off < m.size()) {
      ssize_t k = send(p.peer, m.data() + off, m.size() - off, 0);
      if (k <= 0) return;
      off += static_cast<size_t>(k);
    }
  });
  P_OP_RSP r{};
  // A look takes its first 32768 octets only, enough for the description;
  // the message stays whole for the read.
  EXPECT_EQ(p_receive(p.client, &r, nullptr, nullptr, 0, 1), 32768);
  p_free();
  EXPECT_EQ(r.length, 40000);
  // Without this reset the length of 40000 could be left over from the look and would prove
  // nothing about the read.
  r = P_OP_RSP{};
  static unsigned char pei[40000];
  EXPECT_EQ(p_receive(p.client, &r, nullptr, pei, sizeof pei, 0), static_cast<int>(m.size()));
  p_free();
  w.join();
  EXPECT_EQ(r.length, 40000);
  EXPECT_EQ(pei[39999], 0x33);
}

TEST(PmPreview, LengthFormsAreRead) {
  struct Case {
    Bytes head;
    int total;
  };
  // The total counts the header too: 30 81 90 is 3 octets and 144 of content, 147 in all. 00 FF FF
  // FA is 16777210, and with its 6 header octets it reaches the largest size allowed exactly.
  const Case cases[] = {
      {hex("30 20"), 2 + 0x20},
      {hex("30 81 90"), 3 + 0x90},
      {hex("30 82 01 00"), 4 + 0x100},
      {hex("30 84 00 FF FF FA"), static_cast<int>(PM_MAX_MESSAGE)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(codectest::toHex(c.head));
    Pair p;
    // Only 20 octets follow, fewer than any of these headers states, so the answer must come from
    // the header without waiting for the rest.
    p.write(c.head + Bytes(20, 0));
    EXPECT_EQ(preview_len(p.client), c.total);
  }
}

}  // namespace
