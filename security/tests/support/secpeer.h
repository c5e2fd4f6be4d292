// A stand-in for the security daemon, written for the library's tests: a
// forked child listens on the daemon's socket and plays the daemon's part,
// with the real credential engine for the context and the sealed messages.
// Tests script its answers per request type.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "zrgss/zelta_gss.h"
#include "zrstransport.h"

namespace secpeer {

extern const char* const kTicketRoot;
extern const char* const kPeerLog;
extern const std::string kAlicePasskey;
extern const std::string kDaemonPasskey;

// ---- engine fixtures ----
std::string sourceDir();
// /etc/gxqcfg for realm SEKVO with the ticket root, no authentication server.
void installEngine();
// A profile file holding a raw 8-byte passkey, as the engine reads it.
void writePasskeyFile(const std::string& dir, const std::string& name, const std::string& key);
zelta_keyblock keyOf(const std::string& bytes);
zelta_principal parse(const std::string& name);
void seedCache(const std::string& owner, const std::string& key, uint16_t flags);
// The usual pair: alice (the user's default credential) and the daemon.
void installAliceAndDaemon();

// ---- the scripted daemon ----
struct Request {
    int type;           // request type as received
    std::string text;   // unsealed request bytes
    int conf;           // whether it was encrypted
};

struct Script {
    int level = ZRS_SEC_ON;
    // Bytes of the default answer to each request ("abc..."); -1: never answer.
    int replySize = 0;
    // When set, decides the answer: return false for no answer; otherwise
    // fill `reply` and optionally change `replyType` (defaults to the
    // request's type).
    std::function<bool(const Request&, std::string* reply, int* replyType)> answer;
    // Connections served one after another before the peer exits.
    int connections = 1;
    // Contexts accepted on one connection before the peer hangs up on the
    // next attempt; 0: no limit.
    int maxContexts = 0;
};

// Appends a line to the peer's log (the test reads it with peerLog()).
void logLine(const std::string& line);
// NULs shown as '|'.
std::string printable(const std::string& bytes);
// Starts the peer; returns its pid once it listens, or -1.
pid_t startDaemon(const Script& s);
// A peer that only answers the level, bound by root but listening as `uid`.
pid_t startLevelPeer(int level, uid_t uid);
// Waits for the peer (kills it after 10 s) and returns its exit status.
int reap(pid_t pid);
// Runs `body` in its own process (the connection state is process-wide) and
// returns what it returned (0..255).
int inClient(const std::function<int()>& body);
std::vector<std::string> peerLog();

}  // namespace secpeer
