// The postmaster: what pmd does with each message of a registration and
// each datagram, free of sockets and of the loop, which reach it through
// an Outlet (so the fuzz targets and the daemon drive the same code).
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "psmessages.h"
#include "registrations.h"
#include "transactions.h"

struct PSERVERMSG;
struct PSERVERPsOperationReq;
struct PSERVERObjectClass;
struct PSERVERObjectInstance;

namespace pmd {

enum class Datagrams { Relay, RawRequests };

struct Outlet {
    // Queues bytes to a connection; false when it is gone.
    std::function<bool(uint64_t conn, const uint8_t* bytes, size_t len)> send;
    std::function<void(uint64_t conn)> close;
    // The connection is a registration now: no stranger, never idle.
    std::function<void(uint64_t conn)> registered;
    std::function<void(Datagrams from, const sockaddr_in& to, const Octets& bytes)> sendDatagram;
    std::function<void(const std::string& line)> log;
    std::function<uint64_t(int ms, std::function<void()> f)> after;
    std::function<void(uint64_t timer)> cancel;
    // Whether the IPv4 address (network order) is one of this station's.
    std::function<bool(uint32_t addr)> isLocalAddress;
    std::function<bool(const std::string& name)> isLocalName;
    // The agent name of the first live qzors entry for the object, false
    // when none holds it.
    std::function<bool(const std::string& objectClass, const std::string& objectInstance, std::string* agent)>
        lookupObjectManager;
};

struct Settings {
    int snmpTimeoutMs = 5000;
    int snmpRetries = 1;
    size_t maxPendingPerSender = 2048;   // exchanges one registration waits on
    size_t maxRelayPerSender = 1024;     // SNMP requests one registration waits on
    size_t maxRelayBytes = 16u << 20;    // the messages of every SNMP request kept for its retry
    int rawExchangeMs = 30000;           // how long a raw request may wait for its agent
};

class Postmaster {
public:
    Postmaster(Outlet out, Settings s) : out_(std::move(out)), set_(s) {}

    // remoteIp: another station's IPv4 address (network order) for a TCP
    // connection from there, 0 for this station's own.
    void onConnect(uint64_t conn, const std::string& peer, uint32_t remoteIp = 0);
    // One whole message (as frameMessage cut it).
    void onMessage(uint64_t conn, const uint8_t* bytes, size_t len);
    void onClose(uint64_t conn);
    // A datagram on the relay socket (an agent's answer), on the raw
    // request port, on the raw trap port.
    void onRelayAnswer(const uint8_t* bytes, size_t len, const sockaddr_in& from);
    void onRawRequest(const uint8_t* bytes, size_t len, const sockaddr_in& from);
    void onRawTrap(const uint8_t* bytes, size_t len, const sockaddr_in& from);

    // For control commands and tests.
    size_t registrations() const { return regs_.size(); }
    size_t exchanges() const { return tx_.size(); }
    size_t relaysPending() const { return relays_.size(); }

private:
    struct Relay {
        uint64_t sender = 0;
        int senderTid = 0;
        int32_t requestId = 0;   // the sender's, restored in the answer
        int op = 0;
        sockaddr_in to{};
        Octets message;
        int triesLeft = 0;
        uint64_t timer = 0;
    };
    struct Request;

    void open(uint64_t conn, const PSERVERMSG& msg);
    void closeRegistration(uint64_t conn);
    void control(uint64_t conn, const PSERVERMSG& msg);
    void operation(uint64_t conn, const PSERVERMSG& msg);
    void request(Registration& from, const Request& rq);
    void response(Registration& from, const Request& rq);
    void deliver(Registration& from, Registration& to, const Request& rq, int32_t cancelGetId);
    void broadcastEvent(Registration& from, const Request& rq);
    // To the registration the registration file names for the object, on
    // this station (0) or among another station's registrations here.
    void byObject(Registration& from, const Request& rq, uint32_t station = 0);
    void relay(Registration& from, const Request& rq, const sockaddr_in& to);
    void relayTimedOut(int32_t id);
    void fail(Registration& to, const Request& rq, int reason);
    void failWaiting(const Exchange& e);
    void answerDatagram(const Exchange& e, const Request& rq);
    void send(uint64_t conn, const ReadRsp& r);
    void log(const std::string& line) { if (out_.log) out_.log(line); }

    Outlet out_;
    Settings set_;
    Registrations regs_;
    Transactions tx_;
    std::map<uint64_t, std::string> peers_;
    std::map<uint64_t, uint32_t> remoteIps_;
    std::map<int32_t, Relay> relays_;
    int32_t nextRelayId_ = 1;
    size_t relayBytes_ = 0;
    uint64_t nextSerial_ = 1;
    std::map<std::pair<uint64_t, int>, uint64_t> rawTimers_;
    size_t rawTurn_ = 0;
    std::vector<unsigned char> inputRoom_;
};

}  // namespace pmd
