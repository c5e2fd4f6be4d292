// Round trips driven by the module tables themselves: a generator fills the
// records of every type at their limits (full arrays or empty lists, longest
// strings, extreme integers and counters, 64-arc identifiers under arc 2,
// every alternative of each CHOICE), the writer encodes them, and the reader
// must give back the same values and the same presence masks.
#include <gtest/gtest.h>

#include <qzc_asn_table.h>
#include <qzc_pei.h>

#include "codec_fixture.h"
#include "table_records.h"

using namespace codectest;
using namespace qzc::asn;

namespace {

struct Named {
  const char* name;
  const Type* type;
};

#define QZC_NAMED(T, form) {#T, &qzc::asn::tables::T_##T},
const Named kTypes[] = {QZC_PSERVER_TYPES(QZC_NAMED) QZC_PEI_TYPES(QZC_NAMED)};

void PrintTo(const Named& n, std::ostream* os) { *os << n.name; }

class RoundTrip : public testing::TestWithParam<Named> {};

TEST_P(RoundTrip, EveryRecordAtItsLimitsReadsBackTheSame) {
  const Type* t = GetParam().type;
  unsigned seeds = std::max<unsigned>(12, t->nfields + 2);
  for (bool full : {true, false}) {
    for (unsigned seed = 0; seed < seeds; seed++) {
      Generator gen(full, seed);
      void* rec = gen.alloc(t->size);
      gen.fill(t, rec, 0);
      Bytes out;
      int rc = encode(&out, 16 << 20, [&] {
        int n = writeValue(t, rec);
        return needsWrapper(t) ? addid(0xA0, 0, n) : n;
      });
      ASSERT_EQ(rc, 0) << (full ? "full" : "empty") << " seed " << seed;
      Decode d(out);
      void* back = nullptr;
      int end = -1;
      rc = d.run([&] {
        if (needsWrapper(t)) getid(0x80, 0);
        ASSERT_TRUE(readValue(t, &back, true));
        end = gettype();
      });
      ASSERT_EQ(rc, 0) << (full ? "full" : "empty") << " seed " << seed << ": " << toHex(Bytes(out.begin(), out.begin() + std::min<size_t>(out.size(), 64)));
      EXPECT_EQ(end, 0) << "octets left after the value";
      std::string diff = differ(t, rec, back, GetParam().name);
      EXPECT_EQ(diff, "") << (full ? "full" : "empty") << " seed " << seed;
      if (!diff.empty()) return;
    }
  }
}

// The comparison itself must see a changed value, a changed mask and a
// changed choice, or the round trips above would prove nothing.
TEST(RoundTripCheck, ADifferenceIsSeen) {
  const Type* t = &qzc::asn::tables::T_PEIMSG;
  Generator gen(true, 4);  // [4]: a get result with 128 attributes
  auto* a = static_cast<PEIMSG*>(gen.alloc(t->size));
  gen.fill(t, a, 0);
  ASSERT_EQ(a->t, 0x4004);
  Generator again(true, 4);
  auto* b = static_cast<PEIMSG*>(again.alloc(t->size));
  again.fill(t, b, 0);
  EXPECT_EQ(differ(t, a, b, "m"), "");
  PEIAttribute* last = b->v.cmisGetResult->attributeList.v[127];
  PEIAttribute saved = *last;
  last->attributeValue.t ^= 1;
  EXPECT_NE(differ(t, a, b, "m"), "");
  *last = saved;
  b->v.cmisGetResult->m &= ~0x04;
  EXPECT_NE(differ(t, a, b, "m"), "");
}

INSTANTIATE_TEST_SUITE_P(Tables, RoundTrip, testing::ValuesIn(kTypes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
