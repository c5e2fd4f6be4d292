// What the reader of the trap configuration takes as a trap format: the one
// rule for the reader itself and for every tool that is about to write one.
#include <cctype>
#include <cstring>
#include <initializer_list>

#include "qzwtrapconf.h"

namespace {

// A word of the file: something the reader finds again as it was written.
bool plainWord(const char* s) {
    if (!s || !*s) return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p)
        if (std::isspace(*p) || std::iscntrl(*p)) return false;
    return true;
}

// Lines of these first words are no trap format to the reader.
bool keyword(const char* s) {
    for (const char* k : {"VERSION", "CATEGORY", "ENTERPRISE"})
        if (std::strcmp(s, k) == 0) return true;
    return false;
}

}  // namespace

const char* QZtrapconfRefusal(const QZtrapFormatFields& f) {
    if (!plainWord(f.label) || f.label[0] == '#' || keyword(f.label) ||
        std::strlen(f.label) >= size_t(QZTC_MAX_LABEL))
        return "the trap label must be one word of 1 to 39 characters, not beginning with \"#\" "
               "and no keyword of the file";
    if (!f.oid || f.oidLen < 2 || f.oidLen > QZE_MAX_OID)
        return "the enterprise identifier must have 2 to 128 numbers";
    if (f.enterpriseName) {
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(f.enterpriseName); *p;
             ++p)
            if (*p == '"' || std::iscntrl(*p))
                return "the enterprise name must hold no quotation mark or control character";
    }
    if (f.generic < 0 || f.generic > 6) return "the generic trap number must be 0 to 6";
    if (f.category < -1 || f.category >= QZTC_MAX_CATEGORIES)
        return "the category must be one of the 64 categories";
    if (!std::isgraph(static_cast<unsigned char>(f.source)))
        return "the source must be a printable character other than a blank";
    if (f.severity < -99999 || f.severity > 99999)
        return "the severity must be a number from -99999 to 99999";
    if (f.statusType < -99999 || f.statusType > 99999)
        return "the status type must be a number from -99999 to 99999";
    for (int i = 0; i < f.slotCount; ++i) {
        const char* n = f.slotNames ? f.slotNames[i] : nullptr;
        if (!plainWord(n) || n[0] == '#' || std::strncmp(n, "END_SLOT_MAPPING", 16) == 0)
            return "a slot name must be one word, not beginning with \"#\" or END_SLOT_MAPPING";
    }
    return nullptr;
}
