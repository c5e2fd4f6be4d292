// Action lines.
#include "actionline.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "actionfields.h"
#include "esemessage.h"

namespace {
// Lists the directories findProgram searches, in the same order, so a plain name means the same
// program to the daemon and to whatever that program starts. Change both together.
const char kPath[] = "PATH=/usr/QZ/bin:/usr/bin:/bin";

// The regular-file test matters because access with X_OK also succeeds on a directory that may be
// searched. stat follows links, so a link to a program passes.
bool executable(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The engine gives the agent as its address's number (the address as it
// lies in memory, read as an integer); a program wants the dotted form.
// Names are not looked up here: a slow resolver would hold the daemon.
std::string agentText(const std::string& value) {
    // Ten digits hold the largest 32-bit number, 4294967295, and cannot overflow strtoull; longer
    // texts stay as they came.
    if (value.empty() || value.size() > 10 || value.find_first_not_of("0123456789") != std::string::npos)
        return value;
    const unsigned long long raw = std::strtoull(value.c_str(), nullptr, 10);
    // Ten digits can still pass 32 bits: 4294967296 is returned unchanged.
    if (raw > 0xFFFFFFFFull) return value;
    in_addr address{};
    address.s_addr = static_cast<in_addr_t>(raw);
    char dotted[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &address, dotted, sizeof dotted) ? std::string(dotted) : value;
}
}  // namespace

ActionRequest parseActionLine(const std::string& line) {
    ActionRequest r;
    // The first "~" ends the command even between quotes, so p "a~b" fails as an open quote.
    size_t tilde = line.find('~');
    const std::string command = line.substr(0, tilde);
    r.command = command;
    r.repeatForm = command;
    std::string word;
    bool inWord = false, quoted = false;
    for (char ch : command) {
        if (ch == '"') {
            quoted = !quoted;
            // A quote alone begins a word, so "" gives an empty argument; it does not end one, so
            // c"d e"f becomes cd ef.
            inWord = true;
        } else if ((ch == ' ' || ch == '\t') && !quoted) {
            if (inWord) r.words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += ch;
            inWord = true;
        }
    }
    if (quoted) {
        r.error = "a double quote is not closed";
        return r;
    }
    if (inWord) r.words.push_back(word);
    if (r.words.empty()) {
        r.error = "no program is named";
        return r;
    }
    r.env.push_back(kPath);
    if (tilde == std::string::npos) return r;
    // The fields by position; the time stamp (5) has no variable. Each is
    // cut where the line has a "~" of its own, then unescaped.
    static const char* const names[] = {"ZRT", "ZRE", "ZRG", "ZRS", "ZRA", nullptr, "ZRC"};
    size_t at = tilde + 1;
    for (int i = 0;; ++i) {
        const size_t end = line.find('~', at);
        const size_t stop = end == std::string::npos ? line.size() : end;
        // Starts at the "~" before the field and copies it still escaped. Skipping field 0 turns
        // page~t~e~2 into page~e~2.
        if (i > 0) r.repeatForm.append(line, at - 1, stop - at + 1);
        const std::string value = actionfields::unescaped(line.data() + at, stop - at);
        if (i == 4) r.node = agentText(value);
        if (i < 7) {
            if (names[i]) r.env.push_back(std::string(names[i]) + "=" + (i == 4 ? r.node : value));
        } else {
            // Bindings count from 1: field 7 becomes ZRATTR_1.
            r.env.push_back("ZRATTR_" + std::to_string(i - 6) + "=" + value);
        }
        // Tested after the field is stored, so a line ending in "~" still yields a last, empty
        // field.
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return r;
}

// Parameters are read in order: form, line, then the optional list. Use *out only when Line is
// returned, as a third parameter of the wrong type is found after it has been filled.
RequestKind decodeActionRequest(const char* bytes, size_t length, ActionRequest* out) {
    _ESEMsg m;
    if (m.decode(bytes, length) != 0) return RequestKind::NoMessage;
    int form = 0;
    if (m.id() != actionfields::kRequest || m.getFirstIntParameter(&form) != 0) return RequestKind::NoActionLine;
    std::string line;
    if (form == actionfields::kShortForm) {
        char* text = nullptr;
        if (m.getNextStringParameter(&text) != 0 || text == nullptr) return RequestKind::NoActionLine;
        line = text;
    } else if (form == actionfields::kLongForm) {
        EseBlock block{0, nullptr};
        // A negative length must be stopped here; the cast to size_t below would make it huge.
        if (m.getNextBlockParameter(&block) != 0 || block.length < 0) return RequestKind::NoActionLine;
        if (size_t(block.length) > actionfields::kMaxLine) {
            *out = ActionRequest{};
            out->error = "a line of " + std::to_string(block.length) + " bytes is longer than " +
                         std::to_string(actionfields::kMaxLine);
            return RequestKind::Line;
        }
        if (block.length > 0) line.assign(block.bytes, size_t(block.length));
    } else {
        return RequestKind::NoActionLine;
    }
    *out = parseActionLine(line);
    // The program's own entries, when the request has them.
    if (m.parameterType(2) == ESE_STRINGLIST) {
        char** list = nullptr;
        m.getNextStringListParameter(&list);
        for (size_t i = 0; list && list[i]; ++i) {
            const char* eq = std::strchr(list[i], '=');
            // Without "=" the whole entry counts as the name, so the error can quote it.
            const std::string name(list[i], eq ? size_t(eq - list[i]) : std::strlen(list[i]));
            if (!eq || name != actionfields::kCommunityVariable) {
                out->error = "its environment entry \"" + name + "\" is not one a program is given";
                return RequestKind::Line;
            }
            // Entries are checked even when the line already failed, and a bad entry's error
            // replaces the line's.
            if (out->error.empty()) out->env.push_back(list[i]);
        }
    } else if (m.parameterType(2) != -1) {
        return RequestKind::NoActionLine;
    }
    return RequestKind::Line;
}

std::string findProgram(const std::string& name) {
    if (name.empty()) return "";
    if (name[0] == '/') return executable(name) ? name : "";
    // A relative path would depend on the daemon's working directory, so ./sh finds nothing.
    if (name.find('/') != std::string::npos) return "";
    for (const char* dir : {"/usr/QZ/bin/", "/usr/bin/", "/bin/"}) {
        std::string p = dir + name;
        if (executable(p)) return p;
    }
    return "";
}
