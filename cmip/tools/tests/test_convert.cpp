// The address and filter attribute conversions: the layout of the
// destination-address attribute in the caller's buffer and its way back,
// every room short of what a conversion needs, the filter's way to the
// sieve-construct attribute and back (built here or decoded from octets),
// and the trace record of each call.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ntl_fixture.h"
#include "qzcmapi.h"
#include "qzems.h"
#include "qzerecords.h"

namespace {

size_t pad8(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }
const int kComponents = static_cast<int>(2 * sizeof(QZcValue));
const int kArcs = 48;  // 11 arcs of 4 bytes, padded to 8
const int kAttribute = static_cast<int>(sizeof(QZcAttribute));

std::string hexOf(const unsigned char* p, int n) {
    std::string s;
    char b[3];
    for (int i = 0; i < n; i++) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

std::string encoded(const QZcValue& v) {
    std::vector<unsigned char> out(1 << 16);
    int n = QZcEncode(&v, out.data(), static_cast<int>(out.size()));
    return n < 0 ? "error " + std::to_string(n) : hexOf(out.data(), n);
}

QZcAddress nodeName(const char* name) {
    QZcAddress a{};
    a.t = QZC_ADDR_NODE_NAME;
    a.u.node_name = const_cast<char*>(name);
    return a;
}

TEST(AddressAttribute, LayoutOfEveryFormAndTheWayBack) {
    QZcAddress local{};
    local.t = QZC_ADDR_LOCAL;
    local.u.laddr = 4711;
    QZcAddress net{};
    net.t = QZC_ADDR_NETWORK;
    net.u.network_address.t = QZC_NETADDR_IP;
    const unsigned char ip[4] = {10, 1, 2, 3};
    std::memcpy(net.u.network_address.u.ipAddress, ip, 4);
    QZcAddress ab = nodeName("ab"), eight = nodeName("12345678");
    struct Case {
        const char* what;
        QZcAddress* address;
        int nameBytes;  // before the components
        const char* value;  // the attribute value's octets
    };
    const Case cases[] = {
        {"node name ab", &ab, 8, "30080201010403616200"},
        {"node name of 8", &eight, 16, "300e0201010409313233343536373800"},
        {"local", &local, 0, "300702010402021267"},
        {"network", &net, 0, "300902010240040a010203"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int want = c.nameBytes + kComponents + kArcs + kAttribute;
        std::vector<uint64_t> buf(static_cast<size_t>(want) / 8 + 2);
        QZcAttribute* attr = nullptr;
        ASSERT_EQ(QZeCnvAddr(c.address, buf.data(), want, &attr), want);
        auto* base = reinterpret_cast<unsigned char*>(buf.data());
        ASSERT_EQ(reinterpret_cast<unsigned char*>(attr), base + want - kAttribute);
        EXPECT_EQ(reinterpret_cast<unsigned char*>(attr->attributeValue.u.rec.v), base + c.nameBytes);
        EXPECT_EQ(reinterpret_cast<unsigned char*>(attr->attributeId.u.globalForm.id), base + c.nameBytes + kComponents);
        EXPECT_EQ(attr->attributeId.u.globalForm.length, 11);
        EXPECT_EQ(std::memcmp(attr->attributeId.u.globalForm.id, DESTINATION_ADDRESS_ATTRIBUTE_ID, 44), 0);
        // The name with its NUL is in the octet string, so 00 ends it.
        EXPECT_EQ(encoded(attr->attributeValue), c.value);
        // Every room short of it is refused with the out pointer left empty.
        for (int room : {0, 1, c.nameBytes, want / 2, want - kAttribute, want - 1}) {
            QZcAttribute* none = reinterpret_cast<QZcAttribute*>(&buf);
            EXPECT_EQ(QZeCnvAddr(c.address, buf.data(), room, &none), QZE_ROOM) << room;
            EXPECT_EQ(none, nullptr);
        }
        ASSERT_EQ(QZeCnvAddr(c.address, buf.data(), want, &attr), want);
        // And back.
        std::vector<uint64_t> back(64);
        QZcAddress* a = nullptr;
        ASSERT_EQ(QZeCnvAddrAttr(attr, back.data(), 512, &a), 0);
        ASSERT_EQ(static_cast<void*>(a), static_cast<void*>(back.data()));
        ASSERT_EQ(a->t, c.address->t);
        if (a->t == QZC_ADDR_LOCAL) {
            EXPECT_EQ(a->u.laddr, 4711);
        }
        if (a->t == QZC_ADDR_NETWORK) {
            EXPECT_EQ(std::memcmp(a->u.network_address.u.ipAddress, ip, 4), 0);
        }
        if (a->t == QZC_ADDR_NODE_NAME) {
            EXPECT_STREQ(a->u.node_name, c.address->u.node_name);
            EXPECT_EQ(reinterpret_cast<unsigned char*>(a->u.node_name),
                      reinterpret_cast<unsigned char*>(back.data()) + pad8(sizeof(QZcAddress)));
            size_t need = pad8(sizeof(QZcAddress)) + std::strlen(c.address->u.node_name) + 1;
            EXPECT_EQ(QZeCnvAddrAttr(attr, back.data(), static_cast<int>(need) - 1, &a), QZE_ROOM);
            EXPECT_EQ(a, nullptr);
            EXPECT_EQ(QZeCnvAddrAttr(attr, back.data(), static_cast<int>(need), &a), 0);
        }
    }
}

TEST(AddressAttribute, RefusedFormsAndValues) {
    std::vector<uint64_t> buf(128);
    QZcAttribute* attr = nullptr;
    QZcAddress paddr{};
    paddr.t = 3;
    EXPECT_EQ(QZeCnvAddr(&paddr, buf.data(), 1024, &attr), QZE_ADDRESS_FORM);
    paddr.t = QZC_ADDR_PADDR;
    EXPECT_EQ(QZeCnvAddr(&paddr, buf.data(), 1024, &attr), QZE_ADDRESS_FORM);
    EXPECT_EQ(attr, nullptr);

    QZcAttribute integer{};
    integer.attributeValue.t = QZC_VAL_OS;
    integer.attributeValue.u.os.t = QZC_OS_NUMBER;
    QZcAddress* a = nullptr;
    EXPECT_EQ(QZeCnvAddrAttr(&integer, buf.data(), 1024, &a), QZE_BAD_ADDRESS);
    // Well-formed values but a room below the address record itself.
    QZcAddress local{};
    local.t = QZC_ADDR_LOCAL;
    ASSERT_GT(QZeCnvAddr(&local, buf.data(), 1024, &attr), 0);
    std::vector<uint64_t> back(64);
    EXPECT_EQ(QZeCnvAddrAttr(attr, back.data(), static_cast<int>(pad8(sizeof(QZcAddress))) - 1, &a), QZE_ROOM);
    EXPECT_EQ(a, nullptr);
    // Components of the wrong kinds, an unknown form, a name without its NUL.
    QZcValue parts[2]{};
    QZcAttribute made{};
    made.attributeValue.t = QZC_VAL_REC;
    made.attributeValue.u.rec.n = 2;
    made.attributeValue.u.rec.v = parts;
    parts[0].t = QZC_VAL_OS;
    parts[0].u.os.t = QZC_OS_NUMBER;
    parts[1].t = QZC_VAL_OS;
    struct Case {
        int form, kind;
        int rc;
    };
    for (Case c : {Case{9, QZC_OS_NUMBER, QZE_BAD_ADDRESS}, Case{QZC_ADDR_LOCAL, QZC_OS_STRING, QZE_BAD_ADDRESS},
                   Case{QZC_ADDR_NETWORK, QZC_OS_NUMBER, QZE_BAD_ADDRESS}, Case{QZC_ADDR_NODE_NAME, QZC_OS_NUMBER, QZE_BAD_ADDRESS}}) {
        parts[0].u.os.u.number = c.form;
        parts[1].u.os.t = c.kind;
        EXPECT_EQ(QZeCnvAddrAttr(&made, back.data(), 512, &a), c.rc) << c.form;
    }
    unsigned char raw[3] = {'x', 'y', 'z'};
    parts[0].u.os.u.number = QZC_ADDR_NODE_NAME;
    parts[1].u.os.t = QZC_OS_STRING;
    parts[1].u.os.u.string.length = 3;
    parts[1].u.os.u.string.value = raw;
    ASSERT_EQ(QZeCnvAddrAttr(&made, back.data(), 512, &a), 0);
    EXPECT_STREQ(a->u.node_name, "xyz");
}

QZcFilter* define(const char* text) {
    QZcFilter* f = nullptr;
    EXPECT_EQ(QZeDefineFilter(text, &f, nullptr), 0) << text;
    return f;
}

TEST(FilterAttribute, BackAndForthBuiltAndDecoded) {
    const char* texts[] = {
        "(1.3.6.1.2.1.1.5='router1')",
        "(&(1.3.6.1.2.1.1.5='router1')(!(12>=100))(1.3.6.1.2.1.1.6=*)(7='eth'*'0'*))",
        "(|(12<=-5)(7=*))",
        "(&(3=oid:1.2.124.360501.3.13))",  // an and of one member
        "(|)",
        "(!(!(&)))",
        "(1.3.6.1.4.1.59413.2.2.3.4=*'z')",
        "(9=ip:10.1.2.3)",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        QZcFilter* f = define(text);
        ASSERT_NE(f, nullptr);
        std::vector<uint64_t> one(4096), two(4096), three(4096);
        QZcAttribute* attr = nullptr;
        ASSERT_GT(QZeCnvFilter(f, one.data(), 32768, &attr), 0);
        QZeFreeFilter(f);
        const std::string want = encoded(attr->attributeValue);
        // Built here: back to a filter and again to the attribute.
        QZcFilter* back = nullptr;
        ASSERT_EQ(QZeCnvFilterAttr(attr, two.data(), 32768, &back), 0);
        ASSERT_EQ(static_cast<void*>(back), static_cast<void*>(two.data()));
        QZcAttribute* again = nullptr;
        ASSERT_GT(QZeCnvFilter(back, three.data(), 32768, &again), 0);
        EXPECT_EQ(encoded(again->attributeValue), want);
        // Decoded from its octets: the tags read as the decoder reads them.
        std::vector<unsigned char> octets(want.size() / 2);
        for (size_t i = 0; i < octets.size(); i++) octets[i] = static_cast<unsigned char>(std::stoi(want.substr(2 * i, 2), nullptr, 16));
        QZcAttribute decoded = *attr;
        std::vector<uint64_t> dbuf(4096);
        ASSERT_GE(QZcDecodeValue(octets.data(), static_cast<int>(octets.size()), reinterpret_cast<unsigned char*>(dbuf.data()),
                                 32768, &decoded.attributeValue),
                  0);
        std::vector<uint64_t> four(4096), five(4096);
        ASSERT_EQ(QZeCnvFilterAttr(&decoded, four.data(), 32768, &back), 0);
        ASSERT_GT(QZeCnvFilter(back, five.data(), 32768, &again), 0);
        EXPECT_EQ(encoded(again->attributeValue), want);
    }
}

TEST(FilterAttribute, RoomsShortOfTheNeedAndBadValues) {
    QZcFilter* f = define("(&(1.3.6.1.2.1.1.5='router'*)(12=oid:1.3.6.1))");
    ASSERT_NE(f, nullptr);
    std::vector<uint64_t> buf(4096), back(4096);
    QZcAttribute* attr = nullptr;
    const int head = static_cast<int>(pad8(sizeof(QZcValue)) + sizeof(QZcAttribute));
    // Short of the value and the attribute: refused before the filter is looked at.
    EXPECT_EQ(QZeCnvFilter(f, buf.data(), head - 1, &attr), QZE_ROOM);
    int used = QZeCnvFilter(f, buf.data(), 32768, &attr);
    ASSERT_GT(used, head);
    QZeFreeFilter(f);
    QZcFilter* out = nullptr;
    int need = 0;
    for (int room = 0; room < 32768 && need == 0; room += 8)
        if (QZeCnvFilterAttr(attr, back.data(), room, &out) == 0) need = room;
    ASSERT_GT(need, static_cast<int>(sizeof(QZcFilter)));
    for (int room : {0, static_cast<int>(pad8(sizeof(QZcFilter))), need - 8, need - 1}) {
        out = reinterpret_cast<QZcFilter*>(&buf);
        EXPECT_EQ(QZeCnvFilterAttr(attr, back.data(), room, &out), QZE_ROOM) << room;
        EXPECT_EQ(out, nullptr);
    }
    // Values that are no filter.
    QZcAttribute bad{};
    bad.attributeValue.t = QZC_VAL_OS;
    EXPECT_EQ(QZeCnvFilterAttr(&bad, back.data(), 32768, &out), QZE_BAD_FILTER);
    QZcValue inner{};
    inner.t = QZC_VAL_OS;
    bad.attributeValue.t = QZC_VAL_TAG;
    bad.attributeValue.u.tag.asn1Class = QZC_CLASS_CONTEXT;
    bad.attributeValue.u.tag.asn1ClassNumber = 12;
    bad.attributeValue.u.tag.value = &inner;
    EXPECT_EQ(QZeCnvFilterAttr(&bad, back.data(), 32768, &out), QZE_BAD_FILTER);
    bad.attributeValue.u.tag.value = nullptr;
    EXPECT_EQ(QZeCnvFilterAttr(&bad, back.data(), 32768, &out), QZE_BAD_FILTER);
    EXPECT_EQ(out, nullptr);
}

TEST(FilterAttribute, DecodedOctetsThatAreNoFilter) {
    // Tags of the right numbers around the wrong contents, and an identifier
    // whose last arc never ends.
    const char* bad[] = {"a803800100", "a8058403800181", "a900", "ab03020101", "a8068404300202ff"};
    for (const char* h : bad) {
        SCOPED_TRACE(h);
        std::string s(h);
        std::vector<unsigned char> octets(s.size() / 2);
        for (size_t i = 0; i < octets.size(); i++) octets[i] = static_cast<unsigned char>(std::stoi(s.substr(2 * i, 2), nullptr, 16));
        QZcAttribute a{};
        std::vector<uint64_t> dbuf(512), back(512);
        int r = QZcDecodeValue(octets.data(), static_cast<int>(octets.size()), reinterpret_cast<unsigned char*>(dbuf.data()),
                               4096, &a.attributeValue);
        if (r < 0) continue;
        QZcFilter* out = nullptr;
        int rc = QZeCnvFilterAttr(&a, back.data(), 4096, &out);
        if (std::string(h) == "a900") {
            // An empty and: a filter that always holds.
            EXPECT_EQ(rc, 0);
            continue;
        }
        EXPECT_LT(rc, 0);
        EXPECT_EQ(out, nullptr);
    }
}

TEST(ConversionTrace, OneRecordPerCallWithItsParameters) {
    ASSERT_GE(ntltest::facilityWithPort(false, QZE_SUBSYSTEM, 1), 0);
    QZcAddress ab = nodeName("ab");
    std::vector<uint64_t> buf(512);
    QZcAttribute* attr = nullptr;
    ASSERT_GT(QZeCnvAddr(&ab, buf.data(), 4096, &attr), 0);
    QZcAttribute* none = nullptr;
    EXPECT_EQ(QZeCnvAddr(&ab, buf.data(), 3, &none), QZE_ROOM);
    QZcFilter* f = define("(7=*)");
    EXPECT_GT(QZeCnvFilter(f, buf.data(), 4096, &attr), 0);
    QZeFreeFilter(f);
    std::vector<std::string> recs;
    for (const std::string& r : ntltest::drain(QZE_SUBSYSTEM, false)) recs.push_back(ntltest::dataOf(r));
    ASSERT_EQ(recs.size(), 3u);
    auto word = [](const std::string& d, size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, d.data() + at, 4);
        return v;
    };
    struct Want {
        uint32_t number;
        const char* name;
        uint32_t ids[3];
        uint32_t types[3];
        bool lastEmpty;
    };
    const Want wants[] = {
        {2000, "QZeCnvAddr()", {2004, 2007, 2006}, {203, 101, 205}, false},
        {2000, "QZeCnvAddr()", {2004, 2007, 2006}, {203, 101, 205}, true},
        {2002, "QZeCnvFilter()", {2005, 2007, 2006}, {211, 101, 205}, false},
    };
    for (size_t i = 0; i < 3; i++) {
        const std::string& d = recs[i];
        const Want& w = wants[i];
        EXPECT_EQ(word(d, 8), w.number);
        EXPECT_EQ(std::string(d.data() + 16), w.name);
        size_t at = pad8(16 + std::strlen(w.name) + 1);
        EXPECT_EQ(word(d, at), 3u);
        at += 8;
        for (int p = 0; p < 3; p++) {
            ASSERT_LE(at + 16, d.size());
            EXPECT_EQ(word(d, at), w.ids[p]);
            EXPECT_EQ(word(d, at + 4), w.types[p]);
            uint32_t len = word(d, at + 8);
            if (p == 2) {
                EXPECT_EQ(len == 0, w.lastEmpty) << i;
            } else {
                EXPECT_GT(len, 0u);
            }
            at += pad8(16 + len);
        }
        EXPECT_EQ(at, d.size());
    }
}

}  // namespace
