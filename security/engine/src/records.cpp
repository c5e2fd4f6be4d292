// Deep copies, comparisons and release calls of the engine's records.
#include <cstdlib>
#include <cstring>

#include "zrgss/zelta_config.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_records.h"
#include "zrgss/zelta_trace.h"

namespace {

const char* kModule = "copy";

void traceNoMemory(int line, const char* text, size_t size) {
    TraceUtil(5, line, kModule, 0, GXQ_E_NOMEM, text, static_cast<int>(size));
}

// Bytes that may hold secrets are overwritten before they go back to the heap.
void wipeFree(void* p, size_t n) {
    if (!p) return;
    if (n) explicit_bzero(p, n);
    free(p);
}

}  // namespace

// ---- copies ---------------------------------------------------------------------------

zelta_error_code zelta_copy_data_contents(const zelta_data* indata, zelta_data* outdata) {
    outdata->length = 0;
    outdata->data = nullptr;
    if (!indata || indata->length == 0 || !indata->data) return 0;
    char* bytes = static_cast<char*>(malloc(indata->length));
    if (!bytes) {
        traceNoMemory(__LINE__, "malloc failed in copy_data_contents fctn. size = %d\n",
                      indata->length);
        return GXQ_E_NOMEM;
    }
    memcpy(bytes, indata->data, indata->length);
    outdata->length = indata->length;
    outdata->data = bytes;
    return 0;
}

zelta_error_code zelta_copy_data(const zelta_data* indata, zelta_data** outdata) {
    *outdata = nullptr;
    if (!indata) return 0;
    zelta_data* d = static_cast<zelta_data*>(malloc(sizeof(zelta_data)));
    if (!d) {
        traceNoMemory(__LINE__, "malloc failed in copy_data fctn. size = %d\n", sizeof(zelta_data));
        return GXQ_E_NOMEM;
    }
    zelta_error_code rc = zelta_copy_data_contents(indata, d);
    if (rc) {
        free(d);
        return rc;
    }
    *outdata = d;
    return 0;
}

zelta_error_code zelta_copy_keyblock(const zelta_keyblock* from, zelta_keyblock* to) {
    to->keytype = from->keytype;
    to->length = from->length;
    to->contents = nullptr;
    if (from->length <= 0 || !from->contents) return 0;
    to->contents = static_cast<unsigned char*>(malloc(static_cast<size_t>(from->length)));
    if (!to->contents) {
        to->length = 0;
        traceNoMemory(__LINE__, "malloc failed in copy_keyblock fctn. size = %d\n",
                      static_cast<size_t>(from->length));
        return GXQ_E_NOMEM;
    }
    memcpy(to->contents, from->contents, static_cast<size_t>(from->length));
    return 0;
}

zelta_error_code zelta_copy_principal(zelta_principal inprinc, zelta_principal* outprinc) {
    *outprinc = nullptr;
    if (!inprinc) return 0;
    size_t count = 0;
    while (inprinc[count]) ++count;
    const size_t size = (count + 1) * sizeof(zelta_data*);
    zelta_principal out = static_cast<zelta_principal>(calloc(count + 1, sizeof(zelta_data*)));
    if (!out) {
        traceNoMemory(__LINE__, "calloc failed in copy_principal fctn. size = %d\n", size);
        return GXQ_E_NOMEM;
    }
    for (size_t i = 0; i < count; ++i) {
        zelta_error_code rc = zelta_copy_data(inprinc[i], &out[i]);
        if (rc) {
            xfree_princ(out);
            return rc;
        }
    }
    *outprinc = out;
    return 0;
}

zelta_error_code zelta_copy_ticket(const zelta_ticket* from, zelta_ticket** pto) {
    *pto = nullptr;
    if (!from) return 0;
    zelta_ticket* t = static_cast<zelta_ticket*>(calloc(1, sizeof(zelta_ticket)));
    if (!t) {
        traceNoMemory(__LINE__, "malloc failed in copy_ticket fctn. size = %d\n",
                      sizeof(zelta_ticket));
        return GXQ_E_NOMEM;
    }
    // Every part copied so far belongs to the new ticket, so xfree_ticket on
    // a failure never reaches bytes of the source.
    zelta_error_code rc = zelta_copy_principal(from->third_party, &t->third_party);
    if (!rc) rc = zelta_copy_data_contents(&from->reader_nonce, &t->reader_nonce);
    if (!rc) rc = zelta_copy_data_contents(&from->issuer_nonce, &t->issuer_nonce);
    if (!rc) rc = zelta_copy_data_contents(&from->token, &t->token);
    if (rc) {
        xfree_ticket(t);
        return rc;
    }
    t->times = from->times;
    *pto = t;
    return 0;
}

zelta_error_code zelta_copy_creds(const zelta_creds* incred, zelta_creds** outcred) {
    *outcred = nullptr;
    if (!incred) return 0;
    zelta_creds* c = static_cast<zelta_creds*>(calloc(1, sizeof(zelta_creds)));
    if (!c) {
        traceNoMemory(__LINE__, "malloc failed in zelta_copy_creds fctn. size = %d\n",
                      sizeof(zelta_creds));
        return GXQ_E_NOMEM;
    }
    zelta_error_code rc = zelta_copy_keyblock(&incred->keyblock, &c->keyblock);
    if (!rc) rc = zelta_copy_principal(incred->reader, &c->reader);
    if (!rc) rc = zelta_copy_ticket(incred->ticket_fields, &c->ticket_fields);
    if (rc) {
        xfree_creds(c);
        return rc;
    }
    *outcred = c;
    return 0;
}

