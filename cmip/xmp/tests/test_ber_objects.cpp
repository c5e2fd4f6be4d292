// om_encode and om_decode of objects laid out by the tables: golden octets
// of what is written, what those octets and other BER forms read back as,
// round trips, the postmaster modes of ANY values, and the inputs that must
// be refused with their code and leave no object behind.
#include <cfloat>
#include <cmath>
#include <functional>

#include "ber_fixture.h"

using namespace bertest;
using xomtest::intDesc;
using xomtest::lenDesc;
using xomtest::objDesc;
using xomtest::strDesc;

namespace {

// d{} zeroes the fields that are not set. The syntax has to agree with the value member filled in,
// since it tells the service which member to read.
OM_descriptor realDesc(OM_type t, double v) {
    OM_descriptor d{};
    d.type = t;
    d.syntax = OM_S_REAL;
    d.value.real = v;
    return d;
}
OM_descriptor boolDesc(OM_type t, OM_boolean v) {
    OM_descriptor d{};
    d.type = t;
    d.syntax = OM_S_BOOLEAN;
    d.value.boolean = v;
    return d;
}
// The octets stay with the caller's vector.
OM_descriptor octDesc(OM_type t, const Bytes& b, OM_syntax s) {
    OM_descriptor d{};
    d.type = t;
    d.syntax = s;
    d.value.string = OM_string{static_cast<OM_uint32>(b.size()), const_cast<OM_uint8*>(b.data())};
    return d;
}

class BerObjects : public Codec {
protected:
    // Without s the P_STR attribute stays absent, so pair(7) encodes to a SEQUENCE with a lone
    // INTEGER, while pair(5, "abc") adds 04 03 61 62 63.
    OM_private_object pair(OM_sint32 v, const char* s = nullptr) {
        OM_private_object o = make(cls(kPairOid));
        put(o, {intDesc(P_INT, v)});
        if (s) {
            xomtest::Source src{strDesc(P_STR, s)};
            EXPECT_EQ(om_put(o, OM_INSERT_AT_END, src.obj(), nullptr, 0, 0), OM_SUCCESS);
        }
        return o;
    }
};

TEST_F(BerObjects, GoldenEncodings) {
    struct Case {
        const char* what;
        std::function<OM_private_object()> build;
        Bytes want;
    };
    std::string s200(200, 'q');
    // SEQUENCE, SET, list and sub-object lengths take the form 82 hi lo, so the empty object is 30
    // 82 00 00, whereas a short primitive and an explicit tag around one use a single length
    // octet. In the first row 02 01 05 is 3 octets and 04 03 61 62 63 is 5, hence 00 08.
    const Case cases[] = {
        {"untagged INTEGER and OCTET STRING", [&] { return pair(5, "abc"); },
         hex("30 82 00 08 02 01 05 04 03 61 62 63")},
        {"IMPLICIT [1] INTEGER",
         [&] {
             // IMPLICIT puts 81 in the place of the INTEGER's own 02, so the reader needs the
             // class table to know that the value is an integer.
             OM_private_object o = make(cls(kTaggedOid));
             put(o, {intDesc(G_IMP, 2)});
             return o;
         },
         hex("30 82 00 03 81 01 02")},
        {"EXPLICIT [2] INTEGER",
         [&] {
             // EXPLICIT keeps 02 01 02 whole and puts A2 03 around it: 5 octets where the IMPLICIT
             // form takes 3.
             OM_private_object o = make(cls(kTaggedOid));
             put(o, {intDesc(G_EXP, 2)});
             return o;
         },
         hex("30 82 00 05 A2 03 02 01 02")},
        {"[31] in the high-tag form",
         [&] {
             // Tag number 31 would fill all five tag bits, which BER reserves as the mark of the
             // long form, so the number follows in an octet of its own: BF, then 1F. The boolean 7
             // goes out as 01, not as 07.
             OM_private_object o = make(cls(kTaggedOid));
             put(o, {boolDesc(G_HIGH, 7)});
             return o;
         },
         hex("30 82 00 06 BF 1F 03 01 01 01")},
        {"a list inside its tag",
         [&] {
             // The tag stands once around the whole list: three INTEGERs of 3 octets make 9, and
             // the 4-octet header brings the SEQUENCE to 13 (0D).
             OM_private_object o = make(cls(kTaggedOid));
             put(o, {intDesc(G_LIST, 1), intDesc(G_LIST, 2), intDesc(G_LIST, 3)});
             return o;
         },
         hex("30 82 00 0D A3 82 00 09 02 01 01 02 01 02 02 01 03")},
        {"nothing at all", [&] { return make(cls(kTaggedOid)); }, hex("30 82 00 00")},
        {"REAL 1.0",
         [&] {
             // 80 marks a binary REAL of positive sign and base 2 with one exponent octet; 00 is
             // the exponent and 01 the mantissa, so the value is 1 times 2 to the 0.
             OM_private_object o = make(cls(kTaggedOid));
             put(o, {realDesc(G_REAL, 1.0)});
             return o;
         },
         hex("30 82 00 05 09 03 80 00 01")},
        {"an encoding written as it is",
         [&] {
             // The given octets already form an element, so no header is put before them. enc ends
             // with the lambda, so the object has to hold its own copy by then.
             OM_private_object o = make(cls(kTaggedOid));
             Bytes enc = hex("04 03 61 62 63");
             put(o, {octDesc(G_ENC, enc, OM_S_ENCODING_STRING)});
             return o;
         },
         hex("30 82 00 05 04 03 61 62 63")},
        {"a sub-object inside its tag",
         [&] {
             OM_private_object o = make(cls(kTaggedOid));
             OM_private_object p = pair(7);
             put(o, {objDesc(G_SUB, p)});
             om_delete(p);
             return o;
         },
         hex("30 82 00 0B A4 82 00 07 30 82 00 03 02 01 07")},
        {"IMPLICIT APPLICATION IA5String",
         [&] {
             // 45 is the APPLICATION class (40) plus the number 5. It takes the place of the
             // IA5String's own tag.
             OM_private_object o = make(cls(kTaggedOid));
             put(o, {strDesc(G_IA5, "hi", OM_S_IA5_STRING)});
             return o;
         },
         hex("30 82 00 04 45 02 68 69")},
        {"a tagged ANY holding an INTEGER",
         [&] {
             // An ANY cannot have its tag replaced, because the inner 02 is what tells the reader
             // the value's syntax; so A6 goes around it.
             OM_private_object o = make(cls(kTaggedOid));
             put(o, {intDesc(G_ANY, 9)});
             return o;
         },
         hex("30 82 00 05 A6 03 02 01 09")},
        {"IMPLICIT unlimited integer",
         [&] {
             // The octets are two's complement and are written as given. The leading 00 keeps the
             // value at 255; FF alone would read as -1.
             OM_private_object o = make(cls(kTaggedOid));
             Bytes n = hex("00 FF");
             put(o, {octDesc(G_UINT, n, OM_S_UNLIMITED_INTEGER)});
             return o;
         },
         hex("30 82 00 04 87 02 00 FF")},
        {"a CHOICE is its one alternative",
         [&] {
             OM_private_object o = make(cls(kChoiceOid));
             put(o, {intDesc(C_NUM, 3)});
             return o;
         },
         hex("80 01 03")},
        {"an untagged CHOICE inside a SEQUENCE",
         [&] {
             // The CHOICE adds no octets of its own within the SEQUENCE: 81 01 78 and 02 01 01
             // stand side by side and make 6.
             OM_private_object c = make(cls(kChoiceOid));
             put(c, {strDesc(C_TEXT, "x")});
             OM_private_object o = make(cls(kHolderOid));
             put(o, {objDesc(H_CHOICE, c), intDesc(H_INT, 1)});
             om_delete(c);
             return o;
         },
         hex("30 82 00 06 81 01 78 02 01 01")},
        {"SET members in table order",
         [&] {
             // The text is put first, yet 80 is written before 81: the order of the puts does not
             // reach the octets.
             OM_private_object o = make(cls(kSetOid));
             put(o, {strDesc(S_TEXT, "a"), intDesc(S_NUM, 1)});
             return o;
         },
         hex("31 82 00 06 80 01 01 81 01 61")},
        {"a string of 200 octets",
         [&] {
             OM_private_object o = make(cls(kPairOid));
             put(o, {strDesc(P_STR, s200.c_str())});
             return o;
         },
         [&] {
             // The string's header and its 200 octets make 204, or CC. The lambda is called on the
             // spot because want holds octets, not a builder.
             Bytes b = hex("30 82 00 CC 04 82 00 C8");
             b.insert(b.end(), s200.begin(), s200.end());
             return b;
         }()},
    };
    for (const Case& c : cases) {
        OM_private_object o = c.build();
        Bytes got = encode(o);
        EXPECT_EQ(show(got), show(c.want)) << c.what;
        // What was written reads back to an object that writes the same octets.
        const OM_object_identifier& k = o->value.string;
        // k refers into o, so o has to stay until the decoding is done.
        OM_private_object back = nullptr;
        EXPECT_EQ(decode(k, got, &back), OM_SUCCESS) << c.what;
        if (back) {
            EXPECT_EQ(show(encode(back)), show(c.want)) << c.what;
            om_delete(back);
        }
        om_delete(o);
    }
}

TEST_F(BerObjects, ValuesReadBackAsWritten) {
    OM_private_object o = make(cls(kTaggedOid));
    OM_private_object p = pair(-129, "sub");
    // The last arc, 128, takes the two octets 81 00. Because of the zero at the end the octets go
    // with an explicit length, not as a C string.
    OM_uint8 oid[] = {0x2B, 0x06, 0x01, 0x81, 0x00};
    // The first octet of a bit string counts the unused bits, so 07 80 is a single bit, set.
    Bytes oidv(oid, oid + 5), bits = hex("07 80");
    // The values sit at the edges: both ends of 32 bits, the most negative finite double, and a
    // false and an empty string, which are values and must not be lost as absent. G_SUBS is put
    // twice to make a list, and G_LIST is left out so that its absence can be checked.
    put(o, {intDesc(G_IMP, INT32_MIN), intDesc(G_EXP, INT32_MAX), boolDesc(G_HIGH, OM_FALSE),
            realDesc(G_REAL, -DBL_MAX), octDesc(G_OID, oidv, OM_S_OBJECT_IDENTIFIER_STRING),
            objDesc(G_SUB, p), strDesc(G_IA5, "", OM_S_IA5_STRING), strDesc(G_ANY, "any", OM_S_PRINTABLE_STRING),
            octDesc(G_BITS, bits, OM_S_BIT_STRING), objDesc(G_SUBS, p), objDesc(G_SUBS, p)});
    om_delete(p);
    OM_private_object back = nullptr;
    Bytes octets = encode(o);
    ASSERT_EQ(decode(cls(kTaggedOid), octets, &back), OM_SUCCESS) << show(octets);
    EXPECT_EQ(intOf(back, G_IMP), INT32_MIN);
    EXPECT_EQ(intOf(back, G_EXP), INT32_MAX);
    EXPECT_TRUE(has(back, G_HIGH));
    EXPECT_EQ(intOf(back, G_HIGH), 0);
    EXPECT_EQ(*static_cast<double*>(slot(back, G_REAL)), -DBL_MAX);
    EXPECT_EQ(show(Bytes(static_cast<OM_uint8*>(stringSlot(back, G_OID)->elements),
                         static_cast<OM_uint8*>(stringSlot(back, G_OID)->elements) + stringSlot(back, G_OID)->length)),
              show(Bytes(oid, oid + 5)));
    EXPECT_TRUE(has(back, G_IA5));
    EXPECT_EQ(textOf(back, G_IA5), "");
    auto* any = static_cast<OM_descriptor*>(slot(back, G_ANY));
    EXPECT_EQ(any->syntax & OM_S_SYNTAX, OM_S_PRINTABLE_STRING);
    EXPECT_EQ(xomtest::str(any->value.string), "any");
    OM_object sub = *static_cast<OM_object*>(slot(back, G_SUB));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(intOf(sub, P_INT), -129);
    EXPECT_EQ(textOf(sub, P_STR), "sub");
    EXPECT_EQ(_mp_link_get_count(static_cast<IMP_MVA*>(slot(back, G_SUBS))), 2u);
    EXPECT_FALSE(has(back, G_LIST));
    om_delete(back);
    om_delete(o);
}

TEST_F(BerObjects, OtherFormsDecodeAlike) {
    struct Case {
        const char* what;
        const OM_uint8 (*klass)[10];
        Bytes in;
        OM_return_code rc;
        std::function<void(OM_private_object)> check;
    };
    auto int5 = [](OM_private_object o) { EXPECT_EQ(intOf(o, P_INT), 5); };
    Bytes nest64, nest65;
    for (int levels : {64, 65}) {
        Bytes b = hex("30 00");
        // 30 00 is level 1 and each turn wraps it once, so 64 levels take 63 turns and 2 + 63 * 6
        // = 380 octets. Four length octets keep the header at 6 octets whatever n is.
        for (int i = 1; i < levels; i++) {
            Bytes outer = {0x30, 0x84, 0, 0, 0, 0};
            OM_uint32 n = static_cast<OM_uint32>(b.size());
            outer[2] = static_cast<OM_uint8>(n >> 24);
            outer[3] = static_cast<OM_uint8>(n >> 16);
            outer[4] = static_cast<OM_uint8>(n >> 8);
            outer[5] = static_cast<OM_uint8>(n);
            outer.insert(outer.end(), b.begin(), b.end());
            b.swap(outer);
        }
        (levels == 64 ? nest64 : nest65) = b;
    }
    // Zero octets at the end of a definite SEQUENCE are passed over in pairs: 00 00 after the
    // INTEGER is accepted, a lone 00 is not. The truncated row announces 8 octets and brings 6.
    // The REAL beyond a double has the two-octet exponent 04 00, so it is 2 to the 1024, just past
    // DBL_MAX. The length above 32 bits spells 2 to the 32 in five octets.
    const Case cases[] = {
        {"indefinite length", &kPairOid, hex("30 80 02 01 05 00 00"), OM_SUCCESS, int5},
        {"four length octets", &kPairOid, hex("30 84 00 00 00 03 02 01 05"), OM_SUCCESS, int5},
        {"redundant integer octets", &kPairOid, hex("30 07 02 05 00 00 00 00 05"), OM_SUCCESS, int5},
        {"a constructed string", &kPairOid, hex("30 80 24 80 04 02 61 62 04 01 63 00 00 00 00"), OM_SUCCESS,
         [](OM_private_object o) { EXPECT_EQ(textOf(o, P_STR), "abc"); }},
        {"zero pairs before the end", &kPairOid, hex("30 05 02 01 05 00 00"), OM_SUCCESS, int5},
        {"one zero octet left over", &kPairOid, hex("30 04 02 01 05 00"), OM_ENCODING_INVALID, nullptr},
        {"an element left over", &kPairOid, hex("30 05 02 01 05 05 00"), OM_ENCODING_INVALID, nullptr},
        {"something after the object", &kPairOid, hex("30 03 02 01 05 05 00"), OM_ENCODING_INVALID, nullptr},
        {"a missing optional attribute", &kPairOid, hex("30 05 04 03 61 62 63"), OM_SUCCESS,
         [](OM_private_object o) {
             // 04 does not match P_INT, so that attribute is left absent and the same element goes
             // to P_STR.
             EXPECT_FALSE(has(o, P_INT));
             EXPECT_EQ(textOf(o, P_STR), "abc");
         }},
        {"a missing tagged attribute", &kTaggedOid, hex("30 05 A2 03 02 01 02"), OM_SUCCESS,
         [](OM_private_object o) {
             EXPECT_FALSE(has(o, G_IMP));
             EXPECT_EQ(intOf(o, G_EXP), 2);
         }},
        {"an encoding keeps its whole element", &kTaggedOid, hex("30 05 04 03 61 62 63"), OM_SUCCESS,
         [](OM_private_object o) {
             const OM_string* s = stringSlot(o, G_ENC);
             EXPECT_EQ(show(Bytes(static_cast<OM_uint8*>(s->elements), static_cast<OM_uint8*>(s->elements) + s->length)),
                       show(hex("04 03 61 62 63")));
         }},
        {"a list of three in order", &kTaggedOid, hex("30 0B A3 09 02 01 01 02 01 02 02 01 03"), OM_SUCCESS,
         [](OM_private_object o) {
             // The slot of a multi-valued attribute holds an IMP_MVA, whose next leads to the
             // first link. The cast takes a link as the start of its IMP_MVA_VALUE to reach the
             // value; want counts along and so checks the order too.
             auto* l = static_cast<IMP_MVA*>(slot(o, G_LIST));
             ASSERT_EQ(_mp_link_get_count(l), 3u);
             OM_sint32 want = 1;
             for (LINK_element* e = l->next; e; e = e->next, want++)
                 EXPECT_EQ(reinterpret_cast<IMP_MVA_VALUE*>(e)->element.value.integer, want);
         }},
        {"a tag within 32 bits", &kTaggedOid, hex("30 00"), OM_SUCCESS, nullptr},
        {"a CHOICE of no alternative", &kChoiceOid, hex("82 01 00"), OM_NOT_PRESENT, nullptr},
        {"an unmatched CHOICE inside a SEQUENCE", &kHolderOid, hex("30 03 02 01 01"), OM_SUCCESS,
         [](OM_private_object o) {
             // 02 fits none of the CHOICE's alternatives. Inside a SEQUENCE that only leaves the
             // attribute absent, while a CHOICE that is the whole object gives OM_NOT_PRESENT in
             // the row above.
             EXPECT_FALSE(has(o, H_CHOICE));
             EXPECT_EQ(intOf(o, H_INT), 1);
         }},
        {"SET members in any order", &kSetOid, hex("31 06 81 01 61 80 01 01"), OM_SUCCESS,
         [](OM_private_object o) {
             // 81 comes before 80 in the input: members of a SET are matched by tag, not by place.
             EXPECT_EQ(intOf(o, S_NUM), 1);
             EXPECT_EQ(textOf(o, S_TEXT), "a");
         }},
        {"a SET member twice", &kSetOid, hex("31 06 80 01 01 80 01 02"), OM_ENCODING_INVALID, nullptr},
        {"a SET member of no attribute", &kSetOid, hex("31 03 82 01 00"), OM_FUNCTION_DECLINED, nullptr},
        {"a SET where a SEQUENCE belongs", &kPairOid, hex("31 03 02 01 05"), OM_ENCODING_INVALID, nullptr},
        {"a mandatory attribute absent", &kNeedyOid, hex("30 00"), OM_ENCODING_INVALID, nullptr},
        {"a mandatory attribute of the wrong type", &kNeedyOid, hex("30 05 04 03 61 62 63"), OM_ENCODING_INVALID,
         nullptr},
        {"a class of no known type", &kBadTypeOid, hex("30 00"), OM_TEMPORARY_ERROR, nullptr},
        {"64 levels", &kNestOid, nest64, OM_SUCCESS, nullptr},
        {"65 levels", &kNestOid, nest65, OM_NETWORK_ERROR, nullptr},
        {"truncated", &kPairOid, hex("30 08 02 01 05 04 03 61"), OM_NETWORK_ERROR, nullptr},
        {"a lying inner length", &kPairOid, hex("30 05 02 01 05 04 09"), OM_NETWORK_ERROR, nullptr},
        {"a length above 32 bits", &kPairOid, hex("30 07 04 85 01 00 00 00 00"), OM_NETWORK_ERROR, nullptr},
        {"a BOOLEAN of two octets", &kTaggedOid, hex("30 06 BF 1F 03 01 02 01"), OM_NETWORK_ERROR, nullptr},
        {"a REAL in NR1", &kTaggedOid, hex("30 05 09 03 01 31 35"), OM_NOT_THE_SERVICES, nullptr},
        {"a REAL of a reserved base", &kTaggedOid, hex("30 05 09 03 B0 01 01"), OM_NETWORK_ERROR, nullptr},
        {"a REAL beyond a double", &kTaggedOid, hex("30 06 09 04 81 04 00 01"), OM_NETWORK_ERROR, nullptr},
        {"an empty identifier", &kTaggedOid, hex("30 02 06 00"), OM_WRONG_VALUE_LENGTH, nullptr},
    };
    for (const Case& c : cases) {
        OM_private_object o = nullptr;
        EXPECT_EQ(decode(cls(*c.klass), c.in, &o), c.rc) << c.what;
        if (c.rc == OM_SUCCESS) {
            ASSERT_NE(o, nullptr) << c.what;
            if (c.check) c.check(o);
            om_delete(o);
        } else {
            EXPECT_EQ(o, nullptr) << c.what << ": a failed decoding leaves no object";
        }
    }
}

TEST_F(BerObjects, EncodeAndDecodeRefuseWhatTheyMust) {
    OM_private_object p = pair(1);
    OM_private_object e = nullptr;
    // Begins with the two octets of the BER rules and ends in a zero, so only a comparison that
    // counts the length tells the two apart.
    OM_object_identifier three{3, const_cast<char*>("\x51\x01\x00")};
    OM_object_identifier other{2, const_cast<char*>("\x51\x02")};
    EXPECT_EQ(om_encode(p, three, &e), OM_NO_SUCH_RULES);
    EXPECT_EQ(om_encode(p, other, &e), OM_NO_SUCH_RULES);
    EXPECT_EQ(e, nullptr);
    OM_private_object no = make(cls(kNoEncOid));
    EXPECT_EQ(om_encode(no, kBer, &e), OM_FUNCTION_DECLINED);
    OM_private_object bad = make(cls(kBadTypeOid));
    EXPECT_EQ(om_encode(bad, kBer, &e), OM_FUNCTION_DECLINED);
    // p is an ordinary object, not an encoding. e must still be null after this call and the four
    // refused om_encode calls before it.
    EXPECT_EQ(om_decode(p, &e), OM_NOT_AN_ENCODING);
    EXPECT_EQ(e, nullptr);

    // An encoding with nothing in it gives an object with nothing in it.
    OM_private_object back = nullptr;
    // No octets at all are accepted here, whereas an element cut short is an error; not even the
    // 30 00 of an empty SEQUENCE is needed.
    ASSERT_EQ(decode(cls(kPairOid), Bytes{}, &back), OM_SUCCESS);
    EXPECT_FALSE(has(back, P_INT));
    EXPECT_FALSE(has(back, P_STR));
    om_delete(back);

    // What om_encode makes names the class and the rules.
    ASSERT_EQ(om_encode(p, kBer, &e), OM_SUCCESS);
    EXPECT_EQ(xomtest::str(*stringSlot(e, OM_RULES)), std::string("\x51\x01"));
    const OM_string* k = stringSlot(e, OM_OBJECT_CLASS);
    EXPECT_EQ(xomtest::str(*k), std::string(reinterpret_cast<const char*>(kPairOid), 9));
    ASSERT_EQ(om_decode(e, &back), OM_SUCCESS);
    EXPECT_EQ(intOf(back, P_INT), 1);
    om_delete(back);
    om_delete(e);
    om_delete(p);
    om_delete(no);
    om_delete(bad);
}

// ---- the postmaster modes of ANY values -----------------------------------------------
class PmModes : public Codec {
protected:
    // Calls the internal encoder with OM_TRUE for both the buffer and the object, where encode()
    // goes through om_encode. The two give the pm and plain columns of the test below.
    Bytes pmEncode(OM_private_object o) {
        IMP_ENCODE enc;
        EXPECT_EQ(_mp_encode_buffer_init(&enc, 0, OM_TRUE), OM_SUCCESS);
        EXPECT_EQ(_mp_ber_obj_encode(rec(o), &enc, OM_TRUE), OM_SUCCESS);
        Bytes out(enc.penc_start, enc.penc_start + enc.next);
        _mp_encode_buffer_free(&enc);
        return out;
    }
    // The object is made first and handed over whatever rc is, so the caller has to delete it
    // after a failure too. That differs from decode(), which leaves null.
    OM_return_code pmDecode(const Bytes& in, OM_private_object* out) {
        *out = make(cls(kPmOid));
        IMP_DECODE dec;
        EXPECT_EQ(_mp_decode_buffer_init(in.data(), static_cast<OM_uint32>(in.size()), &dec, OM_TRUE), OM_SUCCESS);
        OM_return_code rc = _mp_ber_obj_decode(&dec, rec(*out), OM_TRUE);
        _mp_decode_buffer_free(&dec);
        return rc;
    }
};

TEST_F(PmModes, WrappersAreWrittenOnlyForThePostmaster) {
    struct Case {
        const char* what;
        OM_descriptor value;
        Bytes pm;     // in a postmaster message
        Bytes plain;  // through om_encode
    };
    // The wrapper adds 4 octets: 02 01 05 alone makes the length 00 03, and inside A1 82 00 03 it
    // makes 00 07. In M_TAGS the integer needs no wrapper while the boolean does, so the syntax of
    // the value decides there.
    const Case cases[] = {
        {"wrapper mode", intDesc(M_WRAP, 5), hex("30 82 00 07 A1 82 00 03 02 01 05"), hex("30 82 00 03 02 01 05")},
        {"tag-driven INTEGER goes bare", intDesc(M_TAGS, 5), hex("30 82 00 03 02 01 05"),
         hex("30 82 00 03 02 01 05")},
        {"tag-driven BOOLEAN inside [0]", boolDesc(M_TAGS, 1), hex("30 82 00 07 A0 82 00 03 01 01 01"),
         hex("30 82 00 03 01 01 01")},
    };
    for (const Case& c : cases) {
        OM_private_object o = make(cls(kPmOid));
        put(o, {c.value});
        EXPECT_EQ(show(pmEncode(o)), show(c.pm)) << c.what;
        EXPECT_EQ(show(encode(o)), show(c.plain)) << c.what;
        om_delete(o);
    }
}

TEST_F(PmModes, PostmasterFormsReadBack) {
    struct Case {
        const char* what;
        Bytes in;
        OM_return_code rc;
        OM_type type;
        OM_uint32 syntax;
    };
    // M_WRAP accepts [2] as well as the [1] that is written. 40 is APPLICATION 0 and turns into an
    // object of the class C_LQN_OBJECT_SYNTAX with the octets in attribute 21154. 0B 01 00 is kept
    // with its tag and length as an encoding string. The failing row's type and syntax are not
    // looked at.
    const Case cases[] = {
        {"a value inside [1]", hex("30 05 A1 03 02 01 05"), OM_SUCCESS, M_WRAP, OM_S_INTEGER},
        {"a value inside [2]", hex("30 05 A2 03 02 01 05"), OM_SUCCESS, M_WRAP, OM_S_INTEGER},
        {"a bare INTEGER", hex("30 03 02 01 05"), OM_SUCCESS, M_TAGS, OM_S_INTEGER},
        {"a BOOLEAN inside [0]", hex("30 05 A0 03 01 01 FF"), OM_SUCCESS, M_TAGS, OM_S_BOOLEAN},
        {"an APPLICATION 0 value", hex("30 06 40 04 0A 00 00 01"), OM_SUCCESS, M_TAGS, OM_S_OBJECT},
        {"a PRIVATE value", hex("30 03 C1 01 00"), OM_ENCODING_INVALID, 0, 0},
        {"an unknown UNIVERSAL kept whole", hex("30 03 0B 01 00"), OM_SUCCESS, M_TAGS, OM_S_ENCODING_STRING},
    };
    for (const Case& c : cases) {
        OM_private_object o = nullptr;
        OM_return_code rc = pmDecode(c.in, &o);
        EXPECT_EQ(rc, c.rc) << c.what;
        if (rc == OM_SUCCESS) {
            ASSERT_TRUE(has(o, c.type)) << c.what;
            auto* d = static_cast<OM_descriptor*>(slot(o, c.type));
            EXPECT_EQ(d->syntax & OM_S_SYNTAX, c.syntax) << c.what;
            if (c.syntax == OM_S_OBJECT) {
                OM_object sub = d->value.object.object;
                EXPECT_EQ(xomtest::str(sub->value.string), xomtest::str(C_LQN_OBJECT_SYNTAX)) << c.what;
                // The length is given because the octets hold zeros, at which a C string would
                // end.
                EXPECT_EQ(textOf(sub, 21154), std::string("\x0A\x00\x00\x01", 4)) << c.what;
            }
        }
        om_delete(o);
    }
}

}  // namespace
