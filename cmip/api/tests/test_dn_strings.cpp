// Distinguished names as the object database's "OSI Name" and "Syntax List":
// the value read for each syntax code and the code and text printed back,
// print-then-parse round trips over generated names (every code, strings of
// every octet, the largest name the list can describe), each malformed
// string with its code, and the capacities of both directions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "dn_fixture.h"
#include "objdb_setup.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator answers for the heap; its header is not
// installed with every compiler.
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#else
#include <malloc.h>
#endif

namespace {

using dnfix::Name;
using dnfix::Stored;

// Bytes the process holds on the heap now.
size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

std::string quoted(const std::string& s) {
    char head[8];
    std::snprintf(head, sizeof head, "\"%04x", static_cast<unsigned>(s.size()));
    return head + s + "\"";
}

class DnStrings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qztest::openObjectDatabase());
        ASSERT_TRUE(dnfix::makeNameFields());
    }
    void TearDown() override { QZwDone(); }

    // Parses one assertion "1.2:/2.5.4.3=<text>" read by the code; the
    // value's canonical text, or "error N".
    static std::string readOne(int code, const std::string& text) {
        int error = 1;
        QZcObject* o = dnfix::parse("1.2:/2.5.4.3=" + text, {code}, &error);
        if (!o) return "error " + std::to_string(error);
        EXPECT_EQ(0, error);
        if (o->oi->u.dn.n != 1 || o->oi->u.dn.v[0]->n != 1) return "shape";
        return dnfix::valueText(o->oi->u.dn.v[0]->ava[0].attributeValue);
    }
};

TEST_F(DnStrings, EachSyntaxCodeReadsItsValueFormAndPrintsWithItsCodeAndText) {
    struct Case {
        int code;
        std::string text;
        std::string value;    // the value read
        int printCode;        // the code it prints with
        std::string printed;  // the value text printed
    } cases[] = {
        {1, "1", "univ0:1", 1, "1"},
        {1, "258", "univ0:2", 1, "2"},  // one octet
        {2, quoted("a/b"), "univ15:612f62", 2, quoted("a/b")},
        {3, "10.1.2.3", "sysid2:10.1.2.3", 3, "10.1.2.3"},
        {3, "10.257.2.3.99", "sysid2:10.1.2.3", 3, "10.1.2.3"},  // low octets, a fifth part ignored
        {4, "4294967295", "os1:4294967295", 4, "4294967295"},
        {5, "-2", "univ4:-2", 5, "-2"},
        {6, "7", "os2:7", 6, "7"},
        {7, quoted("gen"), "univ14:67656e", 7, quoted("gen")},
        {9, quoted("g"), "univ12:67", 9, quoted("g")},
        {10, quoted("ia5"), "univ9:696135", 10, quoted("ia5")},
        {11, "-42", "os5:-42", 11, "-42"},
        {11, "12abc", "os5:12", 11, "12"},  // digits up to the first other character
        {11, "abc", "os5:0", 11, "0"},
        {12, "42", "os5:42", 11, "42"},  // read as a number, printed with 11
        {13, "192.168.0.1", "os0:192.168.0.1", 13, "192.168.0.1"},
        {14, "whatever", "os8:", 14, "0"},  // the text is ignored
        {15, quoted("0123"), "univ5:30313233", 15, quoted("0123")},
        {17, "1.3.6.1", "os7:1.3.6.1", 17, "1.3.6.1"},
        {18, "0aff", "os6:0aff", 18, "0aff"},
        {18, "0AFF0", "os6:0aff", 18, "0aff"},  // an odd last digit is not read
        {20, quoted("pr"), "univ6:7072", 20, quoted("pr")},
        {22, quoted("tt"), "univ7:7474", 22, quoted("tt")},
        {23, "100", "os3:100", 23, "100"},
        {25, quoted("vt"), "univ8:7674", 25, quoted("vt")},
        {26, quoted("vis"), "univ13:766973", 26, quoted("vis")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " text " + c.text);
        EXPECT_EQ(c.value, readOne(c.code, c.text));
        int error = 0;
        QZcObject* o = dnfix::parse("1.2:/2.5.4.3=" + c.text, {c.code}, &error);
        ASSERT_NE(nullptr, o);
        const Stored s = dnfix::print(o);
        ASSERT_EQ(0, s.rc);
        EXPECT_EQ("1.2:/2.5.4.3=" + c.printed, s.text);
        EXPECT_EQ(std::vector<int>{c.printCode}, s.codes);
    }
    // No other code has a value form.
    for (int code : {0, 8, 16, 19, 21, 24, 27, 100, -1}) {
        SCOPED_TRACE(code);
        EXPECT_EQ("error -7", readOne(code, "1"));
        EXPECT_EQ(-7, convErr);
    }
}