zelta_principal copy_princ(zelta_principal princ) {
    if (!princ) return nullptr;
    size_t count = 0;
    while (princ[count]) ++count;
    zelta_principal out = static_cast<zelta_principal>(calloc(count + 1, sizeof(zelta_data*)));
    if (!out) return nullptr;
    // From the last component to the first; a failure frees what was copied.
    for (size_t i = count; i-- > 0;) {
        zelta_data* d = static_cast<zelta_data*>(calloc(1, sizeof(zelta_data)));
        if (!d || (princ[i]->length && !(d->data = static_cast<char*>(malloc(princ[i]->length))))) {
            free(d);
            for (size_t j = i + 1; j < count; ++j) {
                free(out[j]->data);
                free(out[j]);
            }
            free(out);
            return nullptr;
        }
        d->length = princ[i]->length;
        if (d->length) memcpy(d->data, princ[i]->data, d->length);
        out[i] = d;
    }
    return out;
}

// ---- comparisons ----------------------------------------------------------------------

zelta_boolean zelta_data_compare(const zelta_data* dat1, const zelta_data* dat2) {
    if (!dat1 || !dat2) return dat1 == dat2;
    if (dat1->length != dat2->length) return 0;
    return dat1->length == 0 || memcmp(dat1->data, dat2->data, dat1->length) == 0;
}

zelta_boolean zelta_key_compare(const zelta_keyblock* key1, const zelta_keyblock* key2) {
    if (!key1 || !key2) return key1 == key2;
    if (key1->keytype != key2->keytype || key1->length != key2->length) return 0;
    return key1->length <= 0 ||
           memcmp(key1->contents, key2->contents, static_cast<size_t>(key1->length)) == 0;
}

zelta_boolean zelta_principal_compare(zelta_principal princ1, zelta_principal princ2) {
    if (!princ1 || !princ2) return princ1 == princ2;
    size_t i = 0;
    for (; princ1[i] && princ2[i]; ++i)
        if (!zelta_data_compare(princ1[i], princ2[i])) return 0;
    return !princ1[i] && !princ2[i];
}

zelta_boolean zelta_ticket_compare(const zelta_ticket* t1, const zelta_ticket* t2) {
    if (!t1 || !t2) return t1 == t2;
    return zelta_principal_compare(t1->third_party, t2->third_party) &&
           zelta_data_compare(&t1->reader_nonce, &t2->reader_nonce) &&
           zelta_data_compare(&t1->issuer_nonce, &t2->issuer_nonce) &&
           zelta_data_compare(&t1->token, &t2->token) && t1->times.endtime == t2->times.endtime;
}

zelta_boolean zelta_creds_compare(const zelta_creds* creds1, const zelta_creds* creds2) {
    if (!creds1 || !creds2) return creds1 == creds2;
    return zelta_ticket_compare(creds1->ticket_fields, creds2->ticket_fields) &&
           zelta_key_compare(&creds1->keyblock, &creds2->keyblock) &&
           zelta_principal_compare(creds1->reader, creds2->reader);
}

// ---- release calls --------------------------------------------------------------------

void xFreeDataOnly(zelta_data* data) {
    if (!data) return;
    if (data->length && data->data) {
        free(data->data);
        data->length = 0;
        data->data = nullptr;
    }
}

void xFreeData(zelta_data* data) {
    if (!data) return;
    xFreeDataOnly(data);
    free(data);
}

void xfree_ticket(zelta_ticket* ticket) {
    if (!ticket) return;
    xfree_princ(ticket->third_party);
    // The token is a sealed key and the nonces feed key checks: wipe them too.
    wipeFree(ticket->reader_nonce.data, ticket->reader_nonce.length);
    wipeFree(ticket->issuer_nonce.data, ticket->issuer_nonce.length);
    wipeFree(ticket->token.data, ticket->token.length);
    memset(ticket, 0, sizeof *ticket);
    free(ticket);
}

void xfree_keyblock(zelta_keyblock* key) {
    if (!key) return;
    xfree_keyblock_contents(key);
    free(key);
}

void xfree_creds_contents(zelta_creds* creds) {
    if (!creds) return;
    xfree_keyblock_contents(&creds->keyblock);
    xfree_princ(creds->reader);
    xfree_ticket(creds->ticket_fields);
    memset(creds, 0, sizeof *creds);
}

void xfree_creds(zelta_creds* creds) {
    if (!creds) return;
    xfree_creds_contents(creds);
    free(creds);
}

void xfree_db_entry(zelta_db_entry* entry) {
    if (!entry) return;
    xfree_princ(entry->principal);
    wipeFree(entry->key.contents, entry->key.length > 0 ? static_cast<size_t>(entry->key.length) : 0);
    xfree_princ(entry->mod_name);
    free(entry->dlokuids.data);
    free(entry->DLOKname.data);
    wipeFree(entry->lspwd.contents,
             entry->lspwd.length > 0 ? static_cast<size_t>(entry->lspwd.length) : 0);
    free(entry->memberlist.data);
    free(entry->grouplist.data);
    free(entry->princ_grp_auth_list.data);
    free(entry->cmd_grp_auth_list.data);
    explicit_bzero(entry, sizeof *entry);
    free(entry);
}
