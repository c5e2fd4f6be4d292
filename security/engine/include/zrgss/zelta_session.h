// Sessions of the authentication protocol: the session control block that one
// exchange and the security context built on it share, the requests, replies
// and confirmations of both sides, the certificates (from the authentication
// server, or made by the security daemon from the passkeys in the security
// profiles), integrity and private messages on an established session, and
// the channel to the authentication-server agent with the password change.
#pragma once

#include "zrgss/zelta_codec.h"
#include "zrgss/zelta_fcc.h"

// ---- result codes ---------------------------------------------------------------------

enum {
    GXQ_E_ZR_UNKNOWN_INITIATOR = 201,   // no passkey (or no valid profile name) for the initiator
    GXQ_E_ZR_UNKNOWN_RESPONDER = 202,
    GXQ_E_CRED_EXPIRED = 210,           // the first ticket of the credential cache has expired
    GXQ_E_AS_CHANNEL = 222,
    GXQ_E_AS_TOO_LONG = 223,
    GXQ_E_AS_SEND = 224,
    GXQ_E_AS_SHORT_SEND = 225,
    GXQ_E_AS_RECEIVE = 226,
    GXQ_E_AS_NO_ANSWER = 227,
    GXQ_E_AS_COMM = 230,
    GXQ_R_ONE_WAY_ACCEPTED = 286,
    GXQ_R_MUTUAL_ACCEPTED = 287,
    GXQ_E_INITIATOR_MISMATCH = 288,
    GXQ_E_OW_TOKEN = 290,
    GXQ_E_REP_TOKEN = 291,
    GXQ_E_CNF_TOKEN = 292,
    GXQ_E_NO_CONNTOAS = 293,
    GXQ_E_ASAB_TOKEN = 295,
    GXQ_E_ABAS_CERT_TYPE = 296,
    GXQ_E_ASAB_CERT_TYPE = 297,
    GXQ_E_TIMED_CERT_TYPE = 298,
    GXQ_E_NOT_REQUEST = 299,
    GXQ_E_NOT_REPLY = 300,
    GXQ_E_NOT_CONFIRMATION = 301,
    GXQ_E_REP_STATE = 302,
    GXQ_E_CNF_STATE = 303,
    GXQ_E_NO_TARGET = 304,
    GXQ_E_NO_SESSION = 305,
    GXQ_E_TMAC_REFUSED = 306,
    GXQ_E_OW_REFUSED = 307,
    GXQ_E_SEQ_UNSEQ = 309,
    GXQ_E_SEQ_DUPLICATE = 310,
    GXQ_E_SAFE_CHECKSUM = 311,
    GXQ_E_SEQ_OLD = 312,
    GXQ_E_SEQ_SESSION = 313,
    GXQ_E_SAFE_TOKEN_LENGTH = 317,      // a safe token that is not 16 bytes
    GXQ_E_CPW_REPLY_TYPE = 565,
    GXQ_E_CPW_REPLY_TOKEN = 566,
};

// Releases any record that decode handed out, whatever its type.
void zelta_release_decoded(zelta_pointer record);

// ---- the session control block ------------------------------------------------------

typedef int32_t zelta_protocol_role;
typedef int32_t zelta_protocol_state;
enum { ZELTA_ROLE_INITIATOR = 1, ZELTA_ROLE_RESPONDER = 2 };

// Flag value of requests, replies and SessionFlags: confidentiality offered.
enum { ZELTA_FLAG_CONF = 2 };

enum {
    ZELTA_STATE_CREATED = 0,
    ZELTA_STATE_SENT_2PP = 1,
    ZELTA_STATE_SENT_3PP = 2,
    ZELTA_STATE_SENT_TMAC = 3,
    ZELTA_STATE_REP_2PP = 4,
    ZELTA_STATE_REP_ASAB = 5,
    ZELTA_STATE_REP_ABAS = 6,
    ZELTA_STATE_REP_TMAC = 7,
};

enum { ZELTA_SAFE_TOKEN_SIZE = 16 };

