// The engine's GSS-style interface (the bindings of RFC 2744, with the
// version-1 sign/verify/seal/unseal routines of RFC 1509): credentials from
// the credential cache, security contexts over the engine's authentication
// protocol, and per-message protection. Major statuses are returned; the
// minor status is an engine code, which is also the number of its text in
// the engine's message file.
#pragma once

#include "zrgss/zelta_session.h"

typedef uint32_t OM_uint32;

typedef struct gss_buffer_desc_struct {
    OM_uint32 length;
    void* value;
} gss_buffer_desc, *gss_buffer_t;

typedef struct gss_OID_desc_struct {
    OM_uint32 length;
    void* elements;
} gss_OID_desc, *gss_OID;

typedef struct gss_OID_set_desc_struct {
    int32_t count;
    gss_OID elements;
} gss_OID_set_desc, *gss_OID_set;

typedef zelta_principal gss_name_t;
typedef char* gss_cred_id_t;        // text name of a principal; null: the default cache
typedef zelta_scb* gss_ctx_id_t;
typedef struct gss_channel_bindings_struct* gss_channel_bindings_t;   // never supported

#define GSS_C_NO_BUFFER ((gss_buffer_t)0)
#define GSS_C_NO_OID ((gss_OID)0)
#define GSS_C_NO_OID_SET ((gss_OID_set)0)
#define GSS_C_NO_CONTEXT ((gss_ctx_id_t)0)
#define GSS_C_NO_CREDENTIAL ((gss_cred_id_t)0)
#define GSS_C_NO_CHANNEL_BINDINGS ((gss_channel_bindings_t)0)
#define GSS_C_INDEFINITE 0xFFFFFFFFu

enum {
    GSS_C_DELEG_FLAG = 1,
    GSS_C_MUTUAL_FLAG = 2,
    GSS_C_REPLAY_FLAG = 4,
    GSS_C_SEQUENCE_FLAG = 8,
    GSS_C_CONF_FLAG = 16,
    GSS_C_INTEG_FLAG = 32,
};

enum { GSS_C_BOTH = 0, GSS_C_INITIATE = 1, GSS_C_ACCEPT = 2 };
enum { GSS_C_GSS_CODE = 1, GSS_C_MECH_CODE = 2 };

#define GSS_S_COMPLETE 0u
#define GSS_S_CALL_INACCESSIBLE_READ 0x01000000u
#define GSS_S_CALL_INACCESSIBLE_WRITE 0x02000000u
#define GSS_S_CALL_BAD_STRUCTURE 0x03000000u
#define GSS_S_BAD_MECH 0x00010000u
#define GSS_S_BAD_NAME 0x00020000u
#define GSS_S_BAD_NAMETYPE 0x00030000u
#define GSS_S_BAD_BINDINGS 0x00040000u
#define GSS_S_BAD_STATUS 0x00050000u
#define GSS_S_BAD_SIG 0x00060000u
#define GSS_S_NO_CRED 0x00070000u
#define GSS_S_NO_CONTEXT 0x00080000u
#define GSS_S_DEFECTIVE_TOKEN 0x00090000u
#define GSS_S_DEFECTIVE_CREDENTIAL 0x000A0000u
#define GSS_S_CREDENTIALS_EXPIRED 0x000B0000u
#define GSS_S_CONTEXT_EXPIRED 0x000C0000u
#define GSS_S_FAILURE 0x000D0000u
#define GSS_S_CONTINUE_NEEDED 1u
#define GSS_S_DUPLICATE_TOKEN 2u
#define GSS_S_OLD_TOKEN 4u
#define GSS_S_UNSEQ_TOKEN 8u

// Minor statuses set by the GSS routines themselves.
enum {
    GXQ_E_GSS_USAGE = 278,
    GXQ_E_GSS_QOP = 282,
    GXQ_E_GSS_SENDER = 283,
};

// The three mechanism identifiers (6 bytes each, one organisation arc).
extern const unsigned char ZeltaMech[6];
extern const unsigned char ZeltaNameType[6];
extern const unsigned char ZorvaneMech[6];

// ---- mechanisms, names, buffers, status texts ---------------------------------------

