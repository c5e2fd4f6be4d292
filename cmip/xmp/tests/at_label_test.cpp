// The at_ label calls on the XOM and LQN packages: labels to identifiers and
// back, attribute types and labels of a class, syntax queries, package
// descriptions, and the thread that receives confirmations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xmp_at.h"

namespace {

using Bytes = std::vector<OM_uint8>;

// The result borrows the vector's storage, so the vector must outlive it and must not grow
// meanwhile. Such an identifier is not for at_free.
OM_object_identifier oidOf(Bytes& b) { return OM_object_identifier{static_cast<OM_uint32>(b.size()), b.data()}; }

// Copies the text into a std::string before at_free releases it. A failed conversion gives "?",
// which equals no dotted text, so the comparison in the test fails and the run goes on.
std::string textOf(const OM_object_identifier& o) {
    char* t = nullptr;
    std::string s = at_oid_to_str(o, &t) == OM_SUCCESS ? t : "?";
    at_free(t);
    return s;
}

// Gives each test a workspace of its own. The ASSERT in SetUp keeps the test body from running
// without one.
class AtLabels : public ::testing::Test {
protected:
    void SetUp() override {
        ws_ = mp_initialize();
        ASSERT_NE(ws_, nullptr);
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, so the handle can still
        // be null here.
        if (ws_) mp_shutdown(ws_);
    }
    OM_workspace ws_ = nullptr;
};

TEST_F(AtLabels, LabelsToIdentifiersAndBack) {
    struct Case {
        // Both "*" and null find a label without naming its package. A named package narrows the
        // search: OM_C_ENCODING is found under "*" but not under "LQN".
        const char* pkg;
        const char* label;
        // 0 takes a label of whatever kind, as the OM_C_OBJECT and LQN rows show. Otherwise the
        // kind must match: 3 finds the classes here and 6 the packages.
        OM_uint32 type;
        OM_return_code rc;
        const char* oid;      // dotted, when found
        const char* pkgName;  // at_oid_to_label's package
    };
    const Case cases[] = {
        {"*", "OM_C_ENCODING", 3, OM_SUCCESS, "2.6.6.1.2.4.1", "XOM"},
        {nullptr, "OM_C_OBJECT", 0, OM_SUCCESS, "2.6.6.1.2.4.3", "XOM"},
        {"XOM", "OM_C_EXTERNAL", 3, OM_SUCCESS, "2.6.6.1.2.4.2", "XOM"},
        {"XOM", "XOM", 6, OM_SUCCESS, "2.6.6.1.2.4", "XOM"},
        {"*", "LQN", 0, OM_SUCCESS, "1.3.18.0.0.3315.68", "LQN"},
        {"LQN", "OMP_O_C_LQN_ADDRESS_CHOICE", 3, OM_SUCCESS, "1.3.18.0.0.3315.68.21058", "LQN"},
        {"*", "COMMON", 6, OM_SUCCESS, "1.2.826.0.1050.1.1", "COMMON"},
        {"LQN", "OM_C_ENCODING", 3, OM_NOT_PRESENT, nullptr, nullptr},  // another package's class
        {"*", "OM_C_ENCODING", 2, OM_NOT_PRESENT, nullptr, nullptr},    // not an attribute
        {"*", "OM_C_ENCODING", 9, OM_NOT_PRESENT, nullptr, nullptr},    // no such kind
        {"*", "om_c_encoding", 3, OM_NOT_PRESENT, nullptr, nullptr},
        {"*", nullptr, 3, OM_POINTER_INVALID, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Starts empty for each row, so no row can see the identifier that an earlier one freed.
        OM_object_identifier oid{0, nullptr};
        // Names the row in failure messages. Null is replaced first because a std::string cannot
        // be built from a null pointer.
        std::string what = std::string(c.pkg ? c.pkg : "(null)") + "/" + (c.label ? c.label : "(null)");
        ASSERT_EQ(at_label_to_oid(ws_, c.pkg, c.label, c.type, &oid), c.rc) << what;
        // Rows that expect a failure hold null in oid and pkgName, so they must not reach the
        // comparisons below.
        if (c.rc != OM_SUCCESS) continue;
        EXPECT_EQ(textOf(oid), c.oid) << what;
        // Reads one octet past the counted length: the library has to allocate length + 1 octets
        // and put a zero in the last. The length itself does not count that zero.
        EXPECT_EQ(static_cast<OM_uint8*>(oid.elements)[oid.length], 0) << what;
        char* pkg = nullptr;
        char* label = nullptr;
        OM_uint32 kind = 0;
        ASSERT_EQ(at_oid_to_label(ws_, &oid, &pkg, &label, &kind), OM_SUCCESS) << what;
        EXPECT_STREQ(label, c.label) << what;
        EXPECT_STREQ(pkg, c.pkgName) << what;
        // For a row of type 0 this compares kind with itself, so any kind passes. Other rows must
        // get back the kind they asked for.
        EXPECT_EQ(kind, c.type == 0 ? kind : c.type) << what;
        // Package name, label and identifier octets are three separate allocations that the caller
        // frees. The octets go last, after the reverse lookup has used them.
        at_free(pkg);
        at_free(label);
        at_free(oid.elements);
    }
    Bytes unknown = {0x2B, 0x06, 0x01, 0x7F};
    OM_object_identifier u = oidOf(unknown);
    char* pkg = nullptr;
    char* label = nullptr;
    OM_uint32 kind = 0;
    EXPECT_EQ(at_oid_to_label(ws_, &u, &pkg, &label, &kind), OM_NOT_PRESENT);
    // A zeroed table that mp_initialize did not make, cast to a handle. The call must report it
    // and not search it.
    IMP_WS_TABLE made{};
    OM_object_identifier oid{0, nullptr};
    EXPECT_EQ(at_label_to_oid(reinterpret_cast<OM_workspace>(&made), "*", "XOM", 6, &oid), OM_NO_SUCH_WORKSPACE);
}

// Each row asks for the label of a type, then feeds that label back and expects the same type. The
// failing rows separate three cases: a type the class lacks, a class that is not concrete and a
// class that does not exist.
TEST_F(AtLabels, TypesAndLabelsOfAClass) {
    Bytes encoding = {0x56, 0x06, 0x01, 0x02, 0x04, 0x01}, object = {0x56, 0x06, 0x01, 0x02, 0x04, 0x03},
          none = {0x56, 0x06, 0x01, 0x02, 0x04, 0x7F};
    Bytes choice = {0x2B, 0x12, 0x00, 0x00, 0x99, 0x73, 0x44, 0x81, 0xA4, 0x42};
    struct Case {
        Bytes* cls;
        OM_type type;
        OM_return_code rc;
        const char* label;
    };
    const Case cases[] = {
        {&encoding, OM_OBJECT_CLASS, OM_SUCCESS, "OM_OBJECT_CLASS"},
        {&encoding, OM_RULES, OM_SUCCESS, "OM_RULES"},
        {&encoding, OM_CLASS, OM_SUCCESS, "OM_CLASS"},
        {&encoding, OM_NO_MORE_TYPES, OM_SUCCESS, "OM_NO_MORE_TYPES"},
        {&encoding, 1021, OM_NO_SUCH_TYPE, nullptr},
        {&choice, 21046, OM_SUCCESS, "LQN_NODE_NAME"},
        {&choice, 21055, OM_SUCCESS, "LQN_LOCAL_ADDRESS"},
        {&object, OM_CLASS, OM_NOT_CONCRETE, nullptr},
        {&none, OM_CLASS, OM_NO_SUCH_CLASS, nullptr},
    };
    for (const Case& c : cases) {
        OM_object_identifier cls = oidOf(*c.cls);
        char* label = nullptr;
        ASSERT_EQ(at_type_to_label(ws_, &cls, c.type, &label), c.rc) << c.type;
        if (c.rc == OM_SUCCESS) {
            EXPECT_STREQ(label, c.label);
            // Starts at a value no successful row expects. Starting at 0 would hide an output left
            // unwritten in the OM_NO_MORE_TYPES row, since that type is 0.
            OM_type back = 0xFFFF;
            EXPECT_EQ(at_label_to_type(ws_, &cls, c.label, &back), OM_SUCCESS) << c.label;
            EXPECT_EQ(back, c.type) << c.label;
        } else {
            OM_type back = 0;
            OM_return_code want = c.rc;
            // Type 1021 is unknown, but its class is good, so asking that class for OM_CLASS
            // succeeds. With the abstract or the unknown class the class itself is refused, so
            // both directions give the same code.
            if (want == OM_NO_SUCH_TYPE) want = OM_SUCCESS;
            EXPECT_EQ(at_label_to_type(ws_, &cls, "OM_CLASS", &back), want);
        }
        at_free(label);
    }
    OM_object_identifier cls = oidOf(encoding);
    OM_type t = 0;
    // The label exists, as the choice rows above show, but the lookup stays within the attributes
    // of the class it is given.
    EXPECT_EQ(at_label_to_type(ws_, &cls, "LQN_NODE_NAME", &t), OM_NO_SUCH_TYPE) << "another class's attribute";

    // Descriptions come back as pointers that the test does not free, unlike the labels and
    // identifiers, which go to at_free.
    EXPECT_NE(at_get_om_class_desc(ws_, &cls), nullptr);
    Bytes xom = {0x56, 0x06, 0x01, 0x02, 0x04};
    OM_object_identifier x = oidOf(xom);
    EXPECT_EQ(at_get_om_class_desc(ws_, &x), nullptr) << "a package is no class";
    const IMP_PACKAGE_ENTRY* p = at_get_pkg_desc(ws_, &x);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->pname, "XOM");
    Bytes common7 = {0x2A, 0x86, 0x3A, 0x00, 0x88, 0x1A, 0x01};
    OM_object_identifier c7 = oidOf(common7);
    // The lookup has to compare whole identifiers; matching on leading octets alone would find a
    // package here.
    EXPECT_EQ(at_get_pkg_desc(ws_, &c7), nullptr) << "the seven leading octets of the common package";
}

TEST_F(AtLabels, SyntaxQueriesNeedAnAttributeIdentifier) {
    Bytes encoding = {0x56, 0x06, 0x01, 0x02, 0x04, 0x01}, unknown = {0x2B, 0x06, 0x01, 0x7F};
    OM_object_identifier cls = oidOf(encoding), u = oidOf(unknown);
    OM_syntax syntax = 0;
    OM_object_identifier root{0, nullptr};
    // An identifier that is known but of the wrong kind gets a different code from one that is not
    // known at all.
    EXPECT_EQ(at_get_syntax(ws_, &cls, &syntax, &root), OM_WRONG_VALUE_MAKEUP) << "a class";
    EXPECT_EQ(at_get_syntax(ws_, &u, &syntax, &root), OM_NOT_PRESENT);
    IMP_WS_TABLE made{};
    // The workspace is checked before the identifier: the same class in a real workspace gave
    // OM_WRONG_VALUE_MAKEUP above.
    EXPECT_EQ(at_get_syntax(reinterpret_cast<OM_workspace>(&made), &cls, &syntax, &root), OM_NO_SUCH_WORKSPACE);
}

// Needs no workspace, because the switch is a global of the process. Its sense is inverted: true
// stores 0 and false stores 1.
TEST(AtReceive, AnyThreadSwitch) {
    // Kept so that the last line can put it back for later tests. The checks between are EXPECTs,
    // which do not leave the test early.
    OM_uint32 before = mpP_confirm_requestor_thread;
    at_receive_any_thread(OM_TRUE);
    EXPECT_EQ(mpP_confirm_requestor_thread, 0u);
    // The flag is already 0 here, so this holds whether 5 counts as true or is ignored; it rules
    // out 5 being taken as false.
    at_receive_any_thread(5);
    EXPECT_EQ(mpP_confirm_requestor_thread, 0u);
    at_receive_any_thread(OM_FALSE);
    EXPECT_EQ(mpP_confirm_requestor_thread, 1u);
    mpP_confirm_requestor_thread = before;
}

}  // namespace
