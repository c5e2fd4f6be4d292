#include "SettingsSteps.h"

#include <cstdio>

#include "ProfileLines.h"
#include "zrsdaemon.h"
#include "zrsprofiles.h"
#include "zrstransport.h"

namespace zrsadmin {

namespace {

const char* msg(int n, const char* text) { return adminText(n, text); }
const char* kSeparator = "---";

// Whether this program holds the daemon's update lock, which refuses every
// log-on at the station while it is held: each way out of the program lets
// it go (releaseUpdateLock).
bool updateLockHeld = false;

// Locks (33): the daemon's status.
int takeUpdateLock() {
    const int rc = zrs_refreshContext(33);
    if (rc == 0) updateLockHeld = true;
    return rc;
}

// Unlocks (34): the daemon's status. The lock counts as gone whatever the
// answer: the daemon may already have let it go at its deadline.
int giveUpdateLock() {
    updateLockHeld = false;
    return zrs_refreshContext(34);
}

std::string unexpected(int code) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s - Code:%d", msg(36, "Unexpected Server Message."), code);
    return buf;
}

}  // namespace

Settings readSettings(int* status) {
    Settings s;
    const int rc = zrs_adminReadSettings(s.text);
    if (status) *status = rc;
    s.read = rc == 0;
    if (rc != 0) s.text = "SECURITY_LEVEL_FLAG = OFF\n";
    ZRSContext c(s.text);
    s.level = c.get_sec_level();
    s.testId = c.getTestID();
    s.testHost = c.getTestHost();
    s.serverName = c.getZRSecServerName();
    s.lastUpdate = c.getLastTimeUpdated();
    s.distribution = c.getDistributionServerFlag() != 0;
    s.promptForLogin = c.getPromptForLogin() != 0;
    s.auditMask = c.retrieve_audit_mask();
    s.logName = c.retrieve_audit_logname();
    s.tempDir = c.get_auditlog_altdir() ? c.get_auditlog_altdir() : "";
    s.files = c.retrieve_audit_spfile();
    s.size = c.retrieve_audit_spsize();
    return s;
}

namespace {

// The text to write: the daemon's, with the form's values in it.
std::string composed(const Settings& s) {
    ZRSContext c(s.text);
    c.set_sec_level(s.level);
    c.setTestID(s.testId.c_str());
    c.setTestHost(s.testHost.c_str());
    c.setDistributionServerFlag(s.distribution ? 1 : 0);
    c.setPromptForLogin(s.promptForLogin ? 1 : 0);
    c.init_audit_mask(s.auditMask);
    c.set_audit_logname(s.logName.c_str());
    c.set_audit_spfile(s.files);
    c.set_audit_spsize(s.size);
    c.set_auditlog_altdir(s.tempDir.c_str());
    return c.SaveText();
}

}  // namespace

Lines openingLines(int level, bool configRead) {
    Lines out;
    if (!configRead) {
        out.push_back(msg(37, "ERROR: File sec.conf not found."));
        out.push_back(kSeparator);
        secLogMsg(4, 4, 37, "%s\n", msg(37, "ERROR: File sec.conf not found."));
    }
    // Without the daemon nothing can be written at all.
    const char* nothing = msg(41, "No changes are made to sec.conf file");
    switch (level) {
        case 22:
            out.insert(out.end(), {msg(24, "MESSAGE:"), msg(25, "Security Server Level is ON")});
            break;
        case 23:
        case 24:
            out.insert(out.end(), {msg(24, "MESSAGE:"), msg(26, "Security Server Level is NOT ON")});
            break;
        case 4:
            out.insert(out.end(), {msg(23, "WARNING:"), msg(27, "Cannot Connect to Security Server."), nothing});
            break;
        case 6:
            out.insert(out.end(), {msg(23, "WARNING:"), msg(28, "Lost Connection With Security Server."), nothing});
            break;
        default:
            out.insert(out.end(), {msg(22, "ERROR:"), msg(36, "Unexpected Server Message."), nothing});
            break;
    }
    out.push_back(kSeparator);
    return out;
}

