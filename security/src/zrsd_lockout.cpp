// The daemon's count of failed logins per user and the lock it puts on a
// user at the retry limit, kept in a file of root's alone so that a restart
// of the daemon lifts no lock: /usr/QZ/security/conf/lockout, one user a line
// ("<login> <failures in a row> <time of the last, in seconds>"), read at
// start-up and replaced whole (a temporary file and a rename in the root's
// directory) whenever the count changes. A file or directory that anybody
// but root could have changed, or a link in its place, is not believed.
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>

#include "zrsdaemon.h"
#include "zrstransport.h"

int zrsd_loginLockoutSeconds = 900;

namespace {

const char* const kLockoutDir = "/usr/QZ/security/conf";
const char* const kLockoutFile = "/usr/QZ/security/conf/lockout";
// Far more than the users of a station; a larger file is no file of ours.
const size_t kLockoutFileMax = 4u << 20;

struct Failures {
    int count;
    time_t last;
};

std::map<std::string, Failures>& failures() {
    static auto* table = new std::map<std::string, Failures>;   // reachable to the end
    return *table;
}

int retryLimit() { return sec_context ? sec_context->get_login_retry_limit() : 3; }

void save() {
    if (!zrsd_rootsDirectory(kLockoutDir)) {
        secLogMsg(4, 1, 0, "Failed logins not kept: %s is not a directory of root's alone.\n", kLockoutDir);
        return;
    }
    std::string text;
    for (const auto& [login, f] : failures()) {
        // A name that no profile can have locks nobody, and could not be
        // told from the line's other fields.
        if (!zrs_validProfileName(login.c_str(), ZRS_NAME_USER)) continue;
        text += login + " " + std::to_string(f.count) + " " + std::to_string(static_cast<long long>(f.last)) + "\n";
    }
    if (!zrsd_rewriteRootFile(kLockoutFile, text))
        secLogMsg(4, 1, 0, "Failed logins could not be written to %s.\n", kLockoutFile);
}

}  // namespace

void zrsd_loadFailedLogins() {
    failures().clear();
    std::string text;
    const int rc = zrsd_readRootFile(kLockoutFile, 077, kLockoutFileMax, text);
    if (rc == 1) return;   // nobody has failed yet
    if (rc != 0) {
        secLogMsg(4, 1, 0, "%s is not a file of root's alone; no earlier failed login is kept.\n", kLockoutFile);
        return;
    }
    const time_t now = time(nullptr);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string login;
        long long count = 0, last = 0;
        if (!(words >> login >> count >> last) || count <= 0 || count > 1000000 ||
            !zrs_validProfileName(login.c_str(), ZRS_NAME_USER))
            continue;
        if (now - static_cast<time_t>(last) >= zrsd_loginLockoutSeconds) continue;
        failures()[login] = Failures{static_cast<int>(count), static_cast<time_t>(last)};
    }
}

bool zrsd_loginLockedOut(const char* login, time_t now) {
    const int limit = retryLimit();
    if (limit <= 0 || !login) return false;
    auto it = failures().find(login);
    if (it == failures().end()) return false;
    if (now - it->second.last >= zrsd_loginLockoutSeconds) {
        failures().erase(it);
        save();
        return false;
    }
    return it->second.count >= limit;
}

void zrsd_countFailedLogin(const char* login, time_t now) {
    if (!login) return;
    Failures& f = failures()[login];
    ++f.count;
    f.last = now;
    save();
    if (retryLimit() > 0 && f.count == retryLimit())
        secLogMsg(2, 1, 0, "Login retry limit reached for user %s.\n", login);
}

void zrsd_loginSucceeded(const char* login) {
    if (login && failures().erase(login) != 0) save();
}

int zrsd_failedLogins(const char* login) {
    if (!login) return 0;
    auto it = failures().find(login);
    return it == failures().end() ? 0 : it->second.count;
}

void zrsd_clearFailedLogins() {
    if (failures().empty()) return;
    failures().clear();
    save();
}
