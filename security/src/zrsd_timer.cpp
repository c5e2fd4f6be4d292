// The daemon's timer of permitted login windows: a logged-on user whose
// window has closed is warned by an administrator message and forced off a
// few minutes later. The force-off is the daemon's own (it has no client
// connection of its own to ask through), and a user whom no warning reaches
// is forced off after a grace period all the same.
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <string>
#include <vector>

#include "zrsdaemon.h"
#include "zrslogin.h"
#include "zrstransport.h"

int zrsd_forceOffDelay = 300;
int zrsd_warnGraceSeconds = 600;
int zrsd_warnRetrySeconds = 60;

namespace {

const int kAllDays = 2 | 4 | 8 | 16 | 32 | 64 | 128;
// The end of a window is a minute: it is certainly over one minute later.
const int kEndMinute = 60;

bool unrestrictedTime(const ZRUser* user) {
    return !strcmp(user->getPermStartTime(), "00:00") && !strcmp(user->getPermEndTime(), "24:00");
}

bool everyDay(const ZRUser* user) { return (user->getDayOfWeek() & kAllDays) == kAllDays; }

// Whether the user may no longer be logged on at now.
bool windowClosed(const ZRUser* user, time_t now) {
    return zrs_vfyPermLoginTimeAt(user->getPermStartTime(), user->getPermEndTime(), user->getDayOfWeek(), now) != 0;
}

time_t nextMidnight(time_t now) {
    struct tm t;
    if (!localtime_r(&now, &t)) return 0;
    t.tm_mday += 1;
    t.tm_hour = t.tm_min = t.tm_sec = 0;
    t.tm_isdst = -1;
    return mktime(&t);
}

void keepEarliest(time_t& slot, time_t t) {
    if (t > 0 && (slot == 0 || t < slot)) slot = t;
}

// The warning text with the user's id: the catalogue's when it takes
// exactly one text argument, else the built-in one.
std::string warningText(const char* userId) {
    const char* fallback = "Permissible login time expired. User, %s, will be forced off in 5 minutes.";
    const char* format = _zrsecMsg(1, 26, fallback);
    const char* first = format ? strchr(format, '%') : nullptr;
    if (!first || strncmp(first, "%s", 2) != 0 || strchr(first + 2, '%')) format = fallback;
    std::string text;
    const char* at = strstr(format, "%s");
    text.assign(format, at);
    text += userId;
    text += at + 2;
    return text;
}

bool stillOn(const ZRUser* user) { return zruser_list && zruser_list->isIn(user); }

}  // namespace

time_t zrsd_sessionEndAfter(const ZRUser* user, time_t now) {
    if (!user) return 0;
    time_t when = 0;
    if (!unrestrictedTime(user)) {
        // The end that comes at or after a minute ago: a check made within
        // the window's last minute must not skip to tomorrow's end.
        const long end = zrs_compForceOffTimeAt(user->getPermStartTime(), user->getPermEndTime(), now - kEndMinute);
        if (end > 0) keepEarliest(when, static_cast<time_t>(end) + kEndMinute);
    }
    if (!everyDay(user)) keepEarliest(when, nextMidnight(now));
    return when;
}

int do_warnMsg(ZRUser* user) {
    const std::string text = warningText(user->GetUserId());
    const int rc = zrsd_sendAdminMessage(user->GetUserId(), user->retrieve_actual_client_id(),
                                         user->retrieve_actual_client_host(), "Permissible Login", text.c_str());
    if (rc && rc != ZRSD_PENDING)
        secLogMsg(2, 1, 0, "Login time warning to %s not delivered: %d\n", user->GetUserId(), rc);
    return rc;
}

void do_setTime(ZRUser* user, time_t* forceOffTime, time_t now) {
    const time_t when = now + zrsd_forceOffDelay;
    user->setForceOffTime(static_cast<int>(when));
    user->setWarnMsgSent(1);
    if (forceOffTime) keepEarliest(*forceOffTime, when);
}