typedef struct zelta_scb {
    zelta_protocol_role role;
    zelta_principal initiator;
    zelta_principal responder;
    zelta_ccache* cache;
    zelta_data inonce;
    zelta_data rnonce;
    zelta_keyblock skey;
    zelta_timestamp skey_expir_time;   // 0 only while an exchange has not set it
    zelta_keyblock mkey;
    zelta_timestamp mkey_expir_time;   // 0: the master credential has no end
    zelta_keyblock oldmkey;
    zelta_data token;
    zelta_data reply_token;
    zelta_protocol_state state;
    zelta_ticket_times itimes;
    zelta_ticket_times rtimes;
    zelta_ticket* itgt;
    zelta_ticket* rtgt;
    zelta_ticket* tkt_for_resp;
    zelta_ticket* tkt_for_init;
    // Session constants are times; sequence numbers run modulo 2^32 and are
    // compared by their signed distance, so a counter that starts anywhere
    // (it starts from a nonce) keeps its order across the wrap.
    zelta_timestamp my_seq_const;
    uint32_t my_seq_var;
    zelta_timestamp peer_seq_const;
    uint32_t peer_seq_var;
    uint32_t seq_var_array[6];   // 0..4 the last numbers received, 5 the next slot
    zelta_keyblock des_auth_key;
    zelta_keyblock des_integ_key;
    zelta_keyblock des_conf_key;
    uint32_t SessionFlags;
} zelta_scb;

// local_name: the text name of the local principal whose credential cache
// the session uses (null: the user's default cache); responder: the peer's
// principal for the initiator (role 1), unused for the responder (role 2).
zelta_error_code scb_create(const char* local_name, zelta_principal responder,
                            zelta_protocol_role role, zelta_scb** block);
void scb_close(zelta_scb** block);

// Grants a lifetime against *skey_time. A request of 0 (or less) asks for the
// configured default lifetime, and a session key without an end yet takes
// the granted end, so every established session ends somewhere.
zelta_error_code get_time_rec(zelta_timestamp* skey_time, int32_t requested,
                              zelta_timestamp* granted);
// Modular order of 32-bit sequence numbers: a before b.
int zelta_seq_before(uint32_t a, uint32_t b);

zelta_error_code compose_delete_session(const zelta_scb* block, zelta_delete_session** message);
zelta_error_code zelta_make_safe(zelta_scb* block, const zelta_data* message, zelta_data* token);
zelta_error_code zelta_read_safe(zelta_scb* block, const zelta_data* message,
                                 const zelta_data* token);
zelta_error_code check_seq_var(zelta_scb* block, uint32_t received, uint32_t expected);

// Session-derived DES keys: kind 0 authentication, 1 integrity, 2 confidentiality.
zelta_error_code zelta_des_key_translate(const zelta_scb* block, int kind, zelta_keyblock* key);

// ---- initiator: requests, replies, confirmations ---------------------------------------

zelta_error_code mk_auth_req(const char* local_name, zelta_principal responder,
                             zelta_pointer* message, zelta_scb** block, int32_t time_req);
zelta_error_code mk_ow_req(const char* local_name, zelta_principal responder,
                           zelta_pointer* message, zelta_scb** block, int32_t time_req);
zelta_error_code mk_req_2pp(zelta_scb* block, zelta_pointer* message, int32_t time_req);
zelta_error_code mk_req_3pp(zelta_scb* block, zelta_pointer* message, int32_t time_req);
zelta_error_code mk_req_tmac(zelta_scb* block, zelta_pointer* message, int32_t time_req);
zelta_error_code mk_req_ow_2pp(zelta_scb* block, zelta_pointer* message, int32_t time_req);
zelta_error_code compose_req_2pp_auth(const zelta_scb* block, zelta_req_2pp_auth** record);
zelta_error_code compose_req_3pp_auth(const zelta_scb* block, zelta_req_3pp_auth** record);
zelta_error_code compose_req_tmac_auth(const zelta_scb* block, zelta_req_tmac_auth** record);
zelta_error_code compose_req_ow_auth(const zelta_scb* block, zelta_req_ow_auth** record);

