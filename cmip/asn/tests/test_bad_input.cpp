// Malformed and oversized messages: each gives its codec code, nothing is read
// past the input (the input sits in a block of exactly its size, under the
// address sanitizer) and the decoder pool is released afterwards. Writers
// refuse records that do not fit their arrays or name no alternative.
#include <gtest/gtest.h>

#include <qzc_pei.h>
#include <qzc_pserver.h>

#include <algorithm>
#include <functional>

#include "codec_fixture.h"

using namespace codectest;

namespace {

// GoogleTest accepts only letters, digits and underscores in a parameterised test's name and needs
// each name to be unique. The index in front keeps two alike texts apart: index 0 with "truncated
// event report" gives 0_truncated_event_report. The cast matters because isalnum is undefined for
// a negative char.
std::string caseName(size_t index, const char* name) {
  std::string n = std::to_string(index) + "_";
  for (const char* p = name; *p; p++) n += isalnum((unsigned char)*p) ? *p : '_';
  return n;
}

// Identifier octets, then the minimal definite length of the contents.
Bytes tlv(const char* id, const Bytes& content) {
  Bytes out = hex(id);
  size_t n = content.size();
  // Short form: the length octet is the length itself, up to 127 (7F). From 128 on that octet says
  // how many length octets follow.
  if (n < 128) {
    out.push_back((unsigned char)n);
  } else if (n < 256) {
    out.insert(out.end(), {0x81, (unsigned char)n});
  } else if (n < 65536) {
    // High octet first: 300 octets of content give 82 01 2C.
    out.insert(out.end(), {0x82, (unsigned char)(n >> 8), (unsigned char)n});
  } else {
    // From 65536 on the length takes four octets, so 2 MiB of content gives 84 00 20 00 00.
    out.insert(out.end(), {0x84, (unsigned char)(n >> 24), (unsigned char)(n >> 16), (unsigned char)(n >> 8),
                           (unsigned char)n});
  }
  return out + content;
}

// An event report of class 3 whose instance is the distinguished name given.
Bytes eventReportWithName(const Bytes& rdns) {
  // The lengths come from tlv whatever rdns holds, so a message with too many names is still well
  // formed and can fail on the count alone.
  return tlv("A0", tlv("30", hex("81 01 03") + tlv("A2", rdns) + hex("87 01 07")));
}

// One assertion: a SEQUENCE of a one-octet OBJECT IDENTIFIER and a NULL, so 3 + 2 = 5 octets of
// content.
const Bytes kAva = hex("30 05 06 01 00 05 00");
const Bytes kNullBinding = hex("30 05 06 01 00 05 00");

// An empty OCTET STRING and two zero INTEGERs come before the list. They stay the same in each
// message built here, so the bindings alone decide the outcome.
Bytes getNextWithBindings(int n, const Bytes& binding = kNullBinding) {
  return tlv("B1", tlv("30", hex("04 00 02 01 00 02 01 00") + tlv("30", repeat(binding, n))));
}

// The filter is appended as given, with its own identifier and length, so a caller can pass a
// broken one while the SEQUENCE around it stays consistent.
Bytes getWithFilter(const Bytes& filter) { return tlv("A3", tlv("30", hex("81 01 03 83 00") + filter)); }

// Seven octets that the limit tests repeat as a filter operand and the budget test as a leaf.
const Bytes kPresentItem = hex("A8 05 A4 03 81 01 01");
const Bytes kSubstring = hex("A0 05 81 01 01 05 00");

// The value lands in the first and only attribute of the result, which is where the tests that
// read the record back look for it (attributeList.v[0]).
Bytes getResultWithValue(const Bytes& value) {
  return tlv("A4", tlv("30", tlv("A6", tlv("30", hex("81 01 01") + value))));
}

Bytes complexity(const Bytes& setContents) {
  return tlv("B0", tlv("B4", tlv("30", tlv("31", setContents))));
}

// Each level is opened by 30 80 and closed by its own 00 00, so the openings and the ends must be
// equal in number. Four more levels (A0, 30, A8, A1) lie around them: 450 gives 454 open at once,
// and 600 runs past the reader's stack of levels.
Bytes deepAny(int levels) {
  Bytes any = repeat(hex("30 80"), levels) + repeat(hex("00 00"), levels);
  return tlv("A0", tlv("30", hex("81 01 03 83 00 87 01 07") + tlv("A8", tlv("A1", any))));
}

// A row holds a function and not the octets, so a message is built when its test runs. The flag
// pserver chooses between the two decoders, and code is the runtime's bare number, which codec()
// turns into the value a decode returns (1 becomes -2001).
struct BadCase {
  const char* name;
  std::function<Bytes()> make;
  bool pserver;
  int code;
};

// In a row about one fault the rest of the message should stay valid, or another code may come
// first. The first row shows a fault in the lengths: A0 0C announces 12 octets and 8 follow, which
// is code 16. The rows for the 17th, 7th, 65th, 129th and 9th element go one past an array, and
// FullArraysAreAccepted holds the same messages with one element less. A changed limit has to be
// changed in both places.
const BadCase kBad[] = {
    {"truncated event report", [] { return hex("A0 0C 30 0A 81 01 03 83 02 61"); }, false, 16},
    {"length past the end", [] { return hex("A0 7F 30 0A 81 01 03 83 02 61 62 87 01 07"); }, false, 16},
    {"inner length past its level", [] { return hex("A0 0C 30 0A 81 01 03 83 09 61 62 87 01 07"); }, false, 16},
    {"five length octets", [] { return hex("A0 85 00 00 00 00 0C 30 0A 81 01 03 83 02 61 62 87 01 07"); }, false,
     25},
    {"600 levels of nesting", [] { return deepAny(600); }, false, 17},
    {"00 01 where end-of-contents is due", [] { return hex("A0 80 30 80 81 01 03 83 00 87 01 07 00 01"); },
     false, 11},
    {"17th RDN", [] { return eventReportWithName(repeat(hex("31 00"), 17)); }, false, 8},
    {"7th assertion", [] { return eventReportWithName(tlv("31", repeat(kAva, 7))); }, false, 8},
    {"65th variable binding", [] { return getNextWithBindings(65); }, false, 8},
    {"129th missing attribute id", [] { return tlv("B0", tlv("B2", tlv("31", repeat(hex("81 01 01"), 129)))); },
     false, 8},
    {"65th filter operand", [] { return getWithFilter(tlv("A9", repeat(kPresentItem, 65))); }, false, 8},
    {"9th substring", [] { return getWithFilter(tlv("A8", tlv("A1", repeat(kSubstring, 9)))); }, false, 8},
    {"unknown wycksmi alternative", [] { return getResultWithValue(hex("A1 02 84 00")); }, false, 7},
    {"empty wycksmi", [] { return getResultWithValue(hex("A1 00")); }, false, 7},
    {"substring element of another tag", [] { return getWithFilter(tlv("A8", tlv("A1", hex("A3 05 81 01 01 05 00")))); },
     false, 7},
    {"binding of [APPLICATION 5]", [] { return getNextWithBindings(1, hex("30 05 06 01 00 45 00")); }, false, 7},
    {"binding NULL with contents", [] { return getNextWithBindings(1, hex("30 06 06 01 00 05 01 00")); }, false, 4},
    {"empty [0]", [] { return hex("A0 00"); }, false, 3},
    {"[0] holding an INTEGER", [] { return hex("A0 03 02 01 05"); }, false, 4},
    {"[3] holding an INTEGER", [] { return hex("A3 03 02 01 05"); }, false, 3},
    {"[33] holding an INTEGER", [] { return hex("BF 21 03 02 01 05"); }, false, 3},
    {"[33] NULL with contents", [] { return hex("BF 21 03 05 01 00"); }, false, 4},
    {"empty [5]", [] { return hex("A5 00"); }, false, 3},
    {"error of no listed tag", [] { return hex("B0 02 BA 00"); }, false, 4},
    {"attribute value of [3]", [] { return getResultWithValue(hex("A3 00")); }, false, 3},
    {"access control without EXTERNAL", [] { return hex("A3 0C 30 0A 81 01 03 83 00 A5 03 02 01 05"); }, false, 3},
    {"complexity member twice", [] { return complexity(hex("A0 03 02 01 01 A0 03 02 01 01")); }, false, 2},
    {"complexity member [3]", [] { return complexity(hex("A3 03 0A 01 01")); }, false, 6},
    {"wycksmi int64 of 9 octets",
     [] { return getResultWithValue(hex("A1 0D A0 0B 02 09 01 02 03 04 05 06 07 08 09")); }, false, 1},
    {"wycksmi int64 not an INTEGER", [] { return getResultWithValue(hex("A1 04 A0 02 05 00")); }, false, 3},
    {"internet address of 5 octets", [] { return getResultWithValue(hex("40 05 01 02 03 04 05")); }, false, 1},
    {"empty INTEGER", [] { return hex("BF 20 02 02 00"); }, false, 1},
    {"universal tag 0 as an element", [] { return hex("A0 80 30 80 81 01 03 20 80 00 00 83 00 87 01 07 00 00 00 00"); },
     false, 11},
    {"tag in six octets", [] { return hex("BF 80 80 80 80 80 20 03 02 01 05"); }, false, 24},
    {"response header [3]", [] { return hex("30 0E 02 01 02 A0 09 A1 07 A3 05 30 03 02 01 00"); }, true, 7},
    {"request header [4]", [] { return hex("30 0E 02 01 02 A0 09 A0 07 A4 05 30 03 02 01 00"); }, true, 7},
    {"operation request without evtladdr",
     [] {
       // The lengths add up: the inner SEQUENCE of 0x20 octets is 3 + 11 + 5 + 5 + 5 + 3 = 32.
       // Code 3 therefore comes from the absent element and not from a length.
       return hex("30 2B 02 01 02 A0 26 A0 24 A3 22 30 20 02 01 01 30 09 0A 01 00 0A 01 00 0A 01 00"
                  " A5 03 02 01 01 A6 03 02 01 00 A7 03 02 01 00 0A 01 00");
     },
     true, 3},
    {"connection parms [6] without access control",
     [] { return hex("30 15 02 01 02 A0 10 A0 0E A1 0C 30 0A 02 01 07 30 05 A6 03 02 01 05"); }, true, 3},
    {"truncated postmaster message", [] { return hex("30 0E 02 01 02 A0 09 A1 07 A1 05 30 03 02 01"); }, true, 16},
    {"content left in the message", [] { return hex("30 11 02 01 02 A0 09 A1 07 A1 05 30 03 02 01 00 02 01 00"); },
     true, 4},
};

// GoogleTest finds this overload by argument lookup and prints the name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadInput : public testing::TestWithParam<BadCase> {};

TEST_P(BadInput, GivesItsCodeAndReleasesThePool) {
  const BadCase& c = GetParam();
  Decode d(c.make());
  int rc;
  if (c.pserver) {
    // This decoder fills a record of the caller's, which starts zeroed, while aPEIMSG returns a
    // pointer to the record it made.
    PSERVERMSG msg{};
    rc = d.run([&] { aPSERVERMSG(&msg); });
  } else {
    rc = d.run([] { aPEIMSG(); });
  }
  EXPECT_EQ(rc, codec(c.code));
  // The release is called here and not left to the end of the scope, so that the next line can
  // look at the pool after it. A decode that stopped half way has to leave nothing on the chain
  // either.
  d.release();
  EXPECT_EQ(aagetplist(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Codec, BadInput, testing::ValuesIn(kBad),
                         [](const auto& info) { return caseName(info.index, info.param.name); });

TEST(Limits, FullArraysAreAccepted) {
  const std::pair<const char*, Bytes> cases[] = {
      {"16 RDNs", eventReportWithName(repeat(hex("31 00"), 16))},
      {"6 assertions", eventReportWithName(tlv("31", repeat(kAva, 6)))},
      {"64 bindings", getNextWithBindings(64)},
      {"128 missing ids", tlv("B0", tlv("B2", tlv("31", repeat(hex("81 01 01"), 128))))},
      {"64 operands", getWithFilter(tlv("A9", repeat(kPresentItem, 64)))},
      {"8 substrings", getWithFilter(tlv("A8", tlv("A1", repeat(kSubstring, 8))))},
      {"450 levels in an ANY", deepAny(450)},
  };
  for (const auto& [name, in] : cases) {
    Decode d(in);
    PEIMSG* m = nullptr;
    EXPECT_EQ(d.run([&] { m = aPEIMSG(); }), 0) << name;
    // Code 0 alone does not show that a message was read: a first tag that names no alternative
    // also returns 0, but with a null record.
    EXPECT_NE(m, nullptr) << name;
  }
}

// The same octets give code 1 in the table above. With the switch on, the INTEGER of 9 octets is
// cut to its first 8.
TEST(Limits, ExtensibilityCutsOverlongValuesInstead) {
  aaextensibility = 1;
  Decode d(getResultWithValue(hex("A1 0D A0 0B 02 09 01 02 03 04 05 06 07 08 09")));
  PEIMSG* m = nullptr;
  int rc = d.run([&] { m = aPEIMSG(); });
  // The switch is global, so it goes back before the first ASSERT: a failing ASSERT leaves the
  // function at once and would keep it on for the tests that follow.
  aaextensibility = 0;
  ASSERT_EQ(rc, 0);
  const PEIWyckSmi& w = m->v.cmisGetResult->attributeList.v[0]->attributeValue.v.wycksmi;
  EXPECT_EQ(w.v.int64.length, 8);
  // The content was 01 to 09, so the last octet kept is 08 and the 09 is dropped.
  EXPECT_EQ(w.v.int64.value[7], 8);
}

TEST(Limits, EveryTruncationOfAMessageIsRefused) {
  const Bytes whole[] = {
      hex("A0 1C 30 1A 81 01 03 83 00 05 00 A8 11 A2 0F 30 0D 02 01 06 02 01 01 43 01 05 04 00 30 00"),
      hex("B1 1A 30 18 04 00 02 01 00 02 01 00 30 0E 30 0C 06 03 2B 06 01 41 05 00 FF FF FF FF"),
      hex("BF 20 03 02 01 05"),
  };
  for (const Bytes& w : whole) {
    // The loop starts at 1 because an empty input is no error: it gives 0 and a null record, as
    // the next test expects.
    for (size_t n = 1; n < w.size(); n++) {
      Decode d(Bytes(w.begin(), w.begin() + (long)n));
      EXPECT_EQ(d.run([] { aPEIMSG(); }), codec(16)) << toHex(w) << " cut to " << n;
    }
  }
}

TEST(Limits, FirstTagOfNoAlternativeIsNoError) {
  for (const char* in : {"AF 00", "B2 00", ""}) {
    Decode d(hex(in));
    // A pointer value the decoder would not return, so that the null found below must have come
    // from the call.
    PEIMSG* m = reinterpret_cast<PEIMSG*>(1);
    EXPECT_EQ(d.run([&] { m = aPEIMSG(); }), 0) << in;
    EXPECT_EQ(m, nullptr) << in;
  }
}

// ---- the decode's budget ------------------------------------------------------------

// An and-filter over `leaves` copies of leaf, 64 to a list, nested as deep as
// that takes.
Bytes andTree(const Bytes& leaf, long leaves) {
  // A list of up to 64 operands fits the array, so the recursion ends here.
  if (leaves <= 64) return tlv("A9", repeat(leaf, (int)leaves));
  // Rounded up, so that no list gets more than 64 operands and code 8 cannot come before the
  // budget is used up. For 200 leaves per is 4, giving 50 lists of 4; for 5000 it is 79, giving 64
  // lists, the last with the remaining 23.
  long per = (leaves + 63) / 64;
  Bytes inner;
  for (long left = leaves; left > 0; left -= per) inner = inner + andTree(leaf, std::min(per, left));
  return tlv("A9", inner);
}

TEST(Budget, HostileFiltersEndInTheCodecErrorWithinEightTimesTheMessage) {
  // Each leaf is a few octets that decode into one or two records of
  // hundreds: unbounded, 256 KiB of them would take a hundred megabytes and more.
  const std::pair<const char*, Bytes> leaves[] = {
      {"empty and-filters", hex("A9 00")},
      {"present items", kPresentItem},
      {"not of an empty and-filter", hex("AB 02 A9 00")},
  };
  for (const auto& [name, leaf] : leaves) {
    // The leaf count is chosen by size, so each message has about 256 KiB of leaves: 131072 of the
    // two-octet leaf, 37449 of the seven-octet one.
    Bytes in = getWithFilter(andTree(leaf, (256 * 1024) / (long)leaf.size()));
    Decode d(in);
    EXPECT_EQ(d.run([] { aPEIMSG(); }), codec(18)) << name << ", " << in.size() << " octets";
    EXPECT_LE(aaspent(), QZC_DECODE_FACTOR * in.size()) << name;
    d.release();
    EXPECT_EQ(aagetplist(), nullptr) << name;
  }
}

TEST(Budget, EachDecodeHasABudgetOfItsOwn) {
  // A message that costs nearly its whole budget, decoded twice in turn: the
  // second decode's count starts afresh.
  long leaves = (QZC_DECODE_FLOOR * 3L / 4) / (long)(sizeof(PEICMISFilter) + 32);
  // The number of leaves aims at three quarters of the floor, counting one filter record and 32
  // octets more for each. It follows the size of PEICMISFilter when that record changes.
  Bytes in = getWithFilter(andTree(hex("A9 00"), leaves));
  for (int round = 0; round < 2; round++) {
    Decode d(in);
    PEIMSG* m = nullptr;
    ASSERT_EQ(d.run([&] { m = aPEIMSG(); }), 0) << "round " << round;
    ASSERT_NE(m, nullptr);
    // More than half the floor in each round is what gives the test its force: if the count ran on
    // from the first decode, the second would pass the floor.
    EXPECT_GT(aaspent(), (size_t)QZC_DECODE_FLOOR / 2);
    EXPECT_LE(aaspent(), (size_t)QZC_DECODE_FLOOR);
  }
}

TEST(Budget, LargeValuesDecodeWhole) {
  // Long values cost about their size: a message of 2 MiB of them is read.
  Bytes value(2 * 1024 * 1024, 'x');
  Bytes in = getResultWithValue(tlv("04", value));
  Decode d(in);
  PEIMSG* m = nullptr;
  ASSERT_EQ(d.run([&] { m = aPEIMSG(); }), 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->v.cmisGetResult->attributeList.v[0]->attributeValue.v.sstring.length, (int32_t)value.size());
  // Two times the message is a tight bound: the string may be stored about once more than it was
  // sent, and the records around it hardly count.
  EXPECT_LE(aaspent(), 2 * in.size());
}

// ---- writers ---------------------------------------------------------------------

TEST(Writers, ListsPastTheirArraysAndUnknownChoices) {
  PEIObjectClass cls{};
  cls.t = 0x4001;
  PEIGetArgument get{};
  get.m = 0x40;
  get.baseManagedObjectClass = &cls;
  get.baseManagedObjectInstance.t = 0x4003;
  // Only the count is set, one past the 128 ids the reader accepts. The writer has to refuse it
  // before it walks the array.
  get.attributeIdList.n = 129;
  PEIMSG m{};
  // The choice value carries the class and number of the tag: 0x4003 is context tag 3, sent as A3,
  // and 0x4011 below is context tag 17, sent as B1.
  m.t = 0x4003;
  m.v.cmisGetRequest = get;
  // 4096 octets are far more than these records need, so a full buffer (code 26) cannot hide the
  // code expected.
  Bytes out;
  EXPECT_EQ(encode(&out, 4096, [&] { return fPEIMSG(&m); }), codec(8));

  PEIGetNextPDU next{};
  next.variable_bindings.n = 65;
  m.t = 0x4011;
  m.v.getNextPDU = &next;
  EXPECT_EQ(encode(&out, 4096, [&] { return fPEIMSG(&m); }), codec(8));

  // Context tag 15 names no alternative. Writing it is code 31, while the reader answers the same
  // tag (AF 00) with 0 and a null record.
  m.t = 0x400F;
  EXPECT_EQ(encode(&out, 4096, [&] { return fPEIMSG(&m); }), codec(31));

  PSERVERObjectInstance inst{};
  inst.t = 0x4002;
  inst.v.distinguishedName.n = 17;
  EXPECT_EQ(encode(&out, 4096, [&] { return fPSERVERObjectInstance(&inst); }), codec(8));
  PSERVERRelativeDistinguishedName rdn{};
  rdn.n = 7;
  EXPECT_EQ(encode(&out, 4096, [&] { return fPSERVERRelativeDistinguishedName(&rdn); }), codec(8));

  PEIVarBind b{};
  b.name = objid{2, {1, 3}};
  // 0x2005 stands for application tag 5, the choice that the reader refuses with code 7 in the
  // table of bad messages.
  b.ovalue.t = 0x2005;
  EXPECT_EQ(encode(&out, 4096, [&] { return fPEIVarBind(&b); }), codec(31));
}

}  // namespace
