// Printable principal names ("comp/comp@REALM") and flat data lists.
#include <cstdlib>
#include <cstring>

#include "zrgss/zelta_config.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_trace.h"

namespace {

// Converts principals between printable names, element arrays and plain bytes, and packs data
// lists into one block and back. A principal is a null-terminated array of zelta_data pointers
// with the realm in slot 0 and the components from slot 1 on. zelta_parse_name builds that array
// and zelta_unparse_name_ext turns it back into text; the master key names are formatted by
// setup_mkey_name and then parsed the same way. Results are heap blocks that the caller releases,
// arrays through the xfree functions.
const char* kModule = "nmprs";

void badName(const char* name, char c) {
    TraceUtil(5, __LINE__, kModule, 0, GXQ_E_BAD_NAME, "badly formatted name string %s, character %c.\n",
              name, c);
}

// Whether a byte needs a backslash in the printable form.
bool needsEscape(char c) { return c == '@' || c == '/' || c == '\\' || c == '\t' || c == '\0'; }

}  // namespace

zelta_error_code zelta_parse_name(const char* name, zelta_principal* principal) {
    *principal = nullptr;
    if (!name || !*name || *name == '/') return GXQ_E_BAD_NAME;

    // First pass: count the components and the length of every element.
    size_t components = 1;
    bool inRealm = false;
    for (const char* p = name; *p; ++p) {
        if (*p == '\\') {
            if (!p[1]) {
                badName(name, *p);
                return GXQ_E_BAD_NAME;
            }
            // The escaped character is skipped, so it cannot act as a separator: "a\/b" is a
            // single component.
            ++p;
        } else if (*p == '/') {
            if (inRealm) {
                badName(name, *p);
                return GXQ_E_BAD_NAME;
            }
            ++components;
        } else if (*p == '@') {
            // A second unescaped '@' is refused, and so is one with no realm after it.
            if (inRealm || !p[1]) {
                badName(name, *p);
                return GXQ_E_BAD_NAME;
            }
            inRealm = true;
        }
    }

    // Declared outside the if because defaultRealm points into it until the end of the function.
    char realmBuf[8192];
    const char* defaultRealm = nullptr;
    if (!inRealm) {
        zelta_error_code rc = get_default_realm(sizeof realmBuf, realmBuf);
        if (rc) {
            TraceUtil(5, __LINE__, kModule, 0, rc, "get_default_realm failed.\n");
            return rc;
        }
        defaultRealm = realmBuf;
    }

    // One element more than the components, for the realm, and one pointer more for the
    // terminating null. "host/www@R" has 2 components, 3 elements and 4 pointers.
    const size_t elements = components + 1;
    zelta_principal out = static_cast<zelta_principal>(calloc(elements + 1, sizeof(zelta_data*)));
    if (!out) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NOMEM,
                  "malloc failed to allocate principal structure size %d.\n",
                  static_cast<int>((elements + 1) * sizeof(zelta_data*)));
        return GXQ_E_NOMEM;
    }
    const size_t nameLength = strlen(name);
    for (size_t i = 0; i < elements; ++i) {
        out[i] = static_cast<zelta_data*>(calloc(1, sizeof(zelta_data)));
        // No element can be longer than the whole name, so that length is enough for each. Only a
        // default realm, which is not part of the name, needs its own size.
        size_t room = (i == 0 && defaultRealm ? strlen(defaultRealm) : nameLength) + 1;
        char* buf = out[i] ? static_cast<char*>(calloc(1, room)) : nullptr;
        if (!buf) {
            TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NOMEM,
                      "malloc failed to allocate principal component size %d.\n",
                      static_cast<int>(room));
            // calloc left the remaining slots null, so xfree_princ stops after the last element
            // allocated; a null data pointer there is harmless to free.
            xfree_princ(out);
            return GXQ_E_NOMEM;
        }
        out[i]->data = buf;
    }

    // Second pass: copy the characters, turning escapes into what they stand for.
    size_t element = 1;
    for (const char* p = name; *p; ++p) {
        char c = *p;
        if (c == '\\') {
            // The first pass made sure that a character follows the backslash, so this step cannot
            // land on the terminator.
            ++p;
            switch (*p) {
                case 'n': c = '\n'; break;
                case 't': c = '\t'; break;
                case 'b': c = '\b'; break;
                case '0': c = '\0'; break;
                // Any other escaped character stands for itself, which covers '@', '/', the
                // backslash and the raw tab that zelta_unparse_name_ext writes after a backslash.
                default: c = *p; break;
            }
        } else if (c == '/') {
            ++element;
            continue;
        } else if (c == '@') {
            // The realm goes to slot 0. The first pass refused any later '/', so element stays
            // there until the end.
            element = 0;
            continue;
        }
        zelta_data* d = out[element];
        // length starts at 0 and doubles as the write position; the zeroed buffer supplies the
        // terminator.
        d->data[d->length++] = c;
    }
    // Without an '@' the second pass never wrote to slot 0, so the default realm is filled in
    // here.
    if (defaultRealm) {
        out[0]->length = static_cast<uint32_t>(strlen(defaultRealm));
        memcpy(out[0]->data, defaultRealm, out[0]->length);
    }

    for (size_t i = 0; i < elements; ++i) {
        if (check_valid_string(out[i]->data, GXQ_CHK_STANDARD) != 0) {
            xfree_princ(out);
            return GXQ_E_BAD_NAME;
        }
    }
    *principal = out;
    return 0;
}

