// Protocol messages of the engine: the five-byte preamble, the message types,
// one record per type, the wire primitives the bodies are made of, and the
// codec (encode/decode) with the release calls of the records.
//
// Every image is: magic 0x1D57 (big-endian), version 1, release 1, type octet,
// body. Integers and lengths on the wire are 32-bit big-endian. Decoding treats
// the image as untrusted: every length and count is checked against what
// remains before anything is allocated or copied.
#pragma once

#include "zrgss/zelta_records.h"

// ---- result codes -------------------------------------------------------------------

enum {
    GXQ_E_BAD_MESSAGE = 281,          // malformed image, wrong preamble, unknown type
    GXQ_E_GET_INFO_TOO_LONG = 1080,   // information-file reply does not fit an image
};

// ---- preamble -----------------------------------------------------------------------

typedef struct zelta_msg_header_struct {
    uint16_t usNetMagicNumber;   // network order on the wire
    zelta_msgtype zmVersionNumber;
    zelta_msgtype zmReleaseNumber;
} zelta_msg_header_struct;

enum { ZELTA_MSG_MAGIC = 7511, ZELTA_MSG_VERSION = 1, ZELTA_MSG_RELEASE = 1 };
// Largest image the codec builds (the sealed message alone may be larger).
enum { ZELTA_MSG_BUFFER = 4000 };

extern const unsigned ZeltaMSGHeaderSize;   // 4; the type octet follows the header

// Writes header and type; returns 5.
int zelta_pack_msgheader(zelta_msgtype type, unsigned char* buffer);
// 0 with the type and the body offset (5), or 281 and nothing stored.
zelta_error_code zelta_verify_msgheader(const unsigned char* buffer, uint32_t length,
                                        zelta_msgtype* type, uint32_t* header_size);
zelta_error_code check_version_release(zelta_msgtype version, zelta_msgtype release);

// ---- message types ------------------------------------------------------------------

enum zelta_message_type {
    ZELTA_REQ_SSO = 2,
    ZELTA_REP_SSO = 3,
    ZELTA_REQ_2PP_AUTH = 4,
    ZELTA_REP_2PP_AUTH = 5,
    ZELTA_CNF_2PP_AUTH = 6,
    ZELTA_REQ_3PP_AUTH = 7,
    ZELTA_REQ_ABAS_CERT = 8,
    ZELTA_REP_ABAS_CERT = 9,
    ZELTA_REP_ABAS_AUTH = 10,
    ZELTA_CNF_ABAS_AUTH = 11,
    ZELTA_REP_ASAB_AUTH = 12,
    ZELTA_REQ_ASAB_CERT = 13,
    ZELTA_REP_ASAB_CERT = 14,
    ZELTA_CNF_ASAB_AUTH = 15,
    ZELTA_REQ_TIMED_CERT = 16,
    ZELTA_REP_TIMED_CERT = 17,
    ZELTA_REQ_TMAC_AUTH = 18,
    ZELTA_REP_TMAC_AUTH = 19,
    ZELTA_CNF_TMAC_AUTH = 20,
    ZELTA_REQ_OW_AUTH = 21,
    ZELTA_REQ_CPW = 22,
    ZELTA_REP_CPW = 23,
    ZELTA_AUTH_ERROR = 24,
    ZELTA_DELETE_SESSION = 25,
    ZELTA_REQ_PASSTKT = 26,
    ZELTA_REP_PASSTKT = 27,
    ZELTA_SIGNED_MSG = 28,
    ZELTA_SEALED_MSG = 29,
    ZELTA_REP_ASAB_CERT2 = 30,
    ZELTA_REQ_GXQEDIT = 37,
    ZELTA_REQ_LSPWD = 38,
    ZELTA_REP_LSPWD = 39,
    ZELTA_REQ_GET_INFO = 40,
    ZELTA_REP_GET_INFO = 41,
    ZELTA_SDI_REQ = 42,
    ZELTA_SDI_REP = 43,
    ZELTA_REP_GXQEDIT = 44,
    ZELTA_REQ_CPW_PDBSYNCH = 45,
    ZELTA_REP_CPW_PDBSYNCH = 46,
    ZELTA_TIME_SYNCH = 48,
    ZELTA_SYNCH_MSG_1 = 49,
    ZELTA_SYNCH_MSG_2 = 50,
    ZELTA_REQ_PUT_INFO = 51,
    ZELTA_REP_PUT_INFO = 52,
    ZELTA_REQ_PUT_INFO_PDBSYNCH = 53,
    ZELTA_REP_PUT_INFO_PDBSYNCH = 54,
    ZELTA_REQ_UPDATE_PROPERTIES = 56,
    ZELTA_REP_UPDATE_PROPERTIES = 57,
};

