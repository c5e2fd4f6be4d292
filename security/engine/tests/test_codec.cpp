// Message preamble, wire primitives, the codec of every message type, the
// token-card framing, and the copies and comparisons of engine records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "enginetest.h"
#include "zrgss/zelta_codec.h"
#include "zrgss/zelta_names.h"

using enginetest::hex;
using enginetest::unhex;

namespace {

// ---- building records ------------------------------------------------------------------

zelta_data D(const std::string& bytes) {
    // Builds an owned value whose buffer has exactly the given size, with no terminator, so
    // reading past the length is visible to the address sanitizer. An empty string gives length 0
    // and a null pointer.
    zelta_data d = {static_cast<uint32_t>(bytes.size()), nullptr};
    if (!bytes.empty()) {
        // The bytes come from malloc because the finished records go to the engine's release
        // routines, which must be able to free each part.
        d.data = static_cast<char*>(malloc(bytes.size()));
        memcpy(d.data, bytes.data(), bytes.size());
    }
    return d;
}

// The same bytes in the other length-and-pointer type; ownership passes on with the pointer, so
// nothing is copied twice.
zelta_data_long LD(const std::string& bytes) {
    zelta_data d = D(bytes);
    return {d.length, d.data};
}

zelta_principal P(std::vector<std::string> parts) {
    // One slot more than there are parts, and calloc zeroes it, so the list ends in the null
    // pointer that marks its end.
    zelta_principal p = static_cast<zelta_principal>(calloc(parts.size() + 1, sizeof(zelta_data*)));
    for (size_t i = 0; i < parts.size(); ++i) {
        p[i] = static_cast<zelta_data*>(malloc(sizeof(zelta_data)));
        *p[i] = D(parts[i]);
    }
    return p;
}

// A complete ticket owned by the caller. The name and end time can be varied so that two tickets
// in one record differ and swapped fields would show.
zelta_ticket* T(const std::string& who = "svc", int32_t endtime = 123456) {
    zelta_ticket* t = static_cast<zelta_ticket*>(calloc(1, sizeof(zelta_ticket)));
    t->third_party = P({"REALM", who});
    t->reader_nonce = D("rnonce-8");
    t->issuer_nonce = D("inonce-8");
    t->times.endtime = endtime;
    t->token = D("token-88");
    return t;
}

template <class R>
R* rec() {
    // Zeroed memory means that fields a sample does not set are absent: null pointers, empty data
    // and zero numbers. The type field at the start of the record stays 0 as well.
    return static_cast<R*>(calloc(1, sizeof(R)));
}

// Goes by the length alone, so zero bytes inside the data are kept.
std::string bytesOf(const zelta_data& d) { return std::string(d.data, d.length); }

// Builds a message by hand: four fixed header bytes, the type octet, then the body given as hex.
// It allows bodies that the encoder would not write.
std::string image(zelta_msgtype type, const std::string& bodyHex) {
    // Assigning from a literal stops at the first zero byte, which works here because none of the
    // four header bytes is zero.
    std::string s = "\x1d\x57\x01\x01";
    s += static_cast<char>(type);
    for (unsigned char c : unhex(bodyHex)) s += static_cast<char>(c);
    return s;
}

// The result of one decode. When rc is 0 the caller owns the record and must release it by its
// type; on failure record is null, while type may still be set.
struct Decoded {
    int rc = -1;
    zelta_msgtype type = 0;
    void* record = nullptr;
};

// Runs the decoder on a private copy and checks on every call that a refused image leaves the
// record pointer alone.
Decoded decodeBytes(const std::string& bytes) {
    Decoded d;
    std::vector<char> copy(bytes.begin(), bytes.end());   // exactly sized: ASan sees over-reads
    zelta_data in = {static_cast<uint32_t>(copy.size()), copy.data()};
    d.record = reinterpret_cast<void*>(0x1);   // sentinel: a refused image must not set it
    d.rc = decode(&in, &d.record, &d.type);
    if (d.rc) {
        EXPECT_EQ(d.record, reinterpret_cast<void*>(0x1)) << "record out set on failure";
        // The sentinel is not a real address, so it is cleared before a test can use it.
        d.record = nullptr;
    }
    return d;
}

// Encodes a record and returns the image, or an empty string if encoding failed. The record stays
// with the caller, who can pass rc to learn the code.
std::string encodeRecord(void* record, zelta_msgtype type, int* rc = nullptr) {
    zelta_data out = {0, nullptr};
    int r = encode(record, &out, type);
    if (rc) *rc = r;
    std::string s = out.data ? bytesOf(out) : "";
    // A refused record must leave the output null and empty, otherwise a caller that stops at the
    // error code would lose a buffer.
    if (r) {
        EXPECT_TRUE(out.data == nullptr && out.length == 0) << "failed encode left output";
    }
    free(out.data);
    return s;
}

// One filled record of every message type.
struct Sample {
    // Pairs a type with a builder. Each call of make allocates a new record, so a test may change
    // it and must release it with the routine for that type.
    zelta_msgtype type;
    std::function<void*()> make;
};

const std::vector<Sample>& samples() {
    // The table is built once and holds only builders. Its order matters: one test takes type 14
    // by its position, index 12, so new rows should not be put before it.
    static const std::vector<Sample> all = {
        {2, [] { auto r = rec<zelta_req_sso>(); r->principal = P({"R", "alice"}); r->auth_time = 1700000000;
                 r->nonce = D("nonce--1"); r->pa_token = D("pa"); r->times.endtime = 77; r->flags = 1; return r; }},
        {3, [] { auto r = rec<zelta_rep_sso>(); r->ticket_for_principal = T(); r->ticket_for_as = nullptr;
                 // The absent second ticket is written as a presence word of zero, and the empty
                 // middle element of the list must survive as an element of length 0.
                 r->asnonce = D("asnonce1"); r->auth_token = D("tok"); r->sso_info = P({"a", "", "ccc"}); r->flags = 2; return r; }},
        {4, [] { auto r = rec<zelta_req_2pp_auth>(); r->initiator = P({"R", "i"}); r->inonce = D("12345678");
                 // A negative time checks that signed words keep their sign on the way through.
                 r->ticket_for_responder = T(); r->time_req = -5; r->flags = 3; return r; }},
        {5, [] { auto r = rec<zelta_rep_2pp_auth>(); r->rnonce = D("abcdefgh"); r->auth_token = D("t");
                 // All 32 bits are set, so a flags word that was narrowed or stored with fewer
                 // bits would not come back the same.
                 r->time_req = 1; r->time_rec = 2; r->flags = 0xFFFFFFFF; return r; }},
        {6, [] { auto r = rec<zelta_cnf_2pp_auth>(); r->auth_token = D("cnf"); r->flags = 4; return r; }},
        {7, [] { auto r = rec<zelta_req_3pp_auth>(); r->initiator = P({"R", "i", "host"}); r->inonce = D("n");
                 r->ticket_for_as = T("K"); r->itimes.endtime = 9; r->time_req = 10; r->flags = 5; return r; }},
        {8, [] { auto r = rec<zelta_req_abas_cert>(); r->initiator = P({"R", "i"}); r->responder = P({"R", "r"});
                 r->inonce = D("in"); r->rnonce = D("rn"); r->iticket_for_as = T(); r->rticket_for_as = T("x");
                 r->itimes.endtime = 1; r->rtimes.endtime = 2; r->flags = 6; return r; }},
        {9, [] { auto r = rec<zelta_rep_abas_cert>(); r->ticket_for_initiator = T(); r->flags = 7; return r; }},
        {10, [] { auto r = rec<zelta_rep_abas_auth>(); r->rnonce = D("rn"); r->ticket_for_initiator = T();
                  r->ticket_for_responder = T("y"); r->auth_token = D("at"); r->time_req = 3; r->time_rec = 4; return r; }},
        {11, [] { auto r = rec<zelta_cnf_abas_auth>(); r->auth_token = D("c11"); r->flags = 8; return r; }},
        {12, [] { auto r = rec<zelta_rep_asab_auth>(); r->rnonce = D("rn"); r->auth_token = D("at");
                  r->ticket_for_as = T(); r->rtimes.endtime = 5; r->time_req = 6; r->flags = 9; return r; }},
        {13, [] { auto r = rec<zelta_req_asab_cert>(); r->initiator = P({"R", "i"}); r->responder = P({"R", "r"});
                  r->inonce = D("a"); r->rnonce = D("b"); r->auth_token = D("c"); r->iticket_for_as = T();
                  // The initiator's ticket is present and the responder's absent, which checks
                  // that the two presence words are handled separately.
                  r->rticket_for_as = nullptr; r->itimes.endtime = 7; r->rtimes.endtime = 8; r->flags = 10; return r; }},
        {14, [] { auto r = rec<zelta_rep_asab_cert>(); r->ticket_for_initiator = T(); r->auth_token = D("x");
                  r->ticket_for_responder = T("z"); r->flags = 11; return r; }},
        {15, [] { auto r = rec<zelta_cnf_asab_auth>(); r->auth_token = D("x"); r->ticket_for_responder = T();
                  r->time_req = 1; r->time_rec = 2; r->flags = 12; return r; }},
        {16, [] { auto r = rec<zelta_req_timed_cert>(); r->initiator = P({"R", "i"}); r->responder = P({"R", "r"});
                  r->inonce = D("n"); r->iticket_for_as = T(); r->itimes.endtime = 3; r->datain = D("in"); return r; }},
        {17, [] { auto r = rec<zelta_rep_timed_cert>(); r->ticket_for_initiator = T(); r->ticket_for_responder = T();
                  r->dataout = D("out"); r->flags = 13; return r; }},
        {18, [] { auto r = rec<zelta_req_tmac_auth>(); r->inonce = D("n"); r->ticket_for_responder = T();
                  r->time_req = 4; r->flags = 14; return r; }},
        {19, [] { auto r = rec<zelta_rep_tmac_auth>(); r->rnonce = D("n"); r->auth_token = D("t");
                  r->time_req = 5; r->time_rec = 6; r->flags = 15; return r; }},
        {20, [] { auto r = rec<zelta_cnf_tmac_auth>(); r->auth_token = D("t20"); r->flags = 16; return r; }},
        {21, [] { auto r = rec<zelta_req_ow_auth>(); r->initiator = P({"R", "i"}); r->inonce = D("n");
                  r->sec_time = 1700000001; r->usec_time = 999999; r->auth_token = D("t"); r->ticket_for_responder = T();
                  r->time_req = 7; r->time_rec = 8; r->flags = 17; return r; }},
        {22, [] { auto r = rec<zelta_req_cpw>(); r->new_ticket = T(); r->check = D("check"); r->flags = 18; return r; }},
        {23, [] { auto r = rec<zelta_rep_cpw>(); r->auth_token = D("t23"); r->flags = 19; return r; }},
        {24, [] { auto r = rec<zelta_auth_error>(); r->error_code = 483; r->auth_token = D("t"); r->msg = D("too late");
                  r->flags = 20; return r; }},
        {25, [] { auto r = rec<zelta_delete_session>(); r->token = D("del"); r->flags = 21; return r; }},
        {26, [] { auto r = rec<zelta_req_passtkt>(); r->user = D("USER1"); r->application = P({"R", "app", "sys"});
                  r->nonce = D("n"); r->ticket_for_as = T(); r->flags = 22; return r; }},
        {27, [] { auto r = rec<zelta_rep_passtkt>(); r->ticket_for_principal = T(); r->flags = 23; return r; }},
        {28, [] { auto r = rec<zelta_signed_msg>(); r->princ_name = P({"ab", "c"}); r->message_token = D("12345678"); return r; }},
        {29, [] { auto r = rec<zelta_sealed_msg>(); r->message_token = D("tok"); r->princ_name = P({"R", "s"});
                  r->message_buffer = D("payload"); r->conf_state = 1; r->qop_state = 2; r->flags = 24; return r; }},
        {30, [] { auto r = rec<zelta_rep_asab_cert>(); r->ticket_for_initiator = T(); r->auth_token = D("x");
                  // Types 14 and 30 share one structure. This sample leaves out the responder's
                  // ticket, so both forms of the field are covered between the two.
                  r->ticket_for_responder = nullptr; r->flags = 25; return r; }},
        {37, [] { auto r = rec<zelta_req_gxqedit>(); r->request_type = 1; r->version_number = 2; r->local_or_remote = 3;
                  r->sequence_number = 4; r->edit_subcmd = 5; r->AS_status_flags = 6; r->chk_sum = 7;
                  // The administrator is a plain C string, unlike the counted fields, so it is
                  // allocated with its terminator.
                  r->administrator = strdup("adm"); r->message = LD("edit text"); return r; }},
        {38, [] { auto r = rec<zelta_req_lspwd>(); r->user = D("u"); r->lsname = D("ls"); r->lstype = 3; r->nonce = D("n");
                  r->ticket_for_as = T(); r->flags = 26; return r; }},
        {39, [] { auto r = rec<zelta_rep_lspwd>(); r->lspwd_ticket_for_principal = T();
                  r->exitname_ticket_for_principal = T("exit"); r->flags = 27; return r; }},
        {40, [] { auto r = rec<zelta_req_get_info>(); r->principal = P({"R", "p"}); r->type_file = 1;
                  r->name_file = D("LSF1"); r->version_file = 12; r->flags = 28; return r; }},
        {41, [] { auto r = rec<zelta_rep_get_info>(); r->name_file = D("LSF1"); r->version_file = 13;
                  r->file_info = P({"line one", "line two"}); r->flags = 29; return r; }},
        {42, [] { char* raw = static_cast<char*>(malloc(3)); memcpy(raw, "sdi", 3); return static_cast<void*>(raw); }},
        {44, [] { auto r = rec<zelta_rep_gxqedit>(); r->AS_status_flags = 30; r->message = LD("reply"); return r; }},
        {45, [] { auto r = rec<zelta_req_cpw_pdbsynch>(); r->new_ticket = T(); r->check = D("chk"); r->flags = 31;
                  r->origTimestamp = 32; r->ck_sum = 33; return r; }},
        {46, [] { auto r = rec<zelta_rep_cpw>(); r->auth_token = D("t46"); r->flags = 34; return r; }},
        {48, [] { auto r = rec<zelta_req_time_synch>(); r->asq[0] = 'Q'; r->asq[1] = 'A'; r->time_info = LD("time"); return r; }},
        {49, [] { auto r = rec<zelta_synch_as_msg>(); r->action = PDBSYNCH_BCAST; r->flags = 35; r->timestamp = 36; return r; }},
        {50, [] { auto r = rec<zelta_synch_as_msg>(); r->action = PDBSYNCH_Q_RETRY_NOW; r->flags = 37; r->timestamp = 38; return r; }},
        {51, [] { auto r = rec<zelta_req_put_info>(); r->principal = P({"R", "p"}); r->type_file = 3; r->name_file = D("US1");
                  r->version_file = 4; r->nonce = D("n"); r->ticket_for_as = T(); r->file_info = P({"x"}); r->flags = 39; return r; }},
        {52, [] { auto r = rec<zelta_rep_put_info>(); r->flags = 40; return r; }},
        {53, [] { auto r = rec<zelta_req_put_info>(); r->principal = P({"R", "p"}); r->name_file = D("US2");
                  // A null list is written as a count of zero, which reads back as absent.
                  r->nonce = D("n"); r->file_info = nullptr; r->flags = 41; return r; }},
        {54, [] { auto r = rec<zelta_rep_put_info>(); r->flags = 42; return r; }},
        {56, [] { auto r = rec<zelta_req_update_properties>(); r->flags = 43; r->action = D("prop=1"); return r; }},
        {57, [] { auto r = rec<zelta_req_update_properties>(); r->flags = 44; r->action = D("prop=2"); return r; }},
    };
    return all;
}

}  // namespace

