// Filter texts through QZeDefineFilter, QZeCnvFilter and QZcEncode to the
// octets of the CMIS filter, which pyasn1 reads back to the same filter;
// texts outside the grammar or its bounds refused with where and why; the
// conversion's buffer discipline.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qzcmapi.h"
#include "qzems.h"
#include "qztest.h"
#include "require.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each octet becomes two upper-case digits and a space, and the last space is dropped, so the
// result compares directly with the octets column of kGolden. No octets give an empty string,
// which matches no golden row, so a filter that failed to encode cannot pass as equal.
std::string hexOf(const Bytes& b) {
    std::string s;
    // Room for two digits, the space and the terminating NUL.
    char t[4];
    for (uint8_t o : b) {
        snprintf(t, sizeof t, "%02X ", o);
        s += t;
    }
    if (!s.empty()) s.pop_back();
    return s;
}

// The filter converted with the buffer grown from 16 octets as a caller
// grows it, then encoded; empty when any step fails.
Bytes encodeFilter(const QZcFilter* f, int* used = nullptr) {
    // Words of 64 bits rather than octets, so that the records the conversion lays out in the
    // buffer start on an 8-byte boundary.
    std::vector<uint64_t> buf;
    QZcAttribute* attr = nullptr;
    // Starting from QZE_ROOM lets the loop run its first round; any other result, a size or
    // another error, ends it.
    int n = QZE_ROOM;
    // The rooms tried are 16, 32, 64 and so on up to 524288 octets. Each round may move the
    // buffer, so only the attr of the last round counts, and it has to be encoded before buf goes
    // out of scope.
    for (size_t room = 16; n == QZE_ROOM && room < (1u << 20); room *= 2) {
        buf.assign(room / 8, 0);
        n = QZeCnvFilter(f, buf.data(), static_cast<int>(room), &attr);
    }
    EXPECT_GT(n, 0);
    if (n <= 0 || !attr) return {};
    // The conversion returns the octets it took, not the room it was given;
    // TooSmallABufferIsSaidAndTheResultStandsAlone builds its exact room from this.
    if (used) *used = n;
    EXPECT_EQ(attr->attributeId.t, QZC_GLOBAL_FORM);
    EXPECT_EQ(attr->attributeId.u.globalForm.length, 11);
    // This compares addresses, not arcs: the attribute has to refer to the shared constant itself.
    EXPECT_EQ(attr->attributeId.u.globalForm.id, SIEVE_CONSTRUCT_ATTRIBUTE_ID);
    Bytes out(4096);
    int len = QZcEncode(&attr->attributeValue, out.data(), static_cast<int>(out.size()));
    EXPECT_GT(len, 0);
    if (len <= 0) return {};
    out.resize(static_cast<size_t>(len));
    return out;
}

// Text to octets in one go, for texts that have to be accepted. A refusal is reported with its
// position and reason, and gives back no octets. The filter is freed only after encoding, since
// encodeFilter still reads it.
Bytes encodeText(const std::string& text) {
    QZcFilter* f = nullptr;
    QZeFilterError err;
    int rc = QZeDefineFilter(text.c_str(), &f, &err);
    EXPECT_EQ(rc, 0) << text << ": at " << err.position << ", " << err.text;
    if (rc) return {};
    Bytes b = encodeFilter(f);
    QZeFreeFilter(f);
    return b;
}

// One row pairs a text with its full encoding. For (12>=5), A8 08 opens an item, A2 06 says
// greater-or-equal, 81 01 0C is the local id 12 and 02 01 05 the integer 5. Inside A1, the
// substrings, the tags A0, A1 and A2 mean first, middle and last piece instead.
struct Golden {
    const char* text;
    const char* octets;
};

