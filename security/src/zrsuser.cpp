// The user profile: its file, parser and writer, and the login checks.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "zrsec.h"

namespace {

const char* const kKeys[] = {"LOGIN_ID",         "GROUP_LIST",           "CLIENT_LIST",
                             "MANAGER_LIST",     "TIME_SET",             "PASSKEY",
                             "PASSKEY_TIME_CHANGED", "LOGIN_START_TIME", "LOGIN_END_TIME",
                             "LOGIN_DAYS_OF_WEEK", "PAGER_NUMERIC_NUMBER",
                             "PAGER_ALPHANUM_NUMBER", "PAGER_CARRIER_NAME", "NOTES"};
enum tokenWaited {
    LOGINID, GROUP, CLIENT, MANAGER, TIMESET, PASSKEY, PKTCHANGED, LOGINSTART, LOGINEND,
    LOGINDAYS, PAGER_NUMERIC_NUMBER, PAGER_ALPHANUM_NUMBER, PAGER_CARRIER_NAME, NOTES,
    END_OF_FILE, P_ERROR
};
const char* const kDays[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
const int kDayBits[7] = {0x80, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40};

// A reader over the whole file held in memory; every read is bounded by it.
struct Reader {
    std::string text;
    size_t pos = 0;
    bool hitEnd = false;  // a read went past the last byte (as stdio's end flag)
    bool eof() const { return pos >= text.size(); }
    bool atEnd() {
        if (eof()) hitEnd = true;
        return hitEnd;
    }
    void skip() {
        while (!atEnd()) {
            const char c = text[pos];
            if (c == '\0' || c == '\t' || c == '\n' || c == ' ') {
                ++pos;
            } else if (c == '#') {
                // A comment ends with its line end but is at most 80 long.
                size_t n = 0;
                while (!atEnd() && n < 80) {
                    ++n;
                    if (text[pos++] == '\n') break;
                }
            } else {
                break;
            }
        }
    }
    // false when the token is longer than 499 characters.
    bool token(std::string& out) {
        out.clear();
        while (!atEnd()) {
            const char c = text[pos];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\0') {
                ++pos;
                break;
            }
            if (c == '=' || c == '#' || c == ',') break;
            out += c;
            ++pos;
            if (out.size() > 499) return false;
        }
        return true;
    }
    int get() { return atEnd() ? -1 : static_cast<unsigned char>(text[pos++]); }
};

std::string userPath(const char* id) {
    return std::string(zrs_getNlsPath(ZRS_USERS_ROOT)) + "/" + id;
}

void copyCut(char* dst, const char* src, size_t max) {
    const size_t n = src ? strnlen(src, max) : 0;
    if (n) memcpy(dst, src, n);
    dst[n] = '\0';
}

char* dupCut(const char* s, size_t max) {
    char* p = static_cast<char*>(malloc(max + 1));
    if (p) copyCut(p, s, max);
    return p;
}

}  // namespace

ZRUser::ZRUser(const char* userid)
    : groupList(new GList<char>), clientList(new GList<char>), managerList(new GList<char>),
      timeSet(0), DayOfWeek(0), WarnMsgSent(0), force_off_time(0), passkeyTimeChanged(0),
      isAlpha(0), bufNotes(nullptr), actual_login_time(0), newUser(0), parserError(0) {
    zruserid[0] = PermStartTime[0] = PermEndTime[0] = npager[0] = apager[0] = carrierName[0] =
        actual_client_id[0] = actual_client_host[0] = actual_group_id[0] = '\0';
    memset(passkey, 0, sizeof passkey);
    SetUserId(userid);
    const int r = UserParser();
    if (r == 0) {
        newUser = 1;
        timeSet = passkeyTimeChanged = time(nullptr);
    } else if (r < 0) {
        parserError = 1;
        secLogMsg(4, 1, 0, "Error parsing user profile: %s, File: %s, Line: %d", zruserid,
                  __FILE__, __LINE__);
    }
}

ZRUser::~ZRUser() {
    ClearAllLists();
    delete groupList;
    delete clientList;
    delete managerList;
}

int ZRUser::UserParser() {
    // A name that cannot be a file name has no profile and is never new.
    if (!zrs_validProfileName(zruserid, ZRS_NAME_USER)) return -1;
    const std::string path = userPath(zruserid);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        secLogMsg(4, 1, 0, "ZRUser::UserParser() profile %s does not exist.\n", path.c_str());
        return 0;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return -1;
    std::ostringstream all;
    all << in.rdbuf();
    return ParseText(all.str());
}