// ---- preamble -------------------------------------------------------------------------------

TEST(MessageHeader, PackAndVerify) {
    // Four header bytes and the type octet. The first 1d belongs to the header, the last one is
    // the type, 29.
    unsigned char buf[5];
    EXPECT_EQ(zelta_pack_msgheader(ZELTA_SEALED_MSG, buf), 5);
    EXPECT_EQ(hex(buf, 5), "1d5701011d");
    // The constant counts the header without the type, so a body starts one byte after it, at
    // offset 5.
    EXPECT_EQ(ZeltaMSGHeaderSize, 4u);

    const struct {
        const char* bytes;
        int rc;
    } cases[] = {
        {"1d5701011d", 0},           // exactly 5 bytes: empty body
        {"1d570101", 281},           // a good header but no type
        {"571d01011d", 281},         // magic in the wrong byte order
        {"1d5701021d", 281},         // release 2
        {"1d5702011d", 281},         // version 2
        {"1d5701011dffff", 0},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> img = unhex(c.bytes);
        // Values the routine would not store by itself here, so the checks below can tell an
        // untouched output from a written one.
        zelta_msgtype type = 0xEE;
        uint32_t offset = 99;
        EXPECT_EQ(zelta_verify_msgheader(img.data(), static_cast<uint32_t>(img.size()), &type, &offset), c.rc)
            << c.bytes;
        if (c.rc == 0) {
            EXPECT_EQ(type, 0x1d);
            EXPECT_EQ(offset, 5u);
        } else {
            // A refused header must leave both outputs as they were; type and offset are stored
            // only after the whole preamble is accepted.
            EXPECT_EQ(type, 0xEE) << "refused header stored a type";
            EXPECT_EQ(offset, 99u);
        }
    }
}