// Writes into *text if *size says it is large enough, otherwise reallocates it. *text must
// therefore be null or a heap block, and it remains valid if realloc fails.
zelta_error_code zelta_unparse_name_ext(zelta_principal principal, char** text, int* size) {
    if (!principal || !principal[0] || !principal[1]) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_BAD_NAME,
                  "invalid principal;  does not contain at least 2 components.\n");
        return GXQ_E_BAD_NAME;
    }
    size_t needed = 0;
    for (zelta_principal e = principal; *e; ++e) {
        // The extra byte per element pays for the separators and the terminator: R, host and www
        // need 2 + 5 + 4 = 11 bytes, exactly "host/www@R" and its null.
        needed += (*e)->length + 1;
        for (uint32_t i = 0; i < (*e)->length; ++i)
            if (needsEscape((*e)->data[i])) ++needed;
    }
    if (!*text || !size || static_cast<size_t>(*size) < needed) {
        char* grown = static_cast<char*>(realloc(*text, needed));
        if (!grown) {
            TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NOMEM_SHORT,
                      "malloc/realloc failed.  Unable to allocate storage for principal name.\n");
            return GXQ_E_NOMEM_SHORT;
        }
        *text = grown;
        if (size) *size = static_cast<int>(needed);
    }
    char* q = *text;
    auto put = [&q](const zelta_data* d) {
        for (uint32_t i = 0; i < d->length; ++i) {
            char c = d->data[i];
            if (needsEscape(c)) {
                *q++ = '\\';
                *q++ = c == '\0' ? '0' : c;
            } else {
                *q++ = c;
            }
        }
    };
    // The realm is stored first but printed last, so the loop starts at slot 1.
    for (zelta_principal e = principal + 1; *e; ++e) {
        if (e != principal + 1) *q++ = '/';
        put(*e);
    }
    *q++ = '@';
    put(principal[0]);
    *q = '\0';
    return 0;
}

zelta_error_code zelta_unparse_name(zelta_principal principal, char** text) {
    *text = nullptr;
    // With *text null and no size, a new block is allocated, which the caller frees.
    return zelta_unparse_name_ext(principal, text, nullptr);
}

// The layout is a flag, a count, then a length and the bytes for each item, with 4-byte integers
// in the machine's own byte order. A null list is just the flag 0; an empty list is the flag 1 and
// the count 0.
zelta_error_code datalist2string(zelta_data** list, zelta_data* out) {
    uint32_t count = 0;
    size_t size = 4;
    if (list) {
        size += 4;
        // Items of length 0 are neither counted nor written, and the copying loop must skip the
        // same ones. A list of "ab" and an empty item takes 4 + 4 + 4 + 2 = 14 bytes with count 1.
        for (zelta_data** d = list; *d; ++d)
            if ((*d)->length) {
                ++count;
                size += 4 + (*d)->length;
            }
    }
    char* buf = static_cast<char*>(malloc(size));
    if (!buf) return GXQ_E_NOMEM_SHORT;
    uint32_t flag = list ? 1 : 0;
    memcpy(buf, &flag, 4);
    char* q = buf + 4;
    if (list) {
        memcpy(q, &count, 4);
        q += 4;
        for (zelta_data** d = list; *d; ++d) {
            if (!(*d)->length) continue;
            memcpy(q, &(*d)->length, 4);
            memcpy(q + 4, (*d)->data, (*d)->length);
            q += 4 + (*d)->length;
        }
    }
    out->length = static_cast<uint32_t>(size);
    out->data = buf;
    return 0;
}