typedef void* zelta_pointer;   // any record below; its tp says which

// ---- authentication, session and per-message records ------------------------------------

typedef struct zelta_req_sso {
    zelta_msgtype tp;
    zelta_principal principal;
    zelta_int32 auth_time;
    zelta_data nonce;
    zelta_data pa_token;
    zelta_ticket_times times;
    zelta_flags flags;
} zelta_req_sso;

typedef struct zelta_rep_sso {
    zelta_msgtype tp;
    zelta_ticket* ticket_for_principal;
    zelta_ticket* ticket_for_as;
    zelta_data asnonce;
    zelta_data auth_token;
    zelta_data** sso_info;
    zelta_flags flags;
} zelta_rep_sso;

typedef struct zelta_req_2pp_auth {
    zelta_msgtype tp;
    zelta_principal initiator;
    zelta_data inonce;
    zelta_ticket* ticket_for_responder;
    zelta_int32 time_req;
    zelta_flags flags;
} zelta_req_2pp_auth;

typedef struct zelta_rep_2pp_auth {
    zelta_msgtype tp;
    zelta_data rnonce;
    zelta_data auth_token;
    zelta_int32 time_req;
    zelta_int32 time_rec;
    zelta_flags flags;
} zelta_rep_2pp_auth;

typedef struct zelta_cnf_2pp_auth {
    zelta_msgtype tp;
    zelta_data auth_token;
    zelta_flags flags;
} zelta_cnf_2pp_auth;

typedef struct zelta_req_3pp_auth {
    zelta_msgtype tp;
    zelta_principal initiator;
    zelta_data inonce;
    zelta_ticket* ticket_for_as;
    zelta_ticket_times itimes;
    zelta_int32 time_req;
    zelta_flags flags;
} zelta_req_3pp_auth;

typedef struct zelta_req_abas_cert {
    zelta_msgtype tp;
    zelta_principal initiator;
    zelta_principal responder;
    zelta_data inonce;
    zelta_data rnonce;
    zelta_ticket* iticket_for_as;
    zelta_ticket* rticket_for_as;
    zelta_ticket_times itimes;
    zelta_ticket_times rtimes;
    zelta_flags flags;
} zelta_req_abas_cert;

typedef struct zelta_rep_abas_cert {
    zelta_msgtype tp;
    zelta_ticket* ticket_for_initiator;
    zelta_ticket* ticket_for_responder;
    zelta_flags flags;
} zelta_rep_abas_cert;

typedef struct zelta_rep_abas_auth {
    zelta_msgtype tp;
    zelta_data rnonce;
    zelta_ticket* ticket_for_initiator;
    zelta_ticket* ticket_for_responder;
    zelta_data auth_token;
    zelta_int32 time_req;
    zelta_int32 time_rec;
    zelta_flags flags;
} zelta_rep_abas_auth;

typedef struct zelta_cnf_abas_auth {
    zelta_msgtype tp;
    zelta_data auth_token;
    zelta_flags flags;
} zelta_cnf_abas_auth;

typedef struct zelta_rep_asab_auth {
    zelta_msgtype tp;
    zelta_data rnonce;
    zelta_data auth_token;
    zelta_ticket* ticket_for_as;
    zelta_ticket_times rtimes;
    zelta_int32 time_req;
    zelta_flags flags;
} zelta_rep_asab_auth;

typedef struct zelta_req_asab_cert {
    zelta_msgtype tp;
    zelta_principal initiator;
    zelta_principal responder;
    zelta_data inonce;
    zelta_data rnonce;
    zelta_data auth_token;
    zelta_ticket* iticket_for_as;
    zelta_ticket* rticket_for_as;
    zelta_ticket_times itimes;
    zelta_ticket_times rtimes;
    zelta_flags flags;
} zelta_req_asab_cert;

typedef struct zelta_rep_asab_cert {
    zelta_msgtype tp;
    zelta_ticket* ticket_for_initiator;
    zelta_data auth_token;
    zelta_ticket* ticket_for_responder;
    zelta_flags flags;
} zelta_rep_asab_cert;

