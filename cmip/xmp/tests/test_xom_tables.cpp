// Slot sizes, private structures, presence bits and the walks over a class's
// attribute table.
#include "xom_fixture.h"

namespace {

using namespace xomtest;

class TablesTest : public XomTest {};

// The size depends on the syntax and on whether the attribute is multi-valued. The last row adds
// the mandatory and exclusive flags to an integer and expects the same size, so those flags must
// be ignored.
TEST(SlotSizes, SlotsAreSizedFromTheirContents) {
    // Every slot keeps pointer alignment, so a 32-bit value takes a pointer's room.
    const size_t word = sizeof(void*);
    struct Case {
        OM_uint16 syntax;
        size_t bytes;
    };
    const Case cases[] = {
        {0x8006, sizeof(IMP_MVA)},          // multi-valued identifier: a value list
        {0x8002, sizeof(IMP_MVA)},
        {OM_S_OBJECT, sizeof(void*)},       // a sub-object's handle
        {0, sizeof(OM_descriptor)},         // ANY: a whole descriptor
        {OM_S_REAL, sizeof(double)},
        {OM_S_OCTET_STRING, sizeof(OM_string)},
        {OM_S_UNLIMITED_INTEGER, sizeof(OM_string)},
        {OM_S_INTEGER, word},
        {OM_S_NULL, word},
        {IMP_S_PLL_HEAD, sizeof(void*)},
        {OM_S_INTEGER | IMP_MANDATORY | IMP_EXCLUSIVE, word},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.syntax);
        EXPECT_EQ(_mp_syntax_size(c.syntax), c.bytes);
    }
}

TEST(SlotSizes, PrivateStructureSizes) {
    // The pce word and the mask words (one for fewer than 32 attributes), kept
    // aligned, then the slots: an integer, a string and a value list.
    size_t header = sizeof(void*) + sizeof(OM_uint32);
    // Rounds up to pointer alignment. With 8-octet pointers the header is 8 + 4 = 12, and (12 + 7)
    // / 8 * 8 gives 16.
    header = (header + alignof(void*) - 1) / alignof(void*) * alignof(void*);
    EXPECT_EQ(_mp_ps_size(&kPs40Entry), header + sizeof(void*) + sizeof(OM_string) + sizeof(IMP_MVA));
    // The fixed figure holds for 8-octet pointers: 16 for the header, 8 for the integer, 16 for
    // the string and 40 for the value list.
    EXPECT_EQ(_mp_ps_size(&kPs40Entry), 80u) << "the 40 octets of the 32-bit layout, at natural widths";
    // Attributes are numbered from 1 and use the bit of their own number, so n attributes need n +
    // 1 bits. That is why 32 attributes already take a second word and 64 take a third.
    EXPECT_EQ(_mp_mask_words(31), 1u);
    EXPECT_EQ(_mp_mask_words(32), 2u);
    EXPECT_EQ(_mp_mask_words(64), 3u);
}

