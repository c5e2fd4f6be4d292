// The attributes of a logged event between values and records: the layout
// of each decoded record in the caller's buffer, rooms short of it, values
// of other shapes, and the way from records to values and back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qzeclient.h"
#include "qzevlog.h"
#include "value_records.h"

namespace {

size_t pad8(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }

using valuerecords::integer;
using valuerecords::octets;
using valuerecords::oid;
using valuerecords::rec;

class EventValues : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("NLSPATH", "/nonexistent/%N", 1);
        ems_state = 0;
    }
    std::vector<uint64_t> buf = std::vector<uint64_t>(4096);
    void* b() { return buf.data(); }
    unsigned char* at(size_t off) { return reinterpret_cast<unsigned char*>(buf.data()) + off; }
};

TEST_F(EventValues, AGlobalEventTypeAndItsArcs) {
    QZcOIdType arcs[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 6, 6};
    QZcValue parts[2] = {integer(0), oid(arcs, 11)};
    QZcValue v = rec(parts, 2);
    void* r = nullptr;
    ASSERT_EQ(convert_event_value(EVENT_VALUE_TYPE, &v, b(), 4096, &r), 0);
    auto* t = static_cast<QZcEventType*>(r);
    ASSERT_EQ(r, b());
    EXPECT_EQ(t->t, QZC_GLOBAL_FORM);
    ASSERT_EQ(t->u.globalForm.length, 11);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(t->u.globalForm.id), at(pad8(sizeof(QZcEventType))));
    EXPECT_EQ(std::memcmp(t->u.globalForm.id, arcs, sizeof arcs), 0);
    const int need = static_cast<int>(pad8(sizeof(QZcEventType)) + sizeof arcs);
    for (int room : {0, static_cast<int>(sizeof(QZcEventType)), need - 1}) {
        EXPECT_EQ(convert_event_value(EVENT_VALUE_TYPE, &v, b(), room, &r), -5) << room;
        EXPECT_EQ(r, nullptr);
    }
    EXPECT_EQ(convert_event_value(EVENT_VALUE_TYPE, &v, b(), need, &r), 0);
}

TEST_F(EventValues, ShapesAndEmptyValues) {
    QZcValue empty{};
    empty.t = QZC_VAL_OS;
    empty.u.os.t = QZC_OS_EMPTY;
    QZcGenTime when{1, 2, 3, 4, 5, 2026, 0, 0, 0, 1};
    QZcValue utc{}, gen{};
    utc.t = gen.t = QZC_VAL_UNIV;
    utc.u.univ.t = QZC_UNIV_UTCTIME;
    gen.u.univ.t = QZC_UNIV_GENTIME;
    utc.u.univ.u.timeVal = gen.u.univ.u.timeVal = &when;
    QZcValue one[1] = {integer(1)};
    QZcValue bad3[2] = {integer(3), integer(1)};
    QZcValue text = octets("x");
    struct Case {
        const char* what;
        int kind;
        QZcValue v;
        int rc;
        bool record;
    };
    const Case cases[] = {
        {"no information", EVENT_VALUE_INFO, empty, 0, false},
        {"no time", EVENT_VALUE_TIME, empty, 0, false},
        {"a UTC time", EVENT_VALUE_TIME, utc, -222, false},
        {"a generalized time", EVENT_VALUE_LOGGED_TIME, gen, 0, true},
        {"a type of one component", EVENT_VALUE_TYPE, rec(one, 1), -222, false},
        {"a type of an unknown form", EVENT_VALUE_TYPE, rec(bad3, 2), -222, false},
        {"a class of the trap form", EVENT_VALUE_CLASS, rec(bad3, 2), -222, false},
        {"a text as a class", EVENT_VALUE_CLASS, text, -222, false},
        {"a text as a trap", EVENT_VALUE_TRAP, text, -222, false},
        {"a kind past the table", 7, text, -222, false},
    };
    for (const Case& c : cases) {
        void* r = reinterpret_cast<void*>(&buf);
        EXPECT_EQ(convert_event_value(c.kind, &c.v, b(), 4096, &r), c.rc) << c.what;
        EXPECT_EQ(r != nullptr, c.record) << c.what;
    }
    QZcValue trapType[2] = {integer(2), integer(0)};
    QZcValue tv = rec(trapType, 2);
    void* r = nullptr;
    ASSERT_EQ(convert_event_value(EVENT_VALUE_TYPE, &tv, b(), 4096, &r), 0);
    EXPECT_EQ(static_cast<QZcEventType*>(r)->t, QZC_SNMP_TRAP_FORM);
}

