// The master's events to its slaves: a new entry (NE), a deleted entry (DE)
// and a new master (NM), each a non-confirmed action on every slave's
// registration object, sent when it is made.
#pragma once

#include <list>
#include <string>

#include "qzcrecords.h"

class ORSeventbuf {
public:
    ORSeventbuf(int timeout, int chunk);
    void addNewTarget(const std::string& name);
    void delOldTarget(const std::string& name);
    void sendNEevent(const std::string& checksum, const std::string& line);
    void sendDEevent(const std::string& checksum, const std::string& time, const std::string& line);
    void sendNMevent(const std::string& master);
    // Every event went when it was made: nothing waits here.
    void flush(int force) { (void)force; }
    size_t targets() const { return targets_.size(); }
    int timeout() const { return timeout_; }
    int chunkSize() const { return chunk_; }

private:
    void blastEvent(const QZcValue* value, int actionType);
    int timeout_;
    int chunk_;
    std::list<std::string> targets_;  // newest first
};

// The master's one event buffer, while master mode serves.
extern ORSeventbuf* G_eb;