// ---- byte examples -----------------------------------------------------------------------------

TEST(MessageCodec, ByteExamplesEncodeExactlyAndDecodeBack) {
    zelta_signed_msg sm = {};
    // The record is on the stack but its parts are on the heap, as the release routine expects.
    sm.princ_name = P({"ab", "c"});
    sm.message_token = D("\x01\x02\x03\x04\x05\x06\x07\x08");
    std::string img = encodeRecord(&sm, ZELTA_SIGNED_MSG);
    // 5 for the preamble, 4 for the count, 6 and 5 for the two names with their lengths, 12 for
    // the token and 4 for the flags make 36.
    EXPECT_EQ(img.size(), 36u);
    EXPECT_EQ(hex(reinterpret_cast<const unsigned char*>(img.data()), img.size()),
              "1d5701011c" "00000002" "000000026162" "0000000163" "00000008" "0102030405060708" "00000000");
    Decoded d = decodeBytes(img);
    ASSERT_EQ(d.rc, 0);
    EXPECT_EQ(d.type, ZELTA_SIGNED_MSG);
    auto* back = static_cast<zelta_signed_msg*>(d.record);
    // The decoder stores the type in the record itself, which is what lets xfree_message choose
    // the right routine later.
    EXPECT_EQ(back->tp, ZELTA_SIGNED_MSG);
    EXPECT_TRUE(zelta_principal_compare(back->princ_name, sm.princ_name));
    EXPECT_TRUE(zelta_data_compare(&back->message_token, &sm.message_token));
    zelta_release_record(back, ZELTA_SIGNED_MSG);
    // sm is a local variable, so this must free only what the record holds. The decoded record
    // above is on the heap and goes through the general release.
    xfree_signed_msg(&sm);

    zelta_delete_session* ds = rec<zelta_delete_session>();
    ds->token = D("xyz");
    img = encodeRecord(ds, ZELTA_DELETE_SESSION);
    EXPECT_EQ(hex(reinterpret_cast<const unsigned char*>(img.data()), img.size()),
              "1d57010119" "00000003" "78797a" "00000000");
    d = decodeBytes(img);
    ASSERT_EQ(d.rc, 0);
    EXPECT_EQ(bytesOf(static_cast<zelta_delete_session*>(d.record)->token), "xyz");
    // Releases by the type stored in the record, so it suits decoded records. A record built by
    // hand has no type set and needs the routine named for it.
    xfree_message(d.record);
    xfree_delete_session(ds);

    // A field order check of a record with a fixed word first.
    zelta_auth_error* err = rec<zelta_auth_error>();
    // -2 appears as fffffffe, the unset token as a zero length, and the flags 01020304 show that
    // words are written high byte first.
    err->error_code = -2;
    err->msg = D("m");
    err->flags = 0x01020304;
    img = encodeRecord(err, ZELTA_AUTH_ERROR);
    EXPECT_EQ(hex(reinterpret_cast<const unsigned char*>(img.data()), img.size()),
              "1d57010118" "fffffffe" "00000000" "000000016d" "01020304");
    xfree_error(err);
}

