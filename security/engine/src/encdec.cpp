// The message codec. Each record type is described once by a table of its
// fields in wire order; encoding, decoding and releasing all walk that table,
// so the three can never disagree about a record's shape.
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "zrgss/zelta_codec.h"
#include "zrgss/zelta_config.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_trace.h"

namespace {

const char* kModule = "encdec";

// The kind tells which C type lies at a field's offset and how it is carried. A new kind needs a
// case in fieldSize, writeField and readField, and one in releaseParts if it owns memory: the
// default there frees nothing, and the default in fieldSize counts four bytes.
enum Kind : uint8_t {
    PRINC,    // zelta_principal
    LIST,     // zelta_data** (same wire form as a principal)
    DATA,     // zelta_data
    LDATA,    // zelta_data_long
    TICKET,   // zelta_ticket*
    TTIMES,   // zelta_ticket_times
    INT,      // 4 bytes, mandatory
    OPT,      // 4 bytes, read only when 4 bytes remain (0 otherwise)
    TEXT,     // char*, carried as long data without its terminating zero
    ASQ,      // two raw characters
    SEAL,     // conf_state, qop_state, flags of the sealed message
};

// The kind must match the member's declared type, because at() casts to the type of the kind
// without any check.
struct Field {
    Kind kind;
    uint16_t offset;
};

enum { kMaxFields = 12 };

// Entries of fields are filled from the front up to count. The unused ones are zero, which would
// read as a PRINC at offset 0, so loops must stop at count and not at kMaxFields.
struct Layout {
    zelta_msgtype type;
    uint16_t size;              // sizeof the record
    uint16_t limit;             // largest image accepted by encode
    bool partsOnly;             // release leaves the record itself to its owner
    uint8_t count;
    Field fields[kMaxFields];
};

// The compiler supplies the offset, so moving a member within its struct leaves the wire form
// alone, whereas moving its entry in a row changes it.
#define F(rec, kind, member) \
    Field { kind, static_cast<uint16_t>(offsetof(rec, member)) }

// Takes the count from the argument list itself, so the two cannot drift apart; a record with more
// than 12 fields does not compile.
template <class... Fs>
constexpr Layout lay(zelta_msgtype type, size_t size, uint16_t limit, bool partsOnly, Fs... fs) {
    static_assert(sizeof...(Fs) <= kMaxFields, "too many fields for one record");
    return Layout{type, static_cast<uint16_t>(size), limit, partsOnly,
                  static_cast<uint8_t>(sizeof...(Fs)), {fs...}};
}
// The size is taken from the record type; decode allocates that much and releaseParts clears that
// much.
#define L(type, rec, limit, parts, ...) lay(type, sizeof(rec), limit, parts, __VA_ARGS__)

// writeField and readField reach all three words through the address of conf_state, and fieldSize
// counts 12 bytes for them. Another member or padding in between would put wrong values on the
// wire.
static_assert(offsetof(zelta_sealed_msg, qop_state) == offsetof(zelta_sealed_msg, conf_state) + 4 &&
                  offsetof(zelta_sealed_msg, flags) == offsetof(zelta_sealed_msg, conf_state) + 8,
              "the sealed message's three trailing words are read as one group");

// The order of the entries in a row is the wire format, so inserting or swapping one breaks
// exchange with peers built on the old order. Some message numbers share a record and its fields,
// such as 14 and 30, 49 and 50, or 51 and 53; change such rows together. Rows with a LIST field
// are limited to 3999 bytes, the others to 4000. The type word at the start of a record is not
// listed, because the message header carries it.
const Layout kLayouts[] = {
    L(2, zelta_req_sso, 4000, false, F(zelta_req_sso, PRINC, principal),
      F(zelta_req_sso, INT, auth_time), F(zelta_req_sso, DATA, nonce),
      F(zelta_req_sso, DATA, pa_token), F(zelta_req_sso, TTIMES, times),
      F(zelta_req_sso, OPT, flags)),
    L(3, zelta_rep_sso, 3999, false, F(zelta_rep_sso, TICKET, ticket_for_principal),
      F(zelta_rep_sso, TICKET, ticket_for_as), F(zelta_rep_sso, DATA, asnonce),
      F(zelta_rep_sso, DATA, auth_token), F(zelta_rep_sso, LIST, sso_info),
      F(zelta_rep_sso, OPT, flags)),
    L(4, zelta_req_2pp_auth, 4000, false, F(zelta_req_2pp_auth, PRINC, initiator),
      F(zelta_req_2pp_auth, DATA, inonce), F(zelta_req_2pp_auth, TICKET, ticket_for_responder),
      F(zelta_req_2pp_auth, INT, time_req), F(zelta_req_2pp_auth, OPT, flags)),
    L(5, zelta_rep_2pp_auth, 4000, false, F(zelta_rep_2pp_auth, DATA, rnonce),
      F(zelta_rep_2pp_auth, DATA, auth_token), F(zelta_rep_2pp_auth, INT, time_req),
      F(zelta_rep_2pp_auth, INT, time_rec), F(zelta_rep_2pp_auth, OPT, flags)),
    L(6, zelta_cnf_2pp_auth, 4000, false, F(zelta_cnf_2pp_auth, DATA, auth_token),
      F(zelta_cnf_2pp_auth, OPT, flags)),
    L(7, zelta_req_3pp_auth, 4000, false, F(zelta_req_3pp_auth, PRINC, initiator),
      F(zelta_req_3pp_auth, DATA, inonce), F(zelta_req_3pp_auth, TICKET, ticket_for_as),
      F(zelta_req_3pp_auth, TTIMES, itimes), F(zelta_req_3pp_auth, INT, time_req),
      F(zelta_req_3pp_auth, OPT, flags)),
    L(8, zelta_req_abas_cert, 4000, false, F(zelta_req_abas_cert, PRINC, initiator),
      F(zelta_req_abas_cert, PRINC, responder), F(zelta_req_abas_cert, DATA, inonce),
      F(zelta_req_abas_cert, DATA, rnonce), F(zelta_req_abas_cert, TICKET, iticket_for_as),
      F(zelta_req_abas_cert, TICKET, rticket_for_as), F(zelta_req_abas_cert, TTIMES, itimes),
      F(zelta_req_abas_cert, TTIMES, rtimes), F(zelta_req_abas_cert, OPT, flags)),
    L(9, zelta_rep_abas_cert, 4000, false, F(zelta_rep_abas_cert, TICKET, ticket_for_initiator),
      F(zelta_rep_abas_cert, TICKET, ticket_for_responder), F(zelta_rep_abas_cert, OPT, flags)),
    L(10, zelta_rep_abas_auth, 4000, false, F(zelta_rep_abas_auth, DATA, rnonce),
      F(zelta_rep_abas_auth, TICKET, ticket_for_initiator),
      F(zelta_rep_abas_auth, TICKET, ticket_for_responder),
      F(zelta_rep_abas_auth, DATA, auth_token), F(zelta_rep_abas_auth, INT, time_req),
      F(zelta_rep_abas_auth, INT, time_rec), F(zelta_rep_abas_auth, OPT, flags)),
    L(11, zelta_cnf_abas_auth, 4000, false, F(zelta_cnf_abas_auth, DATA, auth_token),
      F(zelta_cnf_abas_auth, OPT, flags)),
    L(12, zelta_rep_asab_auth, 4000, false, F(zelta_rep_asab_auth, DATA, rnonce),
      F(zelta_rep_asab_auth, DATA, auth_token), F(zelta_rep_asab_auth, TICKET, ticket_for_as),
      F(zelta_rep_asab_auth, TTIMES, rtimes), F(zelta_rep_asab_auth, INT, time_req),
      F(zelta_rep_asab_auth, OPT, flags)),
    L(13, zelta_req_asab_cert, 4000, false, F(zelta_req_asab_cert, PRINC, initiator),
      F(zelta_req_asab_cert, PRINC, responder), F(zelta_req_asab_cert, DATA, inonce),
      F(zelta_req_asab_cert, DATA, rnonce), F(zelta_req_asab_cert, DATA, auth_token),
      F(zelta_req_asab_cert, TICKET, iticket_for_as),
      F(zelta_req_asab_cert, TICKET, rticket_for_as), F(zelta_req_asab_cert, TTIMES, itimes),
      F(zelta_req_asab_cert, TTIMES, rtimes), F(zelta_req_asab_cert, OPT, flags)),
    L(14, zelta_rep_asab_cert, 4000, false, F(zelta_rep_asab_cert, TICKET, ticket_for_initiator),
      F(zelta_rep_asab_cert, DATA, auth_token), F(zelta_rep_asab_cert, TICKET, ticket_for_responder),
      F(zelta_rep_asab_cert, OPT, flags)),
    L(15, zelta_cnf_asab_auth, 4000, false, F(zelta_cnf_asab_auth, DATA, auth_token),
      F(zelta_cnf_asab_auth, TICKET, ticket_for_responder), F(zelta_cnf_asab_auth, INT, time_req),
      F(zelta_cnf_asab_auth, INT, time_rec), F(zelta_cnf_asab_auth, OPT, flags)),
    L(16, zelta_req_timed_cert, 4000, false, F(zelta_req_timed_cert, PRINC, initiator),
      F(zelta_req_timed_cert, PRINC, responder), F(zelta_req_timed_cert, DATA, inonce),
      F(zelta_req_timed_cert, TICKET, iticket_for_as), F(zelta_req_timed_cert, TTIMES, itimes),
      F(zelta_req_timed_cert, DATA, datain), F(zelta_req_timed_cert, OPT, flags)),
    L(17, zelta_rep_timed_cert, 4000, false, F(zelta_rep_timed_cert, TICKET, ticket_for_initiator),
      F(zelta_rep_timed_cert, TICKET, ticket_for_responder),
      F(zelta_rep_timed_cert, DATA, dataout), F(zelta_rep_timed_cert, OPT, flags)),
    L(18, zelta_req_tmac_auth, 4000, false, F(zelta_req_tmac_auth, DATA, inonce),
      F(zelta_req_tmac_auth, TICKET, ticket_for_responder), F(zelta_req_tmac_auth, INT, time_req),
      F(zelta_req_tmac_auth, OPT, flags)),
    L(19, zelta_rep_tmac_auth, 4000, false, F(zelta_rep_tmac_auth, DATA, rnonce),
      F(zelta_rep_tmac_auth, DATA, auth_token), F(zelta_rep_tmac_auth, INT, time_req),
      F(zelta_rep_tmac_auth, INT, time_rec), F(zelta_rep_tmac_auth, OPT, flags)),
    L(20, zelta_cnf_tmac_auth, 4000, false, F(zelta_cnf_tmac_auth, DATA, auth_token),
      F(zelta_cnf_tmac_auth, OPT, flags)),
    L(21, zelta_req_ow_auth, 4000, false, F(zelta_req_ow_auth, PRINC, initiator),
      F(zelta_req_ow_auth, DATA, inonce), F(zelta_req_ow_auth, INT, sec_time),
      F(zelta_req_ow_auth, INT, usec_time), F(zelta_req_ow_auth, DATA, auth_token),
      F(zelta_req_ow_auth, TICKET, ticket_for_responder), F(zelta_req_ow_auth, INT, time_req),
      F(zelta_req_ow_auth, INT, time_rec), F(zelta_req_ow_auth, OPT, flags)),
    L(22, zelta_req_cpw, 4000, false, F(zelta_req_cpw, TICKET, new_ticket),
      F(zelta_req_cpw, DATA, check), F(zelta_req_cpw, OPT, flags)),
    L(23, zelta_rep_cpw, 4000, false, F(zelta_rep_cpw, DATA, auth_token),
      F(zelta_rep_cpw, OPT, flags)),
    L(24, zelta_auth_error, 4000, false, F(zelta_auth_error, INT, error_code),
      F(zelta_auth_error, DATA, auth_token), F(zelta_auth_error, DATA, msg),
      F(zelta_auth_error, OPT, flags)),
    L(25, zelta_delete_session, 4000, false, F(zelta_delete_session, DATA, token),
      F(zelta_delete_session, OPT, flags)),
    L(26, zelta_req_passtkt, 4000, false, F(zelta_req_passtkt, DATA, user),
      F(zelta_req_passtkt, PRINC, application), F(zelta_req_passtkt, DATA, nonce),
      F(zelta_req_passtkt, TICKET, ticket_for_as), F(zelta_req_passtkt, OPT, flags)),
    L(27, zelta_rep_passtkt, 4000, false, F(zelta_rep_passtkt, TICKET, ticket_for_principal),
      F(zelta_rep_passtkt, OPT, flags)),
    L(28, zelta_signed_msg, 4000, true, F(zelta_signed_msg, PRINC, princ_name),
      F(zelta_signed_msg, DATA, message_token), F(zelta_signed_msg, OPT, flags)),
    L(29, zelta_sealed_msg, 4000, true, F(zelta_sealed_msg, DATA, message_token),
      F(zelta_sealed_msg, PRINC, princ_name), F(zelta_sealed_msg, DATA, message_buffer),
      F(zelta_sealed_msg, SEAL, conf_state)),
    L(30, zelta_rep_asab_cert, 4000, false, F(zelta_rep_asab_cert, TICKET, ticket_for_initiator),
      F(zelta_rep_asab_cert, DATA, auth_token), F(zelta_rep_asab_cert, TICKET, ticket_for_responder),
      F(zelta_rep_asab_cert, OPT, flags)),
    L(37, zelta_req_gxqedit, 4000, false, F(zelta_req_gxqedit, INT, request_type),
      F(zelta_req_gxqedit, INT, version_number), F(zelta_req_gxqedit, INT, local_or_remote),
      F(zelta_req_gxqedit, INT, sequence_number), F(zelta_req_gxqedit, INT, edit_subcmd),
      F(zelta_req_gxqedit, INT, AS_status_flags), F(zelta_req_gxqedit, INT, chk_sum),
      F(zelta_req_gxqedit, TEXT, administrator), F(zelta_req_gxqedit, LDATA, message)),
    L(38, zelta_req_lspwd, 4000, false, F(zelta_req_lspwd, DATA, user),
      F(zelta_req_lspwd, DATA, lsname), F(zelta_req_lspwd, INT, lstype),
      F(zelta_req_lspwd, DATA, nonce), F(zelta_req_lspwd, TICKET, ticket_for_as),
      F(zelta_req_lspwd, OPT, flags)),
    L(39, zelta_rep_lspwd, 4000, false, F(zelta_rep_lspwd, TICKET, lspwd_ticket_for_principal),
      F(zelta_rep_lspwd, TICKET, exitname_ticket_for_principal), F(zelta_rep_lspwd, OPT, flags)),
    L(40, zelta_req_get_info, 4000, false, F(zelta_req_get_info, PRINC, principal),
      F(zelta_req_get_info, OPT, type_file), F(zelta_req_get_info, DATA, name_file),
      F(zelta_req_get_info, OPT, version_file), F(zelta_req_get_info, OPT, flags)),
    L(41, zelta_rep_get_info, 3999, false, F(zelta_rep_get_info, DATA, name_file),
      F(zelta_rep_get_info, OPT, version_file), F(zelta_rep_get_info, LIST, file_info),
      F(zelta_rep_get_info, OPT, flags)),
    L(44, zelta_rep_gxqedit, 4000, false, F(zelta_rep_gxqedit, INT, AS_status_flags),
      F(zelta_rep_gxqedit, LDATA, message)),
    L(45, zelta_req_cpw_pdbsynch, 4000, false, F(zelta_req_cpw_pdbsynch, TICKET, new_ticket),
      F(zelta_req_cpw_pdbsynch, DATA, check), F(zelta_req_cpw_pdbsynch, OPT, flags),
      F(zelta_req_cpw_pdbsynch, OPT, origTimestamp), F(zelta_req_cpw_pdbsynch, OPT, ck_sum)),
    L(46, zelta_rep_cpw, 4000, false, F(zelta_rep_cpw, DATA, auth_token),
      F(zelta_rep_cpw, OPT, flags)),
    L(48, zelta_req_time_synch, 4000, false, F(zelta_req_time_synch, ASQ, asq),
      F(zelta_req_time_synch, LDATA, time_info)),
    // A synchronisation message shorter than its three words is refused.
    L(49, zelta_synch_as_msg, 4000, false, F(zelta_synch_as_msg, INT, action),
      F(zelta_synch_as_msg, INT, flags), F(zelta_synch_as_msg, INT, timestamp)),
    L(50, zelta_synch_as_msg, 4000, false, F(zelta_synch_as_msg, INT, action),
      F(zelta_synch_as_msg, INT, flags), F(zelta_synch_as_msg, INT, timestamp)),
    L(51, zelta_req_put_info, 3999, false, F(zelta_req_put_info, PRINC, principal),
      F(zelta_req_put_info, OPT, type_file), F(zelta_req_put_info, DATA, name_file),
      F(zelta_req_put_info, OPT, version_file), F(zelta_req_put_info, DATA, nonce),
      F(zelta_req_put_info, TICKET, ticket_for_as), F(zelta_req_put_info, LIST, file_info),
      F(zelta_req_put_info, OPT, flags)),
    L(52, zelta_rep_put_info, 4000, false, F(zelta_rep_put_info, OPT, flags)),
    L(53, zelta_req_put_info, 3999, false, F(zelta_req_put_info, PRINC, principal),
      F(zelta_req_put_info, OPT, type_file), F(zelta_req_put_info, DATA, name_file),
      F(zelta_req_put_info, OPT, version_file), F(zelta_req_put_info, DATA, nonce),
      F(zelta_req_put_info, TICKET, ticket_for_as), F(zelta_req_put_info, LIST, file_info),
      F(zelta_req_put_info, OPT, flags)),
    L(54, zelta_rep_put_info, 4000, false, F(zelta_rep_put_info, OPT, flags)),
    L(56, zelta_req_update_properties, 4000, false, F(zelta_req_update_properties, INT, flags),
      F(zelta_req_update_properties, DATA, action)),
    L(57, zelta_req_update_properties, 4000, false, F(zelta_req_update_properties, INT, flags),
      F(zelta_req_update_properties, DATA, action)),
};

#undef F
#undef L

// Returns null for a number without a row, such as 31 or 47. encode and decode answer that with
// GXQ_E_BAD_MESSAGE, while releaseRecord leaves the record alone.
const Layout* layoutFor(zelta_msgtype type) {
    for (const Layout& l : kLayouts)
        if (l.type == type) return &l;
    return nullptr;
}

// Gives a reference into the record itself, so that readField can store through it and the other
// walks can read without copying.
template <class T>
T& at(void* record, const Field& f) {
    return *reinterpret_cast<T*>(static_cast<char*>(record) + f.offset);
}

// explicit_bzero is used because a compiler may drop a plain memset on memory that is about to be
// freed. A length of 0 skips the overwriting but still frees the block.
void wipeFree(char* p, size_t n) {
    if (!p) return;
    if (n) explicit_bzero(p, n);
    free(p);
}

// Releases everything the record owns; byte strings may carry tokens, keys or
// passwords, so they are overwritten first.
void releaseParts(const Layout& layout, void* record) {
    // Kinds that hold their value inside the record (TTIMES, INT, OPT, ASQ and SEAL) fall to the
    // default. The walk also runs on records that decode could only fill in part, whose unread
    // members are still zero.
    for (int i = 0; i < layout.count; ++i) {
        const Field& f = layout.fields[i];
        switch (f.kind) {
            case PRINC: xfree_princ(at<zelta_principal>(record, f)); break;
            case LIST: xfree_datalist(at<zelta_data**>(record, f)); break;
            case DATA: {
                zelta_data& d = at<zelta_data>(record, f);
                wipeFree(d.data, d.data ? d.length : 0);
                break;
            }
            case LDATA: {
                zelta_data_long& d = at<zelta_data_long>(record, f);
                wipeFree(d.data, d.data ? d.length : 0);
                break;
            }
            case TICKET: xfree_ticket(at<zelta_ticket*>(record, f)); break;
            case TEXT: {
                char* text = at<char*>(record, f);
                // A TEXT member has no stored length, so the number of bytes to overwrite comes
                // from strlen.
                wipeFree(text, text ? strlen(text) : 0);
                break;
            }
            default: break;
        }
    }
    // Clears the freed pointers together with the type word. This matters for signed and sealed
    // records, which stay with their owner after the call.
    memset(record, 0, layout.size);
}

void releaseRecord(zelta_msgtype type, void* record) {
    if (!record) return;
    const Layout* layout = layoutFor(type);
    if (!layout) return;
    // The parts go first because their pointers are stored in the record. A parts-only record
    // still has to be freed by its owner, as zelta_release_record does.
    releaseParts(*layout, record);
    if (!layout->partsOnly) free(record);
}

// Bytes a field takes on the wire.
size_t fieldSize(void* record, const Field& f) {
    // Each result has to equal what writeField puts out for the same field, since encode tests
    // this size against the limit and then advances by it. The string helpers are called without a
    // destination here to get the length alone.
    switch (f.kind) {
        case PRINC: return static_cast<size_t>(catprinc2string(at<zelta_principal>(record, f), nullptr));
        case LIST: return static_cast<size_t>(catprinc2string(at<zelta_data**>(record, f), nullptr));
        // Four bytes are counted for the length in front of the data, so a 10-byte token takes 14.
        // The length is widened before the addition, which keeps a count near 4 GB from wrapping
        // on a 64-bit system.
        case DATA: return 4 + static_cast<size_t>(at<zelta_data>(record, f).length);
        case LDATA: return 4 + static_cast<size_t>(at<zelta_data_long>(record, f).length);
        case TICKET: return static_cast<size_t>(ticket2string(at<zelta_ticket*>(record, f), nullptr));
        case TEXT: return 4 + strlen_new(at<char*>(record, f));
        case ASQ: return 2;
        case SEAL: return 12;
        // TTIMES, INT and OPT count four bytes each.
        default: return 4;
    }
}

// Does no bounds check of its own: the caller must already have compared fieldSize with the room
// left at dest.
void writeField(void* record, const Field& f, char* dest) {
    switch (f.kind) {
        case PRINC: catprinc2string(at<zelta_principal>(record, f), dest); break;
        case LIST: catprinc2string(at<zelta_data**>(record, f), dest); break;
        case DATA: data2string(&at<zelta_data>(record, f), dest); break;
        case LDATA: longdata2string(&at<zelta_data_long>(record, f), dest); break;
        case TICKET: ticket2string(at<zelta_ticket*>(record, f), dest); break;
        case TTIMES: ticket_times2string(&at<zelta_ticket_times>(record, f), dest); break;
        case INT:
        case OPT: long2string(at<zelta_int32>(record, f), dest); break;
        case TEXT: {
            const char* text = at<char*>(record, f);
            // A temporary descriptor points at the record's own text, so nothing here has to be
            // freed. The cast only satisfies the descriptor's non-const pointer.
            zelta_data_long d = {static_cast<uint32_t>(strlen_new(text)), const_cast<char*>(text)};
            longdata2string(&d, dest);
            break;
        }
        case ASQ: memcpy(dest, &at<char>(record, f), 2); break;
        case SEAL: {
            zelta_int32* words = &at<zelta_int32>(record, f);
            // The words go to dest, dest + 4 and dest + 8, in the order conf_state, qop_state,
            // flags.
            for (int i = 0; i < 3; ++i) long2string(words[i], dest + 4 * i);
            break;
        }
    }
}

// Reads one field; returns the bytes consumed, or -1 (memory) / -2 (malformed).
int readField(void* record, const Field& f, const char* src, uint32_t remaining) {
    // The helpers receive the number of bytes left so that they can refuse a field that runs past
    // the image. Negative results are passed on unchanged, and decode does the cleaning up.
    switch (f.kind) {
        case PRINC: return string2princ(&at<zelta_principal>(record, f), src, remaining);
        case LIST: return string2princ(&at<zelta_data**>(record, f), src, remaining);
        case DATA: return string2data(&at<zelta_data>(record, f), src, remaining);
        case LDATA: return string2longdata(&at<zelta_data_long>(record, f), src, remaining);
        case TICKET: return string2ticket(&at<zelta_ticket*>(record, f), src, remaining);
        case TTIMES: return string2ticket_times(&at<zelta_ticket_times>(record, f), src, remaining);
        case INT: return string2long(&at<zelta_int32>(record, f), src, remaining);
        case OPT:
            // With fewer than four bytes left the field becomes 0 and consumes nothing, so a
            // message that ends before its trailing flags still decodes. In the middle of a
            // record, as with version_file in message 41, the next four bytes are taken whenever
            // they are there.
            if (remaining < 4) {
                at<zelta_int32>(record, f) = 0;
                return 0;
            }
            return string2long(&at<zelta_int32>(record, f), src, remaining);
        case TEXT: {
            // The reader ends the bytes with a zero, so they serve as the text.
            zelta_data_long d = {0, nullptr};
            int n = string2longdata(&d, src, remaining);
            // The pointer is stored only on success. After a failure the member keeps the zero it
            // got from calloc, and wipeFree ignores it.
            if (n >= 0) at<char*>(record, f) = d.data;
            return n;
        }
        case ASQ:
            // The two characters carry no length of their own, so a message with fewer bytes left
            // is malformed.
            if (remaining < 2) return -2;
            memcpy(&at<char>(record, f), src, 2);
            return 2;
        case SEAL: {
            zelta_int32* words = &at<zelta_int32>(record, f);
            // The three words may be cut short. With 12 bytes left all are read; with 8 to 11 the
            // first two are read and flags stays 0; with 4 to 7 the one word present is taken as
            // flags; with fewer all three stay 0.
            words[0] = words[1] = words[2] = 0;
            int used = 0;
            if (remaining >= 8) {
                used += string2long(&words[0], src, remaining);
                used += string2long(&words[1], src + 4, remaining - 4);
            }
            // used is 0 or 8 at this point, and 8 only if at least 8 bytes remained, so the
            // subtraction does not wrap.
            if (remaining - static_cast<uint32_t>(used) >= 4)
                used += string2long(&words[2], src + used, remaining - static_cast<uint32_t>(used));
            return used;
        }
    }
    return -2;
}

}  // namespace

