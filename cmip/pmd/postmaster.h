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
#include "qzdrefusals.h"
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
    // The agent name of the first live qzors entry for the object and the
    // entry's target host, false when none holds it.
    std::function<bool(const std::string& objectClass, const std::string& objectInstance, std::string* agent,
                       std::string* targetHost)>
        lookupObjectManager;
    // The IPv4 address (network order) a station name or address text
    // stands for, without asking a resolver; false when it names none.
    std::function<bool(const std::string& name, uint32_t* addr)> stationAddress;
    // Starts a connection to the pmd of another station; its outcome comes
    // back through Postmaster::onStationLink under key. False when the
    // station is none pmd may reach (not listed in pmd.clients).
    std::function<bool(uint64_t key, uint32_t addr)> connectStation;
    // Whether the connection's peer has closed its end (its end not read
    // yet); null: never.
    std::function<bool(uint64_t conn)> hungUp;
};

// A local peer's user as the kernel told it when the connection was taken.
struct PeerUser {
    bool known = false;
    uint32_t uid = 0;
    std::string account;  // its name in the password file, empty when none
};

struct Settings {
    int snmpTimeoutMs = 5000;
    int snmpRetries = 1;
    size_t maxPendingPerSender = 2048;   // exchanges one registration waits on
    size_t maxRelayPerSender = 1024;     // SNMP requests one registration waits on
    size_t maxRelayBytes = 16u << 20;    // the messages of every SNMP request kept for its retry
    int rawExchangeMs = 30000;           // how long a raw request may wait for its agent
    size_t maxLinkQueueBytes = 16u << 20;  // what waits for a station link to open
};

class Postmaster {
public:
    Postmaster(Outlet out, Settings s);
    Postmaster(const Postmaster&) = delete;
    Postmaster& operator=(const Postmaster&) = delete;
    ~Postmaster();

    // remoteIp: another station's IPv4 address (network order) for a TCP
    // connection from there, 0 for this station's own, whose user the
    // kernel gives (user).
    void onConnect(uint64_t conn, const std::string& peer, uint32_t remoteIp = 0, const PeerUser& user = {});
    // One whole message (as frameMessage cut it).
    void onMessage(uint64_t conn, const uint8_t* bytes, size_t len);
    void onClose(uint64_t conn);
    // A datagram on the relay socket (an agent's answer), on the raw
    // request port, on the raw trap port.
    void onRelayAnswer(const uint8_t* bytes, size_t len, const sockaddr_in& from);
    void onRawRequest(const uint8_t* bytes, size_t len, const sockaddr_in& from);
    void onRawTrap(const uint8_t* bytes, size_t len, const sockaddr_in& from);
    // The connection to another station's pmd started under key: conn once
    // connected, 0 when it could not be made.
    void onStationLink(uint64_t key, uint64_t conn);

    // For control commands and tests.
    size_t registrations() const { return regs_.size(); }
    size_t exchanges() const { return tx_.size(); }
    size_t relaysPending() const { return relays_.size(); }
    size_t stationLinks() const { return links_.size(); }

    // The name and the kind a pmd opens its link to another station's with.
    static constexpr const char* kLinkName = "QZCPMDLINK";

private:
    struct Relay {
        uint64_t sender = 0;
        int senderTid = 0;
        int32_t requestId = 0;   // the sender's, restored in the answer
        int32_t version = 0;     // the request's: an answer of another is none
        int op = 0;
        sockaddr_in to{};
        Octets message;
        int triesLeft = 0;
        uint64_t timer = 0;
    };
    struct Request;
    // A link to another station's pmd, which this one opens as a
    // registration there. Its exchanges are held under its key, as a
    // receiver's, from before it connects to after it closes.
    struct StationLink {
        uint32_t addr = 0;
        uint64_t conn = 0;   // once connected
        bool open = false;   // once the far pmd took the open
        std::vector<Octets> queue;
        size_t queued = 0;
    };

    void open(uint64_t conn, const PSERVERMSG& msg);
    void closeRegistration(uint64_t conn);
    void control(uint64_t conn, const PSERVERMSG& msg);
    void operation(uint64_t conn, const PSERVERMSG& msg);
    void request(Registration& from, const Request& rq);
    void response(Registration& from, const Request& rq);
    void deliver(Registration& from, Registration& to, const Request& rq, int32_t cancelGetId);
    // The receiver's id for the request, under a new exchange when it is
    // confirmed; -1 when the sender or the receiver has too many open.
    int exchangeId(const Registration& from, const Request& rq, uint64_t receiver);
    void broadcastEvent(Registration& from, const Request& rq);
    void closeGroup(uint64_t group, uint64_t answeredAt, int answeredTid);
    // An operation whose destination is this station: to the registration
    // it names, else by its object.
    void atThisStation(Registration& from, const Request& rq);
    // To the registration the registration file names for the object, on
    // this station (0) or among another station's registrations here.
    // named: the request names this station as its destination (a link's
    // request for the registration service then goes to this station's).
    void byObject(Registration& from, const Request& rq, uint32_t station = 0, bool named = false);
    void relay(Registration& from, const Request& rq, const sockaddr_in& to);
    // To the station's pmd over a link (toName: the registration there;
    // cancelGetId: a cancel-get's get by that pmd's id, -1 none).
    void forward(Registration& from, const Request& rq, uint32_t station, const std::string* toName, int unlisted,
                 int32_t cancelGetId = -1);
    void linkMessage(uint64_t key, StationLink& l, const PSERVERMSG& msg);
    void linkDown(uint64_t key, const std::string& why);
    // Whether the station address is this station's own.
    bool local(uint32_t addr) const { return out_.isLocalAddress && out_.isLocalAddress(addr); }
    void relayTimedOut(int32_t id);
    void fail(Registration& to, const Request& rq, int reason);
    void failWaiting(const Exchange& e);
    void answerDatagram(const Exchange& e, const Request& rq);
    // False when it is not sent: it does not encode, or it would pass the
    // largest message of the link, which no reader takes.
    bool send(uint64_t conn, const ReadRsp& r);
    void log(const std::string& line) { if (out_.log) out_.log(line); }
    // A line a peer can make pmd write once for each message it sends goes
    // through the refusal log: the first of its kind in an interval, then
    // how many more.
    // sender: who the count of the kind is to name (empty: not known).
    void refused(const std::string& kind, const std::string& line, const std::string& sender = std::string());

    Outlet out_;
    Settings set_;
    Registrations regs_;
    Transactions tx_;
    // The exchanges of each confirmed report sent to every registration,
    // by group; the group being delivered now (0: none).
    std::map<uint64_t, std::vector<std::pair<uint64_t, int>>> groups_;
    uint64_t nextGroup_ = 1;
    uint64_t delivering_ = 0;
    std::map<uint64_t, std::string> peers_;
    std::map<uint64_t, uint32_t> remoteIps_;
    std::map<uint64_t, PeerUser> users_;
    std::map<int32_t, Relay> relays_;
    int32_t nextRelayId_ = 1;
    size_t relayBytes_ = 0;
    std::map<std::pair<uint64_t, int>, uint64_t> rawTimers_;
    size_t rawTurn_ = 0;
    std::vector<unsigned char> inputRoom_;
    std::map<uint64_t, StationLink> links_;       // by key
    std::map<uint32_t, uint64_t> linkOf_;         // station address to key
    std::map<uint64_t, uint64_t> linkConns_;      // connection to key
    uint64_t nextLinkKey_ = 1;
    QZdRefusals refusals_;
    uint64_t refusalReport_ = 0;  // the timer of the interval's count, 0 when none runs
};

}  // namespace pmd