TEST_F(EventValues, ATrapWithTwoBindingsInItsOrder) {
    QZcOIdType n1[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 1, 1}, n2[] = {1, 3, 6, 1, 2, 1, 1, 5, 0};
    QZcValue b1[2] = {oid(n1, 11), integer(1)};
    QZcValue b2[2] = {oid(n2, 9), octets("router1")};
    QZcValue binds[2] = {rec(b1, 2), rec(b2, 2)};
    QZcValue fields[5] = {integer(3), integer(0), integer(4242), octets("public"), rec(binds, 2)};
    QZcValue v = rec(fields, 5);
    // Through the event information, as the log carries it.
    void* r = nullptr;
    ASSERT_EQ(convert_event_value(EVENT_VALUE_INFO, &v, b(), 4096, &r), 0);
    auto* any = static_cast<QZcAnyType*>(r);
    EXPECT_EQ(any->encoded, 0);
    auto* t = reinterpret_cast<QZcAgentTrap*>(any->ptr);
    size_t off = pad8(sizeof(QZcAnyType));
    EXPECT_EQ(reinterpret_cast<unsigned char*>(t), at(off));
    EXPECT_EQ(t->generic_trap, 3);
    EXPECT_EQ(t->time_stamp, 4242u);
    off = pad8(off + sizeof(QZcAgentTrap));
    EXPECT_EQ(t->community.value, at(off));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t->community.value), 6), "public");
    off = pad8(off + 6);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(t->vbl), at(off));
    ASSERT_EQ(t->vbl->n, 2);
    off = pad8(off + sizeof(QZcVarBindList));
    EXPECT_EQ(reinterpret_cast<unsigned char*>(t->vbl->v[0]), at(off));
    off = pad8(off + sizeof(QZcVarBind));
    EXPECT_EQ(reinterpret_cast<unsigned char*>(t->vbl->v[0]->name.id), at(off));
    off = pad8(off + sizeof n1);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(t->vbl->v[1]), at(off));
    EXPECT_EQ(t->vbl->v[1]->value.t, QZC_OS_STRING);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t->vbl->v[1]->value.u.string.value), 7), "router1");
    EXPECT_GT(t->vbl->v[1]->value.u.string.value, reinterpret_cast<uint8_t*>(t->vbl->v[1]->name.id));
}

TEST_F(EventValues, RecordsToValuesAndBack) {
    QZcOIdType arcs[] = {1, 2, 124, 360501, 3, 13};
    QZcEventType global{}, local{}, trapForm{}, bad{};
    global.t = QZC_GLOBAL_FORM;
    global.u.globalForm = {6, arcs};
    local.t = QZC_LOCAL_FORM;
    local.u.localForm = 12;
    trapForm.t = QZC_SNMP_TRAP_FORM;
    bad.t = 7;
    for (const QZcEventType* t : {&global, &local, &trapForm}) {
        QZcValue* v = nullptr;
        ASSERT_GT(encode_event_type(t, b(), 4096, &v), 0);
        std::vector<uint64_t> back(512);
        void* r = nullptr;
        ASSERT_EQ(convert_event_value(EVENT_VALUE_TYPE, v, back.data(), 4096, &r), 0);
        EXPECT_TRUE(ems_same_id(t, static_cast<QZcEventType*>(r)) || t->t == QZC_SNMP_TRAP_FORM);
        EXPECT_EQ(static_cast<QZcEventType*>(r)->t, t->t);
    }
    QZcValue* v = nullptr;
    EXPECT_EQ(encode_event_type(&bad, b(), 4096, &v), -155);
    EXPECT_EQ(encode_object_class(&trapForm, b(), 4096, &v), -371);
    EXPECT_EQ(encode_event_type(&global, b(), 8, &v), -5);
    EXPECT_EQ(v, nullptr);
    // A name and a non-specific instance.
    QZcOIdType sys[] = {1, 3, 6, 1, 2, 1, 1, 5};
    QZcRelativeDistinguishedName rdn{};
    rdn.n = 1;
    rdn.ava[0].attributeType = {8, sys};
    rdn.ava[0].attributeValue = octets("router1");
    QZcObjectInstance dn{};
    dn.t = QZC_OI_DN;
    dn.u.dn.n = 1;
    dn.u.dn.v[0] = &rdn;
    ASSERT_GT(encode_object_instance(&dn, b(), 4096, &v), 0);
    std::vector<uint64_t> back(512);
    void* r = nullptr;
    ASSERT_EQ(convert_event_value(EVENT_VALUE_INSTANCE, v, back.data(), 4096, &r), 0);
    auto* oi = static_cast<QZcObjectInstance*>(r);
    ASSERT_EQ(oi->t, QZC_OI_DN);
    ASSERT_EQ(oi->u.dn.n, 1);
    EXPECT_EQ(oi->u.dn.v[0]->ava[0].attributeType.length, 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(oi->u.dn.v[0]->ava[0].attributeValue.u.os.u.string.value), 7), "router1");
    QZcObjectInstance ns{};
    ns.t = QZC_OI_NONSPECIFIC;
    unsigned char raw[] = {9, 8, 7};
    ns.u.nonSpecificForm.length = 3;
    ns.u.nonSpecificForm.value = raw;
    ASSERT_GT(encode_object_instance(&ns, b(), 4096, &v), 0);
    ASSERT_EQ(convert_event_value(EVENT_VALUE_INSTANCE, v, back.data(), 4096, &r), 0);
    oi = static_cast<QZcObjectInstance*>(r);
    ASSERT_EQ(oi->u.nonSpecificForm.length, 3);
    EXPECT_EQ(std::memcmp(oi->u.nonSpecificForm.value, raw, 3), 0);
    QZcObjectInstance odd{};
    odd.t = 9;
    EXPECT_EQ(encode_object_instance(&odd, b(), 4096, &v), -396);
}

TEST_F(EventValues, ANameThatCannotBeLoadedIsReportedAndWrittenEmpty) {
    QZcValue parts[2] = {integer(QZC_OI_DN), integer(5)};
    QZcValue v = rec(parts, 2);
    void* r = nullptr;
    EXPECT_EQ(convert_event_value(EVENT_VALUE_INSTANCE, &v, b(), 4096, &r), 1114);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(static_cast<QZcObjectInstance*>(r)->u.dn.n, 0);
    EXPECT_STREQ(log_msg, "Cannot decode an ASN.1 encoded string to QZcValue.  (QZe 1114)");
}

}  // namespace
