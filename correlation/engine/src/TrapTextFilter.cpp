// The binding text filter of the user exit node.
#include "traptextfilter.h"

#include <cctype>
#include <cstring>
#include <cwchar>
#include <strings.h>

namespace {
// Still special between double quotes: written behind a backslash, which
// the shell then takes away.
bool quoteSpecial(char c) { return c == '$' || c == '`' || c == '"' || c == '\\'; }
}  // namespace

TrapTextFilter::TrapTextFilter(const char* additional) : allowed_("-.") {
    if (additional && *additional) allowed_ += additional;
    disabled_ = strcasecmp(allowed_.c_str(), "-.disable") == 0;
}

TrapTextFilter::Result TrapTextFilter::filter(int bindingNumber, const std::string& text) const {
    Result r;
    const std::string head = "ZRATTR_" + std::to_string(bindingNumber) + "=\"";
    // The closing quote counts in the line's length.
    const size_t room = kLineMax > head.size() + 1 ? kLineMax - head.size() - 1 : 0;
    std::string script;
    std::mbstate_t state{};
    size_t i = 0;
    while (i < text.size()) {
        size_t len = std::mbrlen(text.data() + i, text.size() - i, &state);
        std::string written, seen;
        if (len != size_t(-1) && len != size_t(-2) && len > 1) {
            written = seen = text.substr(i, len);
        } else {
            if (len == size_t(-1) || len == size_t(-2)) state = std::mbstate_t{};
            len = 1;
            const char c = text[i];
            const unsigned char u = static_cast<unsigned char>(c);
            if (disabled_) {
                written = quoteSpecial(c) ? std::string("\\") + c : std::string(1, c);
                seen = std::string(1, c);
            } else if (std::isalnum(u) || std::isspace(u)) {
                written = seen = std::string(1, c);
            } else if (c != '\0' && allowed_.find(c) != std::string::npos) {
                r.illegal = true;
                written = std::string("\\") + c;
                seen = quoteSpecial(c) ? std::string(1, c) : written;
            } else {
                r.illegal = true;
                written = seen = "_";
            }
        }
        if (script.size() + written.size() > room) {
            r.truncated = true;
            break;
        }
        script += written;
        r.value += seen;
        i += len;
    }
    r.line = head + script + "\"";
    return r;
}
