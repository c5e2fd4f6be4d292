// The security settings (sec.conf): read at start and after a reload by the
// daemon, edited and saved by the administration.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "zrsec.h"

namespace {

// Audit files stay with the rest of the security service's state, not in a
// directory every user can write.
const char kDefaultAuditLog[] = ZRS_AUDIT_DEFAULT_LOGNAME;
const char kDefaultAuditAltDir[] = ZRS_AUDIT_DEFAULT_ALTDIR;
const char kNotDefined[] = "<not defined>";

// Stores s when it fits the width; a longer value is refused whole, since a
// cut test user or host would name somebody else.
void setText(char* dst, size_t width, const char* s) {
    if (s && strlen(s) < width) memcpy(dst, s, strlen(s) + 1);
}

std::vector<std::string> words(const char* value, const char* delims) {
    std::vector<std::string> out;
    std::string w;
    for (const char* p = value;; ++p) {
        if (!*p || strchr(delims, *p)) {
            if (!w.empty()) out.push_back(w);
            w.clear();
            if (!*p) break;
        } else {
            w += *p;
        }
    }
    return out;
}

// A positive decimal number, or 0 when the word is none.
int positive(const std::string& w) {
    if (w.empty() || w.size() > 9 || w.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return atoi(w.c_str());
}

const char* levelWord(int level) {
    switch (level) {
        case ZRS_SEC_ON: return _zrsecMsg(1, 14, "ON");
        case ZRS_SEC_OFF: return _zrsecMsg(1, 15, "OFF");
        case ZRS_SEC_TESTMODE: return _zrsecMsg(1, 16, "TESTMODE");
        default: return "";
    }
}
const char* yesNo(int v) { return v ? _zrsecMsg(1, 17, "YES") : _zrsecMsg(1, 18, "NO"); }

}  // namespace

void get_fpath(char* out, size_t outsize, const char* name) {
    if (!out || outsize == 0) return;
    snprintf(out, outsize, "%s%s", name && *name == '/' ? "" : "/", name ? name : "");
}

ZRSContext::ZRSContext(int auth_type)
    : file_flag(0), security_level_flag(ZRS_SEC_OFF), security_audit_mask(-1),
      security_audit_cursize(0), security_audit_numlog(0), security_audit_spfile(3),
      security_audit_spsize(30), login_retry_limit(3), zrcc_distrib_flag(0),
      prompt_for_login(1), WakeUpTime(0), last_time_updated(0), auditlog_altdir(strdup(kDefaultAuditAltDir)) {
    strcpy(audit_logname, kDefaultAuditLog);
    strcpy(zrsec_server_name, kNotDefined);
    testmode_machine[0] = testmode_userid[0] = '\0';
    if (auth_type == PROCESS_t) {
        // Filled from the daemon's answer to the security-on request.
        strcpy(testmode_machine, " ");
        strcpy(testmode_userid, " ");
        return;
    }
    // The file names no level when missing or silent: fail closed.
    security_level_flag = ZRS_SEC_ON;
    auditInfoRead_ = zrs_readAuditInfoX(this) == 0;
    readFile();
}

ZRSContext::ZRSContext(const std::string& text)
    : checking_(true), file_flag(1), security_level_flag(-1), security_audit_mask(-1),
      security_audit_cursize(0), security_audit_numlog(0), security_audit_spfile(3),
      security_audit_spsize(30), login_retry_limit(3), zrcc_distrib_flag(0),
      prompt_for_login(1), WakeUpTime(0), last_time_updated(0), auditlog_altdir(strdup(kDefaultAuditAltDir)) {
    strcpy(audit_logname, kDefaultAuditLog);
    strcpy(zrsec_server_name, kNotDefined);
    testmode_machine[0] = testmode_userid[0] = '\0';
    readText(text);
    // A text that names no level would leave the station's security open
    // to whatever the daemon assumes.
    if (security_level_flag < 0) {
        refuse("SECURITY_LEVEL_FLAG");
        security_level_flag = ZRS_SEC_ON;
    }
}

void ZRSContext::refuse(const char* key) {
    for (const std::string& k : refused_)
        if (k == key) return;
    refused_.emplace_back(key);
}

ZRSContext::~ZRSContext() {
    free(auditlog_altdir);
    while (!auditlogListX.isEmpty()) {
        Auditlog* a = auditlogListX[0];
        auditlogListX.remove(a);
        free(a->logname);
        delete a;
    }
}

void ZRSContext::readFile() {
    FILE* f = fopen(ZRS_SEC_CONF, "r");
    if (!f) {
        if (security_verbose) fprintf(stderr, "Security configuration file could not be opened\n");
        return;
    }
    file_flag = 1;
    std::string text;
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
    fclose(f);
    readText(text);
}

void ZRSContext::readText(const std::string& text) {
    static const char* const kKeys[] = {
        "SECURITY_LEVEL_FLAG", "AUDITLOG_MASK",      "AUDITLOG_NAME",     "AUDITLOG_SIZE",
        "AUDITLOG_NUM_FILE",   "LOGIN_RETRY_LIMIT",  "TEST_MODE_ID",      "TEST_MODE_HOSTNAME",
        "ZRSEC_SERVER_NAME",   "LAST_TIME_UPDATED",  "ZRCC_DISTRIBUTION_FLAG",
        "PROMPT_FOR_LOGIN",    "AUDITLOG_TMPDIR"};
    // The widths the administration may give (the fields hold one more);
    // the audit log's path is checked with its leading "/".
    const size_t kWidth[] = {0, 0, 0, 0, 0, 0, 8, 264, 8, 0, 0, 0, 255};
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        // Lines as the file was always read: 511 characters at most.
        std::string whole = text.substr(at, end - at + (end < text.size() ? 1 : 0));
        at = end + 1;
        if (whole.size() > 511) whole.resize(511);
        const char* line = whole.c_str();
        if (!line[0] || line[0] == '#' || !strcmp(line, "\n")) continue;
        int key = -1;
        for (int k = 0; k < 13 && key < 0; ++k)
            if (strstr(line, kKeys[k])) key = k;
        const char* eq = strchr(line, '=');
        if (key < 0 || !eq || !eq[1]) continue;
        const char* delims = key == 2 ? " \n" : key == 7 ? " \t\n" : " .,?\"\n\t";
        const std::vector<std::string> w = words(eq + 1, delims);
        if (w.empty()) continue;
        if (checking_ && kWidth[key] && w[0].size() > kWidth[key]) refuse(kKeys[key]);
        switch (key) {
            case 0:
                for (const std::string& s : w) {
                    if (s == "OFF") security_level_flag = ZRS_SEC_OFF;
                    else if (s == "ON") security_level_flag = ZRS_SEC_ON;
                    else if (s == "TESTMODE") security_level_flag = ZRS_SEC_TESTMODE;
                    else if (checking_) refuse(kKeys[key]);
                }
                break;
            case 1:
                security_audit_mask = 0;
                for (const std::string& s : w) {
                    if (s == "ALL") { security_audit_mask = -1; break; }
                    if (s == "OFF") { security_audit_mask = 0; break; }
                    if (s == "LOGIN") security_audit_mask |= AUDIT_LOGIN;
                    else if (s == "FACCESS") security_audit_mask |= AUDIT_FACCESS;
                    else if (s == "AGENTSET") security_audit_mask |= AUDIT_AGENTSET;
                    else if (s == "CONFIG") security_audit_mask |= AUDIT_CONFIG;
                }
                break;
            case 2: {
                char path[600];
                get_fpath(path, sizeof path, w[0].c_str());
                const char* named = strlen(path) < 49 ? path : kDefaultAuditLog;
                if (checking_ && strlen(path) >= 49) refuse(kKeys[key]);
                if (auditInfoRead_ && strcmp(named, audit_logname) != 0) {
                    // The administrator chose another file: what was written
                    // so far becomes an archive, where it lies.
                    struct stat cur;
                    if (stat(audit_logname, &cur) == 0) {
                        Auditlog* a = new Auditlog;
                        a->logname = strdup(audit_logname);
                        a->fsize = security_audit_cursize;
                        if (a->logname) auditlogListX.insert(a);
                        else delete a;
                    }
                    security_audit_cursize = 0;
                }
                setText(audit_logname, sizeof audit_logname, named);
                break;
            }
            case 3:
            case 4:
            case 5: {
                const int n = positive(w[0]);
                int& field = key == 3 ? security_audit_spsize
                             : key == 4 ? security_audit_spfile : login_retry_limit;
                if (n > 0) field = n;
                else if (checking_) refuse(kKeys[key]);
                break;
            }
            case 6: setText(testmode_userid, sizeof testmode_userid, w[0].c_str()); break;
            case 7: setText(testmode_machine, sizeof testmode_machine, w[0].c_str()); break;
            case 8:
                // The marker of no server name is read back whole, not as a
                // name made of its first word.
                if (w.size() == 2 && w[0] + " " + w[1] == kNotDefined) strcpy(zrsec_server_name, kNotDefined);
                else setText(zrsec_server_name, 9, w[0].c_str());
                break;
            case 9: last_time_updated = static_cast<time_t>(strtoll(w[0].c_str(), nullptr, 10)); break;
            case 10:
            case 11: {
                int& field = key == 10 ? zrcc_distrib_flag : prompt_for_login;
                for (const std::string& s : w) field = s == "YES" ? 1 : 0;
                break;
            }
            case 12: {
                char path[600];
                get_fpath(path, sizeof path, w[0].c_str());
                struct stat st;
                if (checking_) {
                    set_auditlog_altdir(path);
                } else if (stat(path, &st) != 0) {
                    make_auditlog_altdir(path);
                } else if (!S_ISDIR(st.st_mode)) {
                    secLogMsg(4, 1, 0, "%s is not a directory !\n", w[0].c_str());
                } else if (!(st.st_mode & S_IRWXU)) {
                    secLogMsg(4, 1, 0, "Cannot access the directory %s!\n", path);
                } else {
                    set_auditlog_altdir(path);
                }
                break;
            }
        }
    }
}