void do_forceOff(ZRUser* user, time_t now) {
    if (!user || !stillOn(user) || user->getForceOffTime() == 0 || now < user->getForceOffTime()) return;
    const ZRSLogInfo info = zrsd_sessionRecord(user);
    secTraceMsg(1, 0, "Permitted login time over: forcing off %s.\n", info.zrlogin);
    const int rc = zrs_forceUserOff(nullptr, info.zrlogin, info.client_id, info.client_host);
    if (rc && rc != ZRSD_PENDING)
        secLogMsg(2, 1, 0, "Forced log-off of %s at %s: %d\n", info.zrlogin, info.client_host, rc);
    // The session ends here whatever the user's station made of it.
    if (zrs_isUserOn(info)) zrs_doServerLogout(info, nullptr);
}

int zrs_getTimeAt(time_t now, time_t* next) {
    if (next) *next = 0;
    if (!zruser_list) return 0;
    time_t alarmTime = 0, forceOffTime = 0;
    int status = 0;
    std::vector<ZRUser*> due;
    TemplateListIt<ZRUser> it(*zruser_list);
    it.reset();
    for (ZRUser* user; (user = it++) != nullptr;) {
        if (unrestrictedTime(user) && everyDay(user)) continue;
        if (user->getWarnMsgSent()) {
            if (now >= user->getForceOffTime()) due.push_back(user);
            else keepEarliest(forceOffTime, user->getForceOffTime());
            continue;
        }
        if (!windowClosed(user, now)) {
            keepEarliest(alarmTime, zrsd_sessionEndAfter(user, now));
            continue;
        }
        status = do_warnMsg(user);
        if (status == 0) {
            do_setTime(user, &forceOffTime, now);
            continue;
        }
        if (status == ZRSD_PENDING) {
            // The station answers later (zrsd_warningAnswered): not warned
            // again meanwhile, and forced off at the end of the grace period
            // should no answer come.
            status = 0;
            user->setWarnMsgSent(1);
            if (user->getForceOffTime() == 0) user->setForceOffTime(static_cast<int>(now + zrsd_warnGraceSeconds));
            keepEarliest(forceOffTime, user->getForceOffTime());
            continue;
        }
        // Not warned: tried again soon, and forced off once the grace
        // period since the first attempt is over.
        if (user->getForceOffTime() == 0) user->setForceOffTime(static_cast<int>(now + zrsd_warnGraceSeconds));
        if (now >= user->getForceOffTime()) {
            due.push_back(user);
        } else {
            keepEarliest(forceOffTime, user->getForceOffTime());
            keepEarliest(forceOffTime, now + zrsd_warnRetrySeconds);
        }
    }
    // Ending sessions changes the list: only after the walk.
    for (ZRUser* user : due) do_forceOff(user, now);
    time_t when = 0;
    keepEarliest(when, alarmTime);
    keepEarliest(when, forceOffTime);
    if (next) *next = when;
    return status;
}

void zrsd_warningAnswered(const ZRSLogInfo& session, int status, time_t now) {
    if (!zruser_list) return;
    time_t next = 0;
    TemplateListIt<ZRUser> it(*zruser_list);
    it.reset();
    for (ZRUser* user; (user = it++) != nullptr;) {
        if (strcmp(user->GetUserId(), session.zrlogin) != 0 ||
            strcmp(user->retrieve_actual_client_id(), session.client_id) != 0 ||
            strcmp(user->retrieve_actual_client_host(), session.client_host) != 0 || !user->getWarnMsgSent())
            continue;
        if (status == 0) {
            do_setTime(user, &next, now);
        } else {
            secLogMsg(2, 1, 0, "Login time warning to %s not delivered: %d\n", session.zrlogin, status);
            // The grace period since the first attempt still holds.
            user->setWarnMsgSent(0);
            keepEarliest(next, now + zrsd_warnRetrySeconds);
            keepEarliest(next, user->getForceOffTime());
        }
    }
    if (!sec_context || next == 0) return;
    const time_t wake = sec_context->getWakeUpTime();
    if (wake == 0 || next < wake) sec_context->setWakeUpTime(next);
}

int zrs_getTime(int* time_return) {
    time_t next = 0;
    const int status = zrs_getTimeAt(time(nullptr), &next);
    if (time_return) *time_return = static_cast<int>(next);
    return status;
}

void zrsd_loginTimer(time_t now) {
    time_t next = 0;
    zrs_getTimeAt(now, &next);
    (void)zrsd_webSessionCount();   // drops the web logins of closed channels
    if (!sec_context || next == 0) return;
    const time_t wake = sec_context->getWakeUpTime();
    if (wake == 0 || next < wake) sec_context->setWakeUpTime(next);
}