// On success the caller owns the image in output and has to free it. The type argument selects
// both header and layout; the type word inside the record is not consulted, so the two must
// describe the same record.
int encode(zelta_pointer record, zelta_data* output, zelta_msgtype type) {
    // Emptying the output first means that each error return leaves a null pointer and a length of
    // 0 behind.
    output->length = 0;
    output->data = nullptr;
    // Must be no smaller than the largest limit in kLayouts, because the loop below checks against
    // the limit and not against the buffer.
    size_t capacity = ZELTA_MSG_BUFFER;
    char* buffer = static_cast<char*>(malloc(capacity));
    if (!buffer) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NOMEM, "malloc failed in encode. size = %d\n",
                  static_cast<int>(capacity));
        return GXQ_E_NOMEM;
    }
    // The header is packed before the type is looked up, so each error exit from here on has to
    // free the buffer.
    size_t pos = static_cast<size_t>(zelta_pack_msgheader(type, reinterpret_cast<unsigned char*>(buffer)));
    const Layout* layout = layoutFor(type);
    if (!layout || !record) {
        free(buffer);
        return GXQ_E_BAD_MESSAGE;
    }

    // A measured size replaces this limit only for a sealed message that does not fit the standard
    // buffer.
    size_t limit = layout->limit;
    if (type == ZELTA_SEALED_MSG) {
        // Per-message payloads may be large: size the image exactly up front.
        zelta_sealed_msg* m = static_cast<zelta_sealed_msg*>(record);
        // The constant covers the header and the fixed parts. The two 4-byte lengths and the three
        // trailing words take 20 of the 25 bytes, which leaves 5 for the header. It has to be
        // adjusted whenever the header or the row for this record changes.
        size_t exact = 25 + static_cast<size_t>(m->message_token.length) + m->message_buffer.length +
                       static_cast<size_t>(catprinc2string(m->princ_name, nullptr));
        if (exact > static_cast<size_t>(INT_MAX)) {
            free(buffer);
            return GXQ_E_NOMEM;
        }
        if (exact > capacity) {
            char* bigger = static_cast<char*>(malloc(exact));
            if (!bigger) {
                free(buffer);
                return GXQ_E_NOMEM;
            }
            // The header already occupies the first pos bytes, so it has to move to the larger
            // buffer before the old one is freed.
            memcpy(bigger, buffer, pos);
            free(buffer);
            buffer = bigger;
            // Raising the limit along with the capacity lets the checks below accept the whole
            // message instead of stopping at 4000 bytes.
            capacity = limit = exact;
        }
    }

    for (int i = 0; i < layout->count; ++i) {
        const Field& f = layout->fields[i];
        // pos does not exceed limit as long as the header fits, so limit - pos does not wrap. With
        // a limit of 4000 and pos at 3990, a field of 10 bytes still fits and one of 11 is
        // refused.
        const size_t size = fieldSize(record, f);
        // Nothing is ever written past the limit: measure, then write.
        if (size > limit - pos) {
            // The fields written so far may include tokens or tickets, so the part in use is
            // overwritten before it is freed.
            explicit_bzero(buffer, pos);
            free(buffer);
            // This reply has its own code, which lets the caller tell an oversized file from other
            // failures. For the remaining types, passing the limit is reported as GXQ_E_NOMEM, the
            // same as a failed allocation.
            if (type == ZELTA_REP_GET_INFO) {
                TraceUtil(5, __LINE__, kModule, 0, GXQ_E_GET_INFO_TOO_LONG,
                          "ZELTA_REP_GET_INFO memory error in encode.\n");
                return GXQ_E_GET_INFO_TOO_LONG;
            }
            TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NOMEM, "memory error in encode.\n");
            return GXQ_E_NOMEM;
        }
        writeField(record, f, buffer + pos);
        pos += size;
    }
    output->data = buffer;
    // Counts the bytes written, not the capacity; the rest of the buffer was never set and must
    // not be sent.
    output->length = static_cast<uint32_t>(pos);
    return 0;
}