int exists_hostas_file(void);
gss_OID get_zelta_mech(void);
gss_OID get_zelta_nametype(void);
int is_zelta_mech(const gss_OID_desc* oid);
zelta_error_code get_mech_set(gss_OID_set* set);
const char* gss_calling_err_str(OM_uint32 status);
const char* gss_routine_err_str(OM_uint32 status);
void gss_release_OID(gss_OID* oid);
void gss_free_OID(gss_OID* oid);

OM_uint32 gss_display_status(OM_uint32* minor, OM_uint32 status_value, int status_type,
                             const gss_OID_desc* mech_type, int* message_context,
                             gss_buffer_t status_string);
OM_uint32 gss_indicate_mechs(OM_uint32* minor, gss_OID_set* mech_set);
OM_uint32 gss_import_name(OM_uint32* minor, const gss_buffer_desc* input_name,
                          const gss_OID_desc* input_name_type, gss_name_t* output_name);
OM_uint32 gss_display_name(OM_uint32* minor, gss_name_t input_name, gss_buffer_t output_name,
                           gss_OID* output_name_type);
OM_uint32 gss_compare_name(OM_uint32* minor, gss_name_t name1, gss_name_t name2, int* equal);
OM_uint32 gss_release_name(OM_uint32* minor, gss_name_t* name);
OM_uint32 gss_release_buffer(OM_uint32* minor, gss_buffer_t buffer);
OM_uint32 gss_release_oid_set(OM_uint32* minor, gss_OID_set* set);

// ---- credentials ------------------------------------------------------------------------

OM_uint32 gss_acquire_cred(OM_uint32* minor, gss_name_t desired_name, OM_uint32 time_req,
                           gss_OID_set desired_mechs, int cred_usage, gss_cred_id_t* output_cred,
                           gss_OID_set* actual_mechs, OM_uint32* time_rec);
OM_uint32 gss_release_cred(OM_uint32* minor, gss_cred_id_t* cred);
OM_uint32 gss_inquire_cred(OM_uint32* minor, gss_cred_id_t cred, gss_name_t* name,
                           OM_uint32* lifetime, int* cred_usage, gss_OID_set* mechanisms);

// ---- security contexts -----------------------------------------------------------------------

OM_uint32 gss_init_sec_context(OM_uint32* minor, gss_cred_id_t claimant_cred,
                               gss_ctx_id_t* context, gss_name_t target_name, gss_OID mech_type,
                               int req_flags, OM_uint32 time_req,
                               gss_channel_bindings_t bindings, gss_buffer_t input_token,
                               gss_OID* actual_mech, gss_buffer_t output_token, int* ret_flags,
                               OM_uint32* time_rec);
OM_uint32 gss_accept_sec_context(OM_uint32* minor, gss_ctx_id_t* context,
                                 gss_cred_id_t verifier_cred, gss_buffer_t input_token,
                                 gss_channel_bindings_t bindings, gss_name_t* src_name,
                                 gss_OID* mech_type, gss_buffer_t output_token, int* ret_flags,
                                 OM_uint32* time_rec, gss_cred_id_t* delegated_cred);
OM_uint32 gss_delete_sec_context(OM_uint32* minor, gss_ctx_id_t* context,
                                 gss_buffer_t output_token);
// A peer's delete token closes the context only once it verifies; a token
// that does not leaves the context open and usable.
OM_uint32 gss_process_context_token(OM_uint32* minor, gss_ctx_id_t context, gss_buffer_t token);
OM_uint32 gss_context_time(OM_uint32* minor, gss_ctx_id_t context, OM_uint32* time_rec);

// ---- per-message protection --------------------------------------------------------------------

OM_uint32 gss_sign(OM_uint32* minor, gss_ctx_id_t context, int qop_req, gss_buffer_t message,
                   gss_buffer_t token);
OM_uint32 gss_verify(OM_uint32* minor, gss_ctx_id_t context, gss_buffer_t message,
                     gss_buffer_t token, int* qop_state);
OM_uint32 gss_seal(OM_uint32* minor, gss_ctx_id_t context, int conf_req, int qop_req,
                   gss_buffer_t input_message, int* conf_state, gss_buffer_t output_message);
OM_uint32 gss_unseal(OM_uint32* minor, gss_ctx_id_t context, gss_buffer_t input_message,
                     gss_buffer_t output_message, int* conf_state, int* qop_state);