TEST(MessageCodec, EveryTypeRoundTrips) {
    for (const Sample& s : samples()) {
        SCOPED_TRACE("type " + std::to_string(s.type));
        void* r = s.make();
        int rc = -1;
        std::string first;
        if (s.type == ZELTA_SDI_REQ) {
            // The token-card request is framed by its own routine and read raw.
            zelta_data out = {0, nullptr};
            // The three raw bytes carry no length of their own, so the size is passed in.
            ASSERT_EQ(zelta_encode_sdidata(reinterpret_cast<unsigned char*>(r), 3, &out, s.type), 0);
            first = bytesOf(out);
            free(out.data);
            Decoded d = decodeBytes(first);
            ASSERT_EQ(d.rc, 0);
            // The decoded record is the bare bytes, without a type field, so it is freed directly
            // and the checks further down do not apply to it.
            EXPECT_EQ(std::string(static_cast<char*>(d.record), 3), "sdi");
            free(d.record);
            free(r);
            continue;
        }
        first = encodeRecord(r, s.type, &rc);
        ASSERT_EQ(rc, 0);
        // The type octet follows the four header bytes, at index 4.
        EXPECT_EQ(static_cast<zelta_msgtype>(first[4]), s.type);
        Decoded d = decodeBytes(first);
        ASSERT_EQ(d.rc, 0);
        EXPECT_EQ(d.type, s.type);
        // The cast works because every record begins with its type. Only the decoder fills it in,
        // which is why this is read from the decoded record and not from the sample.
        EXPECT_EQ(*static_cast<zelta_msgtype*>(d.record), s.type) << "tp not set";
        // Everything that was read is written back the same.
        EXPECT_EQ(encodeRecord(d.record, s.type), first);
        // Two independent records are alive here, the decoded one and the sample. Neither shares
        // parts with the other, so both are released.
        zelta_release_record(d.record, s.type);
        zelta_release_record(r, s.type);
    }
}

TEST(MessageCodec, EveryTruncationIsRefusedOrReadsWithinBounds) {
    for (const Sample& s : samples()) {
        // The token-card body is raw bytes without fields, so cutting it short breaks no rule.
        if (s.type == ZELTA_SDI_REQ) continue;
        SCOPED_TRACE("type " + std::to_string(s.type));
        void* r = s.make();
        std::string img = encodeRecord(r, s.type);
        zelta_release_record(r, s.type);
        // Starts at 5 because a shorter image has no type octet and is refused before a type is
        // stored, while the loop expects the type every time.
        for (size_t n = 5; n < img.size(); ++n) {
            Decoded d = decodeBytes(img.substr(0, n));
            // Both outcomes are allowed, since some cuts fall where the rest is optional. Reads
            // past the end are caught by the sanitizer, because decodeBytes passes a copy of
            // exactly n bytes.
            ASSERT_TRUE(d.rc == 0 || d.rc == 281) << "length " << n << " rc " << d.rc;
            EXPECT_EQ(d.type, s.type);
            if (d.rc == 0) zelta_release_record(d.record, s.type);
        }
        // The trailing flags word alone is optional (for records that end with it).
        Decoded d = decodeBytes(img.substr(0, img.size() - 4));
        // In the listed types the last four bytes belong to a required part, such as a text or one
        // of the three words of types 49 and 50, so the cut is refused. Type 45 has further words
        // after its flags, but these are optional too.
        const bool endsWithFlags = s.type != 37 && s.type != 44 && s.type != 48 && s.type != 49 &&
                                   s.type != 50 && s.type != 56 && s.type != 57;
        EXPECT_EQ(d.rc, endsWithFlags ? 0 : 281);
        if (d.rc == 0) zelta_release_record(d.record, s.type);
    }
}

