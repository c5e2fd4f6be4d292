// Formatting into the commands' text buffer. The formats come from the
// message catalogue, which a translator may have changed: only "%s" takes an
// argument, "%%" stays a percent sign, and every other conversion is copied
// as it stands, so a translated text can never read past its arguments.
#include "CommandText.h"

#include <initializer_list>

namespace mapcmds {

std::string& commandText() {
    static std::string text;
    return text;
}

namespace {

const char* formatList(const char* format, std::initializer_list<const char*> arguments) {
    std::string& out = commandText();
    out.clear();
    if (format == nullptr) return out.c_str();
    auto next = arguments.begin();
    for (const char* p = format; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            if (next != arguments.end()) {
                if (*next != nullptr) out += *next;
                ++next;
            }
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else {
            out += *p;
        }
    }
    return out.c_str();
}

}  // namespace

const char* formatText(const char* format, const char* argument) { return formatList(format, {argument}); }

const char* formatText(const char* format, const char* first, const char* second) {
    return formatList(format, {first, second});
}

}  // namespace mapcmds
