// QZeFilterAttr: a filter text becomes a filter attribute object holding
// the CMIS filter's octets under the sieve-construct attribute identifier,
// with buffers grown as a long filter needs; refused texts and filters
// leave nothing behind.
#include <gtest/gtest.h>

#include "cmispkg_fixture.h"
#include "xmp_sieve.h"

using namespace cmispkgtest;

namespace {

// The sub-object of attribute t of an object, and a string slot of one.
IMP_OBJECT* subOf(IMP_OBJECT* o, OM_type t) {
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    // A failed query and an absent attribute both come back as null, so callers test the pointer
    // before using it.
    if (_mp_type_query(o, t, &index, &present, &slot) != OM_SUCCESS || !present) return nullptr;
    return _mp_handle_obj(*static_cast<OM_object*>(slot));
}

class SieveFilter : public CmisPackage {
protected:
    // The filter attribute's value as hexadecimal octets, with a check of its identifier.
    std::string valueOf(OM_private_object attr) {
        IMP_OBJECT* id = subOf(rec(attr), MP_ATTRIBUTE_ID);
        EXPECT_NE(id, nullptr);
        // EXPECT_NE records a failure but runs on, so this return keeps the null identifier out of
        // the query below.
        if (!id) return "";
        OM_uint32 index = 0, present = 0;
        void* slot = nullptr;
        EXPECT_EQ(_mp_type_query(id, MP_GLOBAL_FORM, &index, &present, &slot), OM_SUCCESS);
        char* text = nullptr;
        EXPECT_EQ(at_oid_to_str(*static_cast<OM_object_identifier*>(slot), &text), OM_SUCCESS);
        EXPECT_STREQ(text, "1.3.6.1.4.1.59413.2.2.3.4");
        // The text is allocated by at_oid_to_str, so it is released here once compared.
        at_free(text);
        EXPECT_EQ(_mp_type_query(rec(attr), MP_ATTRIBUTE_VALUE, &index, &present, &slot), OM_SUCCESS);
        // "absent" can't be mistaken for hexadecimal octets, so a missing value shows up plainly
        // in the caller's comparison.
        if (!present) return "absent";
        const auto* d = static_cast<const OM_descriptor*>(slot);
        // The syntax word also carries flag bits, so it is masked before the comparison.
        EXPECT_EQ(d->syntax & OM_S_SYNTAX, OM_S_ENCODING_STRING);
        return snmppkgtest::hexOf(d->value.string.elements, d->value.string.length);
    }
};

TEST_F(SieveFilter, TextsBecomeTheirCmisFilterUnderTheSieveConstructAttribute) {
    // In the first row A8 10 wraps 16 octets: A0 0E and its 14, which are 80 07 with the seven
    // identifier octets (9) and 04 03 with "abc" (5). A plain number such as 12 goes under 81
    // instead of 80. The counter 4294967295 takes five octets, as a leading 00 keeps it positive.
    struct Case {
        const char* text;
        const char* octets;
    } cases[] = {
        {"(1.3.6.1.2.1.1.5='abc')", "A810A00E80072B06010201010504036162 63"},
        {"(&(12=1)(!(13<=2)))", "A916A808A006810 10C020101AB0AA808A30681010D020102"},
        {"(12='ab'*'c'*'d')", "A81BA119A007810 10C04026162A106810 10C040163A206810 10C040164"},
        {"(12=counter:4294967295)", "A80CA00A81010C410500FFFFFFFF"},
        {"(|)", "AA00"},
    };
    for (const Case& c : cases) {
        // Spaces in the expected octets are dropped, because valueOf gives unbroken digits.
        std::string want;
        for (const char* p = c.octets; *p; p++)
            if (*p != ' ') want += *p;
        OM_private_object attr = nullptr;
        // The 99 shows that the call itself wrote OM_SUCCESS.
        OM_return_code omError = 99;
        ASSERT_EQ(QZeFilterAttr(ws, c.text, &attr, nullptr, &omError), 0) << c.text;
        EXPECT_EQ(omError, OM_SUCCESS);
        EXPECT_EQ(valueOf(attr), want) << c.text;
        om_delete(attr);
    }
}

TEST_F(SieveFilter, ALongFilterGrowsItsBuffersAndServesSeveralCreations) {
    // Sixteen members of 250 octets each: more than the first 2048 octets of room.
    std::string text = "(&";
    for (int i = 0; i < 16; i++) text += "(" + std::to_string(i + 1) + "='" + std::string(250, 'a' + i) + "')";
    text += ")";
    OM_private_object attr = nullptr;
    OM_return_code omError = 99;
    ASSERT_EQ(QZeFilterAttr(ws, text.c_str(), &attr, nullptr, &omError), 0);
    std::string value = valueOf(attr);
    // Each octet is two digits, so the 16 values alone make 8000; the tags and lengths push the
    // size past that.
    EXPECT_GT(value.size(), 2 * 16 * 250u);
    EXPECT_EQ(value.substr(0, 4), "A982") << "an and whose length takes two octets";
    // The same attribute goes into two create arguments, and deleting the first must leave it
    // usable for the second.
    for (int i = 0; i < 2; i++) {
        OM_private_object create = this->create(XMP_CMIS_CMIS_CREATE_ARGUMENT);
        EXPECT_EQ(tryPut(create, {xomtest::objDesc(MP_ATTRIBUTE_LIST, attr)}), OM_SUCCESS);
        om_delete(create);
    }
    om_delete(attr);
}

TEST_F(SieveFilter, RefusedTextsAndFiltersGiveNoObject) {
    struct Case {
        const char* text;
        OM_sint32 want;
        OM_return_code omError;
    } cases[] = {
        {"(12=", QZE_SYNTAX, OM_SUCCESS},
        {"12=1", QZE_SYNTAX, OM_SUCCESS},
        {"", QZE_SYNTAX, OM_SUCCESS},
        {nullptr, QZE_NULL_ARGUMENT, OM_SUCCESS},
    };
    for (const Case& c : cases) {
        // A non-null marker tells an untouched place from one set to null. It is only compared,
        // never followed.
        OM_private_object attr = reinterpret_cast<OM_private_object>(0x1);
        // omError must change from 99 to OM_SUCCESS even on refusal, since the reason is in the
        // return value.
        OM_return_code omError = 99;
        QZeFilterError err{};
        EXPECT_EQ(QZeFilterAttr(ws, c.text, &attr, &err, &omError), c.want) << (c.text ? c.text : "null");
        EXPECT_EQ(attr, reinterpret_cast<OM_private_object>(0x1)) << "the out place is left as it was";
        EXPECT_EQ(omError, c.omError);
    }
}

}  // namespace
