// The topology daemon's work, apart from its sockets: the databases it holds
// open (one engine handle on the private store per database, mirroring and
// events on, with its loaded topology) and the answer to each request.
//
// Requests are served one at a time by the daemon's one thread, so each
// update is stored, mirrored and reported exactly once.
#pragma once

#include "store_watch.h"
#include "topm_msg.h"
#include "topo_handle.h"
#include "topo_ndbm.h"

#include <stdint.h>

#include <map>
#include <memory>
#include <string>

class TopmServer {
public:
    // One connection's state: its identifier and the database it opened.
    struct Client {
        uint32_t id[2] = {0, 0};
        std::string db;   // empty until an open succeeded
    };

    // What a store file was when the loaded topology was read from it.
    struct FileStamp {
        unsigned long long ino = 0;
        long long size = -1, sec = 0;
        long nsec = 0;
    };

    TopmServer();
    ~TopmServer();
    TopmServer(const TopmServer&) = delete;
    TopmServer& operator=(const TopmServer&) = delete;

    // Answers one request of the client into out (a whole reply). False when
    // the request gets no reply (none is defined for it).
    bool answer(Client& client, uint64_t connId, topmMessage& request, TopmOut& out);

    // Closes every database (the end of the daemon).
    void closeAll();
    // Makes the default database's store when it is missing: the daemon's
    // own at its start, never for a peer. False (and logged) when it cannot.
    bool makeDefaultStore();

private:
    struct Database {
        TopoHandle th = nullptr;
        EventInfo ei = nullptr;
        bool stale = true;   // the loaded topology lags behind the store
        uint64_t lastUse = 0;
        FileStamp loadedFrom[NDBM_FILES];
        // Replies of gets of nodes by id that the store answered, by id,
        // good while the node and interface files are as they were read
        // (repliesFrom): a get asked again answers without the files'
        // locks, a read and a decode.
        std::map<TopoObjectId, std::string> nodeReplies;
        size_t nodeReplyBytes = 0;
        FileStamp repliesFrom[2];
        // Notes of changes of the node and interface files: while none came
        // since the stamps were last found as they are (the counts below,
        // 0 for not yet), neither the loaded topology nor the kept replies
        // need the files' stamps looked up again.
        StoreWatch watch;
        uint64_t loadedSeen = 0, repliesSeen = 0;
    };
    // The node replies a database keeps at most, in number and in bytes:
    // beyond, they start again.
    static constexpr size_t kMaxNodeReplies = 1024;
    static constexpr size_t kMaxNodeReplyBytes = 4u << 20;
    // Databases held open at once; more names close the least recently used.
    static constexpr size_t kMaxOpenDatabases = 8;
    void closeDatabase(Database& db);

    Database* open(const char* requested, int* stat, int* err);
    Database* find(const Client& client);
    TopoInfo loaded(Database& db);
    // The loaded node of the id, when a topology is loaded and neither this
    // daemon nor any other writer changed the node and interface files since
    // it was read; else null, and the store answers.
    NodeInfo currentLoadedNode(Database& db, TopoObjectId id);
    // A get of a node by id the store answers: the reply kept from the last
    // such get while the files are unchanged, else read and kept.
    bool storeNodeReply(Database& db, TopoObjectId id, TopmOut& out);
    // The node and interface files (in that order of was) as stamped: told by
    // the watch while it saw nothing since seen, else looked up by name
    // (and seen then set).
    bool filesAsStamped(Database& db, const FileStamp* ifinfo, const FileStamp* nodeinfo, uint64_t& seen);

    std::map<std::string, std::unique_ptr<Database>> dbs;
    uint64_t useClock = 0;
};

// The reply bytes of a message in the line's frames (4-byte length in network
// order, at most 32764 bytes a frame), as the client's buffered line reads them.
std::string topmFrame(const std::string& message);