TEST_F(DnStrings, AValueWithoutACodeOrWithoutATextIsNotPrintedAndLeavesTheNameEmpty) {
    Name good;
    good.rdn().ava({2, 5}, Name::number(1));
    ASSERT_EQ(0, dnfix::print(good.get()).rc);

    struct Case {
        const char* what;
        QZcAttributeValue value;
        int rc;
    };
    Name n;
    QZcAttributeValue opaque = Name::os(QZC_OS_ARBITRARY);
    QZcAttributeValue domain = Name::blank(QZC_VAL_SYSID);
    domain.u.sysid.t = 3;
    QZcAttributeValue real = Name::blank(QZC_VAL_UNIV);
    real.u.univ.t = QZC_UNIV_REAL;
    QZcAttributeValue bits = Name::blank(QZC_VAL_UNIV);
    bits.u.univ.t = QZC_UNIV_BITSTRING;
    QZcAttributeValue other = Name::os(QZC_OS_ADDRESS);
    other.u.os.u.address.t = 5;
    QZcAttributeValue emptyOid = n.object({});
    const Case cases[] = {
        {"opaque", opaque, -7},
        {"a system id by domain name", domain, -7},
        {"a real", real, -7},
        {"a bit string", bits, -7},
        {"an ANY value", Name::blank(QZC_VAL_ANY), -7},
        {"a record", Name::blank(QZC_VAL_REC), -7},
        {"a tagged value", Name::blank(QZC_VAL_TAG), -7},
        {"an address that is not IP", other, -7},
        {"an empty octet string", n.octetString(""), -7},
        {"an empty identifier", emptyOid, -7},
        // A NUL octet would end the stored text early, and the name would
        // no longer read back.
        {"a string holding a NUL", n.univString(QZC_UNIV_PRINTABLE, std::string("a\0b", 3)), -7},
        // The value area holds 1023 characters.
        {"a string of 1018 octets", n.univString(QZC_UNIV_IA5, std::string(1018, 'x')), -5},
        {"an octet string of 512 octets", n.octetString(std::string(512, 'x')), -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Name bad;
        bad.rdn().ava({2, 5, 4, 3}, Name::number(7)).ava({2, 5, 4, 4}, c.value);
        convErr = 0;
        const Stored s = dnfix::print(bad.get());
        EXPECT_EQ(c.rc, s.rc);
        EXPECT_EQ(c.rc, convErr);
        EXPECT_EQ("", s.text);
        EXPECT_TRUE(s.codes.empty());
    }
    // Just inside the value area, each prints and reads back; together they
    // are beyond the 2047 characters of the name string.
    Name ia5, octets, both;
    ia5.rdn().ava({2, 5}, ia5.univString(QZC_UNIV_IA5, std::string(1017, 'y')));
    octets.rdn().ava({2, 6}, octets.octetString(std::string(511, '\x5a')));
    for (Name* n : {&ia5, &octets}) {
        const Stored s = dnfix::print(n->get());
        ASSERT_EQ(0, s.rc);
        int error = 1;
        QZcObject* back = dnfix::parse(s.text, s.codes, &error);
        ASSERT_NE(nullptr, back) << error;
        EXPECT_EQ(dnfix::objectText(*n->get()), dnfix::objectText(*back));
    }
    both.rdn().ava({2, 5}, both.univString(QZC_UNIV_IA5, std::string(1017, 'y')));
    both.rdn().ava({2, 6}, both.octetString(std::string(511, '\x5a')));
    const Stored s = dnfix::print(both.get());
    EXPECT_EQ(-5, s.rc);
    EXPECT_EQ("", s.text);
}

TEST_F(DnStrings, AnInstanceThatIsNotADistinguishedNameGivesMinusSixAndAnEmptyName) {
    for (int form : {QZC_OI_NONSPECIFIC, QZC_OI_LOCALDN}) {
        SCOPED_TRACE(form);
        Name good;
        good.rdn().ava({2, 5}, Name::number(1));
        ASSERT_EQ(0, dnfix::print(good.get()).rc);
        Name n;
        n.oi().t = form;
        const Stored s = dnfix::print(n.get());
        EXPECT_EQ(-6, s.rc);
        EXPECT_EQ(-6, convErr);
        EXPECT_EQ("", s.text);
    }
    // A class in local form has no text either.
    Name local;
    local.rdn().ava({2, 5}, Name::number(1));
    local.oc().t = QZC_LOCAL_FORM;
    EXPECT_EQ(-6, dnfix::print(local.get()).rc);
    EXPECT_EQ(-6, dnfix::print(nullptr).rc);
}

// The generated names cover every value form that has a code, with values
// at the ends of their ranges, and types and classes with arcs of any size.
class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    uint32_t any() { return static_cast<uint32_t>(rng_()); }
    int below(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

    std::vector<QZcOIdType> arcs(int max) {
        std::vector<QZcOIdType> a(static_cast<size_t>(1 + below(max)));
        for (QZcOIdType& x : a) x = below(3) == 0 ? any() : static_cast<QZcOIdType>(below(100));
        return a;
    }

    std::string bytes(int max) {
        std::string s(static_cast<size_t>(1 + below(max)), ' ');
        for (char& c : s) c = static_cast<char>(1 + below(255));
        return s;
    }

    // A value whose form is that of code.
    QZcAttributeValue value(Name& n, int code) {
        // The universal string kind of each string code.
        static const int kinds[] = {0, 0, 15, 0, 0, 0, 0, 14, 0, 12, 9, 0, 0, 0, 0, 5, 0, 0, 0, 0, 6, 0, 7, 0, 0, 8, 13};
        QZcAttributeValue v;
        switch (code) {
            case 1:
                v = Name::blank(QZC_VAL_UNIV);
                v.u.univ.t = QZC_UNIV_BOOLEAN;
                v.u.univ.u.boolVal = below(256);
                return v;
            case 3:
                v = Name::blank(QZC_VAL_SYSID);
                v.u.sysid.t = QZC_SYSID_INET;
                for (uint8_t& o : v.u.sysid.u.inetAddr) o = static_cast<uint8_t>(any());
                return v;
            case 4: v = Name::os(QZC_OS_COUNTER); v.u.os.u.counter = pick({0, 4294967295u, any()}); return v;
            case 5:
                v = Name::blank(QZC_VAL_UNIV);
                v.u.univ.t = QZC_UNIV_ENUMERATED;
                v.u.univ.u.enumVal = static_cast<int16_t>(pick({0x8000, 0x7fff, any()}));
                return v;
            case 6: v = Name::os(QZC_OS_GAUGE); v.u.os.u.gauge = any(); return v;
            case 11: return Name::number(static_cast<int32_t>(pick({0x80000000u, 0x7fffffffu, any()})));
            case 13:
                v = Name::os(QZC_OS_ADDRESS);
                v.u.os.u.address.t = QZC_NETADDR_IP;
                for (uint8_t& o : v.u.os.u.address.u.ipAddress) o = static_cast<uint8_t>(any());
                return v;
            case 14: return Name::os(QZC_OS_EMPTY);
            case 17: return n.object(arcs(6));
            case 18: return n.octetString(bytes(24));
            case 23: v = Name::os(QZC_OS_TICKS); v.u.os.u.ticks = any(); return v;
            default: return n.univString(kinds[code], bytes(40));
        }
    }

    uint32_t pick(std::initializer_list<uint32_t> choices) {
        return choices.begin()[below(static_cast<int>(choices.size()))];
    }

private:
    std::mt19937 rng_;
};

const int kPrintedCodes[] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 13, 14, 15, 17, 18, 20, 22, 23, 25, 26};

