// JQZwServer's own state: its clients, what a request handler is handed, and
// the families of handlers (object database, map, status and actions,
// events).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "qzdaemon.h"
#include "qzwapi.h"
#include "framer.h"

namespace jqzw {

// Event kinds are 1 to 40; index 0 is read from a subscription but unused.
constexpr int kEventKinds = 41;

struct Client {
    uint64_t conn = 0;          // the skeleton's connection id
    bool admitted = false;
    bool readWrite = true;      // false for a station listed read-only
    int lastError = 0;
    uint64_t callbackConn = 0;  // the back-connection, 0 until subscribed
    int eventFlags[kEventKinds] = {};
    std::string peerHost;       // for the log
    bool root = false;          // a local peer the kernel says is root
    InputFramer input;          // the name, then requests
    uint64_t unitsTaken = 0;    // names and requests handed out so far
    uint64_t deadlineFor = ~uint64_t(0);   // the unit the deadline runs for
    int64_t partialSinceMs = 0;  // when that unit's first bytes came
    bool deadlineArmed = false;
    int64_t lastInputMs = 0;    // when it last sent (the loop's clock)
};

// One request as a handler sees it; the replies go into out and leave in
// one piece once the handler is done.
struct Request {
    Client& client;
    int code;
    const std::string& args;
    std::string out;
    void sendInt(long v);
    void sendText(const std::string& s);
};

using Handler = std::function<void(Request&)>;

struct HandlerEntry {
    Handler run;
    bool changes = false;       // creates, sets, unsets or deletes: refused to a read-only station
};

void addDatabaseHandlers(std::map<int, HandlerEntry>& table);
void addMapHandlers(std::map<int, HandlerEntry>& table);
void addStatusHandlers(std::map<int, HandlerEntry>& table);
void addEventHandlers(std::map<int, HandlerEntry>& table);

// The clients by connection id, in the order they came (slot order).
std::map<uint64_t, Client>& clients();
Client* clientOf(uint64_t conn);
// Closes the client's connections and forgets it.
void removeClient(uint64_t conn);

// Removes every event registration (end of the main loop).
void removeAllCallbacks();

// "logLevel": the verbosity of the diagnostics.
extern int logLevel;

}  // namespace jqzw