int ZRSContext::make_auditlog_altdir(const char* path) {
    if (!path || *path != '/') return 0;
    std::vector<std::string> made;
    const std::string p = path;
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i != p.size() && p[i] != '/') continue;
        const std::string part = p.substr(0, i);
        if (mkdir(part.c_str(), 0700) == 0) {
            made.push_back(part);
        } else if (errno != EEXIST) {
            secLogMsg(4, 1, 0, "Unable to create audit log temporary dir %s.\n", path);
            for (auto it = made.rbegin(); it != made.rend(); ++it) rmdir(it->c_str());
            return 0;
        }
    }
    char* copy = strdup(path);
    if (!copy) {
        for (auto it = made.rbegin(); it != made.rend(); ++it) rmdir(it->c_str());
        secLogMsg(4, 1, 0, "Unable to create the specified temporary audit log dir %s.\n", path);
        return 0;
    }
    free(auditlog_altdir);
    auditlog_altdir = copy;
    return 1;
}

void ZRSContext::set_auditlog_altdir(const char* dir) {
    char* copy = dir ? strdup(dir) : nullptr;
    if (!copy) {
        secLogMsg(4, 1, 0,
                  "Unable to allocate storage for the specified temporary audit log dir %s.\n",
                  dir ? dir : "");
        return;
    }
    free(auditlog_altdir);
    auditlog_altdir = copy;
}