// Prints the name, reads the pair back and prints that again: the same
// contents and the same text and codes.
void roundTrip(Name& n) {
    const Stored s = dnfix::print(n.get());
    ASSERT_EQ(0, s.rc) << dnfix::objectText(*n.get());
    int error = 1;
    QZcObject* back = dnfix::parse(s.text, s.codes, &error);
    ASSERT_NE(nullptr, back) << "error " << error << " reading " << s.text;
    EXPECT_EQ(0, error);
    EXPECT_EQ(dnfix::objectText(*n.get()), dnfix::objectText(*back)) << s.text;
    const Stored again = dnfix::print(back);
    EXPECT_EQ(s.text, again.text);
    EXPECT_EQ(s.codes, again.codes);
}

TEST_F(DnStrings, GeneratedNamesOfEveryCodeReadBackAsTheyWerePrinted) {
    Generator g(20261231);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Name n(g.arcs(8));
        const int rdns = 1 + g.below(QZC_DN_MAX);
        int budget = 12;  // assertions in all, so that the text stays inside 2047
        for (int r = 0; r < rdns && budget > 0; ++r) {
            n.rdn();
            const int avas = 1 + g.below(std::min(static_cast<int>(QZC_RDN_MAX), budget));
            for (int a = 0; a < avas; ++a, --budget) {
                // The first rounds take the codes in turn, so that each
                // appears in every position of an RDN.
                const int code = round < 40 ? kPrintedCodes[(round + a) % 20] : kPrintedCodes[g.below(20)];
                n.ava(g.arcs(4), g.value(n, code));
            }
        }
        roundTrip(n);
        if (HasFatalFailure()) return;
    }
}

