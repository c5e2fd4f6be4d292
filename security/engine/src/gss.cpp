// What all GSS routines share (status texts, mechanisms, names, buffers) and
// the credential routines, which name a credential cache and report on it.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "zrgss/zelta_config.h"
#include "zrgss/zelta_crypto.h"
#include "zrgss/zelta_gss.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_trace.h"

// Organisation arc 1.3.28.
const unsigned char ZeltaMech[6] = {0x2B, 0x1C, 0x00, 0x00, 0xB0, 0x6B};
const unsigned char ZeltaNameType[6] = {0x2B, 0x1C, 0x00, 0x00, 0xB0, 0x6B};
const unsigned char ZorvaneMech[6] = {0x2B, 0x1C, 0x00, 0x00, 0xB0, 0x6C};

namespace {

unsigned char externBytes[6];
unsigned char nameBytes[6];
gss_OID_desc QXS_OID_extern = {0, externBytes};
gss_OID_desc QXS_OID_name = {0, nameBytes};
gss_OID_desc staticSetElement = {0, externBytes};
gss_OID_set_desc staticSet = {1, &staticSetElement};

const char* kSupp = "gsssupp";
const char* kCred = "gsscred";

// Copies a message text into a new buffer of its own.
bool textBuffer(const char* text, gss_buffer_t out) {
    size_t n = strlen(text);
    char* copy = static_cast<char*>(malloc(n + 1));
    if (!copy) return false;
    memcpy(copy, text, n + 1);
    out->length = static_cast<OM_uint32>(n);
    out->value = copy;
    return true;
}

}  // namespace

// ---- mechanisms -----------------------------------------------------------------------------

int exists_hostas_file(void) {
    const char* path = scan_parm(GXQ_CFG_HOSTAS);
    return path && access(path, F_OK) == 0 ? 1 : 0;
}

gss_OID get_zelta_mech(void) {
    if (QXS_OID_extern.length == 0) {
        memcpy(externBytes, exists_hostas_file() ? ZeltaMech : ZorvaneMech, 6);
        QXS_OID_extern.length = 6;
    }
    return &QXS_OID_extern;
}

gss_OID get_zelta_nametype(void) {
    if (QXS_OID_name.length == 0) {
        memcpy(nameBytes, ZeltaNameType, 6);
        QXS_OID_name.length = 6;
    }
    return &QXS_OID_name;
}

int is_zelta_mech(const gss_OID_desc* oid) {
    const gss_OID mech = get_zelta_mech();
    return oid && oid->length == 6 && oid->elements && memcmp(oid->elements, mech->elements, 6) == 0;
}

zelta_error_code get_mech_set(gss_OID_set* set) {
    *set = nullptr;
    gss_OID_set s = static_cast<gss_OID_set>(calloc(1, sizeof(gss_OID_set_desc)));
    gss_OID e = s ? static_cast<gss_OID>(calloc(1, sizeof(gss_OID_desc))) : nullptr;
    unsigned char* bytes = e ? static_cast<unsigned char*>(malloc(6)) : nullptr;
    if (!bytes) {
        free(e);
        free(s);
        TraceUtil(5, __LINE__, kSupp, 0, GXQ_E_NOMEM, "get_mech_set:malloc error\n");
        return GXQ_E_NOMEM;
    }
    memcpy(bytes, exists_hostas_file() ? ZeltaMech : ZorvaneMech, 6);
    e->length = 6;
    e->elements = bytes;
    s->count = 1;
    s->elements = e;
    *set = s;
    return 0;
}

const char* gss_calling_err_str(OM_uint32 status) {
    switch (status) {
        case GSS_S_CALL_INACCESSIBLE_READ: return gxqmsgstr(261);
        case GSS_S_CALL_INACCESSIBLE_WRITE: return gxqmsgstr(262);
        case GSS_S_CALL_BAD_STRUCTURE: return gxqmsgstr(263);
        default: return nullptr;
    }
}

