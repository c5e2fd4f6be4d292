// The logged-on sessions outlive a restart of the daemon, as the failed
// logins do: /usr/QZ/security/conf/sessions, a file of root's alone (mode
// 0600), replaced whole (a temporary file, fsync and a rename in root's
// directory, so a link planted in its place is replaced, never followed)
// whenever a session begins or ends. Its first line names the run of the
// daemon that the sessions' login caches were written against ("run <start
// time>"); then one session a line: "<login> <group> <client id> <client
// host> <login time>". No passkey or key is kept: a session is a name, and
// the next process of it still proves its user's credential to the daemon.
//
// At start-up each session is taken again only while its user may still be
// logged on (zrsd_resumeSession) and, for a user of this station, while its
// login cache names it and the earlier run; the run goes on when the file was read, so
// the caches of the sessions taken again stay valid, and the cache of a
// session left behind is removed. A file that anybody but root could have
// written, or a link, is not believed: the daemon begins a new run.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "zrsdaemon.h"
#include "zrstransport.h"

namespace {

const char* const kSessionsDir = "/usr/QZ/security/conf";
const char* const kSessionsFile = "/usr/QZ/security/conf/sessions";
// Far more than the sessions of a station; a larger file is no file of ours.
const size_t kSessionsFileMax = 4u << 20;

// While the daemon ends every session at its exit, the file keeps them.
bool held = false;

// A client id or host as a line can carry it: no blank, no control byte.
bool plainWord(const std::string& word, size_t max) {
    if (word.empty() || word.size() > max) return false;
    for (unsigned char c : word)
        if (c <= ' ' || c == 0x7f) return false;
    return true;
}

std::string lineOf(const ZRUser* user) {
    const ZRSLogInfo info = zrsd_sessionRecord(user);
    if (!zrs_validProfileName(info.zrlogin, ZRS_NAME_USER) || !zrs_validProfileName(info.zrgroup, ZRS_NAME_GROUP) ||
        !plainWord(info.client_id, 8) || !plainWord(info.client_host, 255))
        return "";
    return std::string(info.zrlogin) + " " + info.zrgroup + " " + info.client_id + " " + info.client_host + " " +
           std::to_string(static_cast<long long>(user->retrieve_actual_login_time())) + "\n";
}

// The session's login cache on this station, when its user is of it: a
// session that is not taken again must not be found there by its processes.
void dropCache(const ZRSLogInfo& info) {
    if (zrsd_stationName() != info.client_host) return;
    (void)zrs_delete_Cache(info.client_id, info.client_host);
}

}  // namespace

void zrsd_holdSessions(bool hold) { held = hold; }

void zrsd_saveSessions() {
    if (held) return;
    if (!zrsd_rootsDirectory(kSessionsDir)) {
        secLogMsg(4, 1, 0, "Sessions not kept: %s is not a directory of root's alone.\n", kSessionsDir);
        return;
    }
    std::string text = "run " + std::to_string(static_cast<long long>(zrsec_startTime)) + "\n";
    if (zruser_list) {
        TemplateListIt<ZRUser> it(*zruser_list);
        it.reset();
        for (ZRUser* u; (u = it++) != nullptr;) text += lineOf(u);
    }
    if (!zrsd_rewriteRootFile(kSessionsFile, text))
        secLogMsg(4, 1, 0, "Sessions could not be written to %s.\n", kSessionsFile);
}

int zrsd_resumeSessions(time_t now) {
    zrsec_startTime = now;
    struct stat st;
    if (lstat(kSessionsFile, &st) != 0) return 0;   // nobody was logged on
    std::string text;
    if (S_ISLNK(st.st_mode) || !zrsd_rootsDirectory(kSessionsDir) ||
        zrsd_readRootFile(kSessionsFile, 077, kSessionsFileMax, text) != 0) {
        secLogMsg(4, 1, 0, "%s is not a file of root's alone; no session of an earlier run is kept.\n",
                  kSessionsFile);
        zrsd_saveSessions();
        return 0;
    }
    std::istringstream lines(text);
    std::string line, word;
    long long run = 0;
    if (!std::getline(lines, line) || !(std::istringstream(line) >> word >> run) || word != "run" || run <= 0 ||
        run > static_cast<long long>(now)) {
        secLogMsg(4, 1, 0, "%s names no run of the daemon; no session of an earlier run is kept.\n", kSessionsFile);
        zrsd_saveSessions();
        return 0;
    }
    int resumed = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string login, group, clientId, clientHost;
        long long loginTime = 0;
        if (!(words >> login >> group >> clientId >> clientHost >> loginTime) ||
            !zrs_validProfileName(login.c_str(), ZRS_NAME_USER) ||
            !zrs_validProfileName(group.c_str(), ZRS_NAME_GROUP) || !plainWord(clientId, 8) ||
            !plainWord(clientHost, 255) || loginTime <= 0 || loginTime > static_cast<long long>(now))
            continue;
        ZRSLogInfo info;
        memset(&info, 0, sizeof info);
        snprintf(info.zrlogin, sizeof info.zrlogin, "%s", login.c_str());
        snprintf(info.zrgroup, sizeof info.zrgroup, "%s", group.c_str());
        snprintf(info.client_id, sizeof info.client_id, "%s", clientId.c_str());
        snprintf(info.client_host, sizeof info.client_host, "%s", clientHost.c_str());
        // A session of this station's user whose login cache is gone, or
        // names another run or user, has no process that could find it: taken
        // again, it would only hold the client against the user's next log-on.
        // One that the map program logged on lives as long as that program:
        // a program that ended while the daemon was down (its log-off could
        // not reach it) took the session with it.
        int status = 0;
        if (zrsd_stationName() == info.client_host) {
            ZRSLogInfo cached;
            memset(&cached, 0, sizeof cached);
            if (zrs_retrieve_Cache(&cached, info.client_id, info.client_host) != 0 ||
                strcmp(cached.zrlogin, info.zrlogin) != 0 || cached.sync_val != static_cast<int32_t>(run))
                status = 35;
            else if (cached.qzw_pid > 0 && kill(cached.qzw_pid, 0) != 0 && errno == ESRCH)
                status = 36;
        }
        if (status == 0) status = zrsd_resumeSession(info, static_cast<time_t>(loginTime), now);
        if (status == 0) {
            ++resumed;
            secTraceMsg(1, 0, "Session of %s at %s@%s kept from the earlier run.\n", info.zrlogin, info.client_id,
                        info.client_host);
        } else {
            secLogMsg(2, 1, 0, "Session of %s at %s@%s of the earlier run ended: %d.\n", info.zrlogin, info.client_id,
                      info.client_host, status);
            dropCache(info);
        }
    }
    // The caches of the sessions kept name the run they were written in.
    if (resumed) zrsec_startTime = static_cast<time_t>(run);
    zrsd_saveSessions();
    return resumed;
}