TEST_F(DnStrings, QuotedValuesHoldEveryOctetButNul) {
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    for (int kind : {QZC_UNIV_CHARSTRING, QZC_UNIV_GENERAL, QZC_UNIV_GRAPHIC, QZC_UNIV_IA5, QZC_UNIV_NUMERIC,
                     QZC_UNIV_PRINTABLE, QZC_UNIV_TELETEX, QZC_UNIV_VIDEOTEX, QZC_UNIV_VISIBLE}) {
        SCOPED_TRACE(kind);
        Name n;
        n.rdn().ava({2, 5, 4, 3}, n.univString(kind, all)).ava({2, 5, 4, 4}, n.univString(kind, "\"/,=\""));
        n.rdn().ava({2, 5, 4, 5}, n.univString(kind, all.substr(200)));
        roundTrip(n);
    }
}

// 16 RDNs and 64 assertions in all fill the syntax list; one assertion more
// has no entry, whichever direction meets it.
TEST_F(DnStrings, SixteenRdnsWithSixtyFourAssertionsTravelAndTheSixtyFifthIsRefused) {
    Generator g(64);
    Name full;
    for (int r = 0; r < QZC_DN_MAX; ++r) {
        full.rdn();
        for (int a = 0; a < 4; ++a) {
            const int code = kPrintedCodes[(r * 4 + a) % 20];
            QZcAttributeValue v = code == 17 ? full.object({1, 3, 6}) : g.value(full, code);
            if (v.t == QZC_VAL_UNIV && v.u.univ.t != QZC_UNIV_BOOLEAN && v.u.univ.t != QZC_UNIV_ENUMERATED)
                v = full.univString(v.u.univ.t, "v");
            if (code == 18) v = full.octetString("\x01");
            full.ava({2, 5, static_cast<QZcOIdType>(r), static_cast<QZcOIdType>(a)}, v);
        }
    }
    const Stored s = dnfix::print(full.get());
    ASSERT_EQ(0, s.rc);
    ASSERT_EQ(64u, s.codes.size());
    roundTrip(full);

    // The 65th assertion, in the last RDN.
    full.ava({2, 5, 99}, Name::number(65));
    const Stored over = dnfix::print(full.get());
    EXPECT_EQ(-7, over.rc);
    EXPECT_EQ("", over.text);

    // The same name read with a 65-entry list, and with the 64 entries the
    // list may hold for a name of 65 assertions.
    std::vector<int> codes = s.codes;
    codes.push_back(11);
    const std::string text = s.text + ",2.5.99=65";
    int error = 0;
    EXPECT_EQ(nullptr, dnfix::parse(text, codes, &error));
    EXPECT_EQ(-7, error);
    error = 0;
    EXPECT_EQ(nullptr, dnfix::parse(text, s.codes, &error));
    EXPECT_EQ(-7, error);
}