const char* gss_routine_err_str(OM_uint32 status) {
    const OM_uint32 n = status >> 16;
    if ((status & 0xFFFF) != 0 || n < 1 || n > 13) return nullptr;
    return gxqmsgstr(264 + n);
}

void gss_release_OID(gss_OID* oid) {
    if (!oid || !*oid) return;
    if ((*oid)->length && (*oid)->elements) free((*oid)->elements);
    (*oid)->length = 0;
    (*oid)->elements = nullptr;
    *oid = nullptr;
}

void gss_free_OID(gss_OID* oid) {
    if (!oid || !*oid) return;
    gss_OID o = *oid;
    gss_release_OID(oid);
    free(o);
}

// ---- status texts -----------------------------------------------------------------------------

OM_uint32 gss_display_status(OM_uint32* minor, OM_uint32 status_value, int status_type,
                             const gss_OID_desc* mech_type, int* message_context,
                             gss_buffer_t status_string) {
    if (!message_context) return GSS_S_CALL_INACCESSIBLE_WRITE;
    if (!minor || !status_string) {
        *message_context = 0;
        return GSS_S_CALL_INACCESSIBLE_WRITE;
    }
    *minor = 0;
    if (mech_type && !is_zelta_mech(mech_type)) {
        *message_context = 0;
        return GSS_S_BAD_MECH;
    }
    const char* text = nullptr;
    if (status_type == GSS_C_MECH_CODE) {
        *message_context = 0;
        text = gxqmsgstr(status_value);
        if (!text) return GSS_S_BAD_STATUS;
    } else if (status_type == GSS_C_GSS_CODE) {
        const OM_uint32 ce = status_value & 0xFF000000u, re = status_value & 0x00FF0000u,
                        si = status_value & 0xFFFFu;
        if (!ce && !re && !si) {
            *message_context = 0;
            text = gxqmsgstr(0);
            if (!text) return GSS_S_BAD_STATUS;
        } else {
            // States: 0 calling error, 1 routine error, 2..5 supplementary bits 0..3,
            // 6 supplementary bits above bit 3.
            auto present = [&](int state) {
                switch (state) {
                    case 0: return ce != 0;
                    case 1: return re != 0;
                    case 6: return (si & ~0xFu) != 0;
                    default: return (si & (1u << (state - 2))) != 0;
                }
            };
            int state = *message_context;
            if (state < 0 || state > 5) {
                *message_context = 0;
                return GSS_S_BAD_STATUS;
            }
            while (state <= 6 && !present(state)) ++state;
            if (state == 0) {
                text = gss_calling_err_str(ce);
            } else if (state == 1) {
                text = gss_routine_err_str(re);
            } else if (state <= 5) {
                text = gxqmsgstr(251 + (state - 2));
            }
            if (!text) {
                *message_context = 0;
                return GSS_S_BAD_STATUS;
            }
            int next = state + 1;
            while (next <= 6 && !present(next)) ++next;
            *message_context = next <= 6 ? next : 0;
        }
    } else {
        *message_context = 0;
        return GSS_S_BAD_STATUS;
    }
    if (!textBuffer(text, status_string)) {
        *message_context = 0;
        return GSS_S_FAILURE;
    }
    return GSS_S_COMPLETE;
}

OM_uint32 gss_indicate_mechs(OM_uint32* minor, gss_OID_set* mech_set) {
    if (!minor || !mech_set) return GSS_S_CALL_INACCESSIBLE_WRITE;
    *minor = 0;
    const gss_OID mech = get_zelta_mech();
    staticSetElement.length = mech->length;
    staticSetElement.elements = mech->elements;
    staticSet.count = 1;
    *mech_set = &staticSet;
    return GSS_S_COMPLETE;
}

// ---- names ------------------------------------------------------------------------------------