zelta_error_code rd_auth_rep(zelta_scb* block, zelta_pointer reply, zelta_pointer* confirmation);
zelta_error_code rd_rep_2pp(zelta_scb* block, const zelta_rep_2pp_auth* reply,
                            zelta_pointer* confirmation);
zelta_error_code rd_rep_abas(zelta_scb* block, const zelta_rep_abas_auth* reply,
                             zelta_pointer* confirmation);
zelta_error_code rd_rep_asab(zelta_scb* block, const zelta_rep_asab_auth* reply,
                             zelta_pointer* confirmation);
zelta_error_code rd_rep_tmac(zelta_scb* block, const zelta_rep_tmac_auth* reply,
                             zelta_pointer* confirmation);
zelta_error_code compose_cnf_2pp_auth(const zelta_scb* block, zelta_cnf_2pp_auth** record);
zelta_error_code compose_cnf_abas_auth(const zelta_scb* block, zelta_cnf_abas_auth** record);
zelta_error_code compose_cnf_asab_auth(const zelta_scb* block, zelta_cnf_asab_auth** record);
zelta_error_code compose_cnf_tmac_auth(const zelta_scb* block, zelta_cnf_tmac_auth** record);

// The 8-byte value both sides of a one-way exchange use in place of the
// responder's nonce: the request's time stamp, seconds and microseconds.
zelta_error_code zelta_ow_nonce(int32_t seconds, int32_t microseconds, zelta_data* out);

// ---- acceptor ---------------------------------------------------------------------------

zelta_error_code rd_auth_req(const char* local_name, zelta_principal* initiator,
                             zelta_pointer request, zelta_pointer* reply, zelta_scb** block);
zelta_error_code rd_req_2pp(zelta_scb* block, const zelta_req_2pp_auth* request,
                            zelta_pointer* reply);
zelta_error_code rd_req_3pp(zelta_scb* block, const zelta_req_3pp_auth* request,
                            zelta_pointer* reply);
zelta_error_code rd_req_tmac(zelta_scb* block, const zelta_req_tmac_auth* request,
                             zelta_pointer* reply);
zelta_error_code rd_req_ow(zelta_scb* block, const zelta_req_ow_auth* request);
zelta_error_code compose_rep_2pp_auth(const zelta_scb* block, zelta_rep_2pp_auth** record);
zelta_error_code compose_rep_abas_auth(const zelta_scb* block, zelta_rep_abas_auth** record);
zelta_error_code compose_rep_asab_auth(const zelta_scb* block, zelta_rep_asab_auth** record);
zelta_error_code compose_rep_tmac_auth(const zelta_scb* block, zelta_rep_tmac_auth** record);

zelta_error_code rd_auth_cnf(zelta_scb* block, zelta_pointer confirmation);
zelta_error_code rd_cnf_2pp(zelta_scb* block, const zelta_cnf_2pp_auth* confirmation);
zelta_error_code rd_cnf_abas(zelta_scb* block, const zelta_cnf_abas_auth* confirmation);
zelta_error_code rd_cnf_asab(zelta_scb* block, const zelta_cnf_asab_auth* confirmation);
zelta_error_code rd_cnf_tmac(zelta_scb* block, const zelta_cnf_tmac_auth* confirmation);

// ---- certificates ------------------------------------------------------------------------

zelta_error_code get_asab_cert(zelta_scb* block);
zelta_error_code get_timed_cert(zelta_scb* block, const zelta_data* datain, zelta_data* dataout);
zelta_error_code get_abas_cert(zelta_scb* block);
zelta_error_code compose_req_asab_cert(const zelta_scb* block, zelta_req_asab_cert** record);
zelta_error_code compose_req_abas_cert(const zelta_scb* block, zelta_req_abas_cert** record);
zelta_error_code compose_req_timed_cert(const zelta_scb* block, const zelta_data* datain,
                                        zelta_req_timed_cert** record);