TEST(MessageCodec, RefusedTypesAndTrailingBytes) {
    // These numbers have no sample: 31 and 36 are the ends of one gap, 43, 47 and 55 are single
    // gaps, 58 follows the last type and 255 is the largest octet.
    for (int type : {31, 36, 43, 47, 55, 58, 255}) {
        Decoded d = decodeBytes(image(static_cast<zelta_msgtype>(type), "00000000"));
        EXPECT_EQ(d.rc, 281) << type;
        EXPECT_EQ(d.type, type) << "type out is stored once the preamble is accepted";
        // Any record will do, because the encoder decides by the type argument and refuses before
        // producing output.
        zelta_cnf_2pp_auth c = {};
        int rc = 0;
        EXPECT_EQ(encodeRecord(&c, static_cast<zelta_msgtype>(type), &rc), "");
        EXPECT_EQ(rc, 281);
    }
    // An error message too short for its code.
    Decoded d = decodeBytes(image(24, "000001"));
    EXPECT_EQ(d.rc, 281);
    // The body has only three of the four bytes of the error code. The type is still reported, so
    // a caller can tell what kind of message was refused.
    EXPECT_EQ(d.type, 24);
    // Bytes after a complete record are ignored.
    d = decodeBytes(image(6, "00000001" "41" "00000007" "deadbeef"));
    ASSERT_EQ(d.rc, 0);
    // The body reads as one token byte, 'A', then the flags 7; the four bytes after that are not
    // looked at.
    EXPECT_EQ(static_cast<zelta_cnf_2pp_auth*>(d.record)->flags, 7u);
    xfree_message(d.record);
}