OM_uint32 gss_import_name(OM_uint32* minor, const gss_buffer_desc* input_name,
                          const gss_OID_desc* input_name_type, gss_name_t* output_name) {
    if (!input_name) return GSS_S_CALL_INACCESSIBLE_READ | GSS_S_BAD_NAME;
    if (!minor || !output_name) return GSS_S_CALL_INACCESSIBLE_WRITE;
    if (input_name_type && !is_zelta_mech(input_name_type)) return GSS_S_BAD_NAMETYPE;
    *minor = 0;
    *output_name = nullptr;
    char* text = static_cast<char*>(malloc(static_cast<size_t>(input_name->length) + 1));
    if (!text) {
        *minor = GXQ_E_NOMEM;
        TraceUtil(5, __LINE__, kSupp, 0, GXQ_E_NOMEM, "gss_import_name:malloc error\n");
        return GSS_S_FAILURE;
    }
    if (input_name->length) memcpy(text, input_name->value, input_name->length);
    text[input_name->length] = '\0';
    zelta_principal p = nullptr;
    zelta_error_code rc = zelta_parse_name(text, &p);
    free(text);
    if (rc) {
        *minor = static_cast<OM_uint32>(rc);
        TraceUtil(5, __LINE__, kSupp, 0, rc, "gss_import_name:parse name error\n");
        return rc == GXQ_E_NOMEM ? GSS_S_FAILURE : GSS_S_BAD_NAME;
    }
    *output_name = p;
    return GSS_S_COMPLETE;
}

OM_uint32 gss_display_name(OM_uint32* minor, gss_name_t input_name, gss_buffer_t output_name,
                           gss_OID* output_name_type) {
    if (!minor || !output_name || !output_name_type) return GSS_S_CALL_INACCESSIBLE_WRITE;
    if (!input_name) return GSS_S_CALL_INACCESSIBLE_READ | GSS_S_BAD_NAME;
    *minor = 0;
    char* text = nullptr;
    zelta_error_code rc = zelta_unparse_name(input_name, &text);
    if (rc) {
        *minor = static_cast<OM_uint32>(rc);
        TraceUtil(5, __LINE__, kSupp, 0, rc, "gss_display_name:unparse name error\n");
        return GSS_S_FAILURE;
    }
    output_name->length = static_cast<OM_uint32>(strlen(text));
    output_name->value = text;
    *output_name_type = get_zelta_nametype();
    return GSS_S_COMPLETE;
}

OM_uint32 gss_compare_name(OM_uint32* minor, gss_name_t name1, gss_name_t name2, int* equal) {
    if (!minor || !equal) return GSS_S_CALL_INACCESSIBLE_WRITE;
    if (!name1 || !name2) return GSS_S_CALL_INACCESSIBLE_READ | GSS_S_BAD_NAME;
    *minor = 0;
    *equal = zelta_principal_compare(name1, name2);
    return GSS_S_COMPLETE;
}

OM_uint32 gss_release_name(OM_uint32* minor, gss_name_t* name) {
    if (!minor) return GSS_S_CALL_INACCESSIBLE_WRITE;
    if (!name) return GSS_S_CALL_INACCESSIBLE_READ | GSS_S_BAD_NAME;
    *minor = 0;
    xfree_princ(*name);
    *name = nullptr;
    return GSS_S_COMPLETE;
}

OM_uint32 gss_release_buffer(OM_uint32* minor, gss_buffer_t buffer) {
    if (!minor) return GSS_S_CALL_INACCESSIBLE_WRITE;
    if (!buffer) return GSS_S_CALL_INACCESSIBLE_READ;
    *minor = 0;
    if (buffer->length == 0) return GSS_S_COMPLETE;
    free(buffer->value);
    buffer->value = nullptr;
    buffer->length = 0;
    return GSS_S_COMPLETE;
}

