// The service monitor's receiving side: the channel from trapd and the
// collection daemon's notification descriptor, and the wait on both.
//
// A trap channel that trapd closed is opened again one attempt per wait, so a
// stopped trapd costs one failed connect every wait period instead of a spin,
// and a restarted one is found again.
#pragma once

#include "qzwevent.h"

namespace servmon {

constexpr const char* kTrapdSocket = "/usr/QZ/sockets/trapd.socket";
constexpr int kReceiveKind = 27;
constexpr int kSendKind = 14;

struct Receiver {
    event_infoEMS info{};
    int trapdFd = -1;
    int zrcoldFd = -1;
    bool trapdLost = false;
};

// Opens the trap channel; false (with the line on standard error) when trapd
// cannot be reached.
bool openTrapChannel(Receiver& r);

// The channel went away: closes it and says so; the next waits try again.
void trapChannelLost(Receiver& r);

// One attempt to open a lost channel again, with the line telling how it went.
// Nothing when the channel is not lost.
void retryTrapChannel(Receiver& r);

struct WaitOutcome {
    int result;  // 1 something is readable, 0 timed out or interrupted, -errno
    bool trapReadable;
    bool collectionReadable;
};

// Waits up to `seconds` for either descriptor (each that is above 0) to
// become readable.
WaitOutcome waitReadable(const Receiver& r, int seconds);

}  // namespace servmon