TEST(MessageCodec, OptionalFieldsReadOnlyWhenPresent) {
    // One hand-written body and the expected result. The body is the hex after the type octet, and
    // check stays null in refused rows, where there is no record to look at.
    struct Case {
        const char* name;
        zelta_msgtype type;
        const char* body;
        int rc;
        std::function<void(void*)> check;
    };
    const Case cases[] = {
        {"sealed: ends after message_buffer", 29, "00000001" "74" "00000000" "00000002" "7878", 0,
         [](void* r) { auto m = static_cast<zelta_sealed_msg*>(r);
                       // The body holds the token "t", no principal and the buffer "xx". Nothing
                       // follows, so both states and the flags read as zero.
                       EXPECT_EQ(m->conf_state, 0); EXPECT_EQ(m->qop_state, 0); EXPECT_EQ(m->flags, 0u);
                       EXPECT_EQ(bytesOf(m->message_buffer), "xx"); }},
        {"sealed: four more bytes are flags", 29, "00000000" "00000000" "00000000" "00000009", 0,
         [](void* r) { auto m = static_cast<zelta_sealed_msg*>(r);
                       // What follows the buffer is told apart by how many bytes are left: four
                       // are the flags alone, not the first of the two states.
                       EXPECT_EQ(m->conf_state, 0); EXPECT_EQ(m->qop_state, 0); EXPECT_EQ(m->flags, 9u); }},
        {"sealed: eight bytes are the two states", 29, "00000000" "00000000" "00000000" "00000001" "00000002", 0,
         [](void* r) { auto m = static_cast<zelta_sealed_msg*>(r);
                       // With eight bytes left the same position holds conf_state and qop_state,
                       // and the flags are absent. Only with twelve are all three present, as in
                       // the sample of this type.
                       EXPECT_EQ(m->conf_state, 1); EXPECT_EQ(m->qop_state, 2); EXPECT_EQ(m->flags, 0u); }},
        {"get_info request ends after name_file", 40, "00000001" "00000001" "52" "00000000" "00000002" "4e4e", 0,
         [](void* r) { auto m = static_cast<zelta_req_get_info*>(r);
                       // The fields up to name_file are required, here principal "R", type 0 and
                       // name "NN"; version and flags may be left out together.
                       EXPECT_EQ(m->type_file, 0u); EXPECT_EQ(bytesOf(m->name_file), "NN");
                       EXPECT_EQ(m->version_file, 0u); EXPECT_EQ(m->flags, 0u); }},
        {"get_info request ends after principal", 40, "00000001" "00000001" "52", 281, nullptr},
        {"put_info reply empty", 52, "", 0,
         [](void* r) { EXPECT_EQ(static_cast<zelta_rep_put_info*>(r)->flags, 0u); }},
        {"put_info reply with flags", 54, "0000000b", 0,
         [](void* r) { EXPECT_EQ(static_cast<zelta_rep_put_info*>(r)->flags, 11u); }},
        {"cpw_pdbsynch with only flags after check", 45, "00000000" "00000001" "63" "00000005", 0,
         [](void* r) { auto m = static_cast<zelta_req_cpw_pdbsynch*>(r);
                       // Of the three words after the check, the flags come first, so a single
                       // word is taken as the flags and the other two read as zero.
                       EXPECT_EQ(m->flags, 5u); EXPECT_EQ(m->origTimestamp, 0); EXPECT_EQ(m->ck_sum, 0u); }},
        {"edit request without administrator", 37,
         "00000001000000020000000300000004000000050000000600000007" "00000000" "00000002" "6869", 0,
         [](void* r) { auto m = static_cast<zelta_req_gxqedit*>(r);
                       // A zero length gives a null administrator, not an empty string. The seven
                       // fixed words hold 1 to 7, so chk_sum being 7 shows that all of them were
                       // read in order.
                       EXPECT_EQ(m->administrator, nullptr); EXPECT_EQ(m->chk_sum, 7u);
                       EXPECT_EQ(std::string(m->message.data, m->message.length), "hi"); }},
        {"edit request missing a word", 37, "000000010000000200000003000000040000000500000006", 281, nullptr},
        {"time synch too short for asq and length", 48, "5141000000", 281, nullptr},
        {"property update too short", 56, "00000001", 281, nullptr},
        {"synch message shorter than three words", 49, "0000000100000002", 281, nullptr},
        {"lspwd request without lstype", 38, "00000000" "00000000", 281, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decodeBytes(image(c.type, c.body));
        // ASSERT stops here on a wrong code, because the check below would otherwise work on a
        // record that was never made, or on a null function.
        ASSERT_EQ(d.rc, c.rc);
        if (d.rc == 0) {
            c.check(d.record);
            zelta_release_record(d.record, c.type);
        }
    }
}

TEST(MessageCodec, AdministratorTextTravelsWithoutItsTerminator) {
    zelta_req_gxqedit* r = rec<zelta_req_gxqedit>();
    r->administrator = strdup("bob");
    std::string img = encodeRecord(r, ZELTA_REQ_GXQEDIT);
    // The text starts after the 5-byte preamble and seven words: 5 + 28 is 33. A length of 3 and
    // three letters follow, with no zero byte on the wire.
    EXPECT_EQ(hex(reinterpret_cast<const unsigned char*>(img.data()) + 33, 7), "00000003626f62");
    Decoded d = decodeBytes(img);
    ASSERT_EQ(d.rc, 0);
    // The comparison needs a C string, so the reader must add the terminator that the message
    // leaves out.
    EXPECT_STREQ(static_cast<zelta_req_gxqedit*>(d.record)->administrator, "bob");
    xfree_message(d.record);
    xfree_req_gxqedit(r);
}

TEST(MessageCodec, ImageSizeBounds) {
    // The body sizes are chosen so that the whole image is exactly 4000 bytes.
    {   // an ordinary message of exactly 4000 bytes is encoded
        zelta_cnf_2pp_auth* r = rec<zelta_cnf_2pp_auth>();
        // Besides the token there are 5 bytes of preamble, 4 of length and 4 of flags, so 3987
        // token bytes bring the image to exactly 4000.
        r->auth_token = D(std::string(4000 - 5 - 4 - 4, 'a'));
        int rc = -1;
        EXPECT_EQ(encodeRecord(r, ZELTA_CNF_2PP_AUTH, &rc).size(), 4000u);
        EXPECT_EQ(rc, 0);
        // Frees the bytes but not the field, which is part of the record and is filled again on
        // the next line.
        xFreeDataOnly(&r->auth_token);
        // One byte more makes 4001, which is refused, so for this type the limit of 4000 is itself
        // still allowed.
        r->auth_token = D(std::string(4000 - 5 - 4 - 4 + 1, 'a'));
        encodeRecord(r, ZELTA_CNF_2PP_AUTH, &rc);
        EXPECT_EQ(rc, 601);
        xfree_cnf_2pp(r);
    }
    {   // the single-sign-on reply is refused at 4000
        zelta_rep_sso* r = rec<zelta_rep_sso>();
        // The fixed part is 33 bytes: the preamble and seven words, namely two absent tickets, two
        // empty values, the count, the element's length and the flags. With 3967 characters the
        // image would be exactly 4000.
        r->sso_info = P({std::string(4000 - 5 - 4 - 4 - 4 - 4 - 4 - 4 - 4, 's')});
        int rc = -1;
        encodeRecord(r, ZELTA_REP_SSO, &rc);
        EXPECT_EQ(rc, 601);
        xfree_datalist(r->sso_info);
        // 3966 characters and the 33 fixed bytes make 3999, the largest reply of this type that is
        // accepted.
        r->sso_info = P({std::string(3999 - 33, 's')});
        EXPECT_EQ(encodeRecord(r, ZELTA_REP_SSO, &rc).size(), 3999u);
        xfree_rep_sso(r);
    }
    {   // the information-file reply gives its own code
        zelta_rep_get_info* r = rec<zelta_rep_get_info>();
        // Here the fixed part is 25 bytes: the preamble, an empty name, the version, the count,
        // one length and the flags. 3975 characters reach 4000, which is already too large for
        // this type.
        r->file_info = P({std::string(4000 - 5 - 4 - 4 - 4 - 4 - 4, 'f')});
        int rc = -1;
        encodeRecord(r, ZELTA_REP_GET_INFO, &rc);
        EXPECT_EQ(rc, 1080);
        xfree_rep_get_info(r);
    }
    {   // a large sealed message is sized exactly
        zelta_sealed_msg m = {};
        m.message_token = D("12345678");
        m.princ_name = P({"R", "who"});
        // Far more than 4000 bytes, so this type cannot be held to the limit of the others.
        m.message_buffer = D(std::string(10000, 'p'));
        std::string img = encodeRecord(&m, ZELTA_SEALED_MSG);
        // 25 is the preamble and five words: two lengths, two states and the flags. With 8 token
        // bytes, 10000 of payload and 16 for the principal the image has 10049 bytes.
        EXPECT_EQ(img.size(), 25u + 8 + 10000 + (4 + 5 + 7));
        Decoded d = decodeBytes(img);
        ASSERT_EQ(d.rc, 0);
        EXPECT_EQ(static_cast<zelta_sealed_msg*>(d.record)->message_buffer.length, 10000u);
        zelta_release_record(d.record, ZELTA_SEALED_MSG);
        xfree_sealed_msg(&m);
    }
}

TEST(MessageCodec, TypesFourteenAndThirtyDifferOnlyInTheTypeOctet) {
    // The index relies on the order of the table, which starts at type 2 and has no gap up to
    // here.
    void* r = samples()[12].make();   // type 14
    // One record is encoded under both types, so any difference must come from the type argument.
    // It also shows that encoding leaves the record usable.
    std::string a = encodeRecord(r, 14), b = encodeRecord(r, 30);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        if (i != 4) {
            EXPECT_EQ(a[i], b[i]) << i;
        }
    EXPECT_EQ(a[4], 14);
    EXPECT_EQ(b[4], 30);
    xfree_rep_asab_cert(static_cast<zelta_rep_asab_cert*>(r));
}

TEST(MessageCodec, ReleaseDispatchLeavesOtherTypesToTheirOwners) {
    // Were xfree_message to release these, the owner's release below would
    // free twice and the sanitizer would stop the test.
    for (zelta_msgtype type : {ZELTA_SEALED_MSG, ZELTA_REP_GET_INFO}) {
        // The table is searched by type here, so this test does not depend on the order of the
        // rows.
        for (const Sample& s : samples()) {
            if (s.type != type) continue;
            void* r = s.make();
            // xfree_message reads the type from the record itself, which the
            // builders leave unset.
            *static_cast<zelta_msgtype*>(r) = type;
            // For these two types the call must do nothing at all, since the record is still whole
            // and is released on the next line.
            xfree_message(r);
            zelta_release_record(r, type);
        }
    }
    // A null record is accepted, so callers may release without checking first.
    xfree_message(nullptr);
}

// ---- token-card framing -----------------------------------------------------------------------

TEST(TokenCardMessages, FrameAndUnframe) {
    std::vector<unsigned char> block(60);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i);
    zelta_data img = {0, nullptr};
    ASSERT_EQ(zelta_encode_sdidata(block.data(), 60, &img, ZELTA_SDI_REQ), 0);
    // 60 bytes of block and 5 of preamble; the frame adds no length word, so the block's size
    // follows from the size of the message.
    EXPECT_EQ(img.length, 65u);
    EXPECT_EQ(hex(reinterpret_cast<unsigned char*>(img.data), 5), "1d5701012a");

    unsigned char* out = nullptr;
    uint32_t length = 0;
    zelta_msgtype type = 0;
    ASSERT_EQ(zelta_decode_sdidata(img, &out, &length, &type), 0);
    EXPECT_EQ(type, ZELTA_SDI_REQ);
    // The block is compared by the reported length, since it may contain zero bytes; the very
    // first one is zero.
    EXPECT_EQ(std::vector<unsigned char>(out, out + length), block);
    // Each successful call hands out a new buffer, so it must be freed before out is used again.
    free(out);

    // Another type comes back for the caller to judge.
    img.data[4] = 24;
    // The type is reported but not checked, so a caller has to compare it before using the block.
    ASSERT_EQ(zelta_decode_sdidata(img, &out, &length, &type), 0);
    EXPECT_EQ(type, 24);
    free(out);

    // A swapped magic leaves the outputs untouched.
    std::swap(img.data[0], img.data[1]);
    // The address of a local variable serves as a marker: a reader that stored null or a new
    // buffer would be noticed.
    unsigned char sentinel = 0;
    out = &sentinel;
    EXPECT_EQ(zelta_decode_sdidata(img, &out, &length, &type), 281);
    EXPECT_EQ(out, &sentinel);
    free(img.data);

    // The general reader refuses the reply type.
    EXPECT_EQ(decodeBytes(image(ZELTA_SDI_REP, "00000000")).rc, 281);
}