OM_uint32 gss_release_oid_set(OM_uint32* minor, gss_OID_set* set) {
    if (!minor) return GSS_S_CALL_INACCESSIBLE_WRITE;
    if (!set) return GSS_S_CALL_INACCESSIBLE_READ;
    *minor = 0;
    if (*set == &staticSet) return GSS_S_COMPLETE;   // belongs to the library
    if (*set) {
        for (int32_t i = 0; i < (*set)->count; ++i) free((*set)->elements[i].elements);
        free((*set)->elements);
        free(*set);
    }
    *set = nullptr;
    return GSS_S_COMPLETE;
}

// ---- credentials -------------------------------------------------------------------------------

namespace {

// Reads the first credential's remaining lifetime: 0 and the lifetime (which
// may be negative), or an engine code.
zelta_error_code firstLifetime(zelta_ccache* cache, int64_t* lifetime, bool* indefinite,
                               const char* startText, const char* nextText) {
    zelta_fcc_cursor cursor = {0};
    zelta_error_code rc = zelta_fcc_start_seq_get(cache, &cursor);
    if (rc) {
        if (startText) TraceUtil(5, __LINE__, kCred, 0, rc, "%s", startText);
        return rc;
    }
    zelta_creds c = {};
    rc = zelta_fcc_next_cred(cache, &cursor, &c);
    zelta_fcc_end_seq_get(cache, &cursor);
    if (rc) {
        if (nextText) TraceUtil(5, __LINE__, kCred, 0, rc, "%s", nextText);
        return rc;
    }
    zelta_timestamp now = 0;
    rc = get_sync_time(&now);
    if (!rc) {
        *indefinite = c.ticket_fields == nullptr;
        *lifetime = c.ticket_fields ? static_cast<int64_t>(c.ticket_fields->times.endtime) - now : 0;
    }
    xfree_creds_contents(&c);
    return rc;
}

}  // namespace

OM_uint32 gss_acquire_cred(OM_uint32* minor, gss_name_t desired_name, OM_uint32,
                           gss_OID_set desired_mechs, int cred_usage, gss_cred_id_t* output_cred,
                           gss_OID_set* actual_mechs, OM_uint32* time_rec) {
    if (!minor || !output_cred) return GSS_S_CALL_INACCESSIBLE_WRITE;
    if (cred_usage < 0 || cred_usage > 2) {
        *minor = GXQ_E_GSS_USAGE;
        return GSS_S_FAILURE;
    }
    if (desired_mechs && (desired_mechs->count != 1 || !is_zelta_mech(desired_mechs->elements)))
        return GSS_S_BAD_MECH;
    *minor = 0;
    *output_cred = nullptr;
    if (actual_mechs) *actual_mechs = nullptr;
    if (desired_name) {
        zelta_error_code rc = zelta_unparse_name(desired_name, output_cred);
        if (rc) {
            *minor = static_cast<OM_uint32>(rc);
            *output_cred = nullptr;
            return GSS_S_BAD_NAME;
        }
    }
    OM_uint32 major = GSS_S_COMPLETE;
    zelta_ccache* cache = nullptr;
    zelta_error_code rc = zelta_fcc_resolve(0, &cache, nullptr, *output_cred);
    if (!rc) rc = zelta_fcc_open(cache);
    if (rc) {
        TraceUtil(5, __LINE__, kCred, 0, rc, "acquire credential - ccache not found\n");
    } else {
        int32_t skew = 0;
        if ((rc = zelta_fcc_get_skew(cache, &skew))) {
            TraceUtil(5, __LINE__, kCred, 0, rc, "acquire credential - zelta_fcc_get_skew error.\n");
        } else {
            set_clock_skew(skew);
            int64_t life = 0;
            bool indefinite = false;
            rc = firstLifetime(cache, &life, &indefinite,
                               "acquire credential - zelta_fcc_start_seq_get error.\n",
                               "acquire credential - zelta_fcc_next_cred error.\n");
            if (!rc) {
                if (indefinite) {
                    if (time_rec) *time_rec = GSS_C_INDEFINITE;
                } else if (life < 0) {
                    if (time_rec) *time_rec = 0;
                    rc = GXQ_E_CRED_EXPIRED;
                } else if (time_rec) {
                    *time_rec = static_cast<OM_uint32>(life);
                }
            }
        }
    }
    if (cache) {
        zelta_fcc_close(cache);
        zelta_fcc_free(cache);
    }
    if (rc) {
        *minor = static_cast<OM_uint32>(rc);
        major = GSS_S_FAILURE;
    } else if (actual_mechs && (rc = get_mech_set(actual_mechs))) {
        TraceUtil(5, __LINE__, kCred, 0, rc, "get_mech_set failed\n");
        *minor = static_cast<OM_uint32>(rc);
        *actual_mechs = nullptr;
        major = GSS_S_FAILURE;
    }
    if (major != GSS_S_COMPLETE) {
        free(*output_cred);
        *output_cred = nullptr;
    }
    return major;
}

