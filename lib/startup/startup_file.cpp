/*
 * Reads the start-up file line by line into entries. readStartupFile hands each line to
 * parseStartupLine, which cuts it at the colons, splits the lists inside F2 and F6 and puts
 * defaults for a missing flag or an unusable time-out. startupLineProblem runs the same parser and
 * compares its result with the text, so the notes agree with what was taken. The parsers write to
 * their out parameter only when they return true.
 */
#include "startup_file.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

std::vector<std::string> splitStartupFields(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t colon = line.find(':', start);
        if (colon == std::string::npos) {
            // A colon closes every field, the last one included; text after the
            // last colon is a field that was not closed and still counts.
            if (start < line.size()) out.push_back(line.substr(start));
            break;
        }
        out.push_back(line.substr(start, colon - start));
        start = colon + 1;
    }
    return out;
}

namespace {

// Unlike splitStartupFields this drops empty pieces, so runs of separators do no harm: "a b, d"
// gives a, b and d.
std::vector<std::string> splitNames(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == ' ' || c == ',' || c == '\t') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

}  // namespace

bool parseHeldSocket(const std::string& text, HeldSocket* out) {
    const bool stream = text.compare(0, 4, "tcp/") == 0;
    if (!stream && text.compare(0, 4, "udp/") != 0) return false;
    const std::string rest = text.substr(4);
    const size_t slash = rest.rfind('/');
    const std::string port = slash == std::string::npos ? rest : rest.substr(slash + 1);
    HeldSocket h;
    h.stream = stream;
    if (slash != std::string::npos) {
        in_addr a{};
        if (inet_pton(AF_INET, rest.substr(0, slash).c_str(), &a) != 1) return false;
        h.address = a.s_addr;
    }
    char* end = nullptr;
    errno = 0;
    // strtol would accept leading blanks and a sign, so the first character must be a digit;
    // otherwise end stays null and the next test refuses the text.
    long v = port.empty() || port[0] < '0' || port[0] > '9' ? 0 : std::strtol(port.c_str(), &end, 10);
    if (errno != 0 || !end || *end != '\0' || v < 1 || v > 65535) return false;
    h.port = static_cast<uint16_t>(v);
    *out = h;
    return true;
}

bool parseStartupLine(const std::string& raw, StartupEntry* out) {
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> f = splitStartupFields(line);
    if (f.size() < 3 || f[0] != "0" || f[1].empty() || f[2].empty()) return false;
    StartupEntry e;
    e.name = f[1];
    e.path = f[2];
    e.flag = f.size() > 3 && !f[3].empty() ? f[3] : "QZs_NO_START";
    // fields[0] is F2, so fields[3] is F5 and fields[4] is F6; fields a short line lacks stay
    // empty.
    for (int k = 0; k < 6; ++k)
        if (f.size() > static_cast<size_t>(4 + k)) e.fields[k] = f[4 + k];
    e.depends = splitNames(e.fields[0]);
    // A malformed socket is dropped without losing the entry; h only serves the check, as the text
    // itself is stored.
    for (const std::string& s : splitNames(e.fields[4])) {
        HeldSocket h;
        if (parseHeldSocket(s, &h)) e.sockets.push_back(s);
    }
    e.startTimeout = kDefaultStartTimeout;
    if (!e.fields[3].empty()) {
        char* end = nullptr;
        errno = 0;
        long v = std::strtol(e.fields[3].c_str(), &end, 10);
        // The whole field must be a number from 1 to 86400: "15s" stops at the s and leaves the
        // default of 30.
        if (errno == 0 && end && *end == '\0' && v > 0 && v <= 24 * 3600) e.startTimeout = static_cast<int>(v);
    }
    *out = e;
    return true;
}

const char* startupLineProblem(const std::string& raw) {
    StartupEntry e;
    bool parsed = parseStartupLine(raw, &e);
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    // Blank lines and remarks are what an administrator leaves on purpose.
    if (first == std::string::npos || line[first] == '#') return nullptr;
    if (!parsed) {
        if (line.compare(0, 2, "1:") == 0) return nullptr;  // a deleted registration
        return "not \"state:name:path:flag:F2:F3:F4:F5:F6:F7:\" with state 0 or 1, a name and a path; skipped";
    }
    // The entry keeps the unknown text, but it matches neither name that startsByDefault and
    // stopsByDefault compare with, so it acts as QZs_NO_START.
    if (e.flag != "QZs_YES_START" && e.flag != "QZs_NO_START" && e.flag != "QZs_NO_STOP")
        return "unknown flag; taken as QZs_NO_START";
    // A time-out equal to the default may have been written as "30", so the text is compared too
    // before it is reported.
    if (!e.fields[3].empty() && e.startTimeout == kDefaultStartTimeout &&
        e.fields[3] != std::to_string(kDefaultStartTimeout))
        return "the start-up time-out (F5) is no number of seconds; 30 taken";
    HeldSocket h;
    for (const std::string& s : splitNames(e.fields[4]))
        if (!parseHeldSocket(s, &h)) return "a socket in F6 is not udp/port, udp/address/port, tcp/port or tcp/address/port; it is not held";
    return nullptr;
}

std::vector<StartupEntry> readStartupFile(const std::string& path, bool* readable,
                                          std::vector<std::string>* notes) {
    std::vector<StartupEntry> entries;
    std::ifstream in(path);
    if (readable) *readable = static_cast<bool>(in);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        StartupEntry e;
        if (const char* why = notes ? startupLineProblem(line) : nullptr)
            notes->push_back(path + ":" + std::to_string(number) + ": " + why);
        // A deleted line is merely skipped; it does not remove an earlier live entry of the same
        // name.
        if (!parseStartupLine(line, &e)) continue;
        // Names stay unique in the list, so one erase is enough; erasing before the append moves
        // the name to the end.
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->name == e.name) {
                entries.erase(it);
                break;
            }
        }
        entries.push_back(e);
    }
    return entries;
}