// ---- wire primitives ------------------------------------------------------------------------

TEST(WirePrimitives, ReadersRefuseWhatTheBytesCannotHold) {
    // Turns hex into a buffer of exactly that size, so that a read past the end can be noticed.
    auto bytes = [](const std::string& h) {
        std::vector<unsigned char> v = unhex(h);
        return std::vector<char>(v.begin(), v.end());
    };
    // Starts out non-null so that the checks below show the reader clearing it on failure.
    zelta_principal p = reinterpret_cast<zelta_principal>(0x1);
    // Counts whose four-byte minimum does not fit, also where 4*count wraps.
    for (const char* h : {"00000002" "00000000", "40000001" "00000000", "ffffffff" "0000000000000000"}) {
        std::vector<char> v = bytes(h);
        // Each component needs at least its 4-byte length. Two components need 8 bytes where 4
        // remain; for 0x40000001 the product wraps to 4 in 32 bits and would seem to fit, so the
        // count has to be checked without that multiplication.
        EXPECT_EQ(string2princ(&p, v.data(), static_cast<uint32_t>(v.size())), -2) << h;
        EXPECT_EQ(p, nullptr);
    }
    // A component length that runs past the end.
    std::vector<char> v = bytes("00000001" "00000005" "61626364");
    // The component claims 5 bytes and only 4 follow. The list was already begun at this point,
    // yet the output must end up null.
    EXPECT_EQ(string2princ(&p, v.data(), static_cast<uint32_t>(v.size())), -2);
    EXPECT_EQ(p, nullptr);
    // No components: absent.
    v = bytes("00000000");
    // Readers return the number of bytes they used, so that the next field can be read from there.
    // An absent principal still uses its 4-byte count.
    EXPECT_EQ(string2princ(&p, v.data(), 4), 4);
    EXPECT_EQ(p, nullptr);

    zelta_data d = {99, reinterpret_cast<char*>(0x1)};
    v = bytes("00000003" "616263");
    // 4 bytes of length and 3 of data are used, 7 in all.
    ASSERT_EQ(string2data(&d, v.data(), 7), 7);
    EXPECT_EQ(d.length, 3u);
    // The extra zero is not counted in the length, so it never goes back onto the wire.
    EXPECT_EQ(d.data[3], '\0') << "reader ends the bytes with a zero";
    free(d.data);
    // With one byte too few the reader fails and also clears the output, so old values cannot be
    // taken for a result.
    EXPECT_EQ(string2data(&d, v.data(), 6), -2);
    EXPECT_EQ(d.length, 0u);
    EXPECT_EQ(d.data, nullptr);
    v = bytes("00000000");
    EXPECT_EQ(string2data(&d, v.data(), 4), 4);
    EXPECT_EQ(d.data, nullptr);
    v = bytes("ffffffff");
    // The largest possible length with no bytes behind it: adding 4 to it in 32 bits would wrap to
    // 3, so the test also covers a sum that overflows.
    EXPECT_EQ(string2data(&d, v.data(), 4), -2);

    zelta_int32 x = 7;
    // Three bytes cannot hold a word. The output becomes 0 instead of keeping its old 7.
    EXPECT_EQ(string2long(&x, v.data(), 3), -2);
    EXPECT_EQ(x, 0);

    // Any non-zero presence word means a ticket follows; zero takes 4 bytes.
    zelta_ticket* t = T("who", -1);
    // With a null buffer the writer only measures, which gives the size to allocate before the
    // real writing call.
    std::vector<char> img(static_cast<size_t>(ticket2string(t, nullptr)));
    ASSERT_EQ(ticket2string(t, img.data()), static_cast<int>(img.size()));
    // Changes the presence word from 1 to 2 in its last byte; the ticket behind it must still be
    // read.
    img[3] = 2;
    zelta_ticket* back = nullptr;
    ASSERT_EQ(string2ticket(&back, img.data(), static_cast<uint32_t>(img.size())), static_cast<int>(img.size()));
    EXPECT_TRUE(zelta_ticket_compare(t, back));
    xfree_ticket(back);
    // One byte short, the reader fails and sets the pointer to null, so there is no partly built
    // ticket to release.
    EXPECT_EQ(string2ticket(&back, img.data(), static_cast<uint32_t>(img.size() - 1)), -2);
    EXPECT_EQ(back, nullptr);
    v = bytes("00000000ffff");
    // The two bytes after the zero word are not used; they would belong to the next field.
    EXPECT_EQ(string2ticket(&back, v.data(), 6), 4);
    EXPECT_EQ(back, nullptr);
    xfree_ticket(t);

    // The measuring writer agrees with the writing one.
    p = P({"R", "", "abc"});
    std::vector<char> out(64);
    EXPECT_EQ(catprinc2string(p, nullptr), catprinc2string(p, out.data()));
    // 4 for the count, then 5 for "R", 4 for the empty element and 7 for "abc" with their lengths:
    // 20 bytes.
    EXPECT_EQ(catprinc2string(p, nullptr), 4 + 4 + 1 + 4 + 4 + 3);
    xfree_princ(p);
    // A null principal is written as a count of zero and not skipped, which matches what the
    // reader accepts as absent.
    EXPECT_EQ(catprinc2string(nullptr, out.data()), 4);
    EXPECT_EQ(hex(reinterpret_cast<unsigned char*>(out.data()), 4), "00000000");
}

