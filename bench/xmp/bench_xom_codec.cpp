// om_encode and om_decode of an object of 128 values (integers, strings,
// identifiers and sub-objects, as a list of ANY values) and of objects
// holding one string of 100 KiB and of 1 MiB.
//
// Anchors in the same run, the calls taking turns in every round: OpenSSL's
// template codec (i2d_ASN1_SEQUENCE_ANY / d2i_ASN1_SEQUENCE_ANY, a SEQUENCE
// OF ANY) over the very octets om_encode writes, and libqzc's PEI codec on
// the equivalent message (a get result of 128 attributes: 32 integers, 32
// strings, 32 identifiers and 32 encoded sub-objects). Goals: our time at
// most 1.0 of OpenSSL's and at most 2.0 of libqzc's, encode and decode each;
// the 1 MiB object within 12 times the time of the 100 KiB one.
#include <openssl/asn1.h>
#include <openssl/asn1t.h>

#include <qzc_asn_table.h>
#include <qzc_ber.h>
#include <qzc_pei.h>

#include <chrono>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../figures.h"
#include "../reexec_isolated.h"
#include "xmp_tables.h"

namespace {

// Each array ends in a zero octet that the lengths given below leave out: 8 of the 9 octets here,
// 9 of the 10 in the class identifiers. A longer or shorter array needs new lengths in its entry
// and in the calls that name it.
const OM_uint8 kPkg[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x03, 0x00};
const OM_uint8 kListOid[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x03, 0x01, 0x00};
const OM_uint8 kPairOid[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x03, 0x02, 0x00};
const OM_uint8 kOneOid[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x03, 0x03, 0x00};

// #type makes the attribute's name from its number, so type 1 is named "1". The commas in
// IMP_ANY_DEF{4, 0, 0} do not split the macro's arguments, as they lie within the parentheses of
// IMP_ATTR_LIMITS.
#define B_ATTR(type, syntax, limits) \
    {type, syntax, #type, limits, 0xFFFFFFFFu, nullptr, nullptr, nullptr, nullptr, nullptr, OM_TRUE, 0xFF, 0}
const IMP_ATTRIBUTE kListAttrs[] = {B_ATTR(1, 0 | IMP_MULTIVALUE, IMP_ATTR_LIMITS(IMP_ANY_DEF{4, 0, 0}))};
const IMP_ATTRIBUTE kPairAttrs[] = {B_ATTR(2, OM_S_INTEGER, IMP_ATTR_LIMITS()),
                                    B_ATTR(3, OM_S_OCTET_STRING, IMP_ATTR_LIMITS())};
const IMP_ATTRIBUTE kOneAttrs[] = {B_ATTR(4, OM_S_OCTET_STRING, IMP_ATTR_LIMITS())};
// n must be the number of elements of a, as nothing derives it: 2 for kPairAttrs, 1 for the other
// two.
#define B_CD(a, n) {n, a, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE}
const IMP_CONCRETE_DATA kListCd = B_CD(kListAttrs, 1);
const IMP_CONCRETE_DATA kPairCd = B_CD(kPairAttrs, 2);
const IMP_CONCRETE_DATA kOneCd = B_CD(kOneAttrs, 1);
const OM_object_identifier kTop{6, const_cast<OM_uint8*>(IMP_D_OM_C_OBJECT)};
const IMP_PACKAGE_CLASS_ENTRY kListEntry = {{9, const_cast<OM_uint8*>(kListOid)}, kTop, "B_LIST", &kListCd};
const IMP_PACKAGE_CLASS_ENTRY kPairEntry = {{9, const_cast<OM_uint8*>(kPairOid)}, kTop, "B_PAIR", &kPairCd};
const IMP_PACKAGE_CLASS_ENTRY kOneEntry = {{9, const_cast<OM_uint8*>(kOneOid)}, kTop, "B_ONE", &kOneCd};
const IMP_PACKAGE_CLASS_ENTRY* const kClasses[] = {&kListEntry, &kPairEntry, &kOneEntry};
// The 3 before kClasses is its number of entries and must change with it.
const IMP_PACKAGE_ENTRY kPackage = {LINK_element{}, 0x100, "BENCH", {8, const_cast<OM_uint8*>(kPkg)}, 0, 3, kClasses,
                                    0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr};

const OM_object_identifier kBer{2, const_cast<char*>("\x51\x01")};

// d{} zeroes the value as well, so a caller has only to fill the member that goes with the syntax.
OM_descriptor desc(OM_type t, OM_syntax s) {
    OM_descriptor d{};
    d.type = t;
    d.syntax = s;
    return d;
}

// 32 each of integers, 16-octet strings, identifiers and sub-objects.
OM_private_object mixed(OM_workspace ws) {
    static std::string text(16, 's');
    static const char oid[] = "\x2B\x06\x01\x02\x01\x01\x05";
    OM_private_object pair = nullptr;
    om_create({9, const_cast<OM_uint8*>(kPairOid)}, OM_FALSE, ws, &pair);
    // The empty third descriptor ends the list, a zero type being OM_NO_MORE_TYPES; without it
    // om_put would read on past the array.
    OM_descriptor p[3] = {desc(2, OM_S_INTEGER), desc(3, OM_S_OCTET_STRING), {}};
    p[0].value.integer = 70000;
    p[1].value.string = {static_cast<OM_uint32>(text.size()), &text[0]};
    om_put(pair, OM_REPLACE_ALL, p, nullptr, 0, 0);
    std::vector<OM_descriptor> v;
    for (int i = 0; i < 32; i++) {
        OM_descriptor a = desc(1, OM_S_INTEGER);
        // The integers run from 0 to 31000, so in BER each has one content octet (i = 0) or two.
        a.value.integer = i * 1000;
        OM_descriptor b = desc(1, OM_S_OCTET_STRING);
        b.value.string = {static_cast<OM_uint32>(text.size()), &text[0]};
        OM_descriptor c = desc(1, OM_S_OBJECT_IDENTIFIER_STRING);
        c.value.string = {7, const_cast<char*>(oid)};
        OM_descriptor d = desc(1, OM_S_OBJECT);
        // All 32 sub-object values name the one pair. om_put places copies in the list, which is
        // why pair can be deleted as soon as the put is done.
        d.value.object.object = pair;
        v.insert(v.end(), {a, b, c, d});
    }
    v.push_back(OM_descriptor{});
    OM_private_object o = nullptr;
    om_create({9, const_cast<OM_uint8*>(kListOid)}, OM_FALSE, ws, &o);
    om_put(o, OM_REPLACE_ALL, v.data(), nullptr, 0, 0);
    om_delete(pair);
    return o;
}

OM_private_object oneString(OM_workspace ws, size_t n) {
    static std::vector<std::string> keep;
    // keep is static so that the text outlives the call. When the vector grows it moves its
    // strings, but the heap buffer of a long string stays where it is, so the address of the 100
    // KiB text still holds after the 1 MiB one is added.
    keep.emplace_back(n, 'm');
    OM_descriptor d[2] = {desc(4, OM_S_OCTET_STRING), {}};
    d[0].value.string = {static_cast<OM_uint32>(n), &keep.back()[0]};
    OM_private_object o = nullptr;
    om_create({9, const_cast<OM_uint8*>(kOneOid)}, OM_FALSE, ws, &o);
    om_put(o, OM_REPLACE_ALL, d, nullptr, 0, 0);
    return o;
}

// Mean time of one call: the clock is read only before and after the whole loop, so its own cost
// is spread over the calls, which must be more than 0. For example, 2,000 calls in 5 ms give 2,500
// ns.
template <class F>
double nsPerCall(int calls, F&& f) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; i++) f();
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / calls;
}