// On success *record belongs to the caller, who hands it to zelta_release_record together with
// *type. On failure *record is not touched, but *type may already be set, since it is stored as
// soon as the header has been accepted.
int decode(const zelta_data* input, zelta_pointer* record, zelta_msgtype* type) {
    if (!input || !input->data) return GXQ_E_BAD_MESSAGE;
    zelta_msgtype found = 0;
    uint32_t offset = 0;
    zelta_error_code rc = zelta_verify_msgheader(reinterpret_cast<const unsigned char*>(input->data),
                                                 input->length, &found, &offset);
    if (rc) return rc;
    *type = found;
    // Depends on zelta_verify_msgheader giving an offset no larger than input->length; a larger
    // one would make the unsigned remainder wrap.
    const char* p = input->data + offset;
    uint32_t remaining = input->length - offset;

    // This type has no layout, and its body is handed out as raw bytes with neither type word nor
    // length. It must therefore not go to xfree_message, which reads a type word. A caller who
    // needs the length uses zelta_decode_sdidata.
    if (found == ZELTA_SDI_REQ) {
        // malloc(0) may return null, which would look like a failure; asking for one byte keeps an
        // empty body apart from that.
        char* body = static_cast<char*>(malloc(remaining ? remaining : 1));
        if (!body) {
            TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NOMEM, "malloc failed in encode. size = %d\n",
                      static_cast<int>(remaining));
            return GXQ_E_NOMEM;
        }
        if (remaining) memcpy(body, p, remaining);
        *record = body;
        return 0;
    }
    const Layout* layout = layoutFor(found);
    if (!layout) return GXQ_E_BAD_MESSAGE;

    // The memory has to start as zeros: if a field fails to decode, releaseParts walks the whole
    // layout and must find null in the members not yet read.
    void* rec = calloc(1, layout->size);
    if (!rec) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NOMEM, "malloc failed in decode. size = %d\n",
                  static_cast<int>(layout->size));
        return GXQ_E_NOMEM;
    }
    for (int i = 0; i < layout->count; ++i) {
        int n = readField(rec, layout->fields[i], p, remaining);
        if (n < 0) {
            // A partly built record is never handed out.
            releaseParts(*layout, rec);
            free(rec);
            // readField returns -1 when memory ran out; other negative values mean that the
            // message is malformed.
            return n == -1 ? static_cast<int>(GXQ_E_NOMEM) : static_cast<int>(GXQ_E_BAD_MESSAGE);
        }
        // The pointer and the count move together, so p + remaining stays at the end of the image.
        // Bytes left over after the last field are ignored and cause no error.
        p += n;
        remaining -= static_cast<uint32_t>(n);
    }
    *static_cast<zelta_msgtype*>(rec) = found;
    *record = rec;
    return 0;
}