TEST_F(DnStrings, EachMalformedStringGivesItsCodeThroughTheErrorArgumentAndConvErr) {
    std::string seventeen = "1.2:";
    for (int i = 0; i < 17; ++i) seventeen += "/2.5=1";
    struct Case {
        const char* what;
        std::string text;
        std::vector<int> codes;
        int error;
    } cases[] = {
        {"no colon", "1.2/2.5.4.3=a", {11}, -5},
        {"no RDN", "1.2:", {11}, -5},
        {"no slash", "1.2:2.5.4.3=a", {11}, -5},
        {"an empty value", "1.2:/2.5.4.3=", {11}, -5},
        {"an empty type", "1.2:/=a", {11}, -5},
        {"two equals signs", "1.2:/2.5=a=b", {11}, -5},
        {"a quote in a plain value", "1.2:/2.5=a\"b", {11}, -5},
        {"an empty RDN", "1.2://2.5=a", {11}, -5},
        {"a trailing slash", "1.2:/2.5=a/", {11, 11}, -5},
        {"a trailing comma", "1.2:/2.5=a,", {11, 11}, -5},
        {"a type without a value", "1.2:/2.5", {11}, -5},
        {"a quoted value not closed where its count ends", "1.2:/2.5=" + std::string("\"0002abc\""), {2}, -5},
        {"a count beyond the text", "1.2:/2.5=\"00ffab\"", {2}, -5},
        {"a count beyond the text by one", "1.2:/2.5=\"0005abc\"", {2}, -5},
        {"a count that takes the closing quote", "1.2:/2.5=\"0004abc\"", {2}, -5},
        {"a count that is not hexadecimal", "1.2:/2.5=\"00g1ab\"", {2}, -5},
        {"a count cut short", "1.2:/2.5=\"00", {2}, -5},
        {"characters after the closing quote", "1.2:/2.5=\"0001a\"b", {2}, -5},
        {"seventeen RDNs", seventeen, std::vector<int>(17, 11), -5},
        {"seven assertions in one RDN", "1.2:/1=1,2=2,3=3,4=4,5=5,6=6,7=7", std::vector<int>(7, 11), -5},
        {"a hexadecimal pair with a letter", "1.2:/2.5=0g", {18}, -5},
        {"a hexadecimal pair with a blank", "1.2:/2.5= 1", {18}, -5},
        {"a hexadecimal pair with a sign", "1.2:/2.5=+1", {18}, -5},
        {"an unknown syntax code", "1.2:/2.5=1", {16}, -7},
        {"a syntax list shorter than the name", "1.2:/2.5=1,2.6=2", {11}, -7},
        {"no syntax list", "1.2:/2.5=1", {}, -7},
        {"a syntax list of 65 entries", "1.2:/2.5=1", std::vector<int>(65, 11), -7},
        {"a name string of 4096 characters", "1.2:/2.5=" + quoted(std::string(4081, 'x')), {2}, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        convErr = 0;
        int error = 0;
        EXPECT_EQ(nullptr, dnfix::parse(c.text, c.codes, &error));
        EXPECT_EQ(c.error, error);
        EXPECT_EQ(c.error, convErr);
    }
    // The limit itself is taken: 4095 characters.
    const std::string limit = "1.2:/2.5=" + quoted(std::string(4080, 'x'));
    ASSERT_EQ(4095u, limit.size());
    int error = 1;
    EXPECT_NE(nullptr, dnfix::parse(limit, {2}, &error));
    EXPECT_EQ(0, error);
}

TEST_F(DnStrings, TheReaderTakesTheStoredPairAsItsFieldsDescribeIt) {
    // A list value of strings, a string given as a list, and missing values.
    QZwFieldValue name{};
    name.field_type = qzwStringField;
    char text[] = "1.2:/2.5=1";
    name.un.string_val = text;
    QZwListFieldEntry entry{};
    entry.un.int_val = 11;
    QZwListFieldValue list{1, &entry};
    QZwFieldValue syntax{};
    syntax.is_list = 1;
    syntax.field_type = qzwIntField;
    syntax.un.list_val = &list;
    QZwFieldBinding nb{12, &name}, sb{13, &syntax};
    int error = 1;
    ASSERT_NE(nullptr, StringDnToQZcObject(&nb, &sb, &error));
    EXPECT_EQ(0, error);

    syntax.field_type = qzwStringField;
    EXPECT_EQ(nullptr, StringDnToQZcObject(&nb, &sb, &error));
    EXPECT_EQ(-7, error);
    syntax.field_type = qzwIntField;
    name.is_list = 1;
    EXPECT_EQ(nullptr, StringDnToQZcObject(&nb, &sb, &error));
    EXPECT_EQ(-5, error);
    name.is_list = 0;
    name.un.string_val = nullptr;
    EXPECT_EQ(nullptr, StringDnToQZcObject(&nb, &sb, &error));
    EXPECT_EQ(-5, error);
    EXPECT_EQ(nullptr, StringDnToQZcObject(nullptr, &sb, &error));
    EXPECT_EQ(-5, error);
    name.un.string_val = text;
    EXPECT_EQ(nullptr, StringDnToQZcObject(&nb, nullptr, &error));
    EXPECT_EQ(-7, error);
}

TEST_F(DnStrings, EachParseReleasesWhatTheParseBeforeItMade) {
    // A name with a heap record for nearly every part of it.
    Generator g(7);
    Name n;
    for (int r = 0; r < QZC_DN_MAX; ++r) {
        n.rdn();
        for (int a = 0; a < 4; ++a) n.ava({2, 5, static_cast<QZcOIdType>(a)}, n.univString(QZC_UNIV_IA5, "ab"));
    }
    const Stored s = dnfix::print(n.get());
    ASSERT_EQ(0, s.rc);
    int error = 0;
    ASSERT_NE(nullptr, dnfix::parse(s.text, s.codes, &error));
    const size_t before = heapInUse();
    for (int i = 0; i < 300; ++i) {
        ASSERT_NE(nullptr, dnfix::parse(s.text, s.codes, &error));
        // A failed parse releases too, and the one after it.
        ASSERT_EQ(nullptr, dnfix::parse(s.text + "/", s.codes, &error));
    }
    ASSERT_NE(nullptr, dnfix::parse(s.text, s.codes, &error));
    const size_t after = heapInUse();
    // One parse of this name holds some 150 records; 600 kept would be
    // tens of thousands.
    EXPECT_LT(after, before + 16384) << "before " << before << " after " << after;
}

// The cases the text form's own description gives.
TEST_F(DnStrings, TheDescribedCasesReadAsDescribed) {
    int error = 1;
    QZcObject* o = dnfix::parse("1.2:/2.5.4.3=a", {20}, &error);
    ASSERT_NE(nullptr, o);
    EXPECT_EQ("1.2:/2.5.4.3=univ6:61", dnfix::objectText(*o));

    o = dnfix::parse("1.2.3.4:/2.5.4.3=router7,2.5.4.11=\"0004Lab1\"/2.5.4.8=42", {14, 20, 11}, &error);
    ASSERT_NE(nullptr, o);
    EXPECT_EQ("1.2.3.4:/2.5.4.3=os8:,2.5.4.11=univ6:4c616231/2.5.4.8=os5:42", dnfix::objectText(*o));
    EXPECT_EQ(QZC_GLOBAL_FORM, o->oc->t);
    EXPECT_EQ(QZC_OI_DN, o->oi->t);

    // Types as the lenient reader takes them.
    o = dnfix::parse(" 1 2 :/2 5..4=1", {11}, &error);
    ASSERT_NE(nullptr, o);
    EXPECT_EQ("1.2:/2.5.4=os5:1", dnfix::objectText(*o));

    // A class the lenient reader cannot take is the parse's failure.
    convErr = 0;
    EXPECT_EQ(nullptr, dnfix::parse(std::string(2100, '1') + ":/2.5=1", {11}, &error));
    EXPECT_EQ(-5, error);
}

}  // namespace

namespace {

// Printing binds the pair to the fields of the open database by name: a
// database without them gives -3, whichever of the two is missing.
TEST(DnStringsFields, ADatabaseWithoutTheNameFieldsGivesMinusThree) {
    ASSERT_TRUE(qztest::openObjectDatabase());
    Name n;
    n.rdn().ava({2, 5}, Name::number(1));
    EXPECT_EQ(-3, dnfix::print(n.get()).rc);
    EXPECT_EQ(-3, convErr);
    ASSERT_EQ(12u, QZwDbCreateFieldWithId(12, "OSI Name", qzwStringField, QZW_NAME_FIELD | QZW_LOCATE_FIELD));
    EXPECT_EQ(-3, dnfix::print(n.get()).rc);
    ASSERT_EQ(13u, QZwDbCreateFieldWithId(13, "Syntax List", qzwIntField, QZW_LIST_FIELD));
    const Stored s = dnfix::print(n.get());
    EXPECT_EQ(0, s.rc);
    EXPECT_EQ("1.2.3.4:/2.5=1", s.text);
    QZwDone();
}

}  // namespace