int ZRSContext::set_audit_logname(const char* name) {
    if (!name) {
        secLogMsg(4, 1, 0, "pLogname is NULL\n");
        return 0;
    }
    if (strlen(name) > 50) return 0;
    strcpy(audit_logname, name);
    return 1;
}

void ZRSContext::setTestID(const char* id) { setText(testmode_userid, sizeof testmode_userid, id); }
void ZRSContext::setTestHost(const char* host) {
    setText(testmode_machine, sizeof testmode_machine, host);
}

int ZRSContext::verifyTestMode(const char* login, const char* host) const {
    if (security_level_flag != ZRS_SEC_TESTMODE) return 58;
    return login && host && !strcmp(login, testmode_userid) && !strcmp(host, testmode_machine)
               ? 59
               : 60;
}

int ZRSContext::Save() {
    const std::string out = SaveText();
    std::string dir = ZRS_SEC_CONF;
    dir.resize(dir.rfind('/'));
    if (!zrs_makeProfileDir(dir.c_str()) || !zrs_rewriteFile(ZRS_SEC_CONF, out, 0640)) {
        secLogMsg(4, 1, 0, "Cannot open file: %s, File: %s, Line: %d", ZRS_SEC_CONF, __FILE__,
                  __LINE__);
        return 0;
    }
    return 1;
}

std::string ZRSContext::SaveText() {
    const std::string rule = std::string(59, '#') + "\n";
    const std::string empty = zrs_bannerLine("");
    auto framed = [](const char* text) {
        // The title lines stand eight blanks in, as they always have.
        std::string s = std::string("#        ") + text;
        s.resize(58, ' ');
        return s + "#\n";
    };
    std::string out = rule + empty + framed("File for Zorvane/Axel Security System") + empty +
                      framed("sec.conf : security configuration file") + empty +
                      framed("Written by the security administration;") +
                      framed("edit with care, the daemon reads it on reload.") + empty + rule +
                      "\n";
    last_time_updated = time(nullptr);
    std::string mask;
    if (security_audit_mask == -1) {
        mask = "ALL";
    } else if (security_audit_mask == 0) {
        mask = "OFF";
    } else {
        const struct { int bit; const char* name; } order[] = {
            {AUDIT_CONFIG, "CONFIG"}, {AUDIT_FACCESS, "FACCESS"}, {AUDIT_LOGIN, "LOGIN"},
            {AUDIT_AGENTSET, "AGENTSET"}};
        for (const auto& o : order)
            if (security_audit_mask & o.bit) mask += std::string(mask.empty() ? "" : ",") + o.name;
    }
    auto line = [&](const char* key, const std::string& value) {
        out += std::string(key) + " = " + value + "\n";
    };
    line("ZRSEC_SERVER_NAME", zrsec_server_name);
    line("LAST_TIME_UPDATED", std::to_string(static_cast<long long>(last_time_updated)));
    line("SECURITY_LEVEL_FLAG", levelWord(security_level_flag));
    line("PROMPT_FOR_LOGIN", yesNo(prompt_for_login));
    line("ZRCC_DISTRIBUTION_FLAG", yesNo(zrcc_distrib_flag));
    line("AUDITLOG_MASK", mask);
    line("AUDITLOG_NAME", audit_logname);
    line("AUDITLOG_SIZE", std::to_string(security_audit_spsize));
    line("AUDITLOG_NUM_FILE", std::to_string(security_audit_spfile));
    line("AUDITLOG_TMPDIR", auditlog_altdir ? auditlog_altdir : "");
    line("LOGIN_RETRY_LIMIT", std::to_string(login_retry_limit));
    line("TEST_MODE_ID", testmode_userid);
    line("TEST_MODE_HOSTNAME", testmode_machine);
    return out;
}

void ZRSContext::dumpData(const char* prefix) { zrs_dumpSettings(this, prefix); }