std::vector<uint8_t> octetsOf(OM_private_object e) {
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    // slot receives the address of the encoding's OM_string, not its octets; they are copied out
    // below, so the vector does not depend on the object's storage.
    _mp_type_query(_mp_handle_obj(e), OM_OBJECT_ENCODING, &index, &present, &slot);
    auto* s = static_cast<OM_string*>(slot);
    return std::vector<uint8_t>(static_cast<uint8_t*>(s->elements), static_cast<uint8_t*>(s->elements) + s->length);
}

// The PEI message equivalent to the object of 128 values.
struct PeiMessage {
    // result points at cls and attrs, and the attributes at text and pair, all in this same
    // struct. It must therefore be used where it was built: a copy would still point into the
    // first one.
    PEIObjectClass cls{};
    PEIGetResult result{};
    PEIAttribute attrs[128]{};
    std::string text = std::string(16, 's');
    // Nine octets are given and the other 13 are zero; sizeof pair below hands over all 22.
    unsigned char pair[22] = {0x30, 0x14, 0x02, 0x03, 0x01, 0x11, 0x70, 0x04, 0x0D};
    PeiMessage() {
        cls.t = 0x4001;
        cls.v.localForm = 1;
        result.managedObjectClass = &cls;
        result.managedObjectInstance.t = 0x4002;
        result.m = 0x8;
        result.attributeList.n = 128;
        for (int i = 0; i < 128; i++) {
            PEIAttribute& a = attrs[i];
            a.attributeId.t = 0x4001;
            a.attributeId.v.localForm = i;
            PEIAttributeValue& v = a.attributeValue;
            // i % 4 repeats the order of mixed(): integer, string, identifier, sub-object, 32
            // times each. So i = 4 holds the integer 4000, and i = 124, the last integer, holds
            // 124000.
            switch (i % 4) {
                case 0: v.t = 2; v.v.snumber = i * 1000; break;
                case 1: v.t = 4; v.v.sstring = {16, reinterpret_cast<unsigned char*>(&text[0])}; break;
                case 2: {
                    v.t = 6;
                    // Eight arcs here go with the length of 7 in mixed(), because BER packs the
                    // first two arcs into one octet (40 * 1 + 3 = 43).
                    const int32_t arcs[] = {1, 3, 6, 1, 2, 1, 1, 5};
                    v.v.object.length = 8;
                    for (int k = 0; k < 8; k++) v.v.object.id[k] = arcs[k];
                    break;
                }
                default: v.t = 0x4000; v.v.av = {sizeof pair, pair, 1}; break;
            }
            result.attributeList.v[i] = &a;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The workspace reads the station's XMP configuration and loads its
    // packages from /usr/QZ: the machine's own installation, if any, is not
    // what this build measures.
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    // This workspace serves only to register the package. The objects are made in a second one,
    // initialised after the registration.
    OM_workspace first = mp_initialize();
    OM_object_identifier pkg{8, const_cast<OM_uint8*>(kPkg)};
    if (!first || !_mp_package_feature_add(&pkg, "BENCH", &kPackage)) {
        std::fprintf(stderr, "the benchmark's package cannot be registered\n");
        return 1;
    }
    mp_shutdown(first);
    OM_workspace ws = mp_initialize();
    // The order matters: index 0 is compared with OpenSSL and libqzc, while the last turn below
    // takes 1 as the 100 KiB object and 2 as the 1 MiB one.
    OM_private_object objects[3] = {mixed(ws), oneString(ws, 100 * 1024), oneString(ws, 1024 * 1024)};
    OM_private_object encodings[3] = {};
    std::vector<uint8_t> octets[3];
    for (int i = 0; i < 3; i++) {
        // The encodings are kept to the end of the run, as they are the input of the timed
        // om_decode calls.
        if (om_encode(objects[i], kBer, &encodings[i]) != OM_SUCCESS) {
            std::fprintf(stderr, "object %d does not encode\n", i);
            return 1;
        }
        octets[i] = octetsOf(encodings[i]);
    }
    // OpenSSL must read our octets as a SEQUENCE OF ANY.
    const unsigned char* p = octets[0].data();
    // d2i moves p past what it has read, so it is given a pointer of its own and not the vector's.
    // seq then lives on as the input of the timed i2d calls.
    ASN1_SEQUENCE_ANY* seq = d2i_ASN1_SEQUENCE_ANY(nullptr, &p, static_cast<long>(octets[0].size()));
    if (!seq || sk_ASN1_TYPE_num(seq) != 128) {
        std::fprintf(stderr, "OpenSSL does not read our %zu-octet encoding as 128 values\n", octets[0].size());
        return 1;
    }
    std::printf("bench_xom_codec: an object of 128 values (%zu octets), strings of 100 KiB and 1 MiB\n",
                octets[0].size());

    // libqzc must write the equivalent message and read it back whole.
    PeiMessage pei;
    const int room = 1 << 16;
    std::unique_ptr<unsigned char[]> peiBuf(new unsigned char[room]);
    std::vector<unsigned char> peiOctets;
    auto peiWrite = [&] {
        // The buffer is set anew for each write, so every message overwrites the one before.
        setf(peiBuf.get(), room);
        int len = 0;
        // len stays 0 when the write is broken off before the assignment, and the check below
        // takes 0 as a failure.
        aarecover([&] { len = qzc::asn::writeValue(&qzc::asn::tables::T_PEIGetResult, &pei.result); });
        return len;
    };
    auto peiRead = [&](std::vector<unsigned char>& in) {
        PEIGetResult* back = nullptr;
        setp(in.data(), static_cast<int>(in.size()));
        aarecover([&] { qzc::asn::readValue(&qzc::asn::tables::T_PEIGetResult, &back, true); });
        // The count is taken before aafreeall, after which back is not touched. -1 stands for a
        // read that gave no result, and can never pass for the expected 128.
        int n = back ? back->attributeList.n : -1;
        aafreeall(aagetlist());
        return n;
    };
    {
        int len = peiWrite();
        // getf() points at the first octet written. The message is copied because the timed writes
        // reuse peiBuf while the timed reads still need it as input.
        if (len > 0) peiOctets.assign(getf(), getf() + len);
        if (len <= 0 || peiRead(peiOctets) != 128) {
            std::fprintf(stderr, "libqzc does not write and read back the 128-attribute message\n");
            return 1;
        }
    }

    // With the 7 rounds below, a full run makes 14,000 calls for each small figure and 280 for
    // each large one.
    const int calls = qzbench::quick() ? 20 : 2000;
    const int bigCalls = qzbench::quick() ? 2 : 40;
    qzbench::Figure encOurs, encSsl, decOurs, decSsl, encPei, decPei, enc100, enc1M, dec100, dec1M;
    qzbench::inTurns(7, {
        [&] {
            // The release of the result is timed with the call, here and for OpenSSL, so that both
            // sides pay for what they allocate.
            encOurs.add(nsPerCall(calls, [&] {
                OM_private_object e = nullptr;
                om_encode(objects[0], kBer, &e);
                om_delete(e);
            }));
        },
        [&] {
            encSsl.add(nsPerCall(calls, [&] {
                unsigned char* out = nullptr;
                // A null out makes i2d allocate the buffer itself, hence the OPENSSL_free.
                int n = i2d_ASN1_SEQUENCE_ANY(seq, &out);
                if (n > 0) OPENSSL_free(out);
            }));
        },
        [&] {
            decOurs.add(nsPerCall(calls, [&] {
                OM_private_object o = nullptr;
                om_decode(encodings[0], &o);
                om_delete(o);
            }));
        },
        [&] {
            decSsl.add(nsPerCall(calls, [&] {
                // q is set again in each call because d2i advances it; a shared pointer would
                // stand at the end of the octets from the second call on.
                const unsigned char* q = octets[0].data();
                ASN1_SEQUENCE_ANY* s = d2i_ASN1_SEQUENCE_ANY(nullptr, &q, static_cast<long>(octets[0].size()));
                sk_ASN1_TYPE_pop_free(s, ASN1_TYPE_free);
            }));
        },
        [&] { encPei.add(nsPerCall(calls, [&] { peiWrite(); })); },
        [&] { decPei.add(nsPerCall(calls, [&] { peiRead(peiOctets); })); },
        [&] {
            // Both sizes are timed within one turn, so the figures that are divided by each other
            // below come from neighbouring moments of the round.
            for (int k = 1; k < 3; k++) {
                double e = nsPerCall(bigCalls, [&] {
                    OM_private_object x = nullptr;
                    om_encode(objects[k], kBer, &x);
                    om_delete(x);
                });
                double d = nsPerCall(bigCalls, [&] {
                    OM_private_object x = nullptr;
                    om_decode(encodings[k], &x);
                    om_delete(x);
                });
                (k == 1 ? enc100 : enc1M).add(e);
                (k == 1 ? dec100 : dec1M).add(d);
            }
        },
    });
    // &= evaluates its right side even when ok is already false, so every goal's line is printed.
    // The result does not reach the exit status: 1 tells of a failed preparation, not of a missed
    // goal.
    bool ok = true;
    ok &= qzbench::goalLine({"om_encode of 128 values vs OpenSSL i2d", "ns", "%.0f", true, 1.0}, encSsl, encOurs,
                            encOurs.over(encSsl));
    ok &= qzbench::goalLine({"om_decode of 128 values vs OpenSSL d2i", "ns", "%.0f", true, 1.0}, decSsl, decOurs,
                            decOurs.over(decSsl));
    ok &= qzbench::goalLine({"om_encode of 128 values vs libqzc PEI write", "ns", "%.0f", true, 2.0}, encPei,
                            encOurs, encOurs.over(encPei));
    ok &= qzbench::goalLine({"om_decode of 128 values vs libqzc PEI read", "ns", "%.0f", true, 2.0}, decPei,
                            decOurs, decOurs.over(decPei));
    // The text grows by 1024 / 100 = 10.24, so a limit of 12 leaves about 17 percent above
    // strictly linear time.
    ok &= qzbench::goalLine({"om_encode of 1 MiB vs of 100 KiB", "ns", "%.0f", true, 12.0}, enc100, enc1M,
                            enc1M.over(enc100));
    ok &= qzbench::goalLine({"om_decode of 1 MiB vs of 100 KiB", "ns", "%.0f", true, 12.0}, dec100, dec1M,
                            dec1M.over(dec100));
    // seq and the objects can go only now that the last turn has run, and the objects go before
    // the workspace they were made in.
    sk_ASN1_TYPE_pop_free(seq, ASN1_TYPE_free);
    for (int i = 0; i < 3; i++) {
        om_delete(encodings[i]);
        om_delete(objects[i]);
    }
    mp_shutdown(ws);
    (void)ok;
    return 0;
}