ZRUser::ZRUser(const char* userid, const std::string& text)
    : groupList(new GList<char>), clientList(new GList<char>), managerList(new GList<char>),
      timeSet(0), DayOfWeek(0), WarnMsgSent(0), force_off_time(0), passkeyTimeChanged(0),
      isAlpha(0), bufNotes(nullptr), actual_login_time(0), newUser(0), parserError(0) {
    zruserid[0] = PermStartTime[0] = PermEndTime[0] = npager[0] = apager[0] = carrierName[0] =
        actual_client_id[0] = actual_client_host[0] = actual_group_id[0] = '\0';
    memset(passkey, 0, sizeof passkey);
    SetUserId(userid);
    // The text must name the profile it is sent as: a text of another login
    // would otherwise be stored under this name with that login inside.
    if (!zrs_validProfileName(zruserid, ZRS_NAME_USER) || ParseText(text) < 0 ||
        strcmp(zruserid, userid ? userid : "") != 0)
        parserError = 1;
}

int ZRUser::ParseText(const std::string& text) {
    Reader r;
    r.text = text;

    int state = LOGINID;
    int nextToken = 0;
    std::string tok, start, end;
    int days = 0;
    auto fault = [&]() { parserError = 1; };
    // Reads one list; each entry is handed to take, which may refuse it.
    auto readList = [&](auto take) {
        for (;;) {
            r.skip();
            if (!r.token(tok) || !take(tok)) return false;
            r.skip();
            const int c = r.get();
            if (c != ',') {
                if (c >= 0) --r.pos;
                return true;
            }
        }
    };
    while (!r.hitEnd && !parserError) {
        {
            r.skip();
            if (state == NOTES && r.atEnd()) {
                state = END_OF_FILE;
                break;
            }
            if (nextToken >= 14 || !r.token(tok) || tok != kKeys[nextToken]) { fault(); break; }
            ++nextToken;
            r.skip();
            if (r.get() != '=') { fault(); break; }
        }
        switch (state) {
            case LOGINID:
                r.skip();
                if (!r.token(tok) || !zrs_validProfileName(tok.c_str(), ZRS_NAME_USER)) {
                    fault();
                    break;
                }
                SetUserId(tok.c_str());
                state = GROUP;
                break;
            case GROUP:
            case CLIENT:
            case MANAGER: {
                GList<char>* list = state == GROUP ? groupList : state == CLIENT ? clientList
                                                                                 : managerList;
                const bool ok = readList([&](const std::string& t) {
                    if (state == GROUP) {
                        if (!zrs_validProfileName(t.c_str(), ZRS_NAME_GROUP)) return false;
                        InsertGroup(t.c_str());
                    } else {
                        if (t.empty()) return false;
                        list->insert(dupCut(t.c_str(), 255));
                    }
                    return true;
                });
                if (!ok) { fault(); break; }
                state = state == GROUP ? CLIENT : state == CLIENT ? MANAGER : TIMESET;
                break;
            }
            case TIMESET:
            case PKTCHANGED: {
                r.skip();
                if (!r.token(tok) || tok.empty() || tok.size() > 18 ||
                    tok.find_first_not_of("0123456789") != std::string::npos) {
                    fault();
                    break;
                }
                const time_t t = static_cast<time_t>(strtoll(tok.c_str(), nullptr, 10));
                if (state == TIMESET) { timeSet = t; state = PASSKEY; }
                else { passkeyTimeChanged = t; state = LOGINSTART; }
                break;
            }
            case PASSKEY:
                if (r.text.size() - r.pos < 8) { fault(); break; }
                memcpy(passkey, r.text.data() + r.pos, 8);
                r.pos += 8;
                state = PKTCHANGED;
                break;
            case LOGINSTART:
            case LOGINEND:
                r.skip();
                if (!r.token(tok) || tok.size() > 5) { fault(); break; }
                (state == LOGINSTART ? start : end) = tok;
                state = state == LOGINSTART ? LOGINEND : LOGINDAYS;
                break;
            case LOGINDAYS: {
                const bool ok = readList([&](const std::string& t) {
                    if (t == "NONE") days = 0;
                    for (int i = 0; i < 7; ++i)
                        if (t == kDays[i]) days |= kDayBits[i];
                    return true;
                });
                if (!ok) { fault(); break; }
                setPermissibleTime(start.c_str(), end.c_str(), days);
                state = PAGER_NUMERIC_NUMBER;
                break;
            }
            case PAGER_NUMERIC_NUMBER:
            case PAGER_ALPHANUM_NUMBER:
            case PAGER_CARRIER_NAME: {
                r.skip();
                if (!r.token(tok)) { fault(); break; }
                const bool none = tok == "NONE";
                const char* v = none ? "" : tok.c_str();
                if (state == PAGER_CARRIER_NAME) {
                    setPagerCarrierName(v);
                    state = NOTES;
                } else {
                    isAlpha = none ? 0 : 1;
                    if (state == PAGER_NUMERIC_NUMBER) setNumericPagerId(v);
                    else setAlphNumPagerId(v);
                    ++state;
                }
                break;
            }
            case NOTES:
                InsertNote("");
                InsertNote(r.text.c_str() + r.pos);
                r.pos = r.text.size();
                r.hitEnd = true;
                state = END_OF_FILE;
                break;
            default:
                r.hitEnd = true;
                break;
        }
    }
    return parserError ? -1 : 1;
}