// Runs the same steps on a class with 31 attributes and one with 32, the two sides of the word
// boundary. The put of the last attribute must set exactly its own bit, and the slot walk must
// lead to the same place.
TEST_F(TablesTest, AttributeThirtyTwoIsBitZeroOfTheSecondMaskWord) {
    for (const IMP_PACKAGE_CLASS_ENTRY* ce : {&kWide31Entry, &kWide32Entry}) {
        OM_uint32 n = ce->pdata->num_attr;
        SCOPED_TRACE(n);
        OM_private_object o = make(ce->subclass);
        Source s{intDesc(static_cast<OM_type>(ce->pdata->pattr_table[n - 1].attr_type), 42)};
        ASSERT_EQ(om_put(o, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
        OM_uint32* mask = _mp_ps_mask(rec(o)->pri.ps);
        if (n == 32) {
            // The validated mark lives in this word too, so it is masked out before the word is
            // compared with zero.
            EXPECT_EQ(mask[0] & ~IMP_VALIDATED_BIT, 0u);
            EXPECT_EQ(mask[1], 1u);
        } else {
            EXPECT_EQ(mask[0], 1u << 31);
        }
        EXPECT_EQ(values(o, s.d[0].type), (std::vector<std::string>{"42"}));
        // The slot walk finds the last attribute's value where the put stored it.
        OM_uint32 index = 0, present = 0;
        void* slot = nullptr;
        ASSERT_EQ(_mp_type_query(rec(o), s.d[0].type, &index, &present, &slot), OM_SUCCESS);
        EXPECT_EQ(index, n);
        EXPECT_EQ(present, 1u);
        EXPECT_EQ(*static_cast<OM_sint32*>(slot), 42);
        // The last slot must end exactly where the structure ends. This ties the walk in
        // _mp_type_query to the sum in _mp_ps_size: if the two counted a slot differently, a value
        // could land outside the structure.
        EXPECT_EQ(static_cast<char*>(slot) + _mp_syntax_size(OM_S_INTEGER),
                  static_cast<char*>(rec(o)->pri.ps) + _mp_ps_size(ce));
    }
}

// The index carries the walk from one call to the next. The present argument works both ways:
// going in, 1 asks for attributes with a value and 0 for all visible ones; coming back, it tells
// whether the attribute found has a value.
TEST_F(TablesTest, IndexQueryWalksPresentOrAllVisibleAttributes) {
    OM_private_object o = mix();
    OM_uint32 i = 0, present = 1;
    // A pointer that is not null, so that the null seen after the call must have been stored by
    // it.
    void* addr = reinterpret_cast<void*>(1);
    EXPECT_EQ(_mp_index_query(rec(o), &i, &present, &addr), OM_NO_MORE_TYPES);
    EXPECT_EQ(addr, nullptr);
    EXPECT_EQ(i, 0u);

    std::vector<OM_type> all;
    i = 0;
    present = 0;
    // The walk ends when the returned type is zero.
    while (OM_type t = _mp_index_query(rec(o), &i, &present, &addr)) {
        all.push_back(t);
        // The call has overwritten this with the presence of the attribute just found, so it is
        // reset before the next one. Otherwise a present attribute would switch the walk to
        // present ones only.
        present = 0;
    }
    std::vector<OM_type> visible;
    for (const IMP_ATTRIBUTE& a : kMixAttrs)
        if (!(a.attr_syntax & IMP_HIDDEN)) visible.push_back(a.attr_type);
    EXPECT_EQ(all, visible) << "every attribute but the hidden one, in table order";

    Source s{strDesc(T_STR, "x"), intDesc(T_OPEN, 9)};
    ASSERT_EQ(om_put(o, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
    std::vector<OM_type> present_types;
    i = 0;
    present = 1;
    while (OM_type t = _mp_index_query(rec(o), &i, &present, &addr)) {
        present_types.push_back(t);
        EXPECT_EQ(present, 1u);
        present = 1;
    }
    EXPECT_EQ(present_types, (std::vector<OM_type>{T_STR, T_OPEN}));
}

TEST_F(TablesTest, HiddenAttributesAreFoundOnlyByTheHiddenQuery) {
    OM_private_object o = mix();
    // Both values differ from what a failed query must leave behind, so the zero index below has
    // to come from the call.
    OM_uint32 i = 7, present = 1;
    void* addr = nullptr;
    EXPECT_EQ(_mp_type_query(rec(o), T_HIDDEN, &i, &present, &addr), OM_NO_SUCH_TYPE);
    EXPECT_EQ(i, 0u);
    EXPECT_EQ(addr, nullptr);
    EXPECT_EQ(_mp_hidden_type_query(rec(o), T_HIDDEN, &i, &present, &addr), OM_SUCCESS);
    // The index counts from 1, so 14 is the entry kMixAttrs[13] that _mp_attribute_locate returns
    // below. That lookup finds the hidden attribute without a special query.
    EXPECT_EQ(i, 14u);
    // The attribute has a slot address even though no value is present, so callers must look at
    // the flag before they use the slot.
    EXPECT_EQ(present, 0u);
    EXPECT_NE(addr, nullptr);
    EXPECT_EQ(_mp_type_query(rec(o), 4242, &i, &present, &addr), OM_NO_SUCH_TYPE);
    EXPECT_EQ(_mp_attribute_locate(T_HIDDEN, &kMixEntry), &kMixAttrs[13]);
    EXPECT_EQ(_mp_attribute_locate(4242, &kMixEntry), nullptr);
    // Not visible to a put either.
    Source s{intDesc(T_HIDDEN, 1)};
    EXPECT_EQ(om_put(o, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_NO_SUCH_TYPE);
}

// A null list and an empty one mean opposite things: null matches any type, while a list holding
// just the terminator matches none. Passing one for the other would turn a filter round.
TEST(TypeLists, NullListHoldsEveryTypeEmptyListNone) {
    OM_type empty[] = {OM_NO_MORE_TYPES};
    OM_type some[] = {5, 9, OM_NO_MORE_TYPES};
    EXPECT_TRUE(_mp_typelist_search(nullptr, 123));
    EXPECT_FALSE(_mp_typelist_search(empty, 123));
    EXPECT_TRUE(_mp_typelist_search(some, 9));
    EXPECT_FALSE(_mp_typelist_search(some, 6));
}

// An arc above 127 takes two octets in the encoding, which is why the class identifiers for 1001
// and 1044 are two octets longer than their package's, while 3 needs one. 1001 is 7 * 128 + 105.
TEST(ClassSubIds, TheSubIdentifierAfterThePackageIdentifier) {
    struct Case {
        OM_object_identifier pkg, cls;
        OM_uint32 subid;
    };
    static const OM_uint8 comn[] = {0x2A, 0x86, 0x3A, 0x00, 0x88, 0x1A, 0x01, 0x01};
    const Case cases[] = {
        {oid(comn, 8), oid(IMP_D_MP_C_ACCESS_CONTROL, 10), 1001},
        {oid(comn, 8), oid(IMP_D_MP_C_USER_PASSWORD, 10), 1044},
        {oid(IMP_D_OM_C_OBJECT, 5), oid(IMP_D_OM_C_OBJECT, 6), 3},
    };
    for (const Case& c : cases) {
        OM_uint32 subid = 0;
        EXPECT_EQ(_mp_get_class_sub_id(c.pkg, c.cls, &subid), OM_SUCCESS);
        EXPECT_EQ(subid, c.subid);
    }
}

}  // namespace