// Values of every kind, each item and each connective, with the tags of X.711.
const Golden kGolden[] = {
    {"(1.3.6.1.2.1.1.5='abc')", "A8 10 A0 0E 80 07 2B 06 01 02 01 01 05 04 03 61 62 63"},
    {"(12>=5)", "A8 08 A2 06 81 01 0C 02 01 05"},
    {"(12<=-129)", "A8 09 A3 07 81 01 0C 02 02 FF 7F"},
    {"(12=*)", "A8 05 A4 03 81 01 0C"},
    {"(1.3.6=*)", "A8 06 A4 04 80 02 2B 06"},
    {"(&(12=1)(!(13<=2)))", "A9 16 A8 08 A0 06 81 01 0C 02 01 01 AB 0A A8 08 A3 06 81 01 0D 02 01 02"},
    {"(|(12=1))", "AA 0A A8 08 A0 06 81 01 0C 02 01 01"},
    {"(|)", "AA 00"},
    {"(&)", "A9 00"},
    {"(12='ab'*'c'*'d')",
     "A8 1B A1 19 A0 07 81 01 0C 04 02 61 62 A1 06 81 01 0C 04 01 63 A2 06 81 01 0C 04 01 64"},
    {"(12='a'*)", "A8 0A A1 08 A0 06 81 01 0C 04 01 61"},
    {"(12=*'m'*)", "A8 0A A1 08 A1 06 81 01 0C 04 01 6D"},
    {"(12=*'z')", "A8 0A A1 08 A2 06 81 01 0C 04 01 7A"},
    {" ( 12 = ip:10.0.0.1 ) ", "A8 0B A0 09 81 01 0C 40 04 0A 00 00 01"},
    {"(12=counter:4294967295)", "A8 0C A0 0A 81 01 0C 41 05 00 FF FF FF FF"},
    {"(12=gauge:7)", "A8 08 A0 06 81 01 0C 42 01 07"},
    {"(12=ticks:128)", "A8 09 A0 07 81 01 0C 43 02 00 80"},
    {"(12=oid:1.3.6)", "A8 09 A0 07 81 01 0C 06 02 2B 06"},
    {"(12=null)", "A8 07 A0 05 81 01 0C 05 00"},
    {"(12=#0aFF)", "A8 09 A0 07 81 01 0C 04 02 0A FF"},
    {"(12=#)", "A8 07 A0 05 81 01 0C 04 00"},
    {"(12='it\\'s \\\\')", "A8 0D A0 0B 81 01 0C 04 06 69 74 27 73 20 5C"},
    {"(12=-2147483648)", "A8 0B A0 09 81 01 0C 02 04 80 00 00 00"},
    {"(2.4294967215=1)", "A8 0C A0 0A 80 05 8F FF FF FF 7F 02 01 01"},
    {"(0.39.1=oid:1.39)", "A8 09 A0 07 80 02 27 01 06 01 4F"},
};

TEST(FilterText, EncodesAsTheCmisFilterOfItsText) {
    for (const Golden& g : kGolden) {
        SCOPED_TRACE(g.text);
        EXPECT_EQ(hexOf(encodeText(g.text)), g.octets);
    }
}

// Looks at the parsed records directly, before any conversion, so a fault in the parser can be
// told from one in the encoder.
TEST(FilterText, RecordsHoldWhatTheTextSays) {
    QZcFilter* f = nullptr;
    ASSERT_EQ(QZeDefineFilter("(|(1.3.6.1.2.1.1.5='ab'*'c')(!(7=*)))", &f, nullptr), 0);
    ASSERT_EQ(f->t, QZC_FILTER_OR);
    ASSERT_EQ(f->u.andor.n, 2);
    const QZcFilter* sub = f->u.andor.v[0];
    ASSERT_EQ(sub->t, QZC_FILTER_ITEM);
    ASSERT_EQ(sub->u.item.t, QZC_FI_SUBSTRINGS);
    const QZcSubstrings* s = sub->u.item.u.substrings;
    ASSERT_EQ(s->n, 2);
    // Kind 0 is a leading piece, 1 a middle one and 2 a trailing one. 'ab'*'c' has no middle
    // piece, so the kinds go from 0 straight to 2.
    EXPECT_EQ(s->v[0].t, 0);
    EXPECT_EQ(s->v[1].t, 2);
    ASSERT_EQ(s->v[1].type->t, QZC_GLOBAL_FORM);
    ASSERT_EQ(s->v[1].type->u.globalForm.length, 8);
    EXPECT_EQ(s->v[1].type->u.globalForm.id[7], 5u);
    // The string is taken with its length, without relying on a terminating NUL.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s->v[1].string->u.os.u.string.value),
                          s->v[1].string->u.os.u.string.length),
              "c");
    const QZcFilter* no = f->u.andor.v[1];
    ASSERT_EQ(no->t, QZC_FILTER_NOT);
    ASSERT_EQ(no->u.Not->u.item.t, QZC_FI_PRESENT);
    // A lone number such as 7 makes a local id; a dotted one makes a global id.
    EXPECT_EQ(no->u.Not->u.item.u.present->t, QZC_LOCAL_FORM);
    EXPECT_EQ(no->u.Not->u.item.u.present->u.localForm, 7);
    QZeFreeFilter(f);
    QZeFreeFilter(nullptr);
}

