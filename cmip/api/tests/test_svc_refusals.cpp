// What the sending primitives refuse before anything is sent, and in which
// order their templates decide; the error table; the decode cursor. None of
// these reach the postmaster, so no pmd runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qzcops.h"
#include "svc_fixture.h"

using svctest::Vector;

namespace {

QZcOIdType kArcs[] = {1, 3, 6, 1, 4, 1, 42};

// The smallest good base object, so that a case fails by its own fault alone. base holds the
// addresses of the members oc and oi, so a copied Records would have a base that still points into
// the first one; use it where it was made.
struct Records {
  QZcObjectClass oc{};
  QZcObjectInstance oi{};
  QZcObject base{&oc, &oi};
  Records() {
    oc.t = QZC_GLOBAL_FORM;
    // The 7 has to match the number of arcs in kArcs; the array carries no length of its own.
    oc.u.globalForm = QZcObjectId{7, kArcs};
    oi.t = QZC_OI_NONSPECIFIC;
    oi.u.nonSpecificForm.length = 3;
    // The cast only satisfies the pointer's type: the octets belong to a string literal and may be
    // read but not written.
    oi.u.nonSpecificForm.value = reinterpret_cast<uint8_t*>(const_cast<char*>("abc"));
  }
};

// The get requests pass null for the handle and the status, which the primitives must tolerate at
// least as far as the refusal.
TEST(SendingRefusals, EachRequestAndResponseFailsWithItsCodeBeforeSending) {
  static QZcRelativeDistinguishedName rdn{};
  rdn.n = 1;
  rdn.ava[0].attributeType = QZcObjectId{2, kArcs};
  rdn.ava[0].attributeValue.t = QZC_VAL_OS;
  rdn.ava[0].attributeValue.u.os.t = QZC_OS_NUMBER;
  // Copied after rdn has been filled in, so it starts from a good first assertion. The loop below
  // repeats that assertion through the array, leaving the count of 7 as the fault to be reported
  // (-432).
  static QZcRelativeDistinguishedName fat = rdn;
  fat.n = 7;
  for (int i = 1; i < QZC_RDN_MAX; i++) fat.ava[i] = rdn.ava[0];

  struct Case {
    const char* what;
    std::function<int()> call;
    int code;
  };
  Records r;
  QZcAttrIdList ids129{};
  ids129.n = 129;
  QZcAttrList list{};
  QZcObjectInstance oi{};
  // Two levels of choice are tested apart: here the address itself has an unknown form (-174),
  // while net1 is a proper network address whose inner form is refused (-172).
  QZcAddress form3{};
  form3.t = 3;
  QZcAddress net1{};
  net1.t = QZC_ADDR_NETWORK;
  net1.u.network_address.t = 1;
  // The 17 entries are all null, so the count must be refused before any of them is followed. The
  // local form below has the same fault but its own code, -399 and not -398.
  QZcObjectInstance dn17{};
  dn17.t = QZC_OI_DN;
  dn17.u.dn.n = 17;
  QZcObjectInstance ldn17 = dn17;
  ldn17.t = QZC_OI_LOCALDN;
  QZcObjectInstance dnFat{};
  dnFat.t = QZC_OI_DN;
  dnFat.u.dn.n = 1;
  dnFat.u.dn.v[0] = &fat;
  // With ctxid at -1 and no identifier there is nothing to name the context by, hence -285.
  // longDesc sets ctxid to 1 to get past that check and fail on its 32-character descriptor.
  QZcExternal noOid{};
  noOid.ctxid = -1;
  QZcExternal longDesc{};
  longDesc.ctxid = 1;
  std::string d32(32, 'd');
  longDesc.objdesc = d32.data();
  QZcErrors err{};
  err.t = 2;
  int32_t minus1 = -1;
  QZcScope badScope{9, 0};
  // Bad in itself, yet its own code is not expected anywhere: beside the bad scope the answer is
  // -445, and in a cancel-get the keyword is refused with -65 whatever it holds.
  QZcFilter badFilter{};
  badFilter.t = 99;
  int32_t sync2 = 2;
  const std::vector<Case> cases = {
      {"a null base object", [&] { return QZcGetReq(1, nullptr, Vector().vv(), nullptr, nullptr); }, -375},
      {"129 attribute ids", [&] { return QZcGetReq(1, &r.base, Vector().add(5, &ids129).vv(), nullptr, nullptr); }, -214},
      {"the attribute list in a get request",
       [&] { return QZcGetReq(1, &r.base, Vector().add(6, &list).vv(), nullptr, nullptr); }, -55},
      {"a reference instance in a get request",
       [&] { return QZcGetReq(1, &r.base, Vector().add(23, &oi).vv(), nullptr, nullptr); }, -73},
      {"a destination of form 3", [&] { return QZcGetReq(1, &r.base, Vector().add(22, &form3).vv(), nullptr, nullptr); },
       -174},
      {"a network address of form 1",
       [&] { return QZcGetReq(1, &r.base, Vector().add(22, &net1).vv(), nullptr, nullptr); }, -172},
      {"17 RDNs", [&] { QZcObject b{&r.oc, &dn17}; return QZcGetReq(1, &b, Vector().vv(), nullptr, nullptr); }, -398},
      {"17 local RDNs",
       [&] { QZcObject b{&r.oc, &ldn17}; return QZcGetReq(1, &b, Vector().vv(), nullptr, nullptr); }, -399},
      {"an RDN of 7 assertions",
       [&] { QZcObject b{&r.oc, &dnFat}; return QZcGetReq(1, &b, Vector().vv(), nullptr, nullptr); }, -432},
      {"access control without context or identifier",
       [&] { return QZcGetReq(1, &r.base, Vector().add(1, &noOid).vv(), nullptr, nullptr); }, -285},
      {"a descriptor of 32 characters",
       [&] { return QZcGetReq(1, &r.base, Vector().add(1, &longDesc).vv(), nullptr, nullptr); }, -288},
      {"synchronisation 2", [&] { return QZcGetReq(1, &r.base, Vector().add(24, &sync2).vv(), nullptr, nullptr); }, -522},
      // The template decides: the scope (17) comes before the filter (13)
      // whatever the caller's order.
      {"filter then scope, both bad",
       [&] { return QZcGetReq(1, &r.base, Vector().add(13, &badFilter).add(17, &badScope).vv(), nullptr, nullptr); },
       -445},
      {"scope then filter, both bad",
       [&] { return QZcGetReq(1, &r.base, Vector().add(17, &badScope).add(13, &badFilter).vv(), nullptr, nullptr); },
       -445},
      {"an error reply with an attribute list", [&] { return QZcGetRsp(1, 0, Vector().add(8, &err).add(6, &list).vv()); },
       -78},
      // 6 precedes 8 in the response's template, 25 precedes both.
      {"an error reply, list first in the template",
       [&] { return QZcGetRsp(1, 0, Vector().add(6, &list).add(8, &err).vv()); }, -78},
      {"a negative linked id with a bad error",
       [&] {
         // Error 8 alone gives -254 in a later case. Here the linked id's -31 is expected although
         // the error was added first, so 25 is judged before 8.
         static QZcErrors bad{};
         bad.t = 8;
         return QZcGetRsp(1, 0, Vector().add(8, &bad).add(25, &minus1).vv());
       },
       -31},
      {"a linked id of -1", [&] { return QZcGetRsp(1, 0, Vector().add(25, &minus1).vv()); }, -31},
      {"an error keyword without its error", [&] { return QZcGetRsp(1, 0, Vector().add(8, nullptr).vv()); }, -60},
      {"req_id 40000", [&] { return QZcGetRsp(1, 40000, Vector().vv()); }, -25536},
      {"the event type in a get response", [&] { return QZcGetRsp(1, 0, Vector().add(12, &r.oc).vv()); }, -64},
      {"an error not of get", [&] { static QZcErrors e{}; e.t = 8; return QZcGetRsp(1, 0, Vector().add(8, &e).vv()); },
       -254},
      {"a cancel-get with a filter",
       [&] { return QZcCancelGetReq(1, 0, Vector().add(13, &badFilter).vv(), nullptr, nullptr); }, -65},
      {"a cancel-get answered with an error of get",
       [&] { static QZcErrors e{}; e.t = 2; return QZcCancelGetRsp(1, 0, Vector().add(8, &e).vv()); }, -254},
      {"a get-next answer without community", [&] { QZcVarBindList l{}; return QZcGetNxtRsp(1, 0, &l, nullptr, 0, 0); },
       -500},
      {"a get-next answer of 65 bindings",
       [&] {
         // The community is supplied this time, since without it the answer would be -500. The 65
         // bindings are null, so the count has to be refused before they are read.
         QZcVarBindList l{};
         l.n = 65;
         QZcCommunityName c{};
         return QZcGetNxtRsp(1, 0, &l, &c, 0, 0);
       },
       -482},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.code) << c.what;
}

// want is 0 when the code fits the operation. The pairs differ in one argument: code 100 of
// operation 4 is refused with -29 unlinked and accepted linked, and code 106 is accepted for
// operation 0 but gives -254 for operation 2. Operations -1 and 9 give -255.
TEST(ErrorTable, OperationsLinksAndCodes) {
  struct Case {
    int op, code, linked, want;
  };
  const Case cases[] = {
      {0, 7, 1, 0},      {0, 0, 1, -28},    {0, 107, 1, -28},  {6, 101, 0, -29}, {4, 100, 0, -29},
      {4, 100, 1, 0},    {1, 0, 0, -254},   {7, 2, 0, -254},   {9, 0, 0, -255},  {-1, 0, 0, -255},
      {8, 22, 0, 0},     {8, 2, 0, -254},   {3, 141, 0, 0},    {3, 2, 0, -254},  {5, 18, 0, 0},
      {2, 25, 0, 0},     {0, 106, 0, 0},    {2, 106, 0, -254}, {6, 8, 1, -254},  {2, 8, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QZc_chk_errcode(c.op, c.code, c.linked), c.want) << c.op << " " << c.code << " " << c.linked;
}

TEST(DecodeCursor, AlignedTakesNeverReachTheLastOctet) {
  // Aligned to 8 so that the expected offsets are also the aligned addresses.
  alignas(8) unsigned char buf[64];
  ASSERT_EQ(QZc_init_decode_buff(buf, sizeof buf), 0);
  void* p = nullptr;
  // The first piece starts at 8, not at 0, and ends at 16. The next starts at 24, so a cursor that
  // is already aligned still moves on to the following multiple of 8.
  ASSERT_EQ(QZc_next_element(8, &p), 0);
  EXPECT_EQ(p, buf + 8);
  ASSERT_EQ(QZc_next_element(1, &p), 0);
  EXPECT_EQ(p, buf + 24);
  // 40 free behind 24, but a piece may not reach the last octet.
  EXPECT_EQ(QZc_next_element(40, &p), -5);
  // A refused take also clears the pointer, so the caller is not left with the previous piece.
  EXPECT_EQ(p, nullptr);
  // From a fresh buffer a piece starts at 8: 8 + 56 = 64 touches the end and is refused, 8 + 55 =
  // 63 leaves the last octet free and fits. The cursor is reset before each try so that neither
  // depends on the one before.
  ASSERT_EQ(QZc_init_decode_buff(buf, sizeof buf), 0);
  EXPECT_EQ(QZc_next_element(56, &p), -5);
  ASSERT_EQ(QZc_init_decode_buff(buf, sizeof buf), 0);
  EXPECT_EQ(QZc_next_element(55, &p), 0);
  // A null buffer and a length of 0 have separate codes, -34 and -21.
  EXPECT_EQ(QZc_init_decode_buff(nullptr, 8), -34);
  EXPECT_EQ(QZc_init_decode_buff(buf, 0), -21);
}

}  // namespace
