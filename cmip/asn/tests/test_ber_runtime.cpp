// The BER runtime on its own: what each reader makes of given octets, what
// each writer puts out, and the codes of what they refuse.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

#include "codec_fixture.h"
#include "planted.h"
#include "qztest.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__ in a build with the address sanitizer. heapInUse below picks
// its way of counting by this macro.
#define QZC_TEST_ASAN 1
// The sanitizer's allocator, which stands in for malloc's, counts its own.
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

using namespace codectest;

namespace {

std::string caseName(size_t index, const char* name) {
  std::string n = std::to_string(index) + "_";
  for (const char* p = name; *p; p++) n += isalnum((unsigned char)*p) ? *p : '_';
  return n;
}

// Reads one element by gettype and the reader given; the value as text.
struct ReadCase {
  const char* name;
  const char* in;
  // Runs inside the decode, after gettype has taken the identifier and length, so it deals with
  // the content alone.
  std::function<std::string()> read;
  std::string want;  // value, or "" when a code is expected
  int code;
};

// A codec error leaves the lambda before got is assigned, so the text stays empty and rc holds the
// code. The text is a copy, made while d still exists, so nothing returned points into the input
// or the pool.
std::string readElement(const Bytes& in, const std::function<std::string()>& f, int* rc) {
  Decode d(in);
  std::string got;
  *rc = d.run([&] {
    // Opens the element. The get functions work on the element that was opened last, so this call
    // has to come first.
    gettype();
    got = f();
  });
  return got;
}

std::string i16() {
  int16_t v = 0;
  getint(&v);
  return std::to_string(v);
}
// The same element can pass here and fail in i16, since the limit is the target's width: three
// octets of content are code 1 for 16 bits, five are code 1 for 32.
std::string i32() {
  int32_t v = 0;
  getlong(&v);
  return std::to_string(v);
}
// An unsigned value with its top bit set needs a leading 00, so 2^32-1 comes in five octets and is
// accepted. Four octets FF FF FF FE are taken as the unsigned 4294967294. Five octets that start
// with anything but 00 do not fit.
std::string u32() {
  uint32_t v = 0;
  getulong(&v);
  return std::to_string(v);
}
std::string real() {
  // No row expects -7, so a reader that returned without storing a value would show up.
  double v = -7;
  getdouble(&v);
  // The C library may print a NaN with a sign, so it gets one fixed text.
  if (std::isnan(v)) return "nan";
  char b[64];
  // 17 significant digits tell any two doubles apart, and the format keeps the sign of minus zero
  // ("-0").
  snprintf(b, sizeof b, "%.17g", v);
  return b;
}
std::string octv() {
  octstgv v;
  getoctv(&v);
  // Built from pointer and length, so a zero octet in the value does not end the text.
  return std::string(reinterpret_cast<char*>(v.value), (size_t)v.length);
}
std::string oid() {
  objid v;
  // 64 is the number of arcs the fixed array of objid holds; more than that is code 10.
  getobj(64, &v);
  std::string s;
  // Arcs are stored in signed 32-bit fields. Without the cast 4294967295 would print as -1.
  for (int i = 0; i < v.length; i++) s += (i ? "." : "") + std::to_string((uint32_t)v.id[i]);
  return s;
}
// The same text as oid() gives, read by the other reader into a record that points to its arcs, so
// a row for each reader can expect the same string.
std::string oidv() {
  objidv v;
  getobjv(&v);
  std::string s;
  for (int i = 0; i < v.length; i++) s += (i ? "." : "") + std::to_string((uint32_t)v.id[i]);
  return s;
}
std::string bitv() {
  bits v;
  getbitv(&v);
  // The number of unused bits, a colon, then the data octets. Segments 00 A0 and 04 B0 give "4:A0
  // B0": the count is the last segment's, and an earlier segment with unused bits is code 23.
  return std::to_string(v.residue) + ":" + toHex(Bytes(v.v.data, v.v.data + v.v.length));
}
std::string utc() {
  atime t{};
  getutc(&t);
  char b[96];
  // The raw fields are printed, so the month counts from 0 (December is 11) and the year is the
  // two digits sent (99).
  snprintf(b, sizeof b, "%d-%d-%d %d:%d:%d ofs %d:%d utc %d", t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min,
           t.tm_sec, t.ofs_hour, t.ofs_min, t.utc);
  return b;
}
std::string gen() {
  atime t{};
  gettime(&t);
  char b[96];
  // Here the year is whole (2026). A fraction belongs to the last unit given: an hour 00 with .5
  // becomes minute 30, and seconds with .5 become 500 in tm_msec.
  snprintf(b, sizeof b, "%d-%d-%d %d:%d:%d.%d utc %d", t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
           t.tm_msec, t.utc);
  return b;
}
std::string ocs4() {
  octstgN<4> v;
  // The reader is declared for the general octstg, so the first argument has to name the real
  // capacity of the array passed. A larger number would let it write past v.
  getocts(4, reinterpret_cast<octstg*>(&v));
  return std::string(reinterpret_cast<char*>(v.value), (size_t)v.length);
}

// A real is an information octet, the exponent and the mantissa. The 1.0 row has 01 (base 2, one
// exponent octet), C9 = -55 and a mantissa of 2^55, whose product is 1. F1 01 08 sets base 16 and
// scale 3: 8 / 2^3 * 16 = 16. 21 02 03 is 3 * 10^2 = 300. For the hour with 17 fraction digits,
// .1234 of 60 minutes is 7.4, hence minute 7. Rows with a code leave the wanted text empty, since
// it is not compared.
const ReadCase kReads[] = {
    {"int 5", "02 01 05", i16, "5", 0},
    {"int -129", "02 02 FF 7F", i16, "-129", 0},
    {"int of 3 octets into 16 bits", "02 03 01 00 00", i16, "", 1},
    {"empty int", "02 00", i16, "", 1},
    {"constructed int", "22 03 02 01 05", i16, "", 20},
    {"long 0x12345678", "02 04 12 34 56 78", i32, "305419896", 0},
    {"long of 5 octets", "02 05 00 FF FF FF FF", i32, "", 1},
    {"counter 2^32-1 with its leading 00", "02 05 00 FF FF FF FF", u32, "4294967295", 0},
    {"counter below 2^31 keeps its bytes", "02 04 7F FF FF FF", u32, "2147483647", 0},
    {"counter sent as a negative 32-bit", "02 04 FF FF FF FE", u32, "4294967294", 0},
    {"counter of 5 octets without 00", "02 05 01 00 00 00 00", u32, "", 1},
    {"counter of 6 octets", "02 06 00 00 FF FF FF FF", u32, "", 1},
    {"real empty is 0", "09 00", real, "0", 0},
    // The runtime's own form, as its writers send it.
    {"real 0.0 as written", "09 02 01 00", real, "0", 0},
    {"real 1.0 as written", "09 0A 01 C9 00 80 00 00 00 00 00 00", real, "1", 0},
    {"real -1.0 as written", "09 0A 01 C9 FF 80 00 00 00 00 00 00", real, "-1", 0},
    {"real short mantissa", "09 03 01 00 03", real, "3", 0},
    {"real short negative mantissa", "09 03 01 00 FD", real, "-3", 0},
    {"real long mantissa", "09 0C 01 00 00 00 00 00 00 00 00 00 00 01", real, "1", 0},
    {"real no exponent octets", "09 02 00 05", real, "5", 0},
    {"real two exponent octets", "09 04 02 01 00 01", real, "1.157920892373162e+77", 0},
    {"real base 8", "09 03 11 01 01", real, "8", 0},
    {"real base 10", "09 03 21 02 03", real, "300", 0},
    {"real base 10 negative exponent", "09 03 21 FF 05", real, "0.5", 0},
    {"real base 16", "09 03 31 01 01", real, "16", 0},
    {"real scale 2", "09 03 81 00 06", real, "1.5", 0},
    {"real scale 3 base 16", "09 03 F1 01 08", real, "16", 0},
    {"real largest exponent", "09 06 04 7F FF FF FF 01", real, "inf", 0},
    {"real smallest exponent", "09 06 04 80 00 00 00 01", real, "0", 0},
    {"real exponent of 5 octets", "09 07 05 00 00 00 00 01 01", real, "", 1},
    {"real exponent past the content", "09 02 03 00", real, "", 1},
    {"real information octet alone", "09 01 01", real, "", 1},
    // One octet each for what that form has no place for.
    {"real +inf", "09 01 40", real, "inf", 0},
    {"real -inf", "09 01 41", real, "-inf", 0},
    {"real NaN", "09 01 42", real, "nan", 0},
    {"real minus zero", "09 01 43", real, "-0", 0},
    {"real constructed", "29 00", real, "", 20},
    {"octets, three segments, one nested", "24 80 04 02 61 62 24 04 04 02 63 64 04 01 65 00 00", octv, "abcde", 0},
    {"octets, segment tagged INTEGER", "24 04 02 02 61 62", octv, "", 22},
    {"octets indefinite but primitive", "04 80 61 00 00", octv, "", 16},
    {"bounded 4 on 5 octets", "04 05 61 62 63 64 65", ocs4, "", 1},
    {"bounded 4 on 4 octets", "04 04 61 62 63 64", ocs4, "abcd", 0},
    {"bits primitive", "03 03 03 A0 F8", bitv, "3:A0 F8", 0},
    {"bits empty", "03 00", bitv, "", 1},
    {"bits unused count without data", "03 01 03", bitv, "", 1},
    {"bits only the unused octet", "03 01 00", bitv, "0:", 0},
    {"bits constructed", "23 80 03 02 00 A0 03 02 04 B0 00 00", bitv, "4:A0 B0", 0},
    {"bits segment after unused bits", "23 08 03 02 03 A0 03 02 00 B0", bitv, "", 23},
    {"bits segment not a bit string", "23 04 04 02 00 A0", bitv, "", 21},
    {"oid 1.3.6.1", "06 03 2B 06 01", oid, "1.3.6.1", 0},
    {"oid 2.999", "06 02 88 37", oid, "2.999", 0},
    {"oidv 2.999", "06 02 88 37", oidv, "2.999", 0},
    {"oidv 2.48", "06 02 81 00", oidv, "2.48", 0},
    // The first octet reads as it does in getobj: no first arc above 2.
    {"oidv 2.47.1", "06 02 7F 01", oidv, "2.47.1", 0},
    {"oidv 1.39", "06 01 4F", oidv, "1.39", 0},
    {"oid arc 2^32-1", "06 06 2B 8F FF FF FF 7F", oid, "1.3.4294967295", 0},
    {"oid arc above 2^32-1", "06 06 2B 90 80 80 80 00", oid, "", 12},
    {"oidv arc above 2^32-1", "06 06 2B 90 80 80 80 00", oidv, "", 12},
    {"oid empty", "06 00", oid, "", 11},
    {"oidv empty", "06 00", oidv, "", 11},
    {"oid ends inside an arc", "06 02 2B 86", oid, "", 11},
    {"oid constructed", "26 00", oid, "", 20},
    // A subidentifier is written in its fewest octets: a leading 0x80 pads it.
    {"oid arc with a leading 0x80 octet", "06 03 2B 80 01", oid, "", 11},
    {"oidv arc with a leading 0x80 octet", "06 03 2B 80 01", oidv, "", 11},
    {"oid first subidentifier padded", "06 03 80 2B 06", oid, "", 11},
    // Runs of one-octet arcs longer than eight, cut by longer arcs anywhere.
    {"oid run of nine, a long arc, run of eight", "06 14 2B 01 02 03 04 05 06 07 08 09 81 00 01 02 03 04 05 06 07 08",
     oid, "1.3.1.2.3.4.5.6.7.8.9.128.1.2.3.4.5.6.7.8", 0},
    {"oidv run of nine, a long arc, run of eight", "06 14 2B 01 02 03 04 05 06 07 08 09 81 00 01 02 03 04 05 06 07 08",
     oidv, "1.3.1.2.3.4.5.6.7.8.9.128.1.2.3.4.5.6.7.8", 0},
    {"oid long arc eighth in a run", "06 0B 2B 01 02 03 04 05 06 07 88 00 09", oid, "1.3.1.2.3.4.5.6.7.1024.9", 0},
    {"oid padded arc after a run of eight", "06 0B 2B 01 02 03 04 05 06 07 08 80 01", oid, "", 11},
    {"oid run ends inside an arc", "06 0A 2B 01 02 03 04 05 06 07 08 86", oid, "", 11},
    {"oidv first subidentifier padded", "06 03 80 2B 06", oidv, "", 11},
    {"utc last minute of 99", "17 0B 39 39 31 32 33 31 32 33 35 39 5A", utc, "99-11-31 23:59:0 ofs 0:0 utc 1", 0},
    {"utc seconds and +0130", "17 11 39 39 31 32 33 31 32 33 35 39 35 39 2B 30 31 33 30", utc,
     "99-11-31 23:59:59 ofs 1:30 utc 1", 0},
    {"utc without zone", "17 0A 39 39 31 32 33 31 32 33 35 39", utc, "", 13},
    {"utc empty", "17 00", utc, "", 1},
    {"gen hour with .5", "18 0C 32 30 32 36 31 32 33 31 30 30 2E 35", gen, "2026-11-31 0:30:0.0 utc 0", 0},
    {"gen hour with .25", "18 0D 32 30 32 36 31 32 33 31 30 30 2E 32 35", gen, "2026-11-31 0:15:0.0 utc 0", 0},
    {"gen full with .5Z", "18 11 32 30 32 36 31 32 33 31 32 33 35 39 35 39 2E 35 5A", gen,
     "2026-11-31 23:59:59.500 utc 1", 0},
    {"gen hour fraction then X", "18 0D 32 30 32 36 31 32 33 31 30 30 2E 35 58", gen, "", 11},
    {"gen without hour", "18 08 32 30 32 36 31 32 33 31", gen, "", 13},
    {"gen empty", "18 00", gen, "", 13},
    // 17 fraction digits: only the first four count.
    {"gen hour with 17 fraction digits",
     "18 1C 32 30 32 36 31 32 33 31 30 30 2E 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37", gen,
     "2026-11-31 0:7:0.0 utc 0", 0},
    {"gen seconds with 17 fraction digits",
     "18 20 32 30 32 36 31 32 33 31 32 33 35 39 35 39 2E 39 39 39 39 39 39 39 39 39 39 39 39 39 39 39 39 39",
     gen, "2026-11-31 23:59:59.999 utc 0", 0},
    {"length 84 with four octets", "04 84 00 00 00 02 61 62", octv, "ab", 0},
    {"length 85", "04 85 00 00 00 00 02 61 62", octv, "", 25},
    {"length past the input", "04 05 61 62", octv, "", 16},
    {"length octets cut short", "04 82 01", octv, "", 16},
};

// Prints the row's name in a failure instead of the bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class Reads : public testing::TestWithParam<ReadCase> {};

TEST_P(Reads, GiveTheValueOrTheCode) {
  const ReadCase& c = GetParam();
  int rc = 0;
  std::string got = readElement(hex(c.in), c.read, &rc);
  if (c.code) {
    // The code is seen in three places: iparms[0] holds the bare number, while the returned value
    // and QZc_ostrel_error both hold the mapped one.
    EXPECT_EQ(rc, codec(c.code)) << "got " << got;
    EXPECT_EQ(iparms[0], c.code);
    EXPECT_EQ(QZc_ostrel_error, codec(c.code));
  } else {
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(got, c.want);
  }
}

INSTANTIATE_TEST_SUITE_P(Runtime, Reads, testing::ValuesIn(kReads), [](const auto& info) {
  return caseName(info.index, info.param.name);
});

TEST(Levels, EmptyInputEndsAtOnce) {
  Decode d(Bytes{});
  // Both start at values the test does not expect, so each must have been set by its call: getid
  // says -1 for absent, and gettype says 0 when nothing is left.
  int type = -1, id = 0;
  EXPECT_EQ(d.run([&] {
              id = getid(0, 2);
              type = gettype();
            }),
            0);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(id, -1);
}

TEST(Levels, DefiniteAndIndefiniteSequenceReadAlike) {
  for (auto [in, end] : {std::pair{"30 03 02 01 05", 1}, std::pair{"30 80 02 01 05 00 00", 2}}) {
    Decode d(hex(in));
    int16_t v = 0;
    int got = 0;
    ASSERT_EQ(d.run([&] {
                // ASSERT_EQ returns from the lambda only. The test goes on, and the checks after
                // the run would then fail as well. The type of a SEQUENCE is 0x10, without the
                // constructed bit of the octet 30.
                ASSERT_EQ(gettype(), 0x10);
                ASSERT_EQ(gettype(), 2);
                getint(&v);
                // The result tells the form of the level that ended: 1 for a definite length, 2
                // for an indefinite one whose 00 00 was taken. In both cases the level is closed,
                // which aalevel() confirms below.
                got = chkend();
              }),
              0)
        << in;
    EXPECT_EQ(v, 5);
    EXPECT_EQ(got, end) << in;
    EXPECT_EQ(aalevel(), 0);
  }
}

TEST(Levels, GetidAtTheEndOfAnIndefiniteLevelFindsNothing) {
  // getid only looks: at the end-of-contents octets it says absent and
  // leaves them, and the level, to chkend.
  Decode d(hex("30 80 00 00"));
  int id = 0, end = 0, level = -1;
  ASSERT_EQ(d.run([&] {
              ASSERT_EQ(gettype(), 0x10);
              id = getid(0, 2);
              // Read between getid and chkend, so it shows that looking did not close the level; 1
              // is the SEQUENCE still open.
              level = aalevel();
              end = chkend();
            }),
            0);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(level, 1);
  EXPECT_EQ(end, 2);
  EXPECT_EQ(aalevel(), 0);
}

TEST(Levels, NonZeroAfterZeroWhereEndOfContentsIsDue) {
  // After the INTEGER a first 00 promises the end of the level, but the second octet is 01. That
  // is code 11 and not an element with tag 0.
  Decode d(hex("30 80 02 01 05 00 01"));
  EXPECT_EQ(d.run([] {
              gettype();
              gettype();
              int16_t v;
              getint(&v);
              chkend();
            }),
            codec(11));
}

TEST(Levels, HighTagForms) {
  {
    // 31 in five octets: getid takes it.
    Decode d(hex("1F 80 80 80 80 1F 00"));
    int len = 0;
    // The result is the length of the element found, here 0, which differs from the -1 that means
    // absent.
    EXPECT_EQ(d.run([&] { len = getid(0, 31); }), 0);
    EXPECT_EQ(len, 0);
  }
  {
    Decode d(hex("1F 80 80 80 80 80 1F 00"));
    EXPECT_EQ(d.run([] { getid(0, 31); }), codec(24));
  }
  {
    Decode d(hex("1F 80 80 80 1F 00"));
    // gettype has a tighter limit than getid: four octets of tag number are too many for it, while
    // getid took five above and refused six.
    EXPECT_EQ(d.run([] { gettype(); }), codec(24));
  }
}

TEST(Levels, LengthPastItsEnclosingLevel) {
  // The SEQUENCE has room for 3 octets and the string inside claims 5. All 5 are present in the
  // input, so it is the enclosing level, not the end of the input, that gives code 16.
  Decode d(hex("30 03 04 05 61 62 63 64 65"));
  EXPECT_EQ(d.run([] {
              gettype();
              gettype();
            }),
            codec(16));
}

TEST(Levels, NestingPastTheStackIsRefused) {
  // 600 nested indefinite SEQUENCEs: level 512 is one too many.
  Bytes in = repeat(hex("30 80"), 600) + repeat(hex("00 00"), 600);
  Decode d(in);
  EXPECT_EQ(d.run([] {
              gettype();
              // gettype opened the first level; aaskip goes through what is inside it and opens
              // the nested levels on its way, until there is no place left for one.
              aaskip();
            }),
            codec(17));
}

TEST(Levels, DeepNestingIsNotedOnceTheWarningLevelIsPassed) {
  // /tmp is this test's own (the isolation mounts a fresh one).
  unlink("/tmp/testFilter.out");
  // 451 openings with as many ends, so the message is valid and the notes are the one effect of
  // its depth.
  Bytes in = repeat(hex("30 80"), 451) + repeat(hex("00 00"), 451);
  Decode d(in);
  EXPECT_EQ(d.run([] {
              gettype();
              aaskip();
            }),
            0);
  FILE* f = fopen("/tmp/testFilter.out", "r");
  // An ASSERT, because fgets below must not be given a null pointer.
  ASSERT_NE(f, nullptr);
  char line[128] = {};
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "You have exceeded the current max nesting level.\n");
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "Level is now at 450\n");
  fclose(f);
  struct stat st;
  ASSERT_EQ(stat("/tmp/testFilter.out", &st), 0);
  // Only the owner may read or write the notes file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  unlink("/tmp/testFilter.out");
}

