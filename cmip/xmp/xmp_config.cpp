// The reader of xmpcfg.dat. Lines are split into tokens at colons, blanks
// and the line end (a carriage return before the line end belongs to it; a
// tab separates nothing). A line is read 4095 characters at a time, so a
// longer one is taken as several.
#include "xmp_config.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "xmp_at.h"
#include "xmp_util_int.h"

namespace {

constexpr size_t kLineSize = 4096;
constexpr size_t kMaxPath = 4095;
constexpr char kSeparators[] = " :\n";

// A decimal number from the start of the value: an optional sign, then
// digits; anything after them is ignored, and a value not starting so is 0.
// Values beyond 32 bits are held at the nearest bound.
OM_sint32 leadingNumber(const char* text) {
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (value <= 1LL << 32) value = value * 10 + (*p - '0');
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<OM_sint32>(value);
}

enum class Section { None, Config, Package };

}  // namespace

bool _mp_config_apply(MpConfigSettings* s, const char* key, const char* value) {
    struct Limit {
        const char* key;
        OM_sint32 MpConfigSettings::*field;
        OM_sint32 min, max;  // the numbers accepted; UNLIMITED sets 0
    };
    static const Limit numeric[] = {
        {"LONG_STRING_THRESHOLD", &MpConfigSettings::long_string_threshold, 1024, INT_MAX},
        {"MAX_OBJECTS", &MpConfigSettings::max_objects, 1, INT_MAX},
        {"MAX_OUTSTANDING_OPERATIONS", &MpConfigSettings::max_outstanding_operations, 1, INT_MAX},
        {"MP_WAIT_INDEFINITE_TIMEOUT", &MpConfigSettings::mp_wait_indefinite_timeout, 1, 999999},
        {"RESPONSE_TIMEOUT", &MpConfigSettings::response_timeout, 1, INT_MAX},
    };
    struct Words {
        const char* key;
        OM_sint32 MpConfigSettings::*field;
        const char* one;   // the word that sets 1
        const char* zero;  // the word that sets 0
    };
    static const Words words[] = {
        {"CONFIRM_RESPONSE_THREAD", &MpConfigSettings::confirm_requestor_thread, "REQUESTOR", "ANY"},
        {"OM_PUT_PROCESSING", &MpConfigSettings::om_put_atomic, "ATOMIC", "BEST_EFFORT"},
    };
    if (std::strcmp(key, "POSTMASTER_PASSWORD") == 0) {
        s->postmaster_password = value ? value : "";
        return true;
    }
    for (const Limit& l : numeric) {
        if (std::strcmp(key, l.key) != 0) continue;
        if (value == nullptr) return true;
        if (std::strcmp(value, "UNLIMITED") == 0) {
            s->*l.field = 0;
        } else {
            OM_sint32 n = leadingNumber(value);
            if (n >= l.min && n <= l.max) s->*l.field = n;
        }
        return true;
    }
    for (const Words& w : words) {
        if (std::strcmp(key, w.key) != 0) continue;
        if (value == nullptr) return true;
        if (std::strcmp(value, w.one) == 0)
            s->*w.field = 1;
        else if (std::strcmp(value, w.zero) == 0)
            s->*w.field = 0;
        return true;
    }
    return false;
}

void _mp_config_read(FILE* file, MpConfigSettings* settings, MpConfigPackageLine onPackage, void* context) {
    char line[kLineSize];
    Section section = Section::None;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        size_t n = std::strlen(line);
        // The carriage return of a CR LF ending, also when the LF is the
        // first character of the next read or the file ends after it.
        if (n >= 2 && line[n - 1] == '\n' && line[n - 2] == '\r') {
            line[n - 2] = '\n';
            line[n - 1] = '\0';
        } else if (n >= 1 && line[n - 1] == '\r') {
            int c = std::fgetc(file);
            if (c == '\n' || c == EOF) line[n - 1] = '\n';
            if (c != EOF) std::ungetc(c, file);
        }
        char* save = nullptr;
        char* first = strtok_r(line, kSeparators, &save);
        if (first == nullptr || first[0] == ';') continue;
        if (std::strcmp(first, "[CONFIG]") == 0) {
            section = Section::Config;
            continue;
        }
        if (std::strcmp(first, "[PACKAGE]") == 0) {
            section = Section::Package;
            continue;
        }
        if (section == Section::Config) {
            const char* value = strtok_r(nullptr, kSeparators, &save);
            _mp_config_apply(settings, first, value);
        } else if (section == Section::Package) {
            const char* module = strtok_r(nullptr, kSeparators, &save);
            const char* dll = module ? strtok_r(nullptr, kSeparators, &save) : nullptr;
            if (module == nullptr || dll == nullptr || std::strcmp(dll, "DLL") != 0) continue;
            const char* preload = strtok_r(nullptr, kSeparators, &save);
            OM_object_identifier oid{0, nullptr};
            if (at_str_to_oid(first, &oid) != OM_SUCCESS) {
                MPU_TRACE1(LEVEL_MP, DEBUG_PROCESS, "_mp_config_read - identifier refused", DT_STRING, first,
                          1);
                continue;
            }
            bool wantPreload = preload != nullptr && std::strcmp(preload, "PRELOAD") == 0;
            if (onPackage)
                onPackage(context, &oid, module, wantPreload);
            else
                at_free(oid.elements);
        }
    }
}

std::vector<std::string> _mp_config_candidates(const char* search_list) {
    std::vector<std::string> out;
    if (search_list != nullptr) {
        // Split as wide characters, so that a ";" inside a multibyte name
        // never splits it; a sequence that is not a character counts as its
        // octets one by one.
        std::mbstate_t state{};
        std::string element;
        const char* p = search_list;
        const char* end = p + std::strlen(p);
        auto flush = [&]() {
            if (!element.empty() && element.size() + 12 <= kMaxPath) {
                std::string path = element;
                if (path.back() != '/') path += '/';
                out.push_back(path + "xmpcfg.dat");
            }
            element.clear();
        };
        while (p < end) {
            wchar_t wc = 0;
            size_t len = std::mbrtowc(&wc, p, static_cast<size_t>(end - p), &state);
            if (len == static_cast<size_t>(-1) || len == static_cast<size_t>(-2) || len == 0) {
                state = std::mbstate_t{};
                element += *p++;
                continue;
            }
            if (wc == L';')
                flush();
            else
                element.append(p, len);
            p += len;
        }
        flush();
    }
    out.push_back(MP_CONFIG_FILE);
    return out;
}