// ---- token-card messages ------------------------------------------------------------

zelta_error_code zelta_encode_sdidata(const unsigned char* block, uint32_t length,
                                      zelta_data* output, zelta_msgtype type) {
    // As in encode, the output is emptied first, so a failed call leaves nothing to free.
    output->length = 0;
    output->data = nullptr;
    const size_t size = static_cast<size_t>(length) + ZeltaMSGHeaderSize + 1;
    // The output length has 32 bits, so a larger size is sent down the same path as a failed
    // allocation.
    unsigned char* image = size > UINT32_MAX ? nullptr : static_cast<unsigned char*>(malloc(size));
    if (!image) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NOMEM, "malloc failed in encode. size = %d\n",
                  static_cast<int>(size));
        return GXQ_E_NOMEM;
    }
    int n = zelta_pack_msgheader(type, image);
    // The block goes behind the header as it is, with no length in front. An empty block is not
    // copied, so its pointer is not used.
    if (length) memcpy(image + n, block, length);
    output->data = reinterpret_cast<char*>(image);
    output->length = static_cast<uint32_t>(size);
    return 0;
}

// Accepts any type that passes the header check, so the caller has to compare *type with the one
// expected. The three outputs are stored after the last possible failure and stay unchanged on
// error. The caller frees *block.
zelta_error_code zelta_decode_sdidata(zelta_data input, unsigned char** block, uint32_t* length,
                                      zelta_msgtype* type) {
    zelta_msgtype found = 0;
    uint32_t offset = 0;
    zelta_error_code rc = zelta_verify_msgheader(reinterpret_cast<const unsigned char*>(input.data),
                                                 input.length, &found, &offset);
    if (rc) return rc;
    // The body carries no length of its own: it is whatever follows the header, so a 30-byte image
    // with the body at offset 5 holds 25 bytes.
    const uint32_t bodyLength = input.length - offset;
    // One byte is requested for an empty body, so that a null result can only mean a failed
    // allocation.
    unsigned char* body = static_cast<unsigned char*>(malloc(bodyLength ? bodyLength : 1));
    if (!body) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NOMEM, "malloc failed in encode. size = %d\n",
                  static_cast<int>(bodyLength));
        return GXQ_E_NOMEM;
    }
    if (bodyLength) memcpy(body, input.data + offset, bodyLength);
    *type = found;
    *length = bodyLength;
    *block = body;
    return 0;
}