// The levels noted are the levels opened, whatever form their lengths take:
// the reader's short way with a one-octet definite length must note a
// level at the noted depth as its full way does.
TEST(Levels, DeepLevelsAreNotedInEitherLengthForm) {
  // Opens exactly the given number of levels, closes none, and counts the notes about them. The
  // file is removed before and after, so the count belongs to this one input.
  auto notedLevels = [](const Bytes& in, int levels) {
    unlink("/tmp/testFilter.out");
    Decode d(in);
    EXPECT_EQ(d.run([&] {
                for (int i = 0; i < levels; ++i) gettype();
              }),
              0);
    FILE* f = fopen("/tmp/testFilter.out", "r");
    int noted = 0;
    char line[128];
    // A missing file counts as no notes.
    while (f && fgets(line, sizeof line, f))
      if (strncmp(line, "Level is now at ", 16) == 0) ++noted;
    if (f) fclose(f);
    unlink("/tmp/testFilter.out");
    return noted;
  };
  // Levels 1 to 440 indefinite, then 30 more, the inner ones definite with
  // one-octet lengths, or indefinite alike.
  const int outer = 440, inner = 30;
  // The innermost element is an empty string, so that even the last SEQUENCE has content. The loop
  // that counts stops at that SEQUENCE and never reads the string.
  Bytes definite = hex("04 00"), indefinite = hex("04 00");
  for (int i = 0; i < inner; ++i) {
    // One length octet is enough: the content grows by 2 octets a round from 2 and is at most 60
    // here, below the 128 that would need the long form.
    definite = hex("30") + Bytes{(unsigned char)definite.size()} + definite;
    indefinite = hex("30 80") + indefinite + hex("00 00");
  }
  const Bytes head = repeat(hex("30 80"), outer), tail = repeat(hex("00 00"), outer);
  const int fromIndefinite = notedLevels(head + indefinite + tail, outer + inner);
  const int fromDefinite = notedLevels(head + definite + tail, outer + inner);
  // Both ends count: with notes from level 450 on, as the test above expects, levels 450 to 470
  // make 21 notes.
  EXPECT_EQ(fromIndefinite, outer + inner - QZC_NOTED_LEVEL + 1);
  EXPECT_EQ(fromDefinite, fromIndefinite);
}