int ZRUser::SaveUserProfile() {
    if (!zrs_validProfileName(zruserid, ZRS_NAME_USER)) return 0;
    timeSet = time(nullptr);
    const std::string out = ProfileText(true);
    const std::string dir = zrs_getNlsPath(ZRS_USERS_ROOT);
    if (!zrs_makeProfileDir(dir.c_str()) ||
        !zrs_rewriteFile(userPath(zruserid).c_str(), out, 0600)) {
        secLogMsg(4, 1, 0, " Cannot open user profile %s, File: %s, Line: %d", zruserid,
                  __FILE__, __LINE__);
        return 0;
    }
    return 1;
}

std::string ZRUser::ProfileText(bool withPasskey) const {
    std::string out;
    char line[600];
    const time_t stamp = timeSet;
    snprintf(line, sizeof line, "# %s: %s %s\n", zruserid,
             _zrsecMsg(1, 12, "Profile updated on"), ctime(&stamp));
    out += line;
    out += "LOGIN_ID = ";
    out += zruserid;
    out += "\n";
    auto list = [&](const char* key, GList<char>* l) {
        out += key;
        l->reset();
        bool first = true;
        for (char* n; (n = (*l)++) != nullptr; first = false) {
            if (!first) out += ",";
            out += " ";
            out += n;
        }
        out += "\n";
    };
    list("GROUP_LIST =", groupList);
    list("CLIENT_LIST =", clientList);
    list("MANAGER_LIST =", managerList);
    out += "TIME_SET = " + std::to_string(static_cast<long long>(timeSet)) + "\n";
    out += "PASSKEY =";
    // Eight bytes all the same, so that the text still parses.
    if (withPasskey) out.append(reinterpret_cast<const char*>(passkey), 8);
    else out.append(8, 'x');
    out += "\n";
    out += "PASSKEY_TIME_CHANGED = " +
           std::to_string(static_cast<long long>(passkeyTimeChanged)) + "\n";
    out += std::string("LOGIN_START_TIME = ") + PermStartTime + "\n";
    out += std::string("LOGIN_END_TIME = ") + PermEndTime + "\n";
    std::string days;
    for (int i = 0; i < 7; ++i)
        if (DayOfWeek & kDayBits[i]) days += std::string(kDays[i]) + ",";
    if (days.empty()) days = "NONE,";
    days.pop_back();
    out += "LOGIN_DAYS_OF_WEEK = " + days + "\n";
    const char* none = _zrsecMsg(1, 13, "NONE");
    out += std::string("PAGER_NUMERIC_NUMBER = ") + (*npager ? npager : none) + "\n";
    out += std::string("PAGER_ALPHANUM_NUMBER = ") + (*apager ? apager : none) + "\n";
    out += std::string("PAGER_CARRIER_NAME = ") + (*carrierName ? carrierName : none) + "\n";
    if (bufNotes) out += std::string("NOTES =") + bufNotes;
    return out;
}

int ZRUser::DeleteUser() {
    if (!zrs_validProfileName(zruserid, ZRS_NAME_USER)) return -1;
    return unlink(userPath(zruserid).c_str());
}

void ZRUser::InsertGroup(const char* name) { groupList->insert(dupCut(name, 8)); }
void ZRUser::InsertClient(const char* name) { clientList->insert(dupCut(name, 255)); }
void ZRUser::InsertManager(const char* name) { managerList->insert(dupCut(name, 255)); }
char* ZRUser::GetFirstGroup() { groupList->reset(); return (*groupList)++; }
char* ZRUser::GetFirstClient() { clientList->reset(); return (*clientList)++; }
char* ZRUser::GetFirstManager() { managerList->reset(); return (*managerList)++; }

void ZRUser::SetTimeSet(const char* t) { timeSet = t ? strtol(t, nullptr, 10) : 0; }

void ZRUser::AdminCopyPassKey(const ZRUser& from) {
    memcpy(passkey, from.passkey, sizeof passkey);
    passkeyTimeChanged = from.passkeyTimeChanged;
}

void ZRUser::AdminSetPassKey(const char* password) {
    unsigned char digest[16];
    zrs_secmd5_digest(reinterpret_cast<const unsigned char*>(password ? password : ""),
                      password ? static_cast<unsigned int>(strlen(password)) : 0, digest);
    memcpy(passkey, digest, 8);
}

