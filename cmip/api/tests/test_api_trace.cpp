// The API pool and the API tracing read back from a trace port of
// subsystem 83: the failed receive's record, a failed request's record set,
// a decoded primitive's record, the switch of subsystem 127, and no
// password in any record of the postmaster link.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "fake_pmd.h"
#include "ntl_fixture.h"
#include "pm_internal.h"
#include "qzcapitrace.h"
#include "qzcsession.h"

using codectest::Bytes;

namespace {

// Checks the life of the allocation chain. QZc_apiaagetplist looks at the pending chain and leaves
// it in place, while QZc_apiaagetlist returns the same chain and detaches it, so the caller then
// owns both blocks and frees them with one call.
TEST(ApiPool, BlocksChainAndGoAtOnce) {
  EXPECT_EQ(QZc_apiaagetplist(), nullptr);
  char* a = static_cast<char*>(QZc_apiaamalloc(10));
  // A size of zero still yields a block, whereas the negative size further down yields null and
  // adds nothing that must be freed.
  char* b = static_cast<char*>(QZc_apiaamalloc(0));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Writes all ten requested octets, so a block shorter than asked for would show up under the
  // address sanitizer.
  std::memset(a, 1, 10);
  EXPECT_EQ(QZc_apiaamalloc(-1), nullptr);
  void* chain = QZc_apiaagetplist();
  EXPECT_NE(chain, nullptr);
  EXPECT_EQ(QZc_apiaagetlist(), chain);
  EXPECT_EQ(QZc_apiaagetplist(), nullptr);
  // The address sanitizer would report a block left behind.
  QZc_apiaafreeall(chain);
}

TEST(ApiCopy, OverlappingAreasInBothDirections) {
  struct Case {
    int src, dst, n;
    const char* want;
  };
  // In the first case "abcde" moves to offset 2, giving "ab" + "abcde" + "h". Copying that one
  // from the start would reread octets already overwritten and give "abababah".
  const Case cases[] = {
      {0, 2, 5, "ababcdeh"},  // forward overlap: copied from the end
      {2, 0, 5, "cdefgfgh"},  // backward overlap: copied from the start
      {0, 4, 4, "abcdabcd"},
      {1, 1, 3, "abcdefgh"},
      {0, 3, 0, "abcdefgh"},
  };
  for (const Case& c : cases) {
    // A new array in each round, so one case's copy cannot alter the input of the next.
    char buf[] = "abcdefgh";
    sl_bcopy(buf + c.src, buf + c.dst, c.n);
    EXPECT_STREQ(buf, c.want) << c.src << "->" << c.dst << " n " << c.n;
  }
}

// The vector size counts the closing {0, nullptr} entry, so an empty vector has size 1 and a
// missing one 0. The record kind follows from the primitive and, for the decoding primitives 1 and
// 2, from the result.
TEST(ApiTrace, VectorSizesAndRecordKinds) {
  int a = 1, b = 2;
  QZcOpParmsPair none[] = {{0, nullptr}};
  QZcOpParmsPair two[] = {{3, &a}, {25, &b}, {0, nullptr}};
  EXPECT_EQ(QZc_size_vvector(nullptr), 0);
  EXPECT_EQ(QZc_size_vvector(none), 1);
  EXPECT_EQ(QZc_size_vvector(two), 3);
  struct Case {
    int prim, err, kind;
  };
  // Primitives 3 and 4 give kind 4 whatever the result, even 0. Primitive 1 with -5 gives 3 and
  // primitive 2 with 0 gives 1. Primitive 7 has no kind: it gives 0 and raises
  // QZc_error_while_tracing.
  for (Case c : {Case{3, -5, 4}, Case{4, 0, 4}, Case{1, -5, 3}, Case{2, 0, 1}, Case{7, -1, 0}}) {
    QZcPrintData pd{};
    pd.primitive = &c.prim;
    // The flag is global, so it is cleared here to keep one case from being judged by what another
    // left set.
    QZc_error_while_tracing = 0;
    EXPECT_EQ(QZc_give_header(c.err, &pd), c.kind) << "primitive " << c.prim;
    EXPECT_EQ(QZc_error_while_tracing, c.kind == 0 ? 1 : 0);
  }
}

// Subsystem 83 traced into a port of its own for the kinds given.
class Traced : public ::testing::Test {
 protected:
  // ASSERT_GE needs a function returning void. When it fails it leaves on() but not the calling
  // test, which goes on with the failure recorded.
  void on(set_of_32 mask) { ASSERT_GE(ntltest::facilityWithPort(false, QZC_TRACE_SUBSYSTEM, mask), 0); }
  // The data of the records written since the last call.
  std::vector<std::string> records() {
    std::vector<std::string> out;
    for (const std::string& r : ntltest::drain(QZC_TRACE_SUBSYSTEM, false)) out.push_back(ntltest::dataOf(r));
    return out;
  }
  // The records of one kind.
  std::vector<std::string> records(int kind) {
    // Draining takes records of the other kinds off the port as well, and they are dropped here. A
    // later call cannot get them back.
    std::vector<std::string> out;
    for (const std::string& r : records())
      if (kindOf(r) == kind) out.push_back(r);
    return out;
  }
  // A record starts with 0xFF, the subsystem number 83 and the kind. Anything shorter or opening
  // differently gives -1, which matches no kind. The casts matter where char is signed, since 0xFF
  // would otherwise compare as -1.
  static int kindOf(const std::string& d) {
    return d.size() >= 3 && static_cast<unsigned char>(d[0]) == 0xFF && d[1] == 83 ? static_cast<unsigned char>(d[2])
                                                                                    : -1;
  }
};

TEST_F(Traced, AFailedReceiveWritesKind11) {
  on(QZC_TRACE_ERROR_MASK);
  // No control block: only its address (null) is kept.
  unsigned char buf[8];
  EXPECT_EQ(QZcReceive(5, 0, nullptr, sizeof buf, buf), -38);
  auto recs = records();
  ASSERT_EQ(recs.size(), 1u);
  ASSERT_EQ(recs[0].size(), QZC_TR_HEADER + sizeof(QZcRcvHdr));
  EXPECT_EQ(kindOf(recs[0]), QZC_TR_RECEIVE_FAILED);
  QZcRcvHdr h;
  // Copied out instead of cast, because the structure sits at an offset inside string data, where
  // its alignment is not assured.
  std::memcpy(&h, recs[0].data() + QZC_TR_HEADER, sizeof h);
  EXPECT_EQ(h.retcode, -38);
  EXPECT_EQ(h.handle, 5);
  EXPECT_EQ(h.cntl_valid, 0);
  EXPECT_EQ(h.cntl_addr, 0u);
  EXPECT_EQ(h.len, 8);
  EXPECT_EQ(h.msgbuff, reinterpret_cast<uintptr_t>(buf));

  // A request received where only indications and confirmations belong:
  // the control block as filled so far is in the record.
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  // Registers sv[0] with the application table first, as the receive below passes the same
  // descriptor as its handle. The test plays the other end through sv[1].
  _save_applicationid(_find_appl(), sv[0], 3);
  pmtest::Read rd;
  rd.mode = 1;
  rd.tid = 44;
  Bytes m = pmtest::readRsp(rd);
  ASSERT_EQ(send(sv[1], m.data(), m.size(), 0), static_cast<ssize_t>(m.size()));
  QZcPDUCntl cntl;
  unsigned char big[64];
  EXPECT_EQ(QZcReceive(static_cast<QZcRcvHandle>(sv[0]), 0, &cntl, sizeof big, big), -118);
  recs = records(QZC_TR_RECEIVE_FAILED);
  ASSERT_EQ(recs.size(), 1u);
  std::memcpy(&h, recs[0].data() + QZC_TR_HEADER, sizeof h);
  EXPECT_EQ(h.retcode, -118);
  EXPECT_EQ(h.cntl_valid, 1);
  EXPECT_EQ(h.cntl.u.msg.len_read, 20);
  EXPECT_EQ(h.cntl.u.msg.fu_type, QZC_FU_GET);
  // A postmaster failure is the client's: it writes no receive record.
  close(sv[1]);
  // The earlier message has been read and the peer is closed, so this receive meets the end of the
  // link and returns -1115 instead of -118.
  EXPECT_EQ(QZcReceive(static_cast<QZcRcvHandle>(sv[0]), 0, &cntl, sizeof big, big), -1115);
  EXPECT_TRUE(records(QZC_TR_RECEIVE_FAILED).empty());
  close(sv[0]);
}

// One primitive's tracing as its common exit runs it.
void primitive(int fu, int prim, int result, int pptag, void* ptr, int vvkw, QZcPDUCntl* cntl = nullptr,
               unsigned char* msg = nullptr, QZcOpParmsPair* vv = nullptr) {
  // The order matters: tracing is initialised, the arguments are saved into pd, the records are
  // built from pd and then written, and the pool is emptied last so that the next call starts
  // without old blocks.
  QZc_init_tracing();
  QZcPrintData pd{};
  unsigned char* decode = nullptr;
  int decodeLen = 0;
  // Primitives from 3 up take the encode path, where cntl, msg and vv are not used; 1 and 2 take
  // the decode path, which needs them.
  if (prim >= 3)
    QZc_save_trace_info_enc(&fu, &prim, &pd);
  else
    QZc_save_trace_info_dec(&fu, &prim, cntl, &msg, &decode, &decodeLen, &vv, &pd);
  QZc_build_trace(result, pptag, ptr, vvkw, &pd);
  QZc_api_write_trace();
  QZc_apiaafreeall(QZc_apiaagetlist());
  QZcPrintFree();
}

TEST_F(Traced, AFailedRequestWritesASetOpeningWithItsEncodeHeader) {
  on(QZC_TRACE_ERROR_MASK);
  char file[] = "get_req.cpp";
  // With QZc_PP_NULL the pointer argument carries the source file name and the last number the
  // line, here 117. Both come back in the error text checked below.
  primitive(0, 3, -42, QZc_PP_NULL, file, 117);
  auto recs = records();
  ASSERT_EQ(recs.size(), 1u);
  const std::string& d = recs[0];
  ASSERT_GE(d.size(), 15u);
  EXPECT_EQ(kindOf(d), QZC_TR_ENCODE_FAILED);
  QZcEncodeErrHdr h;
  std::memcpy(&h, d.data() + 3, sizeof h);
  EXPECT_EQ(h.fu, 0);
  EXPECT_EQ(h.prim, 3);
  EXPECT_EQ(h.result, -42);
  std::string line = std::string("Error detected on line 117 of file get_req.cpp\n") + QZcStrErr(0, -42) + "\n";
  ASSERT_GE(d.size(), line.size() + 1);
  // The text must close the record, followed by one NUL, which is the extra octet in the length.
  // What lies between the header and this text is left unchecked.
  EXPECT_EQ(d.substr(d.size() - line.size() - 1), line + '\0');
  // A successful request writes nothing.
  primitive(0, 3, 5, QZc_PP_NULL, nullptr, 0);
  EXPECT_TRUE(records().empty());
}

TEST_F(Traced, DecodedPrimitivesByTheTraceThatIsOn) {
  struct Case {
    const char* what;
    set_of_32 mask;
    int result;
    int kind;  // 0: nothing written
  };
  const Case cases[] = {
      {"success, error trace only", QZC_TRACE_ERROR_MASK, 10, 0},
      {"failure, error trace only", QZC_TRACE_ERROR_MASK, -7, QZC_TR_DECODE_FAILED},
      {"success, API trace", QZC_TRACE_API_MASK, 10, QZC_TR_DECODED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    on(c.mask);
    QZcPDUCntl cntl{};
    // Must agree with the six octets of pei, which are expected at the end of the decoded record.
    cntl.u.msg.len_read = 6;
    unsigned char pei[] = {1, 2, 3, 4, 5, 6};
    int x = 0;
    QZcOpParmsPair vv[] = {{3, &x}, {25, &x}, {0, nullptr}};
    primitive(0, 2, c.result, QZc_PP_MSGBUFF, nullptr, 0, &cntl, pei, vv);
    auto recs = records();
    if (c.kind == 0) {
      EXPECT_TRUE(recs.empty());
      continue;
    }
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(kindOf(recs[0]), c.kind);
    // Four octets for each of the three vector entries, the closing one included, plus the six
    // message octets.
    size_t want = QZC_TR_HEADER + sizeof(QZcDecodeHdr) + 4 * 3 + 6;
    if (c.kind == QZC_TR_DECODED) {
      EXPECT_EQ(recs[0].size(), want);
      EXPECT_EQ(recs[0].substr(want - 6), std::string("\1\2\3\4\5\6", 6));
    } else {
      // A failed decode writes more than these parts, so its size has just a lower bound here.
      EXPECT_GT(recs[0].size(), want);
    }
  }
}

TEST_F(Traced, Subsystem127SwitchesEverythingOff) {
  on(0xFFFFFFFFu);
  QZc_inherited_ss = 127;
  char file[] = "x.cpp";
  primitive(0, 3, -42, QZc_PP_NULL, file, 1);
  EXPECT_EQ(QZcReceive(5, 0, nullptr, 0, nullptr), -38);
  EXPECT_TRUE(records().empty());
  // The setting is global and would silence later tests too. The checks before it are EXPECTs, so
  // this line is reached even if they fail.
  QZc_inherited_ss = -1;
  EXPECT_EQ(QZcReceive(5, 0, nullptr, 0, nullptr), -38);
  EXPECT_EQ(records().size(), 1u);
}

TEST_F(Traced, NoPasswordInAnyRecordOfTheLink) {
  on(0xFFFFFFFFu);
  const std::string secret = "Sekr1tPw";
  pmtest::FakePmd pmd;
  // Answers are queued before the calls that consume them, since QZcOpen and p_control wait for a
  // reply.
  pmd.queueOpenAnswer(pmtest::openRsp(2, 0));
  pmd.queueControlAnswer(pmtest::controlRsp(0x4002, 1, 0));
  QZcRcvHandle sd = -1;
  ASSERT_EQ(QZcOpen(nullptr, "mgr", secret.c_str(), nullptr, &sd), 2);
  psc_special sp{0, const_cast<char*>(secret.c_str()), 1, nullptr, 0};
  EXPECT_EQ(p_control(2, 5, &sp), 1);
  // Without a password the credential says so.
  pmd.queueOpenAnswer(pmtest::openRsp(3, 0));
  ASSERT_EQ(QZcOpen(nullptr, "mgr2", nullptr, nullptr, &sd), 3);
  auto recs = records();
  // Without a minimum count, the search below would pass on an empty list and prove nothing.
  ASSERT_GE(recs.size(), 4u) << "the link's messages were not traced";
  for (const std::string& r : recs) EXPECT_EQ(r.find(secret), std::string::npos);
  // The password did go to pmd.
  ASSERT_TRUE(pmd.waitSeen(3));
  // Messages are in order of arrival: 0 is the first open, 1 the control request and 2 the open
  // without a password.
  auto seen = pmd.seen();
  std::string open(seen[0].octets.begin(), seen[0].octets.end());
  EXPECT_NE(open.find("%" + secret), std::string::npos);
  std::string open2(seen[2].octets.begin(), seen[2].octets.end());
  EXPECT_NE(open2.find("%(null)"), std::string::npos);
}

}  // namespace