// End-of-contents octets belong to an indefinite level only: inside a
// definite one, 00 00 (or a constructed universal 0) is refused with code
// 11 by a look at the next element, as by the full reader, never taken for
// an element of its own.
TEST(Levels, EndOfContentsInsideADefiniteLevelIsRefused) {
  struct Case {
    const char* in;
    int ints;  // INTEGERs read before it
  };
  // In each input 02 00 follows inside the definite length, so the level is not at its end when
  // the zeros are met. The third input has 20 00, the constructed form of universal tag 0.
  for (const Case& c : {Case{"30 04 00 00 02 00", 0}, Case{"30 07 02 01 05 00 00 02 00", 1},
                        Case{"30 04 20 00 02 00", 0}}) {
    for (bool peek : {true, false}) {
      SCOPED_TRACE(std::string(c.in) + (peek ? " (aapeek)" : " (aamatch)"));
      Decode d(hex(c.in));
      EXPECT_EQ(d.run([&] {
                  ASSERT_EQ(gettype(), 0x10);
                  // The elements before the zeros are read in full, so that the look ahead starts
                  // exactly at them.
                  for (int i = 0; i < c.ints; ++i) {
                    int16_t v;
                    ASSERT_EQ(gettype(), 2);
                    getint(&v);
                  }
                  if (peek)
                    aapeek();
                  else
                    aamatch(0);
                }),
                codec(11));
    }
  }
}

