// The steps by which Global Settings and the audit configuration change
// sec.conf. The program never writes the file: the security daemon reads it
// out and writes the text the program composes, checks every value, and
// records the change under the administrator's session. Each step gives the
// status lines the forms show in their "Messages:" area.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace zrsadmin {

using Lines = std::vector<std::string>;

// What the forms show and change of sec.conf; the rest of the daemon's text
// is kept as it came and written back.
struct Settings {
    std::string text;          // as the daemon read it out
    bool read = false;         // false: the defaults, the daemon gave nothing
    int level = 23;
    std::string testId, testHost, serverName;
    time_t lastUpdate = 0;
    bool distribution = false, promptForLogin = true;
    int auditMask = -1;
    std::string logName, tempDir;
    int files = 3, size = 30;
};

// The settings as the daemon has them, with its status in *status.
Settings readSettings(int* status = nullptr);

// The lines the settings form opens with, by the daemon's level (22, 23, 24
// or the connection's status) and whether the settings were read.
Lines openingLines(int level, bool configRead);

// Writes the context through the daemon: "MESSAGE: File sec.conf was
// successfully saved." or "ERROR: File sec.conf cannot be saved."; true when
// saved.
bool saveSettings(const Settings& settings, Lines& lines);

// The audit configuration's Apply once its fields are in the context: save,
// then lock (only while the level is ON), re-read and unlock. True when the
// form may close.
bool applyAudit(const Settings& settings, int level, Lines& lines);

// Locks the daemon before the level dialog opens; true when it is locked.
bool lockForLevel(Lines& lines);
// Re-read (35) and unlock (34) after a level change.
void refreshAndUnlock(Lines& lines);
// Unlock alone, with "MESSAGE: Server Unlocked" when the daemon agrees.
void unlock(Lines& lines);
// Unlocks when this program holds the lock, else nothing: for every way
// the program or the level dialog can end.
void releaseUpdateLock();

// The daemon's level for this process now (zrs_isSecOn).
int daemonLevel();
// Whether the station's protocol lets users be prompted for a login.
bool loginPromptApplies();
// The login of the process's session, "" without one.
std::string sessionLogin();
// The security library's own copy of the settings, read again.
void reloadLibrarySettings();
void logSecurity(const std::string& line);

// The level codes and their names in the form.
int levelOfName(const std::string& name);
std::string nameOfLevel(int level);

}  // namespace zrsadmin
