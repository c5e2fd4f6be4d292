// The fields of action lines: written escaped, read back.
#include "actionfields.h"

#include "attrvalue.h"
#include "zrevent.h"
#include "zrstring.h"

namespace actionfields {

namespace {
// Each byte a field may not hold as it is, and its escape.
struct Escape {
    char byte;
    const char* text;
};
constexpr Escape kEscapes[] = {{'~', "%7E"}, {'%', "%25"}, {'\0', "%00"}};
}  // namespace

std::string escaped(const char* bytes, size_t n) {
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const Escape* e = nullptr;
        for (const Escape& k : kEscapes)
            if (bytes[i] == k.byte) e = &k;
        if (e)
            out += e->text;
        else
            out += bytes[i];
    }
    return out;
}

namespace {
// "~" and the text escaped, after what the line holds.
void appendField(zrString& line, const zrString& text) {
    const std::string field =
        "~" + (text.c_str() ? escaped(text.c_str(), size_t(text.length() > 0 ? text.length() : 0)) : std::string());
    line.append(zrString(field.data(), int(field.size())));
}
}  // namespace

void appendAttributeFields(zrString& line, const EventInst& inst) {
    EventAttrIterator it = inst.attributes();
    for (EventAttr* a = it.current(); a; a = it.next()) appendField(line, a->value().asString());
}

std::string unescaped(const char* bytes, size_t n) {
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const Escape* e = nullptr;
        if (bytes[i] == '%' && n - i >= 3)
            for (const Escape& k : kEscapes)
                if (bytes[i + 1] == k.text[1] && bytes[i + 2] == k.text[2]) e = &k;
        if (e) {
            out += e->byte;
            i += 2;
        } else {
            out += bytes[i];
        }
    }
    return out;
}

}  // namespace actionfields