zelta_error_code read_rep_asab_cert(zelta_scb* block, const zelta_rep_asab_cert* reply);
zelta_error_code read_rep_timed_cert(zelta_scb* block, const zelta_rep_timed_cert* reply);
zelta_error_code read_rep_abas_cert(zelta_scb* block, const zelta_rep_abas_cert* reply);

// ---- the security daemons' own certificates (no authentication server) --------------------

// Where the passkeys are kept.
#define ZRS_SECURITY_ROOT "/usr/QZ/security"
#define ZRS_USERS_DIR "/usr/QZ/security/C/Users"
#define ZRS_DAEMONS_DIR "/usr/QZ/security/Daemons"

enum { ZRS_PASSKEY_FOUND = 300, ZRS_USER_NAME_MAX = 8, ZRS_DAEMON_NAME_MAX = 8 };
enum { ZRS_PROFILE_USER = 0, ZRS_PROFILE_DAEMON = 1 };

// The one rule for names that become profile file names (users, daemons):
// 1 to the kind's maximum of the characters that the security administration
// accepts for names, without "/" and "=", and never "." or "..".
// 1 when the name may be used, 0 otherwise.
int zrs_valid_profile_name(const char* name, int kind);
// The name part of a principal that has exactly one name component besides
// its realm and passes zrs_valid_profile_name for users or daemons: 0 and a
// new text, or 401.
zelta_error_code zrs_principal_profile_name(zelta_principal principal, char** name);

zelta_error_code rd_req_ZR_2pp(zelta_scb* block, const zelta_req_3pp_auth* request,
                               zelta_pointer* reply);
zelta_error_code get_zr_tickets(const zelta_req_abas_cert* request, zelta_rep_abas_cert** cert);
// ZRS_PASSKEY_FOUND with the 8 bytes, or -1. Never writes to any output.
int zrs_retrieve_User_Passkey(const char* name, unsigned char passkey[8]);
// The language variant of a root under /usr/QZ/security; the text stays valid
// until the next call.
const char* zrs_getNlsPath(const char* root);
// A view of the key's bytes, valid until the next call.
zelta_data* key2tok(const zelta_keyblock* key);

// ---- private messages ---------------------------------------------------------------------

zelta_error_code zelta_make_private(zelta_scb* session, zelta_sealed_msg* sealed);
zelta_error_code zelta_read_private(zelta_scb* session, zelta_data* token, zelta_data* message);
zelta_error_code build_data_to_encrypt(const zelta_sealed_msg* sealed, zelta_data* out);
zelta_error_code get_data(const zelta_data* input, zelta_data* token, zelta_data* message);

// ---- the authentication-server agent and the password change ---------------------------------

enum { ZELTA_AS_MAX_REQUEST = 4000, ZELTA_AS_MAX_REPLY = 4008 };

zelta_error_code zelta_init_app(void);
zelta_error_code zelta_fini(void);
zelta_error_code app_AS_request(const unsigned char* request, int length, unsigned char** reply,
                                int* reply_length);
// The waits of app_AS_request: the longest silence of the agent and the
// longest time one request may take in all, however often the agent says it
// is still working. Defaults 33 s and 120 s.
void zelta_set_as_wait_limits(int silence_ms, int overall_ms);
int zelta_zero_one_semantic(zelta_error_code code);
zelta_error_code fetch_pw(const char* prompt, const char* confirm, zelta_data* password);
zelta_error_code change_password(zelta_principal principal, const zelta_keyblock* old_key,
                                 const zelta_keyblock* new_key, int server);
zelta_error_code compose_req_cpw(zelta_principal principal, const zelta_keyblock* old_key,
                                 const zelta_keyblock* new_key, zelta_req_cpw** request,
                                 zelta_data* expected, zelta_data* expected_repeat, int server);
zelta_error_code zelta_cos_req_cpw(zelta_req_cpw** request);