TEST(Levels, DeepNestingDiagnosticFollowsNoLink) {
  unlink("/tmp/testFilter.out");
  unlink("/tmp/victim");
  // The target does not exist, so an open that followed the link and created the file would make
  // it appear.
  ASSERT_EQ(symlink("/tmp/victim", "/tmp/testFilter.out"), 0);
  Bytes in = repeat(hex("30 80"), 451) + repeat(hex("00 00"), 451);
  Decode d(in);
  // The decode still returns 0: notes that cannot be written are no codec error.
  EXPECT_EQ(d.run([] {
              gettype();
              aaskip();
            }),
            0);
  struct stat st;
  EXPECT_NE(stat("/tmp/victim", &st), 0) << "the diagnostic followed the link";
  unlink("/tmp/testFilter.out");
}

// The notes' writer keeps their file within its size for every process that
// decodes, whichever process wrote to it before.
class DeepNotes : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override {
    clear();
    // The bound belongs to the process and not to the fixture. Without this call the small sizes
    // set by one test would hold for the tests after it.
    aanotesbound(1L << 20, 1);
  }
  void clear() {
    // unlink removes a link itself and leaves its target alone, so this also clears what the link
    // tests put there. Names that do not exist are simply passed over.
    for (const char* suffix : {"", ".1", ".2", ".3"}) unlink((kPath + suffix).c_str());
    unlink(kVictim.c_str());
  }
  // One message whose 20 levels past the warning level are noted.
  void decodeDeep() {
    // The levels run from QZC_NOTED_LEVEL to QZC_NOTED_LEVEL + 19, which makes 20 notes.
    Bytes in = repeat(hex("30 80"), QZC_NOTED_LEVEL + 19) + repeat(hex("00 00"), QZC_NOTED_LEVEL + 19);
    Decode d(in);
    ASSERT_EQ(d.run([] {
                gettype();
                aaskip();
              }),
              0);
  }
  static long sizeOf(const std::string& p) {
    struct stat st {};
    // lstat measures a link and not what it points to. -1 means that nothing has this name, which
    // differs from an empty file of size 0.
    return lstat(p.c_str(), &st) == 0 ? (long)st.st_size : -1;
  }
  static void grow(const std::string& p, long bytes) {
    // Appends, and creates the file when there is none.
    FILE* f = fopen(p.c_str(), "a");
    ASSERT_NE(f, nullptr);
    fputs(std::string((size_t)bytes, 'n').c_str(), f);
    fclose(f);
  }
  const std::string kPath = "/tmp/testFilter.out";
  const std::string kVictim = "/tmp/notes-victim";
};

TEST_F(DeepNotes, TheFileIsTurnedOverAtItsSizeWithTheKeptGenerations) {
  // At most 4000 octets in the file, with two older ones kept as .1 and .2.
  aanotesbound(4000, 2);
  long largest = 0;
  for (int i = 0; i < 40; i++) {
    decodeDeep();
    largest = std::max(largest, sizeOf(kPath));
    // Notes of another process meanwhile count as this one's do.
    if (i == 20) grow(kPath, 3000);
  }
  EXPECT_LE(largest, 4000);
  // A file is turned over when the next note no longer fits, so it ends close to its bound; 300
  // octets are left as the slack for that note.
  EXPECT_GT(sizeOf(kPath + ".1"), 4000 - 300);
  EXPECT_LE(sizeOf(kPath + ".1"), 4000);
  EXPECT_LE(sizeOf(kPath + ".2"), 4000);
  EXPECT_GT(sizeOf(kPath + ".2"), 0);
  EXPECT_EQ(sizeOf(kPath + ".3"), -1);
  // Size 0: never turned over.
  clear();
  aanotesbound(0, 2);
  for (int i = 0; i < 40; i++) decodeDeep();
  // 40 decodes of 20 notes, each of more than 70 octets, make over 56000 octets in one file, far
  // past the 4000 of the first part.
  EXPECT_GT(sizeOf(kPath), 40 * 20 * 70);
  EXPECT_EQ(sizeOf(kPath + ".1"), -1);
}

