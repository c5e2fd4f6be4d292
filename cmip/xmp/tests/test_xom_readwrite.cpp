// om_read and om_write: string values moved in segments.
#include "xom_fixture.h"

namespace {

using namespace xomtest;

// Fixture for the om_read and om_write tests. Its helper builds an object whose contents are known
// exactly, so a test can tell a value that was changed from one that was left alone.
class ReadWriteTest : public XomTest {
protected:
    // Fills T_STR with the given text, T_INT with 2 and T_MSTR with three values at positions 0 to
    // 2. Later tests count on these: position 3 of T_MSTR is the first free one, and the integer
    // gives them a value that is not a string.
    OM_private_object withString(const char* text) {
        OM_private_object o = mix();
        Source s{strDesc(T_STR, text), intDesc(T_INT, 2), strDesc(T_MSTR, "m0"), strDesc(T_MSTR, "m1"),
                 strDesc(T_MSTR, "m2")};
        // EXPECT is used because gtest's ASSERT macros need a function that returns void. A failed
        // put is reported, but the object is still returned.
        EXPECT_EQ(om_put(o, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
        return o;
    }
};

// Each step gives om_read a buffer size and a start offset. One octet of the buffer goes to the
// closing zero, so a buffer of 4 at offset 3 yields "345" and moves the offset to 6. An offset of
// 0 on return means the end was reached: a buffer of 11 just holds the ten digits and the zero, so
// it comes back as 0.
TEST_F(ReadWriteTest, ReadingInSegments) {
    OM_private_object o = withString("0123456789");
    struct Step {
        OM_uint32 buffer;
        OM_string_length offset_in;
        std::string got;
        OM_string_length offset_out;
    };
    const Step steps[] = {
        {4, 0, "012", 3}, {4, 3, "345", 6}, {4, 6, "678", 9}, {4, 9, "9", 0},
        {4, 20, "", 0},   // past the end: nothing, and the offset goes back to 0
        {1, 4, "", 4},    // room for the zero octet only: the offset stays
        {11, 0, "0123456789", 0},
        {100, 2, "23456789", 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "buffer " << s.buffer << " offset " << s.offset_in);
        char buf[128];
        // The filler makes the check for the zero octet meaningful: it passes only if om_read
        // stored that octet itself.
        memset(buf, 'Z', sizeof buf);
        // The length is the buffer's capacity on the way in and the number of octets read on the
        // way out, without the closing zero.
        OM_string out = {s.buffer, buf};
        OM_string_length offset = s.offset_in;
        ASSERT_EQ(om_read(o, T_STR, 0, OM_FALSE, &offset, &out), OM_SUCCESS);
        EXPECT_EQ(std::string(buf, out.length), s.got);
        EXPECT_EQ(buf[out.length], 0) << "a zero octet after the octets read";
        EXPECT_EQ(offset, s.offset_out);
    }
    // A buffer of size 0 changes nothing.
    char untouched = 'Z';
    // With capacity 0 there is no room even for the zero octet. The call still succeeds, but the
    // offset stays at 5 instead of going back to 0, so a caller looping until 0 would make no
    // progress with such a buffer.
    OM_string none = {0, &untouched};
    OM_string_length offset = 5;
    EXPECT_EQ(om_read(o, T_STR, 0, OM_FALSE, &offset, &none), OM_SUCCESS);
    EXPECT_EQ(untouched, 'Z');
    EXPECT_EQ(offset, 5u);
    EXPECT_EQ(none.length, 0u);
}

// One table covers what om_read answers for good and bad types and positions. T_GTIME and 4242
// differ on purpose: the first belongs to the class but holds no value, the second is not in the
// class at all.
TEST_F(ReadWriteTest, ReadOutcomes) {
    OM_private_object o = withString("single");
    struct Case {
        OM_type type;
        OM_value_position pos;
        OM_return_code rc;
        std::string got;
    };
    const Case cases[] = {
        {OM_CLASS, 0, OM_SUCCESS, std::string(reinterpret_cast<const char*>(kMixOid), 9)},
        {T_INT, 0, OM_WRONG_VALUE_SYNTAX, ""},
        {T_MSTR, 5, OM_WRONG_VALUE_POSITION, ""},
        {T_MSTR, 1, OM_SUCCESS, "m1"},
        {T_STR, 7, OM_SUCCESS, "single"},  // the position of a single value is not used
        {T_GTIME, 0, OM_NOT_PRESENT, ""},
        {4242, 0, OM_NO_SUCH_TYPE, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        char buf[64];
        OM_string out = {sizeof buf, buf};
        OM_string_length offset = 0;
        EXPECT_EQ(om_read(o, c.type, c.pos, OM_FALSE, &offset, &out), c.rc);
        // The buffer and its length are compared on success alone; for the failing cases the test
        // fixes just the return code.
        if (c.rc == OM_SUCCESS) {
            EXPECT_EQ(std::string(buf, out.length), c.got);
        }
    }
    OM_private_object noget = make(classOid(kNoGetOid));
    char buf[8];
    OM_string out = {sizeof buf, buf};
    OM_string_length offset = 0;
    // This test put no value under 300, yet the expected answer is the refusal and not
    // OM_NOT_PRESENT.
    EXPECT_EQ(om_read(noget, 300, 0, OM_FALSE, &offset, &out), OM_FUNCTION_DECLINED);
    OM_private_object veto = make(classOid(kVetoOid));
    // The answer is a global read by the veto class, so it is set just before the read and put
    // back right after it. Left in place, it could make later calls on such objects fail.
    gVetoAnswer = OM_PERMANENT_ERROR;
    EXPECT_EQ(om_read(veto, OM_CLASS, 0, OM_FALSE, &offset, &out), OM_PERMANENT_ERROR);
    gVetoAnswer = OM_SUCCESS;
}

// A long string left out of om_get's copy is read back whole through om_read.
TEST_F(ReadWriteTest, ALongStringIsReadPiecewise) {
    std::string big(5000, 'x');
    // The repeating alphabet shows up lost, repeated or swapped segments. A full segment is 332
    // octets, which is not a multiple of 26, so neighbouring segments start at different letters.
    for (size_t i = 0; i < big.size(); i++) big[i] = static_cast<char>('a' + i % 26);
    OM_private_object o = mix();
    Source s{lenDesc(T_STR, big, OM_S_OCTET_STRING)};
    ASSERT_EQ(om_put(o, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
    std::string back;
    OM_string_length offset = 0;
    // Offset 0 stands for both the start and the end, so the test has to come after the read.
    // Fifteen passes of 332 octets give 4980, and the sixteenth reads the last 20 and sets the
    // offset to 0.
    do {
        char buf[333];
        OM_string out = {sizeof buf, buf};
        ASSERT_EQ(om_read(o, T_STR, 0, OM_FALSE, &offset, &out), OM_SUCCESS);
        back.append(buf, out.length);
    } while (offset != 0);
    EXPECT_EQ(back, big);
}

// The steps share one object, and each starts from the value the step before left. A write keeps
// the octets before the offset, puts the segment there and drops the rest: "X" at offset 1 turns
// "abcde" into "aX" and returns offset 2. An empty segment at offset 0 leaves an empty value,
// which is still present.
TEST_F(ReadWriteTest, WritingBuildsAndCutsValues) {
    OM_private_object o = mix();
    struct Step {
        const char* segment;
        OM_string_length offset_in;
        std::string value;
        OM_string_length offset_out;
    };
    const Step steps[] = {
        {"abc", 0, "abc", 3},
        {"de", 3, "abcde", 5},
        {"X", 1, "aX", 2},
        {"YZ", 99, "aXYZ", 4},  // an offset past the value appends
        {"", 0, "", 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.segment);
        OM_string_length offset = s.offset_in;
        // The unspecified length leaves it to the library to find the end by the zero octet. The
        // cast is needed because the string's elements pointer is not const.
        OM_string seg = {OM_LENGTH_UNSPECIFIED, const_cast<char*>(s.segment)};
        ASSERT_EQ(om_write(o, T_STR, 0, OM_S_OCTET_STRING, &offset, seg), OM_SUCCESS);
        EXPECT_EQ(offset, s.offset_out);
        EXPECT_EQ(values(o, T_STR), (std::vector<std::string>{s.value}));
    }
}

// Each row must fail with its own code, and the checks after the loop prove that the values put at
// the start survived all the failures.
TEST_F(ReadWriteTest, WriteOutcomes) {
    OM_private_object o = withString("kept");
    // One octet is enough for most rows and is also what makes the T_LEN row fail, as that
    // attribute wants 2 to 4 octets.
    OM_string seg = {1, const_cast<char*>("v")};
    OM_string empty = {0, nullptr};
    struct Case {
        const char* what;
        OM_type type;
        OM_value_position pos;
        OM_syntax syntax;
        OM_string segment;
        OM_return_code rc;
    };
    const Case cases[] = {
        {"a flag bit in the syntax", T_STR, 0, OM_S_OCTET_STRING | OM_S_LOCAL_STRING, seg, OM_NO_SUCH_SYNTAX},
        {"an integer syntax", T_STR, 0, OM_S_INTEGER, seg, OM_WRONG_VALUE_SYNTAX},
        {"an object syntax", T_STR, 0, OM_S_OBJECT, seg, OM_WRONG_VALUE_SYNTAX},
        {"an unknown syntax", T_STR, 0, 77, seg, OM_NO_SUCH_SYNTAX},
        {"an empty identifier", T_OID, 0, OM_S_OBJECT_IDENTIFIER_STRING, empty, OM_WRONG_VALUE_LENGTH},
        {"the class", OM_CLASS, 0, OM_S_OBJECT_IDENTIFIER_STRING, seg, OM_FUNCTION_DECLINED},
        {"a new value of another syntax", T_GTIME, 0, OM_S_OCTET_STRING, seg, OM_WRONG_VALUE_SYNTAX},
        {"into an integer", T_INT, 0, OM_S_INTEGER, seg, OM_WRONG_VALUE_SYNTAX},
        {"too short for 2..4", T_LEN, 0, OM_S_OCTET_STRING, seg, OM_WRONG_VALUE_LENGTH},
        {"position 4 of 3 values", T_MSTR, 4, OM_S_OCTET_STRING, seg, OM_WRONG_VALUE_POSITION},
        {"not in the class", 4242, 0, OM_S_OCTET_STRING, seg, OM_NO_SUCH_TYPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // om_write updates the offset it is given, so each case starts with a new one.
        OM_string_length offset = 0;
        EXPECT_EQ(om_write(o, c.type, c.pos, c.syntax, &offset, c.segment), c.rc);
    }
    EXPECT_EQ(values(o, T_STR), (std::vector<std::string>{"kept"})) << "a failed write changes nothing";
    EXPECT_EQ(values(o, T_MSTR), (std::vector<std::string>{"m0", "m1", "m2"}));
}

TEST_F(ReadWriteTest, WritingListValues) {
    OM_private_object o = withString("s");
    OM_string seg = {3, const_cast<char*>("new")};
    OM_string_length offset = 0;
    // OM_ALL_VALUES as the position adds a value at the end of the list instead of naming an
    // existing one.
    EXPECT_EQ(om_write(o, T_MSTR, OM_ALL_VALUES, OM_S_OCTET_STRING, &offset, seg), OM_SUCCESS);
    EXPECT_EQ(values(o, T_MSTR), (std::vector<std::string>{"m0", "m1", "m2", "new"}));
    // Offset 1 in the value at position 1 keeps the "m" of "m1" and puts "new" after it, giving
    // "mnew". The neighbours must stay as they were.
    offset = 1;
    EXPECT_EQ(om_write(o, T_MSTR, 1, OM_S_OCTET_STRING, &offset, seg), OM_SUCCESS);
    EXPECT_EQ(values(o, T_MSTR), (std::vector<std::string>{"m0", "mnew", "m2", "new"}));
    offset = 0;
    EXPECT_EQ(om_write(o, T_MSTR, 4, OM_S_OCTET_STRING, &offset, seg), OM_SUCCESS) << "position = count appends";
    // The write before brought the list to five values, so position 5 would be the next free one
    // and 6 would leave a gap.
    EXPECT_EQ(om_write(o, T_MSTR, 6, OM_S_OCTET_STRING, &offset, seg), OM_WRONG_VALUE_POSITION);
    // An ANY value keeps its syntax once written.
    offset = 0;
    EXPECT_EQ(om_write(o, T_ANY, 0, OM_S_IA5_STRING, &offset, seg), OM_SUCCESS);
    // Offset 3 is the length of the first "new", so the second write appends. It names another
    // syntax, and the value must still keep the first one.
    offset = 3;
    EXPECT_EQ(om_write(o, T_ANY, 0, OM_S_OCTET_STRING, &offset, seg), OM_SUCCESS);
    OM_public_object pub = nullptr;
    OM_value_position n;
    // The list must end with OM_NO_MORE_TYPES. As it names T_ANY alone, the class descriptor is
    // left out and the value is found at index 0.
    OM_type only[] = {T_ANY, OM_NO_MORE_TYPES};
    ASSERT_EQ(om_get(o, OM_EXCLUDE_ALL_BUT_THESE_TYPES, only, OM_FALSE, 0, 0, &pub, &n), OM_SUCCESS);
    EXPECT_EQ(pub[0].syntax, OM_S_IA5_STRING | OM_S_SERVICE_GENERATED) << "the copy's first descriptor is marked";
    EXPECT_EQ(str(pub[0].value.string), "newnew");
    om_delete(pub);
    // The validated mark is not touched by a write.
    OM_private_object l = leaf(1);
    // The mark is set by a successful validation, so without this step the check after the write
    // would prove nothing.
    ASSERT_TRUE(_mp_obj_validate(rec(l)));
    offset = 0;
    EXPECT_EQ(om_write(l, T_LEAF_STR, 0, OM_S_OCTET_STRING, &offset, seg), OM_SUCCESS);
    EXPECT_EQ(_mp_ps_mask(rec(l)->pri.ps)[0] & IMP_VALIDATED_BIT, IMP_VALIDATED_BIT);
}

}  // namespace