// ---- release calls ------------------------------------------------------------------

namespace {

// Records of the per-message, file and synchronisation types are released
// by their own routines; a dispatch on them here would free twice.
bool releasedAsMessage(zelta_msgtype type) {
    // Of the types with a row in kLayouts, 28 to 30, 38 to 41 and those from 49 upwards stay out.
    return (type >= 2 && type <= 27) || type == 37 || type == 44 || type == 45 || type == 46 ||
           type == 48;
}

}  // namespace

// Reads the type from the first word of the record, where decode stores it, so a record built by
// hand must have that word set. A record of a type outside releasedAsMessage is left as it is and
// remains the caller's to release.
void xfree_message(zelta_pointer record) {
    if (!record) return;
    const zelta_msgtype type = *static_cast<zelta_msgtype*>(record);
    if (releasedAsMessage(type)) releaseRecord(type, record);
}

// The caller's type decides here, and the record's own type word is not read, so raw token-card
// bodies can be released too. Types without a case of their own follow the same list as
// xfree_message.
void zelta_release_record(zelta_pointer record, zelta_msgtype type) {
    if (!record) return;
    switch (type) {
        case ZELTA_SIGNED_MSG:
            // The layouts of signed and sealed messages are parts-only, so this call empties the
            // record and the free below releases the record itself. The other xfree_ calls in this
            // switch release both, and a free added after them would be a second one.
            xfree_signed_msg(static_cast<zelta_signed_msg*>(record));
            free(record);
            break;
        case ZELTA_SEALED_MSG:
            xfree_sealed_msg(static_cast<zelta_sealed_msg*>(record));
            free(record);
            break;
        // This type shares its record with ZELTA_REP_ASAB_CERT, so the routine that walks that
        // type's layout fits here as well.
        case ZELTA_REP_ASAB_CERT2: xfree_rep_asab_cert(static_cast<zelta_rep_asab_cert*>(record)); break;
        case ZELTA_REQ_LSPWD: xfree_req_lspwd(static_cast<zelta_req_lspwd*>(record)); break;
        case ZELTA_REP_LSPWD: xfree_rep_lspwd(static_cast<zelta_rep_lspwd*>(record)); break;
        case ZELTA_REQ_GET_INFO: xfree_req_get_info(static_cast<zelta_req_get_info*>(record)); break;
        case ZELTA_REP_GET_INFO: xfree_rep_get_info(static_cast<zelta_rep_get_info*>(record)); break;
        // The ordinary request and its database synchronisation variant use one record type with
        // the same fields, so one routine serves both.
        case ZELTA_REQ_PUT_INFO:
        case ZELTA_REQ_PUT_INFO_PDBSYNCH:
            xfree_req_put_info(static_cast<zelta_req_put_info*>(record));
            break;
        case ZELTA_REP_PUT_INFO:
        case ZELTA_REP_PUT_INFO_PDBSYNCH:
            xfree_rep_put_info(static_cast<zelta_rep_put_info*>(record));
            break;
        // The request and reply types share a case because both are handled as the same record,
        // made of flags and an action string.
        case ZELTA_REQ_UPDATE_PROPERTIES:
        case ZELTA_REP_UPDATE_PROPERTIES:
            xfree_req_update_properties(static_cast<zelta_req_update_properties*>(record));
            break;
        // Synchronisation records have no parts; a token-card body is raw bytes.
        case ZELTA_SYNCH_MSG_1:
        case ZELTA_SYNCH_MSG_2:
        case ZELTA_SDI_REQ: free(record); break;
        // A type that has neither a case above nor a place in releasedAsMessage leaves the record
        // untouched.
        default:
            if (releasedAsMessage(type)) releaseRecord(type, record);
            break;
    }
}