bool saveSettings(const Settings& settings, Lines& lines) {
    std::string refused;
    const int rc = zrs_adminWriteSettings(composed(settings), &refused);
    if (rc != 0) {
        lines.push_back(msg(39, "ERROR: File sec.conf cannot be saved."));
        secLogMsg(4, 4, 39, "%s %d %s\n", msg(39, "ERROR: File sec.conf cannot be saved."), rc, refused.c_str());
        return false;
    }
    lines.push_back(msg(38, "MESSAGE: File sec.conf was successfully saved."));
    return true;
}

bool applyAudit(const Settings& settings, int level, Lines& lines) {
    if (!saveSettings(settings, lines)) {
        lines.push_back(kSeparator);
        return false;
    }
    if (level == 22) {
        const int rc = takeUpdateLock();
        if (rc == 62) {
            lines.insert(lines.end(), {msg(35, "WARNING: There are Users Logged In."), kSeparator});
            return false;
        }
        if (rc != 0) {
            lines.insert(lines.end(), {msg(22, "ERROR:"), unexpected(rc), kSeparator});
            secLogMsg(4, 4, 36, "%s\n", unexpected(rc).c_str());
            return false;
        }
        lines.insert(lines.end(), {msg(32, "MESSAGE: Server Locked"), kSeparator});
    }
    const int reread = zrs_refreshContext(35);
    if (reread == 0) {
        lines.push_back(msg(34, "MESSAGE: Server Refreshed"));
    } else {
        secLogMsg(4, 4, 36, "%s - Code: %d\n", msg(36, "Unexpected Server Message."), reread);
        lines.push_back(msg(36, "Unexpected Server Message."));
    }
    if (updateLockHeld) giveUpdateLock();
    return reread == 0;
}

bool lockForLevel(Lines& lines) {
    const int rc = takeUpdateLock();
    if (rc == 62) {
        lines.insert(lines.end(), {msg(35, "WARNING: There are Users Logged In."), kSeparator});
        return false;
    }
    if (rc != 0) {
        lines.insert(lines.end(), {msg(22, "ERROR:"), unexpected(rc), kSeparator});
        secLogMsg(4, 4, 36, "%s\n", unexpected(rc).c_str());
        return false;
    }
    lines.insert(lines.end(), {msg(32, "MESSAGE: Server Locked"), kSeparator});
    return true;
}

void refreshAndUnlock(Lines& lines) {
    const int rc = zrs_refreshContext(35);
    if (rc == 0) {
        lines.push_back(msg(34, "MESSAGE: Server Refreshed"));
    } else {
        lines.push_back(msg(36, "Unexpected Server Message."));
        secLogMsg(4, 4, 36, "%s - Code: %d\n", msg(36, "Unexpected Server Message."), rc);
    }
    giveUpdateLock();
}

void unlock(Lines& lines) {
    if (giveUpdateLock() == 0) lines.push_back(msg(33, "MESSAGE: Server Unlocked"));
}

void releaseUpdateLock() {
    if (updateLockHeld) giveUpdateLock();
}

int daemonLevel() { return zrs_isSecOn(); }

bool loginPromptApplies() {
    authproto = zrs_retrieveAuthProtocol();
    return authproto == THREEPP;
}

std::string sessionLogin() { return sec_loginfo ? sec_loginfo->zrlogin : ""; }

void reloadLibrarySettings() {
    if (!sec_context) return;
    delete sec_context;
    sec_context = new ZRSContext(readSettings().text);
}

void logSecurity(const std::string& line) { secLogMsg(4, 4, 0, "%s\n", line.c_str()); }

int levelOfName(const std::string& name) { return name == "ON" ? 22 : name == "TESTMODE" ? 24 : 23; }

std::string nameOfLevel(int level) {
    return level == 22 ? msg(19, "ON") : level == 24 ? msg(21, "TESTMODE") : msg(20, "OFF");
}

}  // namespace zrsadmin