// A string shorter than its counts demand is refused with 401, a badly formed
// value, and nothing is read past its end.
zelta_error_code string2datalist(const zelta_data* in, zelta_data*** list) {
    *list = nullptr;
    // No input and a flag of 0 both succeed and leave *list null, unlike a count of 0, which gives
    // an array holding only the terminator.
    if (!in || in->length == 0) return 0;
    const char* p = in->data;
    size_t left = in->length;
    // Reads through memcpy because the integers may be unaligned after an item of odd length; it
    // moves p and left together.
    auto take32 = [&](uint32_t* v) {
        if (left < 4) return false;
        memcpy(v, p, 4);
        p += 4;
        left -= 4;
        return true;
    };
    uint32_t flag = 0, count = 0;
    if (!take32(&flag)) return GXQ_E_BAD_NAME;
    if (flag == 0) return 0;
    if (!take32(&count)) return GXQ_E_BAD_NAME;
    // Every item takes at least 4 bytes, which bounds the count before allocating.
    if (count > left / 4) return GXQ_E_BAD_NAME;
    zelta_data** out = static_cast<zelta_data**>(calloc(count + 1, sizeof(zelta_data*)));
    if (!out) return GXQ_E_NOMEM_SHORT;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0;
        // take32 has already reduced left, so length is compared with the bytes that really remain
        // for this item.
        if (!take32(&length) || length > left) {
            xfree_datalist(out);
            return GXQ_E_BAD_NAME;
        }
        out[i] = static_cast<zelta_data*>(calloc(1, sizeof(zelta_data)));
        char* buf = out[i] ? static_cast<char*>(malloc(length + 1)) : nullptr;
        if (!buf) {
            xfree_datalist(out);
            return GXQ_E_NOMEM_SHORT;
        }
        memcpy(buf, p, length);
        // The added null is not included in length.
        buf[length] = '\0';
        out[i]->length = length;
        out[i]->data = buf;
        p += length;
        left -= length;
    }
    *list = out;
    return 0;
}

// Formats name@realm and parses it, so the '/' in the default name makes two components: K/M in
// realm R becomes R, K, M. The printable form is handed over through text only on success;
// otherwise it is freed here.
zelta_error_code setup_mkey_name(const char* name, const char* realm, char** text,
                                 zelta_principal* principal) {
    if (!name) name = "K/M";
    if (!realm) realm = "";
    size_t size = strlen(name) + 1 + strlen(realm) + 1;
    char* built = static_cast<char*>(malloc(size));
    if (!built) {
        TraceUtil(5, __LINE__, "nmprs", 0, GXQ_E_NOMEM,
                  "malloc failed in setup_mkey_name fctn. size = %d\n", static_cast<int>(size));
        return GXQ_E_NOMEM;
    }
    snprintf(built, size, "%s@%s", name, realm);
    zelta_error_code rc = zelta_parse_name(built, principal);
    if (rc)
        TraceUtil(5, __LINE__, "nmprs", 0, rc, "unable to parse name %s; parse_name fctn failed.\n",
                  built);
    if (text && !rc)
        *text = built;
    else
        free(built);
    return rc;
}

namespace {

zelta_error_code asName(const char* name, zelta_principal* principal) {
    char realm[8192];
    zelta_error_code rc = get_default_realm(sizeof realm, realm);
    if (rc) return rc;
    // The null text argument makes setup_mkey_name free the printable form, so only the principal
    // is left for the caller to release.
    return setup_mkey_name(name, realm, nullptr, principal);
}

}  // namespace

zelta_error_code get_AS_name(zelta_principal* principal) { return asName("K/M", principal); }

zelta_error_code get_AS_old_name(zelta_principal* principal) {
    return asName("K/M/OLD", principal);
}

// Joins all elements without separators, realm first: R, host and www give "Rhostwww" with length
// 8. A terminator follows but is not counted, and a null principal gives an empty result with code
// 0.
zelta_error_code princ2string(zelta_principal principal, zelta_data* out) {
    out->length = 0;
    out->data = nullptr;
    if (!principal) return 0;
    size_t length = 0;
    for (zelta_principal e = principal; *e; ++e) length += (*e)->length;
    char* buf = static_cast<char*>(malloc(length + 1));
    if (!buf) {
        TraceUtil(5, __LINE__, "gxqmsg", 0, GXQ_E_NOMEM,
                  "malloc failed in princ2string function.  size = %d\n",
                  static_cast<int>(length + 1));
        return GXQ_E_NOMEM;
    }
    char* q = buf;
    for (zelta_principal e = principal; *e; ++e) {
        // The test avoids calling memcpy for an empty element, whose data pointer may be null.
        if ((*e)->length) memcpy(q, (*e)->data, (*e)->length);
        q += (*e)->length;
    }
    *q = '\0';
    out->length = static_cast<uint32_t>(length);
    out->data = buf;
    return 0;
}

// Walks to the first null slot, so it also releases a principal that zelta_parse_name has only
// partly built. Each element is two blocks, and data must be freed before the structure that
// points to it.
void xfree_princ(zelta_principal principal) {
    if (!principal) return;
    for (zelta_principal e = principal; *e; ++e) {
        free((*e)->data);
        free(*e);
    }
    free(principal);
}

void xfree_datalist(zelta_data** list) {
    if (!list) return;
    for (zelta_data** d = list; *d; ++d) {
        free((*d)->data);
        free(*d);
    }
    free(list);
}

// Releases the contents but not the keyblock itself, which stays with the caller. Clearing the
// pointer and length means a second call finds nothing to free.
void xfree_keyblock_contents(zelta_keyblock* key) {
    if (!key) return;
    if (key->contents) {
        // The key bytes must be wiped before free; explicit_bzero is used because a plain memset
        // just before free may be optimised away.
        if (key->length > 0) explicit_bzero(key->contents, static_cast<size_t>(key->length));
        free(key->contents);
    }
    key->contents = nullptr;
    key->length = 0;
}