typedef struct zelta_cnf_asab_auth {
    zelta_msgtype tp;
    zelta_data auth_token;
    zelta_ticket* ticket_for_responder;
    zelta_int32 time_req;
    zelta_int32 time_rec;
    zelta_flags flags;
} zelta_cnf_asab_auth;

typedef struct zelta_req_timed_cert {
    zelta_msgtype tp;
    zelta_principal initiator;
    zelta_principal responder;
    zelta_data inonce;
    zelta_ticket* iticket_for_as;
    zelta_ticket_times itimes;
    zelta_data datain;
    zelta_flags flags;
} zelta_req_timed_cert;

typedef struct zelta_rep_timed_cert {
    zelta_msgtype tp;
    zelta_ticket* ticket_for_initiator;
    zelta_ticket* ticket_for_responder;
    zelta_data dataout;
    zelta_flags flags;
} zelta_rep_timed_cert;

typedef struct zelta_req_tmac_auth {
    zelta_msgtype tp;
    zelta_data inonce;
    zelta_ticket* ticket_for_responder;
    zelta_int32 time_req;
    zelta_flags flags;
} zelta_req_tmac_auth;

typedef struct zelta_rep_tmac_auth {
    zelta_msgtype tp;
    zelta_data rnonce;
    zelta_data auth_token;
    zelta_int32 time_req;
    zelta_int32 time_rec;
    zelta_flags flags;
} zelta_rep_tmac_auth;

typedef struct zelta_cnf_tmac_auth {
    zelta_msgtype tp;
    zelta_data auth_token;
    zelta_flags flags;
} zelta_cnf_tmac_auth;

typedef struct zelta_req_ow_auth {
    zelta_msgtype tp;
    zelta_principal initiator;
    zelta_data inonce;
    zelta_int32 sec_time;
    zelta_int32 usec_time;
    zelta_data auth_token;
    zelta_ticket* ticket_for_responder;
    zelta_int32 time_req;
    zelta_int32 time_rec;
    zelta_flags flags;
} zelta_req_ow_auth;

typedef struct zelta_auth_error {
    zelta_msgtype tp;
    zelta_error_code error_code;
    zelta_data auth_token;
    zelta_data msg;
    zelta_flags flags;
} zelta_auth_error;

typedef struct zelta_delete_session {
    zelta_msgtype tp;
    zelta_data token;
    zelta_flags flags;
} zelta_delete_session;

typedef struct zelta_signed_msg {
    zelta_msgtype tp;
    zelta_principal princ_name;
    zelta_data message_token;
    zelta_flags flags;
} zelta_signed_msg;

typedef struct zelta_sealed_msg {
    zelta_msgtype tp;
    zelta_data message_token;
    zelta_principal princ_name;
    zelta_data message_buffer;
    zelta_int32 conf_state;
    zelta_int32 qop_state;
    zelta_flags flags;
} zelta_sealed_msg;

// ---- passwords, pass tickets, files, editing and synchronisation ---------------------------

typedef struct zelta_req_cpw {
    zelta_msgtype tp;
    zelta_ticket* new_ticket;
    zelta_data check;
    zelta_flags flags;
} zelta_req_cpw;

typedef struct zelta_rep_cpw {
    zelta_msgtype tp;
    zelta_data auth_token;
    zelta_flags flags;
} zelta_rep_cpw;
typedef zelta_rep_cpw zelta_rep_cpw_pdbsynch;

typedef struct zelta_req_passtkt {
    zelta_msgtype tp;
    zelta_data user;
    zelta_principal application;
    zelta_data nonce;
    zelta_ticket* ticket_for_as;
    zelta_flags flags;
} zelta_req_passtkt;

typedef struct zelta_rep_passtkt {
    zelta_msgtype tp;
    zelta_ticket* ticket_for_principal;
    zelta_flags flags;
} zelta_rep_passtkt;

typedef struct zelta_req_gxqedit {
    zelta_msgtype tp;
    zelta_ui_4 request_type;
    zelta_ui_4 version_number;
    zelta_ui_4 local_or_remote;
    zelta_ui_4 sequence_number;
    zelta_ui_4 edit_subcmd;
    zelta_ui_4 AS_status_flags;
    zelta_ui_4 chk_sum;
    char* administrator;   // text, or null for none
    zelta_data_long message;
} zelta_req_gxqedit;

typedef struct zelta_req_lspwd {
    zelta_msgtype tp;
    zelta_data user;
    zelta_data lsname;
    zelta_ui_4 lstype;
    zelta_data nonce;
    zelta_ticket* ticket_for_as;
    zelta_flags flags;
} zelta_req_lspwd;