// Builds a typed release function around releaseRecord, which accepts null. The message type is
// fixed at compile time, so a record cast from another type would be walked with the wrong
// offsets.
#define RELEASE(name, rec, type) \
    void name(rec* record) { releaseRecord(type, record); }
// Each type named here must have a row in kLayouts whose offsets fit the record beside it.
// zelta_req_time_synch and zelta_rep_time_synch both go through ZELTA_TIME_SYNCH, so the two
// structs have to keep the same shape. The calls for signed and sealed messages release the parts
// and leave the record to its owner.
RELEASE(xfree_req_sso, zelta_req_sso, ZELTA_REQ_SSO)
RELEASE(xfree_rep_sso, zelta_rep_sso, ZELTA_REP_SSO)
RELEASE(xfree_req_2pp, zelta_req_2pp_auth, ZELTA_REQ_2PP_AUTH)
RELEASE(xfree_rep_2pp, zelta_rep_2pp_auth, ZELTA_REP_2PP_AUTH)
RELEASE(xfree_cnf_2pp, zelta_cnf_2pp_auth, ZELTA_CNF_2PP_AUTH)
RELEASE(xfree_req_3pp, zelta_req_3pp_auth, ZELTA_REQ_3PP_AUTH)
RELEASE(xfree_req_abas_cert, zelta_req_abas_cert, ZELTA_REQ_ABAS_CERT)
RELEASE(xfree_rep_abas_cert, zelta_rep_abas_cert, ZELTA_REP_ABAS_CERT)
RELEASE(xfree_rep_abas, zelta_rep_abas_auth, ZELTA_REP_ABAS_AUTH)
RELEASE(xfree_cnf_abas, zelta_cnf_abas_auth, ZELTA_CNF_ABAS_AUTH)
RELEASE(xfree_rep_asab, zelta_rep_asab_auth, ZELTA_REP_ASAB_AUTH)
RELEASE(xfree_req_asab_cert, zelta_req_asab_cert, ZELTA_REQ_ASAB_CERT)
RELEASE(xfree_rep_asab_cert, zelta_rep_asab_cert, ZELTA_REP_ASAB_CERT)
RELEASE(xfree_cnf_asab, zelta_cnf_asab_auth, ZELTA_CNF_ASAB_AUTH)
RELEASE(xfree_req_timed_cert, zelta_req_timed_cert, ZELTA_REQ_TIMED_CERT)
RELEASE(xfree_rep_timed_cert, zelta_rep_timed_cert, ZELTA_REP_TIMED_CERT)
RELEASE(xfree_req_tmac, zelta_req_tmac_auth, ZELTA_REQ_TMAC_AUTH)
RELEASE(xfree_rep_tmac, zelta_rep_tmac_auth, ZELTA_REP_TMAC_AUTH)
RELEASE(xfree_cnf_tmac, zelta_cnf_tmac_auth, ZELTA_CNF_TMAC_AUTH)
RELEASE(xfree_req_ow, zelta_req_ow_auth, ZELTA_REQ_OW_AUTH)
RELEASE(xfree_error, zelta_auth_error, ZELTA_AUTH_ERROR)
RELEASE(xfree_delete_session, zelta_delete_session, ZELTA_DELETE_SESSION)
RELEASE(xfree_signed_msg, zelta_signed_msg, ZELTA_SIGNED_MSG)
RELEASE(xfree_sealed_msg, zelta_sealed_msg, ZELTA_SEALED_MSG)
RELEASE(xfree_req_cpw, zelta_req_cpw, ZELTA_REQ_CPW)
RELEASE(xfree_rep_cpw, zelta_rep_cpw, ZELTA_REP_CPW)
RELEASE(xfree_rep_cpw_pdbsynch, zelta_rep_cpw_pdbsynch, ZELTA_REP_CPW_PDBSYNCH)
RELEASE(xfree_req_cpw_pdbsynch, zelta_req_cpw_pdbsynch, ZELTA_REQ_CPW_PDBSYNCH)
RELEASE(xfree_req_passtkt, zelta_req_passtkt, ZELTA_REQ_PASSTKT)
RELEASE(xfree_rep_passtkt, zelta_rep_passtkt, ZELTA_REP_PASSTKT)
RELEASE(xfree_req_gxqedit, zelta_req_gxqedit, ZELTA_REQ_GXQEDIT)
RELEASE(xfree_rep_gxqedit, zelta_rep_gxqedit, ZELTA_REP_GXQEDIT)
RELEASE(xfree_req_lspwd, zelta_req_lspwd, ZELTA_REQ_LSPWD)
RELEASE(xfree_rep_lspwd, zelta_rep_lspwd, ZELTA_REP_LSPWD)
RELEASE(xfree_req_get_info, zelta_req_get_info, ZELTA_REQ_GET_INFO)
RELEASE(xfree_rep_get_info, zelta_rep_get_info, ZELTA_REP_GET_INFO)
RELEASE(xfree_req_put_info, zelta_req_put_info, ZELTA_REQ_PUT_INFO)
RELEASE(xfree_rep_put_info, zelta_rep_put_info, ZELTA_REP_PUT_INFO)
RELEASE(xfree_req_time_synch, zelta_req_time_synch, ZELTA_TIME_SYNCH)
RELEASE(xfree_rep_time_synch, zelta_rep_time_synch, ZELTA_TIME_SYNCH)
RELEASE(xfree_req_update_properties, zelta_req_update_properties, ZELTA_REQ_UPDATE_PROPERTIES)
RELEASE(xfree_rep_update_properties, zelta_rep_update_properties, ZELTA_REP_UPDATE_PROPERTIES)
#undef RELEASE
