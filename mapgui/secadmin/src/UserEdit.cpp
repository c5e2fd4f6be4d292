#include "UserEdit.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <algorithm>

#include "HostNames.h"
#include "PagerCheck.h"
#include "ProfileLines.h"
#include "zrsec.h"

namespace zrsadmin {

namespace {

const char* kNameChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.;()'/-_+%=<>";

std::string timeText(time_t t) {
    char buf[64] = "";
    struct tm tm;
    if (t && localtime_r(&t, &tm)) strftime(buf, sizeof buf, "%a %b %d %H:%M:%S %Y", &tm);
    return buf;
}

std::vector<std::string> tokens(const std::string& text, size_t cut) {
    std::vector<std::string> out;
    size_t at = 0;
    std::string t;
    while (nextListToken(text, at, t)) {
        while (!t.empty() && t.back() == ' ') t.pop_back();
        if (t.size() > cut) t.resize(cut);
        out.push_back(t);
    }
    return out;
}

SaveError error(const std::string& title, const std::string& message) { return SaveError{title, message}; }

}  // namespace

void wipe(std::string& secret) {
    if (!secret.empty()) explicit_bzero(&secret[0], secret.size());
    secret.clear();
}

bool nextListToken(const std::string& text, size_t& at, std::string& token) {
    token.clear();
    while (at < text.size() && (text[at] == ',' || text[at] == ' ')) ++at;
    if (at >= text.size()) return false;
    const size_t end = text.find(',', at);
    token = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end;
    return true;
}

bool isValidName(const std::string& name) {
    return !name.empty() && name.find_first_not_of(kNameChars) == std::string::npos;
}

bool isValidPassword(const std::string& password) { return isValidName(password); }

std::string passwordRule() {
    std::string others;
    for (const char* c = kNameChars; *c; ++c)
        if (!isalnum(static_cast<unsigned char>(*c))) others += std::string(others.empty() ? "" : " ") + *c;
    return std::string(adminText(100, "A password holds letters, digits and")) + " " + others + " " +
           adminText(101, "only.");
}

bool validTime(const std::string& text) {
    if (text.size() != 5 || text[2] != ':' || !isdigit(static_cast<unsigned char>(text[0])) ||
        !isdigit(static_cast<unsigned char>(text[1])) || !isdigit(static_cast<unsigned char>(text[3])) ||
        !isdigit(static_cast<unsigned char>(text[4])))
        return false;
    const int h = (text[0] - '0') * 10 + (text[1] - '0'), m = (text[3] - '0') * 10 + (text[4] - '0');
    return m < 60 && (h < 24 || (h == 24 && m == 0));
}

bool loadUser(const std::string& id, UserFields& f, int* status) {
    std::string text;
    const int rc = zrs_adminReadProfile(ZRS_PROFILE_KIND_USER, id.c_str(), nullptr, text);
    if (status) *status = rc;
    if (rc) return false;
    ZRUser u(id.c_str(), text);
    if (u.ParserError()) {
        if (status) *status = ZRS_STATUS_PROFILE_SYNTAX;
        return false;
    }
    auto joined = [](char* first, ZRUser& user, char* (ZRUser::*next)()) {
        std::string out;
        for (char* n = first; n; n = (user.*next)()) out += (out.empty() ? "" : ",") + std::string(n);
        return out;
    };
    f.id = id;
    f.groups = joined(u.GetFirstGroup(), u, &ZRUser::GetCurGroup);
    f.clients = joined(u.GetFirstClient(), u, &ZRUser::GetCurClient);
    f.managers = joined(u.GetFirstManager(), u, &ZRUser::GetCurManager);
    f.start = u.getPermStartTime();
    f.end = u.getPermEndTime();
    f.days = u.getDayOfWeek();
    f.notes = u.GetNoteBuffer() ? u.GetNoteBuffer() : "";
    // Without a pager the form starts as Alpha, as for a new user.
    f.pager.alpha = u.retrieve_pin_type() != 0 || !*u.retrieve_NumericPagerId();
    f.pager.pin = f.pager.alpha ? u.retrieve_AlphNumPagerId() : u.retrieve_NumericPagerId();
    f.pager.carrier = u.retrieve_PagerCarrierName();
    f.timeSet = timeText(u.GetTimeSet());
    f.passwordChanged = timeText(u.GetPKTimeChg());
    return true;
}

SaveError saveUser(const UserFields& f, bool isAdd, const std::string& openedId, const std::string& openedGroups,
                   const std::string& password, std::vector<std::string>* joined, std::vector<std::string>* left) {
    const std::string kError = adminText(90, "Error");
    if (f.id.empty() || f.groups.empty() || f.clients.empty() || f.managers.empty())
        return error(adminText(43, "ERROR"), adminText(91, "These fields cannot have empty entries:\nZR User ID, ZR "
                                                             "Group IDs,\nClient List and Manager List."));
    if (!validTime(f.start) || !validTime(f.end))
        return error(kError, adminText(96, "The time must be given as HH:MM, from 00:00 to 24:00."));
    std::string stored;
    const bool exists = zrs_adminReadProfile(ZRS_PROFILE_KIND_USER, f.id.c_str(), nullptr, stored) == 0;
    SaveError e;
    if (isAdd && exists) e = error(kError, adminText(92, "This user already exists.\nRetype it."));
    if (!isValidName(f.id) || f.id.size() > 8 || f.id.find('/') != std::string::npos || f.id == "." || f.id == "..")
        e = error(kError, adminText(93, "This user has invalid characters.\nRetype it."));
    if (!e.empty()) return e;
    // A new user, also one saved under a new id that never had a profile
    // of its own to keep from, needs a password.
    const bool keepsPasskey = !openedId.empty() && !isAdd;
    if (!exists && password.empty() && !keepsPasskey) return error(kError, adminText(246, "A new user needs a password.\nType it in both password fields."));

    ZRUser u(f.id.c_str(), std::string("LOGIN_ID = ") + f.id + "\n");
    std::vector<std::string> entered = tokens(f.groups, 8);
    std::vector<std::string> before = tokens(openedGroups, 8);
    // Groups the opened text had and the new one keeps stay first, in the
    // opened order; the others are new.
    std::vector<std::string> kept;
    for (const std::string& g : before) {
        if (std::find(entered.begin(), entered.end(), g) != entered.end()) {
            if (std::find(kept.begin(), kept.end(), g) == kept.end()) kept.push_back(g);
        } else if (left) {
            left->push_back(g);
        }
    }
    // A group already there keeps its profile; rewriting it would change nothing.
    std::vector<std::string> groups;
    (void)zrs_adminListProfiles(ZRS_PROFILE_KIND_GROUP, nullptr, groups);
    for (const std::string& g : entered) {
        if (!isValidName(g) || g.find('/') != std::string::npos || g == "." || g == "..")
            return error(kError + ": " + g, adminText(94, "This group has invalid characters.\nRetype it."));
    }
    std::vector<std::string> all = kept;
    for (const std::string& g : entered) {
        if (std::find(all.begin(), all.end(), g) != all.end()) continue;
        all.push_back(g);
        if (joined) joined->push_back(g);
        if (std::find(groups.begin(), groups.end(), g) == groups.end()) {
            ZRGroup group(g.c_str(), std::string("GROUP_ID = ") + g + "\n");
            if (const int status = zrs_adminWriteProfile(ZRS_PROFILE_KIND_GROUP, g.c_str(), nullptr, group.ProfileText()))
                return error(kError + ": " + g, statusText(status));
        }
    }
    for (const std::string& g : all) u.InsertGroup(g.c_str());
    for (int kind = 0; kind < 2; ++kind) {
        for (const std::string& h : tokens(kind ? f.managers : f.clients, 255)) {
            if (h != "*" && !isValidName(h))
                return error(kError + ": " + h, adminText(95, "This name has invalid characters.\nRetype it."));
            const std::string host = completeHostName(h);
            if (kind) u.InsertManager(host.c_str());
            else u.InsertClient(host.c_str());
        }
    }
    u.setPermissibleTime(f.start.c_str(), f.end.c_str(), f.days);
    const SaveError pagerError = checkSavedPager(f.pager);
    if (!pagerError.empty()) return pagerError;
    if (!f.pager.pin.empty()) {
        u.set_pin_type(f.pager.alpha ? 1 : 0);
        if (f.pager.alpha) u.setAlphNumPagerId(f.pager.pin.c_str());
        else u.setNumericPagerId(f.pager.pin.c_str());
    }
    u.setPagerCarrierName(f.pager.carrier.c_str());
    if (!f.notes.empty()) {
        u.InsertNote("");
        u.InsertNote(f.notes.c_str());
    }
    const std::string from = keepsPasskey && openedId != f.id ? openedId : std::string();
    const int status = zrs_adminWriteProfile(ZRS_PROFILE_KIND_USER, f.id.c_str(), nullptr, u.ProfileText(false),
                                             password.empty() ? nullptr : password.c_str(), from.c_str());
    if (status) return error(adminText(43, "ERROR"), statusText(status));
    return SaveError();
}

std::vector<std::string> groupsOfUsers(const std::vector<std::string>& users) {
    std::vector<std::string> out;
    for (const std::string& id : users) {
        UserFields f;
        if (!loadUser(id, f, nullptr)) continue;
        for (const std::string& g : tokens(f.groups, 8))
            if (std::find(out.begin(), out.end(), g) == out.end()) out.push_back(g);
    }
    return out;
}

bool hasDomains(const std::string& group) {
    std::vector<std::string> domains;
    return zrs_adminListProfiles(ZRS_PROFILE_KIND_DOMAIN, group.c_str(), domains) == 0 && !domains.empty();
}

std::string userProfilePath(const std::string& user) {
    return std::string(zrs_getNlsPath("/usr/QZ/security/C/Users")) + "/" + user;
}

std::string groupProfilePath(const std::string& group) {
    return std::string(zrs_getNlsPath("/usr/QZ/security/C/Groups")) + "/" + group;
}

std::string groupDomainsPath(const std::string& group) {
    return std::string(zrs_getNlsPath("/usr/QZ/security/C/Domains")) + "/" + group;
}

int deleteGroupDomains(const std::string& group) {
    const int status = zrs_adminDeleteProfile(ZRS_PROFILE_KIND_DOMAIN, group.c_str(), "");
    return status == 11 ? 0 : status;
}

int deleteGroupWithDomains(const std::string& group) {
    if (const int status = zrs_adminDeleteProfile(ZRS_PROFILE_KIND_GROUP, group.c_str())) return status;
    return deleteGroupDomains(group);
}

SaveError copyGroup(const std::string& source, const std::string& target) {
    if (source.empty() || target.empty())
        return error(adminText(43, "ERROR"), adminText(192, "Both fields can not have\nempty entries."));
    std::string text;
    if (zrs_adminReadProfile(ZRS_PROFILE_KIND_GROUP, source.c_str(), nullptr, text) != 0)
        return error(adminText(218, "Group profile does not exist"), source);
    if (zrs_adminReadProfile(ZRS_PROFILE_KIND_GROUP, target.c_str(), nullptr, text) == 0)
        return error(adminText(219, "Group profile already exists"), target);
    ZRGroup group(target.c_str(), std::string("GROUP_ID = ") + target + "\n");
    if (group.ParserError()) return error(adminText(90, "Error") + std::string(": ") + target,
                                          adminText(94, "This group has invalid characters.\nRetype it."));
    if (const int status = zrs_adminWriteProfile(ZRS_PROFILE_KIND_GROUP, target.c_str(), nullptr, group.ProfileText()))
        return error(adminText(219, "Group profile already exists"), statusText(status));
    std::vector<std::string> domains;
    int status = zrs_adminListProfiles(ZRS_PROFILE_KIND_DOMAIN, source.c_str(), domains);
    for (size_t i = 0; !status && i < domains.size(); ++i) {
        status = zrs_adminReadProfile(ZRS_PROFILE_KIND_DOMAIN, source.c_str(), domains[i].c_str(), text);
        if (!status)
            status = zrs_adminWriteProfile(ZRS_PROFILE_KIND_DOMAIN, target.c_str(), domains[i].c_str(), text);
    }
    if (status) {
        // Half a copy would grant some of the permissions: none stays.
        deleteGroupWithDomains(target);
        char title[300];
        snprintf(title, sizeof title, adminText(221, "Could not copy the permissions: %s"), statusText(status).c_str());
        return error(title, statusText(status));
    }
    return SaveError();
}

}  // namespace zrsadmin