typedef struct zelta_rep_lspwd {
    zelta_msgtype tp;
    zelta_ticket* lspwd_ticket_for_principal;
    zelta_ticket* exitname_ticket_for_principal;
    zelta_flags flags;
} zelta_rep_lspwd;

typedef struct zelta_req_get_info {
    zelta_msgtype tp;
    zelta_principal principal;
    zelta_ui_4 type_file;
    zelta_data name_file;
    zelta_ui_4 version_file;
    zelta_flags flags;
} zelta_req_get_info;

typedef struct zelta_rep_get_info {
    zelta_msgtype tp;
    zelta_data name_file;
    zelta_ui_4 version_file;
    zelta_data** file_info;
    zelta_flags flags;
} zelta_rep_get_info;

typedef struct zelta_rep_gxqedit {
    zelta_msgtype tp;
    zelta_ui_4 AS_status_flags;
    zelta_data_long message;
} zelta_rep_gxqedit;

typedef struct zelta_req_cpw_pdbsynch {
    zelta_msgtype tp;
    zelta_ticket* new_ticket;
    zelta_data check;
    zelta_flags flags;
    zelta_int32 origTimestamp;
    zelta_ui_4 ck_sum;
} zelta_req_cpw_pdbsynch;

typedef struct zelta_req_time_synch {
    zelta_msgtype msg_type;
    char asq[2];
    zelta_data_long time_info;
} zelta_req_time_synch;
typedef zelta_req_time_synch zelta_rep_time_synch;

typedef enum PDBSYNCH_ACTION_T {
    PDBSYNCH_BCAST = 1,
    PDBSYNCH_Q_RETRY = 2,
    PDBSYNCH_SET_TIME = 3,
    PDBSYNCH_REMINDER = 4,
    PDBSYNCH_SET_MTS_FLAGS = 5,
    PDBSYNCH_MSG_FOR_U = 6,
    PDBSYNCH_Q_RETRY_NOW = 7,
} PDBSYNCH_ACTION_T;

typedef struct zelta_synch_as_msg {
    zelta_msgtype msg_type;
    zelta_int32 action;   // a PDBSYNCH_ACTION_T
    zelta_flags flags;
    zelta_int32 timestamp;
} zelta_synch_as_msg;
typedef zelta_synch_as_msg zelta_synch_pulse;

typedef struct zelta_req_put_info {
    zelta_msgtype tp;
    zelta_principal principal;
    zelta_ui_4 type_file;
    zelta_data name_file;
    zelta_ui_4 version_file;
    zelta_data nonce;
    zelta_ticket* ticket_for_as;
    zelta_data** file_info;
    zelta_flags flags;
} zelta_req_put_info;
typedef zelta_req_put_info zelta_req_put_info_pdbsynch;

typedef struct zelta_rep_put_info {
    zelta_msgtype tp;
    zelta_flags flags;
} zelta_rep_put_info;
typedef zelta_rep_put_info zelta_rep_put_info_pdbsynch;

typedef struct zelta_req_update_properties {
    zelta_msgtype tp;
    zelta_flags flags;
    zelta_data action;
} zelta_req_update_properties;
typedef zelta_req_update_properties zelta_rep_update_properties;

// ---- codec --------------------------------------------------------------------------

// Encodes the record as an image of the given type into new storage (free it
// with free or xFreeDataOnly). On failure the output is empty. 0, 281, 601, 1080.
int encode(zelta_pointer record, zelta_data* output, zelta_msgtype type);
// Decodes one image into a new record (release it with xfree_message or the
// routine of its type). The type is stored once the preamble is accepted; on
// failure the record out is not set and nothing stays allocated. 0, 281, 601.
int decode(const zelta_data* input, zelta_pointer* record, zelta_msgtype* type);

// Token-card messages: a raw block behind the preamble.
zelta_error_code zelta_encode_sdidata(const unsigned char* block, uint32_t length,
                                      zelta_data* output, zelta_msgtype type);
zelta_error_code zelta_decode_sdidata(zelta_data input, unsigned char** block, uint32_t* length,
                                      zelta_msgtype* type);

// ---- release calls of the records (all accept null) ------------------------------------------

