#include "slave_resync.h"

#include <cerrno>
#include <cstdlib>

#include "ors_settings.h"

namespace {

bool hex8(const std::string& t) {
    if (t.size() != 8) return false;
    for (char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

long hexValue(const std::string& t) { return std::strtol(t.c_str(), nullptr, 16); }

// How long a master's change may still have its events on the way, and the
// least time between two checks (QZORS_RESYNC_SETTLE seconds, default 60).
long settleSeconds() { return orsSetting(OrsSetting::ResyncSettle); }

}  // namespace

time_t GetGenTime(const QZcGenTime& g) {
    struct tm t{};
    t.tm_sec = g.sec;
    t.tm_min = g.minute;
    t.tm_hour = g.hour;
    t.tm_mday = g.mday;
    t.tm_mon = g.mon;
    t.tm_year = g.year - 1900;
    if (g.sec < 0 || g.sec > 60 || g.minute < 0 || g.minute > 59 || g.hour < 0 || g.hour > 23 || g.mday < 1 ||
        g.mday > 31 || g.mon < 0 || g.mon > 11 || g.year < 1970)
        return 0;
    errno = 0;
    time_t r = timegm(&t);
    return r == static_cast<time_t>(-1) ? 0 : r;
}

bool ORSresyncPolicy::NeedToResync(time_t now) const {
    if (now - lastStartTime_ <= settleSeconds() - 1) return false;
    if ((now - lastConfirmTime_) / 60 > resyncMinutes_) return true;
    if (!lastUpdateOK_) return true;
    if (lastConfirmTime_ > lastTransferTime_ && lastConfirmTime_ > lastTcpActivity_) return false;
    return true;
}

ORSresyncPolicy::Decision ORSresyncPolicy::Check(const OrsMasterState& m, bool ownRead, const std::string& ownSum,
                                                 const std::string& ownMod, time_t now) {
    lastUpdateOK_ = false;
    // A master of this system always names all three; an answer without
    // them is no check.
    if (!m.haveSum || !m.haveLastUpdate || !m.haveNetwork || !hex8(m.lastUpdate)) return kFailed;
    lastConfirmTime_ = now;
    if (!ownRead) return kDownload;
    if (m.sum == ownSum) {
        // Sixteen bits can agree while the copies differ. A master that
        // changed after this copy did is asked for its changes once for
        // each of its last-update values, so a cancelling pair of
        // differences cannot hide for ever.
        if (hex8(ownMod) && hexValue(m.lastUpdate) > hexValue(ownMod) && fetchedForAgreeing_ != m.lastUpdate) {
            fetchedForAgreeing_ = m.lastUpdate;
            since_ = lastUpdateTime_.empty() ? ownMod : lastUpdateTime_;
            return kRecentUpdates;
        }
        lastUpdateOK_ = true;
        lastUpdateTime_ = ownMod.substr(0, 11);
        return kUpToDate;
    }
    if (m.haveCurrentTime && m.currentTime - hexValue(m.lastUpdate) <= settleSeconds() - 1 && m.lastUpdate != ownMod)
        return kPostponed;
    if (lastTransferTime_ > lastStatusTime_) return kDownload;
    since_ = lastUpdateTime_.empty() ? ownMod : lastUpdateTime_;
    return kRecentUpdates;
}

void ORSresyncPolicy::LastUpdateStatus(bool good, const std::string& ownMod, time_t now) {
    lastUpdateOK_ = good;
    lastStatusTime_ = lastConfirmTime_ = now;
    if (good && !ownMod.empty()) lastUpdateTime_ = ownMod.substr(0, 11);
}
