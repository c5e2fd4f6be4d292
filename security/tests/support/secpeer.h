// A stand-in for the security daemon, written for the library's tests: a
// forked child listens on the daemon's socket and plays the daemon's part,
// with the real credential engine for the context and the sealed messages.
// Tests script its answers per request type, or take over its end of the
// connection where a test needs answers of its own making.
#pragma once

#include <gtest/gtest.h>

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

// One sealed message of an answer.
struct Reply {
    int type;
    std::string bytes;
};

// The peer's end of one connection, for scripts that answer in their own way:
// plain messages go straight on the channel.
struct Connection {
    _MsgChannel* channel;
    gss_ctx_id_t context = GSS_C_NO_CONTEXT;   // the client's, once accepted
    // Seals the bytes under the context and sends them as a message of the type.
    bool sendSealed(int type, const std::string& bytes);
    // The plain bytes of a sealed token ("" when it does not unseal).
    std::string unseal(const std::string& token, int* conf = nullptr);
};

// What a script's look at a message left for the peer to do.
enum class Handled { kNo, kYes, kHangUp };

struct Script {
    int level = ZRS_SEC_ON;
    // The daemon's start time and prompt-for-login setting in its level answer.
    long startTime = 12345;
    int promptForLogin = 1;
    // Bytes of the default answer to each request ("abc..."); -1: never answer.
    int replySize = 0;
    // When set, decides the answer: return false for no answer; otherwise
    // fill `reply` and optionally change `replyType` (defaults to the
    // request's type).
    std::function<bool(const Request&, std::string* reply, int* replyType)> answer;
    // When set, in place of `answer`: the sealed messages answering the
    // request, in order (none: no answer).
    std::function<std::vector<Reply>(const Request&)> replies;
    // When set, in place of both: answers on the connection itself, in any
    // number of messages, sealed or plain; returns false to hang up.
    std::function<bool(const Request&, Connection&)> respond;
    // When set, sees every message first, the level request and the
    // context's included, before the peer reads it: kYes when it took the
    // message, kHangUp to end the connection.
    std::function<Handled(_APiMsg&, Connection&)> intercept;
    // Connections served one after another before the peer exits.
    int connections = 1;
    // Contexts accepted on one connection before the peer hangs up on the
    // next attempt; 0: no limit.
    int maxContexts = 0;
};

// Appends a line to a file.
void appendLine(const std::string& path, const std::string& line);
// Appends a line to the peer's log (the test reads it with peerLog()).
void logLine(const std::string& line);
// NULs shown as '|'.
std::string printable(const std::string& bytes);
// Forks a process that serves clients: `child` runs in it with the write end
// of a pipe, calls listening() on it once it listens, and ends with _exit
// (its objects stay as they are, the listening socket's file too). Returns
// the pid once the child listens, or -1.
pid_t startListener(const std::function<void(int ready)>& child);
void listening(int ready);
// Starts the peer; returns its pid once it listens, or -1.
pid_t startDaemon(const Script& s);
// A peer that only answers the level, bound by root but listening as `uid`.
pid_t startLevelPeer(int level, uid_t uid);
// Waits for the peer (kills it after 10 s) and returns its exit status.
int reap(pid_t pid);
// Runs `body` in its own process (the connection state is process-wide) and
// returns what it returned (0..255).
int inClient(const std::function<int()>& body);
// The complete lines of a file (a last one without its line feed is left out).
std::vector<std::string> fileLines(const std::string& path);
std::vector<std::string> peerLog();

// A test against the scripted peer, which must have exited 0 by its end.
class PeerTest : public ::testing::Test {
protected:
    void TearDown() override { stopPeer(); }
    void startPeer(const Script& s);
    // Shuts the process's connection, so that the peer sees the end, and
    // reaps the peer.
    void stopPeer();
    pid_t peer_ = -1;
};

}  // namespace secpeer
