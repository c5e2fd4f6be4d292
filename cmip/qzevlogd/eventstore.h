// qzevlogd's event log as two files kept apart: the station's own events
// (the event reports the postmaster hands over, and the traps of this
// station and of the agents root lists) and the traps of every other host.
// Each part has the bounds of its own, so traps from the network, however
// many or large, never push a station's event out of the log. The events of
// both are numbered in one sequence, so a get sees them in the order they
// came.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "eventlog.h"

namespace qzevlog {

enum Part : int { kStationPart = 0, kNetworkPart = 1, kPartCount = 2 };

class EventStore {
public:
    // The files of the two parts; each keeps at most bound events and
    // byteBound bytes of records.
    EventStore(const std::string& stationPath, const std::string& networkPath, size_t bound, uint64_t byteBound,
               gid_t group = static_cast<gid_t>(-1));

    // Opens both parts; what either cut off is added to *notes.
    bool open(std::string* why, std::vector<std::string>* notes);
    // The event is left as it is (its seq is the store's): a caller may try
    // it again after a failure.
    bool append(Part part, const LoggedEvent& e, std::string* why);
    bool flush(std::string* why);

    // The first kept event of either part whose seq is seq or later: false
    // when there is none.
    bool atOrAfter(uint64_t seq, Part* part, const EventLog::Entry** at) const;
    bool load(Part part, const EventLog::Entry& at, LoggedEvent* out, std::string* why) const {
        return parts_[part]->load(at, out, why);
    }
    uint64_t firstSeq() const;
    uint64_t nextSeq() const { return next_; }
    const EventLog& part(Part p) const { return *parts_[p]; }

private:
    std::unique_ptr<EventLog> parts_[kPartCount];
    uint64_t next_ = 1;
};

}  // namespace qzevlog