void ZRUser::setPermissibleTime(const char* start, const char* end, int days) {
    copyCut(PermStartTime, start, 5);
    copyCut(PermEndTime, end, 5);
    DayOfWeek = days;
}

void ZRUser::setNumericPagerId(const char* s) { copyCut(npager, s, 14); }
void ZRUser::setAlphNumPagerId(const char* s) { copyCut(apager, s, 14); }
void ZRUser::setPagerCarrierName(const char* s) { copyCut(carrierName, s, 25); }

void ZRUser::InsertNote(const char* text) {
    if (!bufNotes) {
        bufNotes = static_cast<char*>(calloc(4096, 1));
        if (!bufNotes) return;
    }
    if (!text) return;
    const size_t have = strlen(bufNotes);
    const size_t n = strnlen(text, 4095 - have);
    memcpy(bufNotes + have, text, n);
    bufNotes[have + n] = '\0';
}

void ZRUser::SetUserId(const char* id) { copyCut(zruserid, id, 8); }

void ZRUser::ClearList(GList<char>* list) {
    list->reset();
    for (char* n; (n = (*list)++) != nullptr;) free(n);
    while (!list->isEmpty()) list->remove((*list)[0]);
}

int ZRUser::RemoveFromList(GList<char>* list, const char* name) {
    list->reset();
    for (char* n; (n = (*list)++) != nullptr;) {
        if (name && !strcmp(n, name)) {
            list->remove(n);
            free(n);
            return 1;
        }
    }
    return 0;
}

void ZRUser::ClearAllLists() {
    ClearList(groupList);
    ClearList(clientList);
    ClearList(managerList);
    free(bufNotes);
    bufNotes = nullptr;
}

int searchTokens(GList<char>* list, const char* text) {
    list->reset();
    for (char* n; (n = (*list)++) != nullptr;)
        if (text && !strcmp(n, text)) return 0;
    return -1;
}

int ZRUser::verifyClient(const char* host) {
    return searchTokens(clientList, host) == 0 || searchTokens(clientList, "*") == 0 ? 0 : 29;
}
int ZRUser::verifyManager(const char* server) {
    return searchTokens(managerList, server) == 0 || searchTokens(managerList, "*") == 0 ? 0
                                                                                        : 76;
}
int ZRUser::verifyPasskey(const unsigned char key[8]) const {
    // A profile that did not read whole has no passkey to compare with.
    if (parserError || newUser) return 37;
    return memcmp(key, passkey, 8) == 0 ? 0 : 37;
}
int ZRUser::setPasskey(const ZRSLogInfo& info) {
    if (strcmp(info.zrlogin, zruserid)) return 46;
    memcpy(passkey, info.passkey, 8);
    return 0;
}
int ZRUser::getPasskey(const ZRSLogInfo& info, unsigned char key[8]) const {
    if (strcmp(info.zrlogin, zruserid)) return 46;
    memcpy(key, passkey, 8);
    return 0;
}
int ZRUser::setLoginValues(const ZRSLogInfo& info) {
    copyCut(actual_client_id, info.client_id, 8);
    copyCut(actual_client_host, info.client_host, 264);
    copyCut(actual_group_id, info.zrgroup, 8);
    actual_login_time = time(nullptr);
    return 0;
}

int zrs_ChgUserfilePasskey(const ZRSLogInfo& info) {
    if (!zrs_validProfileName(info.zrlogin, ZRS_NAME_USER)) return 44;
    const std::string path = userPath(info.zrlogin);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return 44;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        secLogMsg(4, 1, 0, "zrs_ChgUserfilePasskey: Could not open userfile %s.\n", path.c_str());
        return 47;
    }
    std::ostringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    // The keyword at the start of a line; "PASSKEY_TIME_CHANGED" and the
    // passkey bytes themselves must not be taken for it.
    size_t at = std::string::npos;
    for (size_t p = 0; p < text.size();) {
        if (text.compare(p, 7, "PASSKEY") == 0 && p + 7 < text.size() &&
            (text[p + 7] == ' ' || text[p + 7] == '=')) {
            at = p;
            break;
        }
        const size_t nl = text.find('\n', p);
        if (nl == std::string::npos) break;
        p = nl + 1;
    }
    if (at == std::string::npos) return 43;
    const size_t eq = text.find('=', at);
    if (eq == std::string::npos) return 0;
    if (text.size() - eq - 1 < 8) return 43;
    memcpy(&text[eq + 1], info.passkey, 8);
    if (!zrs_rewriteFile(path.c_str(), text, 0600)) {
        secLogMsg(4, 1, 0, "zrs_ChgUserfilePasskey: Could not update userfile %s.\n",
                  path.c_str());
        return 45;
    }
    return 0;
}
