// When a slave checks its copy against the master, and what it does with
// the master's answer: declare the copy current, wait for events still on
// their way, fetch the changes since its last good state, or download the
// whole database. The exchange itself (requests, confirms, transfers) is the
// slave loop's; this is the bookkeeping and the decisions, on times given by
// the caller.
#pragma once

#include <ctime>
#include <string>

#include "qzcrecords.h"

// Seconds since the epoch of a confirm's current time, read as universal
// time (the master fills it from universal time); 0 when out of range.
time_t GetGenTime(const QZcGenTime& t);

// The master's answer to the check, as its get confirmation carried it.
struct OrsMasterState {
    bool haveSum = false, haveLastUpdate = false, haveNetwork = false;
    std::string sum;
    std::string lastUpdate;  // eight hexadecimal digits
    long network = 0;        // 1 TCP/IP, 2 OSI
    bool haveCurrentTime = false;
    time_t currentTime = 0;
};

class ORSresyncPolicy {
public:
    enum Decision {
        kFailed,         // no usable answer: idle, the next check a minute later
        kUpToDate,       // the copy is the master's
        kPostponed,      // the master changed less than a minute ago
        kRecentUpdates,  // fetch the changes since SinceTime()
        kDownload        // replace the whole copy
    };

    // resyncMinutes: the whole minutes after the last confirm that make a
    // check due (the daemon's -r).
    explicit ORSresyncPolicy(long resyncMinutes) : resyncMinutes_(resyncMinutes) {}

    // A check is due (the caller is idle).
    bool NeedToResync(time_t now) const;
    // The check's request went out.
    void Started(time_t now) { lastStartTime_ = now; }
    // The master's answer, with the own database's checksum and
    // modification time (ownRead false: they could not be read).
    Decision Check(const OrsMasterState& m, bool ownRead, const std::string& ownSum, const std::string& ownMod,
                   time_t now);
    // A reply of a transfer (recent updates or a download over CMIS) came.
    void Transferred(time_t now) { lastConfirmTime_ = lastTransferTime_ = now; }
    // The TCP download was active.
    void TcpActivity(time_t now) { lastTcpActivity_ = now; }
    // An update event left the copy equal to the master's (good) or not;
    // ownMod: the own modification time after it.
    void LastUpdateStatus(bool good, const std::string& ownMod, time_t now);
    // The copy was replaced: the next fetch starts from its own time.
    void Replaced() { lastUpdateTime_.clear(); }

    const std::string& SinceTime() const { return since_; }
    bool LastUpdateOK() const { return lastUpdateOK_; }

private:
    long resyncMinutes_;
    bool lastUpdateOK_ = false;
    time_t lastConfirmTime_ = 0, lastTransferTime_ = 0, lastStatusTime_ = 0, lastTcpActivity_ = 0,
           lastStartTime_ = 0;
    std::string lastUpdateTime_;
    // The master's last-update value whose changes were fetched once while
    // the checksums agreed.
    std::string fetchedForAgreeing_;
    std::string since_;
};
