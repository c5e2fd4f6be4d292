#include "ProfileLines.h"

#include <cstring>
#include <stdio.h>

#include "SettingsSteps.h"
#include "zrsec.h"

namespace zrsadmin {

namespace {

std::string formatted(const char* fmt, const std::string& a, const std::string& b, const std::string& c = "") {
    std::string buf(a.size() + b.size() + c.size() + 128, '\0');
    snprintf(&buf[0], buf.size() + 1, fmt, a.c_str(), b.c_str(), c.c_str());
    buf.resize(strlen(buf.c_str()));
    return buf;
}

// The description of a registration file: the quoted text after
// "DESCRIPTION =".
std::string descriptionOf(const std::string& text) {
    const size_t key = text.find("DESCRIPTION");
    if (key == std::string::npos) return "";
    const size_t open = text.find('"', key);
    if (open == std::string::npos) return "";
    const size_t close = text.find('"', open + 1);
    return text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

}  // namespace

const char* adminText(int number, const char* text) { return _zrsecMsg(4, number, text); }

std::string statusText(int status) { return zrs_SecErrMsg(status); }

void logError(const std::string& text, const char* file, int line) {
    secLogMsg(4, 4, 0, "%s, File: %s, Line: %d\n", text.c_str(), file, line);
}

void endSecuritySession() {
    // The lock would refuse every log-on until the daemon's deadline.
    releaseUpdateLock();
    zrs_deleteSecContext();
}

std::string lineKey(const std::string& line) {
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) return "";
    return line.substr(start, line.find(' ', start) - start);
}

std::string flattenText(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c == '\n' || c == '\t') c = ' ';
    return out;
}

int buildUserLines(std::vector<std::string>& lines) {
    lines.clear();
    std::vector<std::string> names;
    if (const int status = zrs_adminListProfiles(ZRS_PROFILE_KIND_USER, nullptr, names)) return status;
    for (const std::string& name : names) {
        std::string text;
        if (const int status = zrs_adminReadProfile(ZRS_PROFILE_KIND_USER, name.c_str(), nullptr, text)) return status;
        ZRUser user(name.c_str(), text);
        std::string groups;
        for (char* g = user.GetFirstGroup(); g; g = user.GetCurGroup()) groups += std::string(" ") + g;
        const char* notes = user.GetNoteBuffer();
        lines.push_back(formatted("%-12s %-20s %-60s", name, groups, flattenText(notes ? notes : "")));
    }
    return 0;
}

int buildGroupLines(std::vector<std::string>& lines) {
    lines.clear();
    std::vector<std::string> names;
    if (const int status = zrs_adminListProfiles(ZRS_PROFILE_KIND_GROUP, nullptr, names)) return status;
    for (const std::string& name : names) {
        std::vector<std::string> domains;
        if (const int status = zrs_adminListProfiles(ZRS_PROFILE_KIND_DOMAIN, name.c_str(), domains)) return status;
        std::string joined;
        for (const std::string& d : domains) joined += " " + d;
        lines.push_back(formatted("%-12s %-40s", name, joined));
    }
    return 0;
}

int buildRegistrationLines(std::vector<std::string>& lines) {
    lines.clear();
    std::vector<std::string> names;
    if (const int status = zrs_adminListProfiles(ZRS_PROFILE_KIND_REGISTRATION, nullptr, names)) return status;
    for (const std::string& name : names) {
        std::string text;
        if (const int status = zrs_adminReadProfile(ZRS_PROFILE_KIND_REGISTRATION, name.c_str(), nullptr, text))
            return status;
        lines.push_back(formatted("%-30s %s", name, flattenText(descriptionOf(text))));
    }
    return 0;
}

}  // namespace zrsadmin