// Closes as many parentheses as it opens, so open must hold exactly one: nested("(!", 2, "(1=1)")
// gives (!(!(1=1))).
std::string nested(const char* open, int levels, const char* inner) {
    std::string s;
    for (int i = 0; i < levels; i++) s += open;
    s += inner;
    for (int i = 0; i < levels; i++) s += ")";
    return s;
}

std::string repeat(const char* part, int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += part;
    return s;
}

// An and-filter of n distinct items: members(2) gives (&(1=0)(1=1)).
std::string members(int n) {
    std::string s = "(&";
    for (int i = 0; i < n; i++) s += "(1=" + std::to_string(i) + ")";
    return s + ")";
}

// Positions count from 0. An overflowing integer is refused at the digit that overflows: in
// (12=2147483648) that is the last 8, at 13. For 2.4294967216 it is the character after the arc,
// since the first two arcs are joined as 80 + 4294967216, which is 2^32 and one too many. Excess
// is refused where the surplus part starts, such as the ninth piece at 35.
TEST(FilterText, RefusedTextsSayWhereAndWhy) {
    struct Refused {
        std::string text;
        int rc;
        int position;
    } cases[] = {
        {"", QZE_SYNTAX, 0},
        {"   ", QZE_SYNTAX, 3},
        {"(", QZE_SYNTAX, 1},
        {"12=1", QZE_SYNTAX, 0},
        {"(12=1", QZE_SYNTAX, 5},
        {"(12=1))", QZE_SYNTAX, 6},
        {"(12~1)", QZE_SYNTAX, 3},
        {"(=1)", QZE_SYNTAX, 1},
        {"(12='abc)", QZE_SYNTAX, 4},
        {"(12='a\\x')", QZE_SYNTAX, 7},
        {"(12=**)", QZE_SYNTAX, 6},
        {"(12='a''b')", QZE_SYNTAX, 7},
        {"(12=2147483648)", QZE_SYNTAX, 13},
        {"(12=-2147483649)", QZE_SYNTAX, 14},
        {"(1.3.=1)", QZE_SYNTAX, 5},
        {"(3.1=1)", QZE_SYNTAX, 4},
        {"(1.40=1)", QZE_SYNTAX, 5},
        {"(2.4294967216=1)", QZE_SYNTAX, 13},
        {"(1=oid:0.40)", QZE_SYNTAX, 11},
        {"(2147483648=1)", QZE_SYNTAX, 11},
        {"(12=ip:1.2.3)", QZE_SYNTAX, 12},
        {"(12=ip:1.2.3.256)", QZE_SYNTAX, 15},
        {"(12=#abc)", QZE_SYNTAX, 8},
        {"(12=oid:5)", QZE_SYNTAX, 9},
        {"(12=nothing)", QZE_SYNTAX, 4},
        {"(!)", QZE_SYNTAX, 2},
        {"(!(1=1)(2=2))", QZE_SYNTAX, 7},
        {"(&(1=1)x)", QZE_SYNTAX, 7},
        {members(17), QZE_TOO_MANY, static_cast<int>(members(17).rfind("(1=16)"))},
        {nested("(!", 12, "(1=1)"), QZE_TOO_MANY, 24},
        {"(1='a'*'b'*'c'*'d'*'e'*'f'*'g'*'h'*'i')", QZE_TOO_MANY, 35},
        {"(1" + repeat(".1", 128) + "=1)", QZE_TOO_MANY, 257},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QZcFilter* f = reinterpret_cast<QZcFilter*>(&f);  // must be cleared
        QZeFilterError err;
        EXPECT_EQ(QZeDefineFilter(c.text.c_str(), &f, &err), c.rc);
        EXPECT_EQ(f, nullptr);
        EXPECT_EQ(err.position, c.position) << err.text;
        EXPECT_NE(std::string(err.text).find("expected "), std::string::npos);
    }
    QZcFilter* f = nullptr;
    EXPECT_EQ(QZeDefineFilter(nullptr, &f, nullptr), QZE_NULL_ARGUMENT);
    EXPECT_EQ(QZeDefineFilter("(1=1)", nullptr, nullptr), QZE_NULL_ARGUMENT);
}