void xfree_message(zelta_pointer record);
// Releases a record of the given type whatever the type, also those that
// xfree_message leaves to their own routines and the raw body of a
// token-card request. The record's own tp is not read.
void zelta_release_record(zelta_pointer record, zelta_msgtype type);
void xfree_req_sso(zelta_req_sso*);
void xfree_rep_sso(zelta_rep_sso*);
void xfree_req_2pp(zelta_req_2pp_auth*);
void xfree_rep_2pp(zelta_rep_2pp_auth*);
void xfree_cnf_2pp(zelta_cnf_2pp_auth*);
void xfree_req_3pp(zelta_req_3pp_auth*);
void xfree_req_abas_cert(zelta_req_abas_cert*);
void xfree_rep_abas_cert(zelta_rep_abas_cert*);
void xfree_rep_abas(zelta_rep_abas_auth*);
void xfree_cnf_abas(zelta_cnf_abas_auth*);
void xfree_rep_asab(zelta_rep_asab_auth*);
void xfree_req_asab_cert(zelta_req_asab_cert*);
void xfree_rep_asab_cert(zelta_rep_asab_cert*);
void xfree_cnf_asab(zelta_cnf_asab_auth*);
void xfree_req_timed_cert(zelta_req_timed_cert*);
void xfree_rep_timed_cert(zelta_rep_timed_cert*);
void xfree_req_tmac(zelta_req_tmac_auth*);
void xfree_rep_tmac(zelta_rep_tmac_auth*);
void xfree_cnf_tmac(zelta_cnf_tmac_auth*);
void xfree_req_ow(zelta_req_ow_auth*);
void xfree_error(zelta_auth_error*);
void xfree_delete_session(zelta_delete_session*);
// Parts only: the record itself stays with its owner.
void xfree_signed_msg(zelta_signed_msg*);
void xfree_sealed_msg(zelta_sealed_msg*);
void xfree_req_cpw(zelta_req_cpw*);
void xfree_rep_cpw(zelta_rep_cpw*);
void xfree_rep_cpw_pdbsynch(zelta_rep_cpw_pdbsynch*);
void xfree_req_cpw_pdbsynch(zelta_req_cpw_pdbsynch*);
void xfree_req_passtkt(zelta_req_passtkt*);
void xfree_rep_passtkt(zelta_rep_passtkt*);
void xfree_req_gxqedit(zelta_req_gxqedit*);
void xfree_rep_gxqedit(zelta_rep_gxqedit*);
void xfree_req_lspwd(zelta_req_lspwd*);
void xfree_rep_lspwd(zelta_rep_lspwd*);
void xfree_req_get_info(zelta_req_get_info*);
void xfree_rep_get_info(zelta_rep_get_info*);
void xfree_req_put_info(zelta_req_put_info*);
void xfree_rep_put_info(zelta_rep_put_info*);
void xfree_req_time_synch(zelta_req_time_synch*);
void xfree_rep_time_synch(zelta_rep_time_synch*);
void xfree_req_update_properties(zelta_req_update_properties*);
void xfree_rep_update_properties(zelta_rep_update_properties*);

// ---- wire primitives ------------------------------------------------------------------
// Writers return the bytes written and never check room: the codec bounds the
// image first. Readers return the bytes consumed, -1 for memory shortage or -2
// for short or inconsistent bytes, and leave nothing half-built behind.

int data2string(const zelta_data* data, char* dest);
int longdata2string(const zelta_data_long* data, char* dest);
int long2string(zelta_int32 value, char* dest);
int times2string(zelta_timestamp value, char* dest);
int ticket_times2string(const zelta_ticket_times* times, char* dest);
// With a null destination only the size is returned.
int catprinc2string(zelta_principal principal, char* dest);
int ticket2string(const zelta_ticket* ticket, char* dest);
// Big-endian value at buffer + offset (nothing written for a null buffer); returns 4.
int catlong2string(zelta_int32 value, unsigned char* buffer, uint32_t offset);

int string2data(zelta_data* data, const char* src, uint32_t remaining);
int string2longdata(zelta_data_long* data, const char* src, uint32_t remaining);
int string2long(zelta_int32* value, const char* src, uint32_t remaining);
int string2times(zelta_timestamp* value, const char* src, uint32_t remaining);
int string2ticket_times(zelta_ticket_times* times, const char* src, uint32_t remaining);
int string2princ(zelta_principal* principal, const char* src, uint32_t remaining);
int string2ticket(zelta_ticket** ticket, const char* src, uint32_t remaining);

// Null-safe length of a text: 0 for null.
size_t strlen_new(const char* text);