// ---- copies and comparisons ------------------------------------------------------------------

TEST(RecordCopies, CopiesOwnTheirPartsAndCompareEqual) {
    zelta_principal p = P({"R", "a", "b"});
    zelta_principal c = nullptr;
    ASSERT_EQ(zelta_copy_principal(p, &c), 0);
    ASSERT_NE(c, nullptr);
    // The copy keeps all three elements and its own null at the end.
    EXPECT_NE(c[2], nullptr);
    EXPECT_EQ(c[3], nullptr);
    // Different addresses show that the characters were copied too, not only the list of pointers.
    EXPECT_NE(c[0]->data, p[0]->data);
    EXPECT_TRUE(zelta_principal_compare(p, c));
    zelta_principal c2 = copy_princ(p);
    EXPECT_TRUE(zelta_principal_compare(c2, c));
    xfree_princ(c2);
    xfree_princ(p);   // the copy stays valid on its own
    EXPECT_EQ(std::string(c[1]->data, c[1]->length), "a");
    xfree_princ(c);

    zelta_creds in = {};
    unsigned char key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The key contents are a local array, so this record must not go to xfree_creds. Its other two
    // parts are released one by one below, while the copy, which owns everything, is released
    // whole.
    in.keyblock = {ZELTA_KEYTYPE_DES, 8, key};
    in.reader = P({"R", "reader"});
    in.ticket_fields = T();
    zelta_creds* out = nullptr;
    ASSERT_EQ(zelta_copy_creds(&in, &out), 0);
    EXPECT_TRUE(zelta_creds_compare(&in, out));
    EXPECT_NE(out->keyblock.contents, key);
    // Changes the copy only. If the ticket were shared, both sides would change together and still
    // compare equal.
    out->ticket_fields->times.endtime += 1;
    EXPECT_FALSE(zelta_creds_compare(&in, out)) << "tickets differing only in endtime";
    xfree_creds(out);
    xfree_princ(in.reader);
    xfree_ticket(in.ticket_fields);

    // Copying a null record succeeds and gives null, replacing the marker in the output. The loop
    // runs once and only gives the null pointer its type.
    for (auto* nul : {static_cast<zelta_creds*>(nullptr)}) {
        zelta_creds* o = reinterpret_cast<zelta_creds*>(0x1);
        EXPECT_EQ(zelta_copy_creds(nul, &o), 0);
        EXPECT_EQ(o, nullptr);
    }
    zelta_data* od = nullptr;
    // The pointer is not a real address, so a copy that read from it despite the length of 0 would
    // crash.
    zelta_data empty = {0, reinterpret_cast<char*>(0x1)};
    ASSERT_EQ(zelta_copy_data(&empty, &od), 0);
    EXPECT_EQ(od->length, 0u);
    xFreeData(od);
}

TEST(RecordCopies, ComparisonTable) {
    zelta_principal ab = P({"R", "a"}), abc = P({"R", "a", "c"}), ab2 = P({"R", "a"});
    unsigned char k[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    zelta_keyblock k1 = {1, 8, k}, k2 = {2, 8, k}, k3 = {1, 7, k};
    // Empty values are equal whatever their pointers; neither pointer may be followed.
    zelta_data e1 = {0, reinterpret_cast<char*>(0x10)}, e2 = {0, nullptr};
    // The comparisons run while the table is being filled, so its rows hold finished results and
    // the loop below only checks them. Both argument orders are present for principals of
    // different length.
    struct {
        const char* what;
        int got, want;
    } cases[] = {
        {"equal principals", zelta_principal_compare(ab, ab2), 1},
        {"one principal longer", zelta_principal_compare(ab, abc), 0},
        {"longer first", zelta_principal_compare(abc, ab), 0},
        {"null and principal", zelta_principal_compare(nullptr, ab), 0},
        {"two null principals", zelta_principal_compare(nullptr, nullptr), 1},
        {"same key bytes, other type", zelta_key_compare(&k1, &k2), 0},
        {"other length", zelta_key_compare(&k1, &k3), 0},
        {"null key", zelta_key_compare(&k1, nullptr), 0},
        {"empty data, different pointers", zelta_data_compare(&e1, &e2), 1},
        {"two null data", zelta_data_compare(nullptr, nullptr), 1},
        {"null ticket and ticket", zelta_ticket_compare(nullptr, reinterpret_cast<zelta_ticket*>(&e1)), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    xfree_princ(ab);
    xfree_princ(abc);
    // The keys and data values are local and own nothing; only the three principals need
    // releasing.
    xfree_princ(ab2);
}

// Writes the images of every sample into a directory: the seed corpus of the
// decoder's fuzz target is made this way. Disabled because it checks nothing;
// run it when the corpus is to be made again, with ZRGSS_WRITE_CORPUS=<dir>
// and --gtest_also_run_disabled_tests --gtest_filter=MessageCodec.DISABLED_*.
TEST(MessageCodec, DISABLED_WriteSeedCorpus) {
    const char* dir = getenv("ZRGSS_WRITE_CORPUS");
    // Without a directory the path could not be built from the null pointer, so the test stops
    // here.
    ASSERT_NE(dir, nullptr) << "ZRGSS_WRITE_CORPUS names no directory to write the corpus into";
    for (const Sample& s : samples()) {
        void* r = s.make();
        std::string img;
        if (s.type == ZELTA_SDI_REQ) {
            zelta_data out = {0, nullptr};
            // The token-card bytes go through their own framing routine, as in the round-trip
            // test, because they are not a record the general encoder can read.
            zelta_encode_sdidata(reinterpret_cast<unsigned char*>(r), 3, &out, s.type);
            img = bytesOf(out);
            free(out.data);
        } else {
            img = encodeRecord(r, s.type);
        }
        zelta_release_record(r, s.type);
        // One file for each type, for example type2.bin. Binary mode keeps line-ending bytes in
        // the images unchanged, and the directory must already exist, since opening a file does
        // not create it.
        std::ofstream(std::string(dir) + "/type" + std::to_string(s.type) + ".bin", std::ios::binary) << img;
    }
}
