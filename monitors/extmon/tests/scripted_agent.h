// A topology agent for the feeder's tests, on a real TCP socket of the
// loopback: it takes each connection's request, checks its community and
// update sequence identifier as an agent would, answers with the records of
// the script for that kind of request, reads the feeder's reply to each
// ordinary record, and records the requests and the replies.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct AgentScript {
    // Records as sent, one each; "!silent" sends nothing more and holds the
    // connection until the feeder closes it; "!close" closes it at once.
    std::vector<std::string> records;
    // Every byte in a write of its own.
    bool bytewise = false;
};

// The records of a fixture file: one a line, "#" lines and empty ones left out.
AgentScript scriptFromFile(const std::string& path);

class ScriptedAgent {
public:
    ScriptedAgent();
    // On a listening TCP socket of the caller's (one made on a node of a
    // test network), which it takes over.
    explicit ScriptedAgent(int listenFd);
    ~ScriptedAgent();
    uint16_t port() const { return port_; }

    // The script for requests of the kind: "load" or "update".
    void setScript(const std::string& kind, AgentScript s);
    // A request whose community differs gets "%S-9%E"; an update whose
    // identifier differs gets "%S-10%E" (empty: every identifier is taken).
    void expectCommunity(const std::string& c);
    void expectSequence(const std::string& s);

    std::vector<std::string> requests();
    std::vector<std::string> replies();
    int connections();
    // Connections the feeder has closed (or that ended) so far.
    int finished();

private:
    void serve();
    void session(int fd);
    bool readRecord(int fd, std::string* rec);

    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::thread thread_;
    std::mutex m_;
    std::map<std::string, AgentScript> scripts_;
    std::string community_, sequence_;
    std::vector<std::string> requests_, replies_;
    int connections_ = 0, finished_ = 0;
    std::string carry_;
};
