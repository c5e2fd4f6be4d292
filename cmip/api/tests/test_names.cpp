// PSERVER names as text: every kind of attribute value, AE titles of both
// forms, and rooms that are too small, where -134 comes back and nothing is
// written past the room.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "qzcnames.h"

namespace {

objid oid(std::initializer_list<int32_t> arcs) {
    objid o{};
    for (int32_t a : arcs) o.id[o.length++] = a;
    return o;
}

// The octets a value points to live as long as the test's fixture.
struct Values {
    std::deque<std::vector<unsigned char>> octets;
    std::deque<std::string> texts;  // a deque keeps them in place

    octstgv oct(std::vector<unsigned char> v) {
        octets.push_back(std::move(v));
        return {static_cast<int32_t>(octets.back().size()), octets.back().data()};
    }
    any_type any(std::vector<unsigned char> v) {
        octstgv o = oct(std::move(v));
        return {o.length, o.value, 0};
    }
    char* text(const char* t) {
        texts.emplace_back(t);
        return texts.back().data();
    }
};

PSERVERAttributeValue valueOf(int t) {
    PSERVERAttributeValue v;
    std::memset(&v, 0, sizeof v);
    v.t = t;
    return v;
}

PSERVERRelativeDistinguishedName rdnOf(std::initializer_list<std::pair<objid, PSERVERAttributeValue>> avas) {
    PSERVERRelativeDistinguishedName r;
    std::memset(&r, 0, sizeof r);
    for (const auto& a : avas) {
        r.v[r.n].attributeType = a.first;
        r.v[r.n].attributeValue = a.second;
        ++r.n;
    }
    return r;
}

// Writes with the cursor routines into ample room: the text, or "<-134>".
std::string rdnText(const PSERVERRelativeDistinguishedName& r, int flags = 0) {
    char buf[512];
    char* cursor = buf;
    size_t room = sizeof buf;
    int rc = rdn2str(flags, &r, &cursor, &room);
    if (rc != 0) return "<" + std::to_string(rc) + ">";
    EXPECT_EQ(room, sizeof buf - static_cast<size_t>(cursor - buf)) << "room follows the cursor";
    return std::string(buf, cursor);
}

std::string valueText(const PSERVERAttributeValue& v, int flags = 0) {
    std::string t = rdnText(rdnOf({{oid({2, 5, 4, 3}), v}}), flags);
    return t.rfind("2.5.4.3=", 0) == 0 ? t.substr(8) : t;
}

TEST(NameText, Oids) {
    const struct {
        objid o;
        const char* text;
    } cases[] = {
        {oid({1, 3, 6, 1}), "1.3.6.1"},
        {oid({2, 999, -1}), "2.999.4294967295"},
        {oid({0}), "0"},
    };
    for (const auto& c : cases) {
        char buf[64];
        char* cursor = buf;
        size_t room = sizeof buf;
        ASSERT_EQ(oid2str(0, &c.o, &cursor, &room), 0);
        EXPECT_EQ(std::string(buf, cursor), c.text);
    }
    char buf[8];
    char* cursor = buf;
    size_t room = sizeof buf;
    objid none = oid({});
    EXPECT_EQ(oid2str(0, &none, &cursor, &room), -134) << "no arcs";
    EXPECT_EQ(oid2str(0, nullptr, &cursor, &room), -134);
    objid lying = oid({1, 2});
    lying.length = 65;
    EXPECT_EQ(oid2str(0, &lying, &cursor, &room), -134) << "more arcs than the record holds";
    EXPECT_EQ(cursor, buf);
}

TEST(NameText, AttributeValues) {
    Values keep;
    auto with = [](int t, auto set) {
        PSERVERAttributeValue v = valueOf(t);
        set(v);
        return v;
    };
    const struct {
        PSERVERAttributeValue v;
        int flags;
        std::string text;
        const char* why;
    } cases[] = {
        {with(2, [](auto& v) { v.v.snumber = -1; }), 0, "4294967295", "snumber unsigned"},
        {with(0x2001, [](auto& v) { v.v.counter = 7; }), 0, "7", "counter"},
        {with(0x2002, [](auto& v) { v.v.gauge = 8; }), 0, "8", "gauge"},
        {with(0x2003, [](auto& v) { v.v.ticks = 9; }), 0, "9", "ticks"},
        {with(4, [&](auto& v) { v.v.sstring = keep.oct({0x0a, 0xff}); }), 0, "0aff", "sstring"},
        {with(0x2004, [&](auto& v) { v.v.arbitrary = keep.oct({0xAB}); }), 0, "ab", "arbitrary"},
        {with(4, [&](auto& v) { v.v.sstring = keep.oct({}); }), 0, "", "empty string"},
        {valueOf(5), 0, "", "NULL"},
        {with(6, [](auto& v) { v.v.object = oid({1, 3, 6}); }), 0, "1.3.6", "object"},
        {with(0x2000, [](auto& v) { v.v.internet = {4, {10, 0, 0, 255}}; }), 0, "10.0.0.255", "internet"},
        {with(0x4000, [&](auto& v) { v.v.av = keep.any({0x13, 0x03, 'a', 'b', 'c'}); }), 0, "\x13\x03" "abc",
         "av as it stands"},
        {with(0x4000, [&](auto& v) { v.v.av = keep.any({0x13, 0x03, 'a', 'b', 'c'}); }), 1, "abc",
         "av: the contents of a PrintableString"},
        {with(0x4000, [&](auto& v) { v.v.av = keep.any({0x04, 0x81, 0x02, 'x', 'y'}); }), 1, "xy",
         "av: one length octet"},
        {with(0x4000, [&](auto& v) { v.v.av = keep.any({0x04, 0x82, 0x00, 0x01, 'z'}); }), 1, "z",
         "av: two length octets"},
        {with(0x4000, [&](auto& v) { v.v.av = keep.any({0x04, 0x01, 'x', 0x05, 0x00}); }), 1,
         std::string("\x04\x01x\x05\x00", 5), "av: two elements stay as they are"},
        {with(0x4000, [&](auto& v) { v.v.av = keep.any({0x30, 0x01, 'x'}); }), 1, "0\x01x", "av: constructed"},
        {with(0x4000, [&](auto& v) { v.v.av = keep.any({0x10, 0x01, 'x'}); }), 1, "\x10\x01x", "av: tag 16"},
        {with(0x4000, [&](auto& v) { v.v.av = keep.any({0x04, 0x05, 'x'}); }), 1, "\x04\x05x",
         "av: a length past the ANY"},
        {with(0x4000, [&](auto& v) { v.v.av = keep.any({0x04, 0x83, 0, 0, 1, 'x'}); }), 1,
         std::string("\x04\x83\x00\x00\x01x", 6), "av: three length octets"},
        {with(0x4003, [&](auto&) {}), 0, "<-134>", "fullsmi without its record"},
        {valueOf(0x4001), 0, "<-134>", "wycksmi"},
        {valueOf(9), 0, "<-134>", "real"},
        {valueOf(0x6001), 0, "<-134>", "unknown"},
        {with(4, [](auto& v) { v.v.sstring = {-1, nullptr}; }), 0, "<-134>", "negative length"},
        {with(4, [](auto& v) { v.v.sstring = {3, nullptr}; }), 0, "<-134>", "octets missing"},
    };
    for (const auto& c : cases) EXPECT_EQ(valueText(c.v, c.flags), c.text) << c.why;
}

TEST(NameText, CmotSystemIds) {
    Values keep;
    auto cmot = [](int t) {
        PSERVERAttributeValue v = valueOf(0x4002);
        v.v.cmotSysId.t = t;
        return v;
    };
    std::vector<std::pair<PSERVERAttributeValue, std::string>> cases;
    PSERVERAttributeValue v = cmot(0x4000);
    v.v.cmotSysId.v.arbitrary = keep.oct({0x01, 0xFE});
    cases.push_back({v, "01fe"});
    v = cmot(0x4001);
    v.v.cmotSysId.v.proxyIndex = -2;
    cases.push_back({v, "4294967294"});
    v = cmot(0x4002);
    v.v.cmotSysId.v.inetAddr = {4, {192, 168, 0, 1}};
    cases.push_back({v, "192.168.0.1"});
    for (int t = 0x4003; t <= 0x4008; ++t) {
        v = cmot(t);
        v.v.cmotSysId.v.domainName = keep.oct({static_cast<unsigned char>(t & 0xFF)});
        char hex[3];
        std::snprintf(hex, sizeof hex, "%.2x", t & 0xFF);
        cases.push_back({v, hex});
    }
    v = cmot(0x4009);
    v.v.cmotSysId.v.adminId = oid({1, 2, 3});
    cases.push_back({v, "1.2.3"});
    cases.push_back({cmot(0x400A), "<-134>"});
    for (const auto& c : cases) {
        EXPECT_EQ(valueText(c.first), c.second) << "alternative " << std::hex << c.first.v.cmotSysId.t;
        char buf[64];
        char* cursor = buf;
        size_t room = sizeof buf;
        int rc = cmotid2str(0, &c.first, &cursor, &room);
        EXPECT_EQ(rc == 0 ? std::string(buf, cursor) : "<" + std::to_string(rc) + ">", c.second);
    }
}

TEST(NameText, FullSmiValues) {
    Values keep;
    auto smi = [](int t) {
        PSERVERFullSmi s;
        std::memset(&s, 0, sizeof s);
        s.t = t;
        return s;
    };
    std::vector<std::pair<PSERVERFullSmi, std::string>> cases;
    PSERVERFullSmi s = smi(2);
    s.v.smiInt = -3;
    cases.push_back({s, "4294967293"});
    s = smi(3);
    octstgv one = keep.oct({0xA0});
    s.v.smiBitstring = {4, {one.length, one.value}};
    cases.push_back({s, "1010"});
    s = smi(3);
    octstgv two = keep.oct({0xFF, 0x80});
    s.v.smiBitstring = {7, {two.length, two.value}};
    cases.push_back({s, "111111111"});
    s = smi(3);
    s.v.smiBitstring = {8, {one.length, one.value}};
    cases.push_back({s, "<-134>"});  // a residue above 7
    s = smi(4);
    s.v.smiOctstring = keep.oct({0x00, 0x10});
    cases.push_back({s, "0010"});
    cases.push_back({smi(5), ""});
    s = smi(6);
    s.v.smiObjectId = oid({1, 0});
    cases.push_back({s, "1.0"});
    s = smi(19);
    s.v.smiPrintStr = keep.text("Printable");
    cases.push_back({s, "Printable"});
    s = smi(22);
    s.v.smiIa5Str = keep.text("ia5");
    cases.push_back({s, "ia5"});
    cases.push_back({smi(22), "<-134>"});  // no text
    cases.push_back({smi(9), "<-134>"});
    cases.push_back({smi(1), "<-134>"});
    for (auto& c : cases) {
        char buf[64];
        char* cursor = buf;
        size_t room = sizeof buf;
        int rc = fullsmi2str(0, &c.first, &cursor, &room);
        EXPECT_EQ(rc == 0 ? std::string(buf, cursor) : "<" + std::to_string(rc) + ">", c.second) << "t " << c.first.t;
        PSERVERAttributeValue v = valueOf(0x4003);
        v.v.fullsmi = &c.first;
        EXPECT_EQ(valueText(v), c.second) << "inside an attribute value, t " << c.first.t;
    }
}

TEST(NameText, RdnsAndSequences) {
    Values keep;
    PSERVERAttributeValue cn = valueOf(4);
    cn.v.sstring = keep.oct({'a', 'b'});
    PSERVERAttributeValue num = valueOf(2);
    num.v.snumber = 42;
    PSERVERRelativeDistinguishedName two = rdnOf({{oid({2, 5, 4, 3}), cn}, {oid({1, 2}), num}});
    EXPECT_EQ(rdnText(two), "2.5.4.3=6162;1.2=42");
    PSERVERRelativeDistinguishedName empty = rdnOf({});
    EXPECT_EQ(rdnText(empty), "<-134>") << "no assertions";
    PSERVERRelativeDistinguishedName lying = two;
    lying.n = 7;
    EXPECT_EQ(rdnText(lying), "<-134>") << "more assertions than the record holds";

    PSERVERRelativeDistinguishedName one = rdnOf({{oid({1, 2}), num}});
    PSERVERRDNSequence seq{};
    char buf[256];
    char* cursor = buf;
    size_t room = sizeof buf;
    ASSERT_EQ(rdnseq2str(0, &seq, &cursor, &room), 0);
    EXPECT_EQ(cursor, buf) << "an empty sequence writes nothing";
    seq.n = 3;
    seq.v[0] = &two;
    seq.v[1] = &one;
    seq.v[2] = &one;
    ASSERT_EQ(rdnseq2str(0, &seq, &cursor, &room), 0);
    EXPECT_EQ(std::string(buf, cursor), "2.5.4.3=6162;1.2=42/1.2=42/1.2=42");
    seq.v[1] = nullptr;
    cursor = buf;
    room = sizeof buf;
    EXPECT_EQ(rdnseq2str(0, &seq, &cursor, &room), -134) << "a missing RDN";
    seq.v[1] = &one;
    seq.n = 17;
    EXPECT_EQ(rdnseq2str(0, &seq, &cursor, &room), -134) << "more RDNs than the record holds";
}

PSERVERAETitle form1(PSERVERRDNSequence seq, int m, PSERVERRelativeDistinguishedName* qualifier, int16_t apInvoc,
                     int16_t aeInvoc) {
    PSERVERAETitle t;
    std::memset(&t, 0, sizeof t);
    t.t = 0x4001;
    t.v.form1.m = m;
    t.v.form1.apTitle = seq;
    t.v.form1.aeQualifier = qualifier;
    t.v.form1.apInvoc = apInvoc;
    t.v.form1.aeInvoc = aeInvoc;
    return t;
}

std::string titleText(const PSERVERAETitle& t) {
    char buf[1024];
    int rc = title2str(&t, buf, sizeof buf);
    return rc == 0 ? std::string(buf) : "<" + std::to_string(rc) + ">";
}

class AeTitle : public ::testing::Test {
protected:
    void SetUp() override {
        PSERVERAttributeValue ou = valueOf(0x2004);
        ou.v.arbitrary = keep_.oct({0x4e, 0x4d});
        PSERVERAttributeValue n = valueOf(2);
        n.v.snumber = 5;
        first_ = rdnOf({{oid({2, 5, 4, 11}), ou}});
        second_ = rdnOf({{oid({2, 5, 4, 3}), n}});
        seq_.n = 2;
        seq_.v[0] = &first_;
        seq_.v[1] = &second_;
    }
    Values keep_;
    PSERVERRelativeDistinguishedName first_, second_;
    PSERVERRDNSequence seq_{};
};

TEST_F(AeTitle, BothForms) {
    EXPECT_EQ(titleText(form1(seq_, 0x4, nullptr, 7, 0)), "2.5.4.11=4e4d/2.5.4.3=5/7");
    EXPECT_EQ(titleText(form1(seq_, 0xE, &second_, -1, 3)), "2.5.4.11=4e4d/2.5.4.3=5/2.5.4.3=5/4294967295/3");
    EXPECT_EQ(titleText(form1(seq_, 0, nullptr, 7, 8)), "2.5.4.11=4e4d/2.5.4.3=5") << "no bits, no parts";
    EXPECT_EQ(titleText(form1(seq_, 0x2, nullptr, 0, 0)), "<-134>") << "a qualifier bit without its RDN";

    PSERVERAETitle f2;
    std::memset(&f2, 0, sizeof f2);
    f2.t = 0x4002;
    f2.v.form2.apTitle = oid({1, 3, 6, 1, 4});
    f2.v.form2.m = 0xA;
    f2.v.form2.aeQualifier = 12;
    f2.v.form2.aeInvoc = -32768;
    EXPECT_EQ(titleText(f2), "1.3.6.1.4/12/4294934528");
    f2.t = 0x4003;
    EXPECT_EQ(titleText(f2), "<-134>") << "no such form";
    char buf[4];
    EXPECT_EQ(title2str(nullptr, buf, sizeof buf), -134);
}

// Every room smaller than the text gives -134, the text so far stays
// terminated inside the room, and the guard bytes behind it are untouched.
TEST_F(AeTitle, AFullRoomGivesMinus134AndNothingPastIt) {
    const PSERVERAETitle title = form1(seq_, 0xC, nullptr, 7, 300);
    const std::string full = "2.5.4.11=4e4d/2.5.4.3=5/7/300";
    constexpr size_t kGuard = 16;
    for (size_t room = 0; room <= full.size() + 1; ++room) {
        std::vector<char> buf(room + kGuard, '\x5A');
        int rc = title2str(&title, buf.data(), room);
        for (size_t i = room; i < buf.size(); ++i) ASSERT_EQ(buf[i], '\x5A') << "room " << room << " octet " << i;
        if (room == full.size() + 1) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(std::string(buf.data()), full);
            continue;
        }
        EXPECT_EQ(rc, -134) << "room " << room;
        if (room > 0) {
            std::string partial(buf.data());
            EXPECT_LT(partial.size(), room);
            EXPECT_EQ(full.compare(0, partial.size(), partial), 0) << "what was written is the text's start";
        }
    }
    // A title longer than the operation builder's room of 1024 gives -134
    // inside that room.
    PSERVERRDNSequence big{};
    PSERVERAttributeValue longValue = valueOf(4);
    longValue.v.sstring = keep_.oct(std::vector<unsigned char>(40, 0xAB));
    PSERVERRelativeDistinguishedName wide = rdnOf({{oid({2, 5, 4, 3}), longValue}});
    big.n = 16;
    for (auto& r : big.v) r = &wide;
    std::vector<char> buf(1024 + kGuard, '\x5A');
    EXPECT_EQ(title2str(nullptr, buf.data(), 1024), -134);
    PSERVERAETitle t = form1(big, 0, nullptr, 0, 0);
    EXPECT_EQ(title2str(&t, buf.data(), 1024), -134) << "16 RDNs of 88 octets";
    for (size_t i = 1024; i < buf.size(); ++i) ASSERT_EQ(buf[i], '\x5A');
    EXPECT_LT(std::strlen(buf.data()), 1024u);
}

TEST_F(AeTitle, CursorRoutinesStopAtTheirRoom) {
    const std::string full = "2.5.4.11=4e4d/2.5.4.3=5";
    for (size_t room = 0; room <= full.size(); ++room) {
        std::vector<char> buf(room + 8, '\x5A');
        char* cursor = buf.data();
        size_t left = room;
        int rc = rdnseq2str(0, &seq_, &cursor, &left);
        EXPECT_EQ(rc, room == full.size() ? 0 : -134) << "room " << room;
        EXPECT_LE(static_cast<size_t>(cursor - buf.data()), room);
        EXPECT_EQ(left, room - static_cast<size_t>(cursor - buf.data()));
        for (size_t i = room; i < buf.size(); ++i) ASSERT_EQ(buf[i], '\x5A') << "room " << room;
    }
    char* cursor = nullptr;
    size_t left = 10;
    EXPECT_EQ(rdnseq2str(0, &seq_, &cursor, &left), -134);
    EXPECT_EQ(rdnseq2str(0, &seq_, nullptr, &left), -134);
}

}  // namespace
