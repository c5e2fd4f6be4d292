#include "line_one.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "actiondnode.h"
#include "actionfields.h"
#include "actionline.h"
#include "esemessage.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool digits(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

// What a request that runs may hold: a program, PATH first, then only the
// event's variables and the entries a program is given.
void checkRunnable(const ActionRequest& r) {
    if (!r.error.empty()) return;
    check(!r.words.empty());
    check(!r.env.empty() && r.env[0] == "PATH=/usr/QZ/bin:/usr/bin:/bin");
    for (size_t i = 1; i < r.env.size(); ++i) {
        const size_t eq = r.env[i].find('=');
        check(eq != std::string::npos);
        const std::string name = r.env[i].substr(0, eq);
        const bool event = name == "ZRT" || name == "ZRE" || name == "ZRG" || name == "ZRS" || name == "ZRA" ||
                           name == "ZRC" || (name.compare(0, 7, "ZRATTR_") == 0 && digits(name.substr(7)));
        check(event || name == actionfields::kCommunityVariable);
    }
}

}  // namespace

int actionLineOne(const uint8_t* data, size_t size) {
    if (size > 3 * actionfields::kMaxLine) return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    ActionRequest r;
    if (decodeActionRequest(bytes, size, &r) == RequestKind::Line) checkRunnable(r);
    const std::string text(bytes, size);
    checkRunnable(parseActionLine(text));

    // The bytes as fields (cut at each 0x1f), escaped and read back: each
    // variable holds its field as it was. The agent (field 4) may be shown
    // dotted and the time stamp (5) has no variable.
    std::vector<std::string> fields;
    for (size_t at = 0;;) {
        const size_t end = text.find('\x1f', at);
        fields.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    std::string line = "prog";
    for (const std::string& f : fields) line += "~" + actionfields::escaped(f);
    // Through the request the engine sends, in the form its length takes
    // (a longer line it does not send).
    if (line.size() > actionfields::kMaxLine) return 0;
    _ESEMsg m(actionfields::kRequest);
    check(fillActionRequest(m, line, {std::string(actionfields::kCommunityVariable) + "=" + fields[0]}));
    const std::string wire = m.wire();
    ActionRequest back;
    check(decodeActionRequest(wire.data(), wire.size(), &back) == RequestKind::Line);
    check(back.error.empty());
    static const char* const names[] = {"ZRT", "ZRE", "ZRG", "ZRS", "ZRA", nullptr, "ZRC"};
    std::vector<std::string> want{"PATH=/usr/QZ/bin:/usr/bin:/bin"};
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i == 5) continue;
        const std::string name = i < 7 ? names[i] : "ZRATTR_" + std::to_string(i - 6);
        want.push_back(name + "=" + (i == 4 ? back.node : fields[i]));
    }
    // The entry as it can be: a String ends at its NUL.
    want.push_back(std::string(actionfields::kCommunityVariable) + "=" + fields[0].c_str());
    check(back.env == want);
    return 0;
}