// The accepted side of each QZE_TOO_MANY case above: 16 members, 11 connectives around an item, 8
// substring pieces and 128 arcs. A changed limit needs both tests changed.
TEST(FilterText, BoundsThatHoldAreTaken) {
    std::string arcs = "1";
    for (int i = 1; i < 128; i++) arcs += "." + std::to_string(i);
    for (const std::string& text : {members(16), nested("(!", 11, "(1=1)"), nested("(&", 11, "(1=1)"),
                                    std::string("(1='a'*'b'*'c'*'d'*'e'*'f'*'g'*'h')"), "(" + arcs + "=1)",
                                    "(1=oid:" + arcs + ")"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(encodeText(text).empty());
    }
}

TEST(SieveFilter, TooSmallABufferIsSaidAndTheResultStandsAlone) {
    QZcFilter* f = nullptr;
    ASSERT_EQ(QZeDefineFilter("(&(1.3.6.1.2.1.1.5='router'*)(12=oid:1.3.6.1))", &f, nullptr), 0);
    int used = 0;
    Bytes want = encodeFilter(f, &used);
    ASSERT_FALSE(want.empty());
    // Every room short of what the conversion needs is refused, the out
    // pointer left empty; exactly that room is enough.
    std::vector<uint64_t> buf(static_cast<size_t>(used) / 8 + 1);
    // Any non-null value will do here: it shows that a refusal clears the pointer.
    QZcAttribute* attr = reinterpret_cast<QZcAttribute*>(&buf);
    for (int room : {0, 1, 8, used / 2, used - 1}) {
        EXPECT_EQ(QZeCnvFilter(f, buf.data(), room, &attr), QZE_ROOM) << room;
        EXPECT_EQ(attr, nullptr);
    }
    EXPECT_EQ(QZeCnvFilter(f, buf.data(), used, &attr), used);
    ASSERT_NE(attr, nullptr);
    // The attribute lies strictly after the start of the buffer, so a caller has to use the
    // returned pointer and not the buffer's address.
    EXPECT_EQ(static_cast<void*>(attr) > static_cast<void*>(buf.data()), true);
    // The filter gone, the attribute still encodes the same octets.
    QZeFreeFilter(f);
    Bytes out(4096);
    int len = QZcEncode(&attr->attributeValue, out.data(), static_cast<int>(out.size()));
    ASSERT_GT(len, 0);
    out.resize(static_cast<size_t>(len));
    EXPECT_EQ(hexOf(out), hexOf(want));

    EXPECT_EQ(QZeCnvFilter(nullptr, buf.data(), used, &attr), QZE_NULL_ARGUMENT);
    EXPECT_EQ(attr, nullptr);
    QZcFilter bad{};
    bad.t = 3;
    EXPECT_EQ(QZeCnvFilter(&bad, buf.data(), used, &attr), QZE_BAD_FILTER);
    EXPECT_EQ(attr, nullptr);
}

// Checks the encoding with a decoder that shares no code with the encoder, which the golden octets
// alone cannot do.
TEST(SieveFilter, PyAsn1ReadsTheFilterOfTheText) {
    QZTEST_REQUIRE(system("python3 -c 'import pyasn1' 2>/dev/null") == 0, "python3-pyasn1",
                   "python3 cannot import pyasn1");
    const std::string dir = qztest::makeTempDir("ems-oracle");
    // Has to outlive cases, which keeps only a pointer to its characters.
    const std::string deep_text = nested("(!", 11, "(1=1)");
    struct Case {
        const char* text;
        // Values come back as their whole encoding in hex, so -1 reads <0201ff>. Null stands for
        // the text in deep.
        const char* read;  // as the oracle writes it back
    } cases[] = {
        {"(1.3.6.1.2.1.1.5='abc')", "(1.3.6.1.2.1.1.5=<0403616263>)"},
        {"(&(12>=5)(!(13<=-1))(|(1.3.6=*)(14=null)))", "(&(12>=<020105>)(!(13<=<0201ff>))(|(1.3.6=*)(14=<0500>)))"},
        {"(7='ab'*'c'*'d')", "(7=<04026162>*<040163>*<040164>)"},
        {"(7=*'m'*)", "(7=*<04016d>*)"},
        {"(7=ip:10.1.2.3)", "(7=<40040a010203>)"},
        {deep_text.c_str(), nullptr},
    };
    std::string deep = nested("(!", 11, "(1=<020101>)");
    int i = 0;
    for (const Case& c : cases) {
        Bytes b = encodeText(c.text);
        // The file number is the case's index; the oracle's answer is read back under the same
        // number, so both loops must go through cases in the same order.
        qztest::writeFile(dir + "/" + std::to_string(i++) + ".ber", std::string(b.begin(), b.end()));
    }
    std::string cmd = std::string("python3 '") + EMS_ORACLE + "' '" + dir + "'";
    // A failure returns from the test here, before the removal below, so the .ber files remain in
    // the directory.
    ASSERT_EQ(system(cmd.c_str()), 0) << "pyasn1 refused filters (listed above)";
    i = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(qztest::readFile(dir + "/" + std::to_string(i++) + ".text"), c.read ? c.read : deep) << c.text;
    }
    EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

}  // namespace
