// What the connection, command, signal and output code of the application
// manager share among themselves and nobody else uses.
#pragma once

#include <sys/types.h>
#include <X11/Intrinsic.h>

#include <string>
#include <vector>

class CmdInstance;
class Command;
class _APiMsg;
class _MsgChannel;

namespace appcore {

class InputBuffer;

// Milliseconds of the monotonic clock, for deadlines.
long long monotonicMs();

// The Xt input procedure of one connection.
void connectionInput(XtPointer clientData, int* source, XtInputId* id);
// Turns the connection's input on (not while a request of it runs or the
// station is paused).
void watchInput(CmdInstance* instance);
// Looks at what the connection holds after its input changed: a request
// already whole is served from the loop, an unfinished one gets its deadline.
void scheduleInput(CmdInstance* instance);
// Forgets what the connection had sent (it is going away).
void dropInput(CmdInstance* instance);
// An empty buffer with this program's cap; null when out of memory.
InputBuffer* newInputBuffer();

// A connection just accepted waits, without holding up the program, for its
// init message; then adoptConnection. Takes the descriptor over.
void awaitInit(int fd);
// The connection whose init message has come whole, with what the peer sent
// after it; takes both over (deletes them when the connection is refused).
void adoptConnection(_MsgChannel* channel, _APiMsg& init, InputBuffer* rest);
// Closes the connections still waiting for their init message.
void dropWaitingConnections();

// Drops what still waits to be written to the channel (it is going away).
void dropOutput(_MsgChannel* channel);
// Tries, for at most timeoutMs, to write out what waits for the channel:
// before a connection is shut down on purpose (the end of the program).
void flushOutput(_MsgChannel* channel, int timeoutMs);
// Bytes waiting for the channel.
size_t pendingOutput(_MsgChannel* channel);

// The variables of the next start, made by the environment calls and taken
// by the start: each start begins with an empty set.
void beginStartEnvironment();
// The program's environment without the variables a start sets, followed by
// this start's ones and `extra` ("NAME=value" texts).
std::vector<std::string> startEnvironment(const std::vector<std::string>& extra);

// 64 lowercase hexadecimal characters from 32 random bytes; empty when the
// system gives no random bytes.
std::string newSessionKey();
// Compares without stopping at the first difference.
bool sameKey(const std::string& expected, const char* given);

// The name of the environment variable that carries the key.
extern const char* const sessionKeyVariable;

// Its process has been reaped and it has no connection (an unconnected
// channel object counts as none) and no request running: it can go.
bool isFinished(const CmdInstance* instance);

// Whether the pid waits in the child-exit table (reaped, not yet handled).
bool exitPending(pid_t pid);

// Whether a SIGTERM sent by the program named ends the operator's session
// from elsewhere: a logout of the same account, or the security daemon's
// forced log-off.
bool endsSession(const char* senderName);
// Tells the operator that the session ended elsewhere (a box that closes by
// itself after a while) and logs why the program ends.
void announceSessionEnd(const char* senderName);

// The applications the registration starts with the map, watched while the
// map is open (AppWatch.cpp): an instance of one ended without being asked,
// the program tells it in the status area, shows the application's symbols
// unknown and starts it again after a growing delay, up to five times in ten
// minutes; its connection back clears the notice.
bool isWatched(const Command* command);
void applicationEnded(Command* command, int status);
void applicationConnected(Command* command);
// The command goes (a registration read again): its watch with it.
void forgetWatched(Command* command);

}  // namespace appcore