TEST_F(DeepNotes, ARootLinkIsLeftAsItIsAndAnotherUsersFileMovedAside) {
  aanotesbound(1000, 1);
  // Four times the bound: if the size were taken through the link, the file would be due for
  // turning over.
  grow(kVictim, 4000);
  ASSERT_EQ(symlink(kVictim.c_str(), kPath.c_str()), 0);
  decodeDeep();
  struct stat st {};
  ASSERT_EQ(lstat(kPath.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was moved";
  EXPECT_EQ(sizeOf(kPath + ".1"), -1);
  EXPECT_EQ(sizeOf(kVictim), 4000) << "written through the link";
  ASSERT_EQ(unlink(kPath.c_str()), 0);

  // Another user's file is moved aside as it is, and the notes begun in a
  // file of the decoder's own.
  grow(kPath, 4000);
  // Giving a file to another user takes root's rights, so this test has to run as root; 65534 is
  // just an id that is not root's.
  ASSERT_EQ(chown(kPath.c_str(), 65534, 65534), 0);
  decodeDeep();
  EXPECT_EQ(sizeOf(qztest::movedAside(kPath)), 4000) << "another user's file was written or turned over";
  ASSERT_EQ(lstat(kPath.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_uid == 0);
  // clear() does not know the name a file is moved aside to, so the test removes it itself, along
  // with .1, before the next part plants a link there.
  for (const std::string& p : {qztest::movedAside(kPath), kPath + ".1"}) unlink(p.c_str());

  // A link planted as the older generation is replaced, never written
  // through.
  ASSERT_EQ(unlink(kPath.c_str()), 0);
  // Only 10 octets are left below the bound of 1000, so the first note turns the file over and
  // meets the link at .1.
  grow(kPath, 990);
  ASSERT_EQ(symlink(kVictim.c_str(), (kPath + ".1").c_str()), 0);
  decodeDeep();
  ASSERT_EQ(lstat((kPath + ".1").c_str(), &st), 0);
  // The older generation now has the name .1 as a plain file, and the victim keeps its 4000
  // octets: the name was replaced and the link not followed.
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(sizeOf(kVictim), 4000);
}

// The shared temporary directory: what a member of the station's group put
// by the notes' name before root's decoder notes anything is moved aside,
// never followed or written, and the notes go to root's own file.
TEST_F(DeepNotes, WhatAMemberPutByTheNameIsMovedAsideAndTheNotesWritten) {
  // The rest means something only where another member can put things into the directory, so the
  // test stops here if that is not so.
  ASSERT_TRUE(qztest::plantableDirectory("/tmp"));
  aanotesbound(1L << 20, 1);
  for (const qztest::PlantedThing& c : qztest::plantedThings()) {
    SCOPED_TRACE(c.what);
    // rm -rf removes whatever kind of thing the last round left at either name, a directory
    // included, so each round starts with both names free.
    qztest::runProgram({"/bin/rm", "-rf", kPath, qztest::movedAside(kPath)});
    ASSERT_EQ(0, qztest::plantAsMember(c, kPath));
    aanotesbound(1L << 20, 1);  // taken afresh by its name
    decodeDeep();
    EXPECT_TRUE(qztest::linkTargetsUntouched());
    // What was planted must still be there under the other name and of the same type, which shows
    // that it was moved and not deleted or rewritten.
    EXPECT_EQ(c.type, qztest::typeAt(qztest::movedAside(kPath)));
    struct stat st {};
    ASSERT_EQ(lstat(kPath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_uid == 0);
    EXPECT_NE(qztest::readRegular(kPath).find("max nesting level"), std::string::npos);
  }
  qztest::runProgram({"/bin/rm", "-rf", qztest::movedAside(kPath)});
}

TEST(Extensibility, BoundedStringIsCutWhenSwitchedOn) {
  aaextensibility = 1;
  int rc = 0;
  std::string got = readElement(hex("04 05 61 62 63 64 65"), ocs4, &rc);
  // Switched off before the checks, as the switch is global. Off, the same five octets are code 1
  // in the table of reads.
  aaextensibility = 0;
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(got, "abcd");
}

TEST(Objects, SixtyFiveArcsInSixtyFour) {
  // The first content octet 2B holds two arcs, so 64 octets of content (length 40 hex) already
  // make one arc more than the array holds.
  Bytes in = hex("06 40 2B") + repeat(hex("01"), 63);  // 1.3 then 63 more: 65 arcs
  objid v;
  std::memset(&v, 0xAB, sizeof v);
  Decode d(in);
  EXPECT_EQ(d.run([&] {
              gettype();
              getobj(64, &v);
            }),
            codec(10));
}

TEST(Dump, SequenceWithOneInteger) {
  Decode d(hex("30 03 02 01 05"));
  // display() writes to standard output. The capture has to start before the run and lasts until
  // the text is fetched below.
  testing::internal::CaptureStdout();
  EXPECT_EQ(d.run([] { display(); }), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nSEQUENCE (3):\n   INTEGER (1):\n      05 \n\n");
}

// ---- encoder --------------------------------------------------------------------

struct WriteCase {
  const char* name;
  // Returns the number of octets written, which a writer further out, such as addid, needs for its
  // length.
  std::function<int()> write;
  const char* want;
  int code;
};

// Static storage, so all zeros; used where only the size of the content matters.
unsigned char g200[200];
// Ten flags fill two octets from the top bit down: 10101010 and 11, giving AA C0 with 16 - 10 = 6
// bits unused.
const bool kTen[10] = {true, false, true, false, true, false, true, false, true, true};


// Integers take the fewest octets that keep the sign: 127 is 7F, but 128 needs 00 80. Reals carry
// a mantissa with the top bit of its seven octets set: 3.0 is 3 * 2^54 with exponent CA = -54. The
// first two arcs of an object identifier share one number, 40 times the first plus the second, so
// with 2 in front the largest second arc is 2^32-81, as 80 more gives 2^32-1.
const WriteCase kWrites[] = {
    {"int 0", [] { return addint(0); }, "00", 0},
    {"int 127", [] { return addint(127); }, "7F", 0},
    {"int 128", [] { return addint(128); }, "00 80", 0},
    {"int -128", [] { return addint(-128); }, "80", 0},
    {"int -129", [] { return addint(-129); }, "FF 7F", 0},
    {"long 0x12345678", [] { return addlong(0x12345678); }, "12 34 56 78", 0},
    {"counter 2^32-1", [] { return addulong(0xFFFFFFFFu); }, "00 FF FF FF FF", 0},
    {"counter 2^31", [] { return addulong(0x80000000u); }, "00 80 00 00 00", 0},
    {"counter below 2^31", [] { return addulong(0x7FFFFFFFu); }, "7F FF FF FF", 0},
    {"id around int 5", [] { return addid(0, 2, addint(5)); }, "02 01 05", 0},
    {"tag 31", [] { return addid(0x80, 31, 0); }, "9F 1F 00", 0},
    {"tag 200", [] { return addid(0x80, 200, 0); }, "9F 81 48 00", 0},
    {"empty sequence", [] { return addid(0x20, 16, 0); }, "30 00", 0},
    {"empty octets after a nested element",
     [] {
       // The buffer is filled from its end towards its start, so what is written first comes last:
       // the SEQUENCE is added before the string and stands after it. Callers add the last element
       // first and sum the lengths.
       int n = addid(0x20, 16, 0);
       return n + addid(0, 4, 0);
     },
     "04 00 30 00", 0},
    {"bits without data", [] { bits b{5, {0, nullptr}}; return addbitv(&b); }, "00", 0},
    {"ten flags", [] { return addbits(10, kTen); }, "06 AA C0", 0},
    {"real 0.0", [] { return adddouble(0.0); }, "01 00", 0},
    {"real 1.0", [] { return adddouble(1.0); }, "01 C9 00 80 00 00 00 00 00 00", 0},
    {"real -1.0", [] { return adddouble(-1.0); }, "01 C9 FF 80 00 00 00 00 00 00", 0},
    {"real 0.5", [] { return adddouble(0.5); }, "01 C8 00 80 00 00 00 00 00 00", 0},
    {"real 3.0", [] { return adddouble(3.0); }, "01 CA 00 C0 00 00 00 00 00 00", 0},
    {"real 256.0", [] { return adddouble(256.0); }, "01 D1 00 80 00 00 00 00 00 00", 0},
    {"real largest", [] { return adddouble(std::numeric_limits<double>::max()); }, "02 03 C8 00 FF FF FF FF FF FF F8",
     0},
    {"real smallest subnormal", [] { return adddouble(std::ldexp(1.0, -1074)); }, "02 FB 97 00 80 00 00 00 00 00 00",
     0},
    {"real minus zero", [] { return adddouble(-0.0); }, "43", 0},
    {"real +inf", [] { return adddouble(std::numeric_limits<double>::infinity()); }, "40", 0},
    {"real -inf", [] { return adddouble(-std::numeric_limits<double>::infinity()); }, "41", 0},
    {"real NaN", [] { return adddouble(std::nan("")); }, "42", 0},
    {"oid 1.3.6.1", [] { objid o{4, {1, 3, 6, 1}}; return addobj(&o); }, "2B 06 01", 0},
    {"oid 2.999", [] { objid o{2, {2, 999}}; return addobj(&o); }, "88 37", 0},
    {"oid of one-octet arcs around longer ones",
     [] {
       // The arcs lie on both sides of the 7-bit steps: 127 fits one octet (7F), 128 takes two (81
       // 00), 16383 is the last in two (FF 7F) and 16384 takes three (81 80 00).
       objid o{8, {1, 3, 127, 128, 1, 16383, 16384, 2}};
       return addobj(&o);
     },
     "2B 7F 81 00 01 FF 7F 81 80 00 02", 0},
    {"oid run of nine, a long arc, run of eight",
     [] {
       // The same arcs and octets as the run of nine in the table of reads, so the writer and the
       // readers are held to one form.
       objid o{20, {1, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 128, 1, 2, 3, 4, 5, 6, 7, 8}};
       return addobj(&o);
     },
     "2B 01 02 03 04 05 06 07 08 09 81 00 01 02 03 04 05 06 07 08", 0},
    {"oid 3.1", [] { objid o{2, {3, 1}}; return addobj(&o); }, "", 12},
    {"oid 1.40", [] { objid o{2, {1, 40}}; return addobj(&o); }, "", 12},
    {"oid of one arc", [] { objid o{1, {1}}; return addobj(&o); }, "", 12},
    {"oid of 65 arcs", [] { objid o{65, {1, 3}}; return addobj(&o); }, "", 10},
    {"oid 2.(2^32-81) is the last that fits", [] { objid o{2, {2, (int32_t)0xFFFFFFAFu}}; return addobj(&o); },
     "8F FF FF FF 7F", 0},
    {"oid 2.(2^32-80)", [] { objid o{2, {2, (int32_t)0xFFFFFFB0u}}; return addobj(&o); }, "", 12},
    {"oidv 2.48",
     [] {
       // 2 * 40 + 48 = 128, the first value of the leading pair that no longer fits one octet.
       int32_t arcs[] = {2, 48};
       objidv o{2, arcs};
       return addobjv(&o);
     },
     "81 00", 0},
    {"oidv 2.100.3",
     [] {
       // 2 * 40 + 100 = 180, which is 1 * 128 + 52, hence 81 34.
       int32_t arcs[] = {2, 100, 3};
       objidv o{3, arcs};
       return addobjv(&o);
     },
     "81 34 03", 0},
    {"utc Z",
     [] {
       // The fields come in the order seconds, minutes, hours, day, month from 0, year,
       // milliseconds, offset minutes, offset hours, zone flag. Month 11 is therefore written as
       // 12.
       atime t{59, 59, 23, 31, 11, 99, 0, 0, 0, 1};
       return addutc(&t);
     },
     "39 39 31 32 33 31 32 33 35 39 35 39 5A", 0},
    {"utc -0130",
     [] {
       // Hours and minutes of the offset carry the same sign: -1 and -30 together are written as
       // -0130.
       atime t{0, 0, 0, 1, 0, 5, 0, -30, -1, 1};
       return addutc(&t);
     },
     "30 35 30 31 30 31 30 30 30 30 30 30 2D 30 31 33 30", 0},
    {"utc mixed signs",
     [] {
       // Plus 30 minutes with minus 1 hour has no single sign to write, so it is refused with code
       // 14.
       atime t{0, 0, 0, 1, 0, 5, 0, 30, -1, 1};
       return addutc(&t);
     },
     "", 14},
    {"gen without zone",
     [] {
       // With the zone flag 0 no Z or offset is written, and the 500 milliseconds come out as .5
       // without trailing zeros.
       atime t{7, 6, 5, 4, 2, 2026, 500, 0, 0, 0};
       return addtime(&t);
     },
     "32 30 32 36 30 33 30 34 30 35 30 36 30 37 2E 35", 0},
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class Writes : public testing::TestWithParam<WriteCase> {};

TEST_P(Writes, GiveTheOctetsOrTheCode) {
  const WriteCase& c = GetParam();
  Bytes out;
  int rc = encode(&out, 1024, [&] {
    int n = c.write();
    return n;
  });
  if (c.code) {
    EXPECT_EQ(rc, codec(c.code));
    // After a refusal the output is not compared, so the rows with a code leave the wanted octets
    // empty.
    return;
  }
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(toHex(out), c.want);
}

INSTANTIATE_TEST_SUITE_P(Runtime, Writes, testing::ValuesIn(kWrites), [](const auto& info) {
  return caseName(info.index, info.param.name);
});

TEST(Writes, PrimitiveIdAround200Octets) {
  Bytes out;
  ASSERT_EQ(encode(&out, 512, [] { return addid(0x80, 5, addrawocts(g200, 200)); }), 0);
  // 200 is past 127, so the length takes the form 81 C8. The identifier stays 85, as the content
  // is raw octets.
  EXPECT_EQ(toHex(Bytes(out.begin(), out.begin() + 3)), "85 81 C8");
}

TEST(Writes, ConstructedIdAroundANestedElement) {
  Bytes out;
  // The inner header 04 81 C5 takes 3 octets, and with 197 of content that makes 200 again. The
  // caller passed 0x80 both times; addid itself sets the constructed bit, A5 instead of 85,
  // because the content is an element.
  ASSERT_EQ(encode(&out, 512, [] { return addid(0x80, 5, addid(0, 4, addrawocts(g200, 197))); }), 0);
  EXPECT_EQ(toHex(Bytes(out.begin(), out.begin() + 3)), "A5 81 C8");
}

TEST(Writes, LongStringsAreSegmentedFrom65535) {
  std::vector<unsigned char> data(65535, 'x');
  octstgv v{65535, data.data()};
  Bytes out;
  ASSERT_EQ(encode(&out, 70000, [&] { return addid(0, 4, addoctv(&v)); }), 0);
  // The outer length 01 00 03 is 65539: one segment of 65535 octets and its header 04 82 FF FF.
  // The outer header takes 5 octets more, which gives the total below.
  EXPECT_EQ(toHex(Bytes(out.begin(), out.begin() + 8)), "24 83 01 00 03 04 82 FF");
  EXPECT_EQ(out.size(), 65535u + 4 + 5);
  octstgv shorter{65534, data.data()};
  ASSERT_EQ(encode(&out, 70000, [&] { return addid(0, 4, addoctv(&shorter)); }), 0);
  // One octet less and the string goes out in the plain form, identifier 04, without segments.
  EXPECT_EQ(toHex(Bytes(out.begin(), out.begin() + 4)), "04 82 FF FE");
  // And the reader puts the segments back together.
  std::vector<unsigned char> big(200000);
  for (size_t i = 0; i < big.size(); i++) big[i] = (unsigned char)(i * 7);
  octstgv bigv{(int32_t)big.size(), big.data()};
  ASSERT_EQ(encode(&out, 300000, [&] { return addid(0, 4, addoctv(&bigv)); }), 0);
  Decode d(out);
  octstgv back{};
  ASSERT_EQ(d.run([&] {
              gettype();
              getoctv(&back);
            }),
            0);
  // An ASSERT, as memcmp below reads as many octets as the original has and would run past a
  // shorter result.
  ASSERT_EQ(back.length, bigv.length);
  EXPECT_EQ(std::memcmp(back.value, big.data(), big.size()), 0);
}

TEST(BitForms, FlagsAndWords) {
  {
    Decode d(hex("03 02 04 A0"));
    // Octets instead of bools, so that the test can fill them with 0x55 and see the exact value
    // stored: a set flag is written as FF.
    unsigned char flags[6];
    std::memset(flags, 0x55, sizeof flags);
    ASSERT_EQ(d.run([&] {
                gettype();
                getbits(6, reinterpret_cast<bool*>(flags));
              }),
              0);
    // Four bits: 1 0 1 0; the flags past them keep their values.
    EXPECT_EQ(toHex(Bytes(flags, flags + 6)), "FF 00 FF 00 55 55");
  }
  {
    Decode d(hex("03 02 00 A0"));
    // The string has eight bits and there is room for four flags, so the reader has to refuse it
    // rather than write past the array.
    bool flags[4];
    EXPECT_EQ(d.run([&] {
                gettype();
                getbits(4, flags);
              }),
              codec(1));
  }
  {
    Decode d(hex("03 03 00 34 12"));
    uint16_t w = 0;
    ASSERT_EQ(d.run([&] {
                gettype();
                getbitw(&w);
              }),
              0);
    // The first data octet is the low one: 34 12 reads as 0x1234.
    EXPECT_EQ(w, 0x1234);
  }
  {
    Decode d(hex("03 04 00 34 12 56"));
    uint16_t w = 0;
    EXPECT_EQ(d.run([&] {
                gettype();
                getbitw(&w);
              }),
              codec(1));
  }
  Bytes out;
  ASSERT_EQ(encode(&out, 16, [] { return addbitw(12, 0x0ABC); }), 0);
  // 16 - 12 = 4 bits are unused, and the low octet goes first, so 0x0ABC becomes BC 0A.
  EXPECT_EQ(toHex(out), "04 BC 0A");
}

TEST(External, PoolFormRoundTrips) {
  int32_t arcs[] = {2, 1000, 7};
  unsigned char data[] = {1, 2, 3};
  char desc[] = "descriptor";
  extv_type v{};
  v.ctxid = 9;
  v.id = objidv{3, arcs};
  v.objdesc = desc;
  // The choice of encoding is context tag 1, which is sent as 81 and read back as the same value.
  v.encoding = 0x4001;
  v.v.v.length = 3;
  v.v.v.data = data;
  Bytes out;
  ASSERT_EQ(encode(&out, 128, [&] { return addid(0x20, 8, addextv(&v)); }), 0);
  // The length 19 hex is 25: identifier 5 octets, context id 3, descriptor 12, encoding 5. The
  // first two arcs are joined as 2 * 40 + 1000 = 1080, written 88 38.
  EXPECT_EQ(toHex(out), "28 19 06 03 88 38 07 02 01 09 07 0A 64 65 73 63 72 69 70 74 6F 72 81 03 01 02 03");
  Decode d(out);
  extv_type back{};
  ASSERT_EQ(d.run([&] {
              gettype();
              getextv(&back);
            }),
            0);
  EXPECT_EQ(back.ctxid, 9);
  ASSERT_EQ(back.id.length, 3);
  EXPECT_EQ(back.id.id[1], 1000);
  EXPECT_STREQ(back.objdesc, "descriptor");
  EXPECT_EQ(back.encoding, 0x4001);
  EXPECT_EQ(toHex(Bytes(back.v.v.data, back.v.v.data + back.v.v.length)), "01 02 03");

  Decode none(hex("28 05 81 03 01 02 03"));
  ASSERT_EQ(none.run([&] {
              gettype();
              getextv(&back);
            }),
            0);
  // What the message leaves out is marked and not left as it was: back still held the values of
  // the decode before, so the reader must have set the length 0xFFFF, the -1 and the null itself.
  EXPECT_EQ(back.id.length, 0xFFFF);
  EXPECT_EQ(back.ctxid, -1);
  EXPECT_EQ(back.objdesc, nullptr);

  // Context tag 3 is none of the encodings, so the reader finds no value and gives code 15.
  Decode bad(hex("28 05 83 03 01 02 03"));
  EXPECT_EQ(bad.run([&] {
              gettype();
              getextv(&back);
            }),
            codec(15));

  // An indefinite EXTERNAL with nothing but its end, and one whose
  // single-ASN1-type encoding holds nothing but its own end (never its
  // end-of-contents octets taken as the value): no encoding, 15, in both
  // forms.
  for (const char* input : {"28 80 00 00", "28 80 06 01 02 A0 80 00 00 00 00"})
    for (bool pool : {true, false}) {
      // In the second input the first 00 00 ends the inner A0 and the second ends the EXTERNAL. A
      // reader that took the inner one as a value would return without an error.
      Decode empty(hex(input));
      ext_type fixed{};
      EXPECT_EQ(empty.run([&] {
                  gettype();
                  if (pool) getextv(&back);
                  else getext(&fixed);
                }),
                codec(15))
          << input << (pool ? " getextv" : " getext");
    }
}

TEST(InPlace, ConstructedStringsAreGatheredInTheInput) {
  {
    Decode d(hex("24 80 04 02 61 62 24 03 04 01 63 04 01 64 00 00"));
    std::string got;
    ASSERT_EQ(d.run([&] {
                gettype();
                // Joins the segments, nested ones included, where they lie in the input, so that
                // the reader after it gets one string. It has to come after gettype has opened the
                // element and before the value is read.
                aaadjoct();
                got = octv();
                // 0 means that nothing follows: the end-of-contents octets of the constructed form
                // are used up along with the string.
                EXPECT_EQ(gettype(), 0);
              }),
              0);
    EXPECT_EQ(got, "abcd");
  }
  {
    Decode d(hex("23 08 03 02 00 A0 03 02 04 B0"));
    std::string got;
    ASSERT_EQ(d.run([&] {
                gettype();
                aaadjbit();
                // Read as plain octets: after the joining the value is A0 B0, without the octets
                // that counted unused bits in each segment.
                got = octv();
              }),
              0);
    EXPECT_EQ(got, "\xA0\xB0");
  }
  {
    Decode d(hex("03 02 03 A0"));
    EXPECT_EQ(d.run([] {
                gettype();
                aaadjbit();
              }),
              codec(23));
  }
}

TEST(InPlace, ValuesAlreadyInTheBufferAreSegmented) {
  std::vector<unsigned char> data(70000);
  for (size_t i = 0; i < data.size(); i++) data[i] = (unsigned char)(i * 11);
  for (bool asBits : {false, true}) {
    Bytes out;
    ASSERT_EQ(encode(&out, 80000,
                     [&] {
                       int n = addrawocts(data.data(), (int)data.size());
                       // The data is in the buffer already. The call cuts it into segments there
                       // and returns the new length, headers included, which addid needs; the old
                       // n would be too small.
                       n = asBits ? afadjbit(n) : afadjoct(n);
                       return addid(0, asBits ? 3 : 4, n);
                     }),
              0);
    // The identifier tells that the value was segmented: 23 and 24 are the constructed forms of 03
    // and 04.
    EXPECT_EQ(out[0], asBits ? 0x23 : 0x24);
    Decode d(out);
    Bytes back;
    ASSERT_EQ(d.run([&] {
                gettype();
                if (asBits) {
                  bits b;
                  getbitv(&b);
                  back.assign(b.v.data, b.v.data + b.v.length);
                } else {
                  octstgv o;
                  getoctv(&o);
                  back.assign(o.value, o.value + o.length);
                }
              }),
              0);
    EXPECT_TRUE(back == Bytes(data.begin(), data.end()));
  }
  Bytes out;
  ASSERT_EQ(encode(&out, 64, [] { return addid(0, 3, afadjbit(addrawocts(g200, 2))); }), 0);
  // A short value is not cut up. The first 00 of the content is the count of unused bits put
  // before the two data octets, so the length is 3.
  EXPECT_EQ(toHex(out), "03 03 00 00 00");
}

TEST(Writes, FullBufferThenLargerOne) {
  octstgv v{18, g200};
  Bytes out;
  // 18 octets of content and a header of 2 need exactly 20. A buffer of 10 gives code 26, and the
  // same writer then succeeds in one of 20, so the failed attempt leaves nothing behind that
  // disturbs the next.
  EXPECT_EQ(encode(&out, 10, [&] { return addid(0, 4, addoctv(&v)); }), codec(26));
  EXPECT_EQ(encode(&out, 20, [&] { return addid(0, 4, addoctv(&v)); }), 0);
  EXPECT_EQ(out.size(), 20u);
}

TEST(Real, EveryWrittenValueReadsBackBitForBit) {
  const double values[] = {1.0,     -1.0,    0.1,         -0.1,          3.141592653589793, 1e300,
                           -1e-300, 2.5e-310, 123456789.0, 9007199254740991.0, std::ldexp(1.0, 1023),
                           std::ldexp(1.0, -1074), 0.0,   -0.0};
  for (double v : values) {
    Bytes out;
    ASSERT_EQ(encode(&out, 64, [&] { return addid(0, 9, adddouble(v)); }), 0) << v;
    Decode d(out);
    double back = 42;
    ASSERT_EQ(d.run([&] {
                gettype();
                getdouble(&back);
              }),
              0)
        << v;
    // Compared by bytes because == holds 0.0 and -0.0 to be equal and would miss a lost sign.
    EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << v << " came back as " << back << " from " << toHex(out);
    // The identifier, the length and 1, 2, 10 or 11 octets of content.
    EXPECT_TRUE(out.size() == 3 || out.size() == 4 || out.size() == 12 || out.size() == 13) << toHex(out);
  }
}

// ---- pool and error exit --------------------------------------------------------

TEST(Pool, BlocksOfTheirOwnAndTheChainReleasedAtOnce) {
  // Empties the chain first, so that the checks on it below see only the blocks of this test.
  aafreeall(aagetlist());
  void* a = aamalloc(10);
  // A request for nothing still gets a block with an address of its own, not null.
  void* b = aamalloc(0);
  void* c = aamalloc(40000);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(a, b);
  // A block may hold any of the decoder's records, so each size must come back aligned for a
  // double.
  for (void* p : {a, b, c}) EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(double), 0u);
  std::memset(a, 0xAA, 10);
  std::memset(c, 0xCC, 40000);
  EXPECT_EQ(static_cast<unsigned char*>(a)[9], 0xAA);
  EXPECT_NE(aagetplist(), nullptr);
  // aagetlist takes the chain off the pool and hands it to the caller, who then has to pass it to
  // aafreeall. aagetplist only looks, which is why it now returns null.
  void* list = aagetlist();
  EXPECT_EQ(aagetplist(), nullptr);
  aafreeall(list);
  // A negative size is answered with null and not turned into a huge request.
  EXPECT_EQ(aamalloc(-1), nullptr);
}

// Blocks of a decode's sizes: records of a few dozen octets to values of
// some kilobytes, and one long value.
std::vector<unsigned char*> fillPool(int round) {
  std::vector<unsigned char*> blocks;
  for (int i = 0; i < 400; i++) {
    // The first block is the long one of 70000 octets, each tenth after it has 8200, and the
    // others run from 24 to 264 in steps of 40.
    int size = i == 0 ? 70000 : (i % 10 == 0 ? 8200 : 24 + (i % 7) * 40);
    auto* p = static_cast<unsigned char*>(aamalloc(size));
    // An empty result makes the callers' check for 400 blocks fail.
    if (!p) return {};
    // The round stands in the upper four bits and the block number modulo 16 in the lower, so a
    // block overwritten by another round can be told by its value. The whole block is written,
    // which lets the sanitizer notice one that is too short.
    std::memset(p, round * 16 + i % 16, (size_t)size);
    blocks.push_back(p);
  }
  return blocks;
}

size_t heapInUse() {
#ifdef QZC_TEST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 m = mallinfo2();
  // Blocks that malloc maps on their own are not part of uordblks, so both counts are added.
  return m.uordblks + m.hblkhd;
#endif
}

TEST(Pool, AReleasedChainsRoomServesTheNextDecode) {
  aafreeall(aagetlist());
  aafreeall(aagetlist());
  // The first round makes the pool get its room from malloc; only after its release does the count
  // taken below show what reuse saves.
  ASSERT_EQ(fillPool(0).size(), 400u);
  aafreeall(aagetlist());
  // The first decode has left its slabs; the next takes its blocks from
  // them, and malloc is asked only for the long value's room.
  size_t before = heapInUse();
  ASSERT_EQ(fillPool(1).size(), 400u);
  // Taken while the blocks of the second round are still held, and so before the release.
  size_t during = heapInUse();
  aafreeall(aagetlist());
  // The 39 blocks of 8200 octets alone are 319800, so a pool that asked malloc for them again
  // would go far past this bound. The 4096 leave room for small costs around the long block.
  EXPECT_LE(during, before + 70000 + 4096) << "the second decode took " << during - before << " octets from malloc";
}

TEST(Pool, AChainKeptWhileAnotherIsReleasedAndRefilled) {
  aafreeall(aagetlist());
  std::vector<unsigned char*> kept = fillPool(1);
  ASSERT_EQ(kept.size(), 400u);
  // Taken off the pool, so the releases in the loop free only the chains filled there.
  void* keptList = aagetlist();
  for (int round = 2; round < 4; round++) {
    ASSERT_EQ(fillPool(round).size(), 400u);
    aafreeall(aagetlist());
  }
  // Round 1 filled its blocks with 16 + i % 16. Another value here would mean that a later round
  // was given room still in use.
  for (size_t i = 0; i < kept.size(); i++) ASSERT_EQ(kept[i][0], 16 + i % 16) << "block " << i;
  aafreeall(keptList);
}

// A global, as the hook below captures nothing and has no other place to report to.
int gSeen = 0;

TEST(ErrorExit, TheHookSeesEveryCodeBeforeTheExit) {
  gSeen = 0;
  // The hook gets the bare code, before it is mapped to the value that run() returns.
  aaseterrorhook([](int code) { gSeen = code; });
  Decode d(hex("02 03 01 00 00"));
  int rc = d.run([] {
    gettype();
    int16_t v;
    getint(&v);
    // getint does not come back after an error: control goes straight to the end of run().
    // Reaching this line would mean that a decoder could go on with a value that was never read.
    ADD_FAILURE() << "the reader returned after a codec error";
  });
  // The hook is set for the whole process, so it is taken out before the checks and does not see
  // the errors of other tests.
  aaseterrorhook(nullptr);
  EXPECT_EQ(rc, codec(1));
  EXPECT_EQ(gSeen, 1);
  EXPECT_EQ(iparms[0], 1);
  // The mapped value as a plain number, which pins down what codec(1) stands for.
  EXPECT_EQ(QZc_ostrel_error, -2001);
}

}  // namespace
