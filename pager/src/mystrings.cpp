#include "mystrings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
const char kLetters[] = "nrt\\abfv'\"?";
const char kValues[] = {'\n', '\r', '\t', '\\', '\a', '\b', '\f', '\v', '\'', '"', '?'};
const char* const kNames[32] = {"NULL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "HT", "LF",
                                "VT",   "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                "SYN",  "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
const char* safe(const char* t) { return t != nullptr ? t : ""; }
}  // namespace

void str_upper(char* text) {
    if (text == nullptr) return;
    for (; *text; ++text) *text = static_cast<char>(toupper(static_cast<unsigned char>(*text)));
}

int parse_esc(char* text) {
    if (text == nullptr) return 0;
    const size_t n = strlen(text);
    char* work = static_cast<char*>(malloc(n + 1));
    if (work == nullptr) return 1;
    size_t o = 0;
    for (size_t i = 0; i < n; ++i) {
        if (text[i] != '\\') {
            work[o++] = text[i];
            continue;
        }
        const char* at = text[i + 1] != 0 ? strchr(kLetters, text[i + 1]) : nullptr;
        if (at == nullptr) {
            free(work);
            return 1;
        }
        work[o++] = kValues[at - kLetters];
        ++i;
    }
    work[o] = 0;
    memcpy(text, work, o + 1);
    free(work);
    return 0;
}

char* str_dup(const char* text) {
    const char* t = safe(text);
    char* copy = static_cast<char*>(malloc(strlen(t) + 1));
    if (copy != nullptr) strcpy(copy, t);
    return copy;
}

int str_casecmp(const char* a, const char* b) {
    a = safe(a);
    b = safe(b);
    const size_t la = strlen(a), lb = strlen(b);
    const size_t n = la < lb ? la : lb;
    for (size_t i = 0; i < n; ++i) {
        const int ca = toupper(static_cast<unsigned char>(a[i])), cb = toupper(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return static_cast<int>(la) - static_cast<int>(lb);
}

int str_ncasecmp(const char* a, const char* b, int n) {
    a = safe(a);
    b = safe(b);
    const int la = static_cast<int>(strlen(a)), lb = static_cast<int>(strlen(b));
    int k = n;
    if (la < k) k = la;
    if (lb < k) k = lb;
    for (int i = 0; i < k; ++i) {
        const int ca = toupper(static_cast<unsigned char>(a[i])), cb = toupper(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return k == n ? 0 : la - lb;
}

int is_blank(const char* text) {
    for (const char* p = safe(text); *p; ++p)
        if (strchr(" \t\n\v\f\r", *p) == nullptr) return 0;
    return 1;
}

void join_at(const char* a, const char* b, char* target) {
    sprintf(target, "%s@%s", safe(a), safe(b));
}

void split_at(char* left, char* right, const char* text) {
    text = safe(text);
    const char* at = strchr(text, '@');
    if (at == nullptr) {
        strcpy(left, text);
        return;
    }
    memcpy(left, text, static_cast<size_t>(at - text));
    left[at - text] = 0;
    strcpy(right, at + 1);
}

const char* ctrl_name(unsigned char c) {
    static char buf[8];
    if (c < 32) {
        snprintf(buf, sizeof buf, "<%s>", kNames[c]);
    } else if (c == 127) {
        return "<DEL>";
    } else {
        buf[0] = static_cast<char>(c);
        buf[1] = 0;
    }
    return buf;
}

void show_ctrl(const char* text) {
    for (const char* p = safe(text); *p; ++p) fputs(ctrl_name(static_cast<unsigned char>(*p)), stdout);
}
