#include "harness.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framing.h"
#include "postmaster.h"
#include "psmessages.h"

namespace {

// What the postmaster asked of the loop: timers kept to be fired at the
// end, so the relay's time-outs run too.
struct Loop {
    std::map<uint64_t, std::function<void()>> timers;
    uint64_t next = 1;
    std::map<uint64_t, bool> closed;
    std::vector<uint64_t> links;  // station links started, by key

    pmd::Outlet outlet() {
        pmd::Outlet o;
        // Whatever comes in, what goes out is one whole message of the
        // link, never shorter than the 17 octets a client previews.
        o.send = [this](uint64_t conn, const uint8_t* bytes, size_t len) {
            if (len < 17 || pmd::frameMessage(bytes, len) != long(len)) std::abort();
            return !closed[conn];
        };
        o.close = [this](uint64_t conn) { closed[conn] = true; };
        o.registered = [](uint64_t) {};
        o.sendDatagram = [](pmd::Datagrams, const sockaddr_in&, const pmd::Octets&) {};
        o.log = [](const std::string&) {};
        o.after = [this](int, std::function<void()> f) {
            timers[next] = std::move(f);
            return next++;
        };
        o.cancel = [this](uint64_t id) { timers.erase(id); };
        o.isLocalAddress = [](uint32_t a) { return (ntohl(a) >> 24) == 127; };
        o.isLocalName = [](const std::string& n) { return n == "localhost"; };
        o.lookupObjectManager = [](const std::string& c, const std::string&, std::string* agent,
                                   std::string* targetHost) {
            if (c.empty()) return false;
            *agent = "agent";
            // Every other class's manager is on another station.
            *targetHost = c.size() % 2 ? "10.0.0.9" : "";
            return true;
        };
        o.stationAddress = [](const std::string& n, uint32_t* a) { return inet_pton(AF_INET, n.c_str(), a) == 1; };
        // The link comes up at once, as a connection of its own the input
        // never writes to.
        o.connectStation = [this](uint64_t key, uint32_t) {
            links.push_back(key);
            return true;
        };
        return o;
    }
    void fireAll() {
        // A timer may set another (the retry): bounded rounds.
        for (int round = 0; round < 4 && !timers.empty(); ++round) {
            auto due = std::move(timers);
            timers.clear();
            for (auto& [id, f] : due) f();
        }
    }
};

// A registration opened as a client would open it.
void open(pmd::Postmaster& pm, uint64_t conn, const char* name, const char* commChar, int version) {
    // nmVersion, then [0] [0] [0] around the open request's SEQUENCE.
    std::string n = name, c = commChar;
    pmd::Octets req = {0x04, uint8_t(n.size())};
    req.insert(req.end(), n.begin(), n.end());
    req.push_back(0x04);
    req.push_back(uint8_t(c.size()));
    req.insert(req.end(), c.begin(), c.end());
    const std::string cred = "fuzz@127.0.0.1%x";
    req.push_back(0x04);
    req.push_back(uint8_t(cred.size()));
    req.insert(req.end(), cred.begin(), cred.end());
    auto wrap = [](uint8_t tag, const pmd::Octets& in) {
        pmd::Octets out = {tag, uint8_t(in.size())};
        out.insert(out.end(), in.begin(), in.end());
        return out;
    };
    pmd::Octets body = {0x02, 0x01, uint8_t(version)};
    pmd::Octets hdr = wrap(0xA0, wrap(0xA0, wrap(0xA0, wrap(0x30, req))));
    body.insert(body.end(), hdr.begin(), hdr.end());
    pmd::Octets msg = wrap(0x30, body);
    pmd::PeerUser root;
    root.known = true;
    root.account = "root";
    pm.onConnect(conn, name, 0, root);
    pm.onMessage(conn, msg.data(), msg.size());
}

struct Station {
    Loop loop;
    std::unique_ptr<pmd::Postmaster> pm;
    Station() {
        pmd::Settings s;
        pm = std::make_unique<pmd::Postmaster>(loop.outlet(), s);
        open(*pm, 2, "agent", "", 2);
        open(*pm, 3, "xmp", "", 3);
        open(*pm, 4, "raw-requests", "QZCRAWSNMPREQ", 2);
        open(*pm, 5, "raw-traps", "QZCRAWAGENTTRAP", 2);
    }
    ~Station() {
        for (uint64_t c = 1; c <= 5; ++c) pm->onClose(c);
        loop.fireAll();
    }
};

}  // namespace

namespace {

// The whole messages of data on the connection, until it is closed: 1 when
// the octets ended in no whole message.
int feed(Station& st, uint64_t conn, const uint8_t* data, size_t size) {
    size_t at = 0;
    while (at < size && !st.loop.closed[conn]) {
        long n = pmd::frameMessage(data + at, size - at);
        if (n <= 0 || size_t(n) > size - at) return 1;
        st.pm->onMessage(conn, data + at, size_t(n));
        at += size_t(n);
    }
    return 0;
}

}  // namespace

int pmdFuzzConnection(const uint8_t* data, size_t size) {
    Station st;
    // The input is root's: it may open a daemon's name as well.
    pmd::PeerUser root;
    root.known = true;
    st.pm->onConnect(1, "fuzz", 0, root);
    int rc = feed(st, 1, data, size);
    // What the input sent to another station: the same octets come back as
    // that station's answers on the link.
    const std::vector<uint64_t> links = st.loop.links;
    for (size_t i = 0; i < links.size(); ++i) {
        const uint64_t conn = 100 + i;
        st.pm->onStationLink(links[i], conn);
        feed(st, conn, data, size);
        st.pm->onClose(conn);
    }
    st.loop.fireAll();
    return rc;
}

int pmdFuzzDatagram(const uint8_t* data, size_t size) {
    Station st;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    from.sin_port = htons(40000);
    st.pm->onRawRequest(data, size, from);
    st.pm->onRawTrap(data, size, from);
    st.pm->onRelayAnswer(data, size, from);
    st.loop.fireAll();
    return 0;
}