OM_uint32 gss_release_cred(OM_uint32* minor, gss_cred_id_t* cred) {
    if (!minor) return GSS_S_CALL_INACCESSIBLE_WRITE;
    if (!cred) return GSS_S_CALL_INACCESSIBLE_READ | GSS_S_NO_CRED;
    free(*cred);
    *cred = nullptr;
    *minor = 0;
    return GSS_S_COMPLETE;
}

OM_uint32 gss_inquire_cred(OM_uint32* minor, gss_cred_id_t cred, gss_name_t* name,
                           OM_uint32* lifetime, int* cred_usage, gss_OID_set* mechanisms) {
    if (!minor) return GSS_S_CALL_INACCESSIBLE_WRITE;
    *minor = 0;
    if (cred_usage) *cred_usage = GSS_C_BOTH;
    zelta_ccache* cache = nullptr;
    zelta_error_code rc = zelta_fcc_resolve(0, &cache, nullptr, cred);
    if (rc) {
        *minor = static_cast<OM_uint32>(rc);
        TraceUtil(5, __LINE__, kCred, 0, rc, "inquire credential - cache not found\n");
        return GSS_S_NO_CRED;
    }
    OM_uint32 major = GSS_S_COMPLETE;
    if (name) {
        *name = nullptr;
        rc = zelta_fcc_open(cache);
        if (!rc) rc = zelta_fcc_get_principal(cache, name);
        zelta_fcc_close(cache);
        if (rc) {
            *minor = static_cast<OM_uint32>(rc);
            major = rc == GXQ_E_FCC_NOT_FOUND ? GSS_S_NO_CRED : GSS_S_DEFECTIVE_CREDENTIAL;
        }
    }
    if (major == GSS_S_COMPLETE && lifetime) {
        int32_t skew = 0;
        int64_t life = 0;
        bool indefinite = false;
        rc = zelta_fcc_open(cache);
        if (!rc && (rc = zelta_fcc_get_skew(cache, &skew)) == 0) set_clock_skew(skew);
        if (!rc) rc = firstLifetime(cache, &life, &indefinite, nullptr, nullptr);
        zelta_fcc_close(cache);
        if (rc) {
            *minor = static_cast<OM_uint32>(rc);
            major = GSS_S_DEFECTIVE_CREDENTIAL;
        } else if (indefinite) {
            *lifetime = GSS_C_INDEFINITE;
        } else if (life < 0) {
            *lifetime = 0;
            major = GSS_S_CREDENTIALS_EXPIRED;
        } else {
            *lifetime = static_cast<OM_uint32>(life);
        }
    }
    if (major == GSS_S_COMPLETE && mechanisms && (rc = get_mech_set(mechanisms))) {
        TraceUtil(5, __LINE__, kCred, 0, rc, "get_mech_set failed\n");
        *minor = static_cast<OM_uint32>(rc);
        *mechanisms = nullptr;
        major = GSS_S_FAILURE;
    }
    if (major != GSS_S_COMPLETE && name && *name) {
        xfree_princ(*name);
        *name = nullptr;
    }
    zelta_fcc_free(cache);
    return major;
}
