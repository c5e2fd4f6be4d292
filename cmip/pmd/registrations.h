// The registrations open at pmd: one per connection, each under an
// application id that no other open registration holds (1 to 32767).
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace pmd {

// Link: another station's pmd, sending on what its own clients send there.
enum class RegKind { Cmis, RawRequests, RawTraps, Link };

struct Registration {
    uint64_t conn = 0;
    int appId = 0;
    std::string name;       // nmUserName: the application or object manager
    std::string commChar;   // nmCommChar
    int version = 2;        // 2 the CMIP library, 3 XMP
    RegKind kind = RegKind::Cmis;
    std::string peer;       // as the kernel named it
    // Another station's address (network order) when it came over TCP from
    // there; 0 for this station's own.
    uint32_t remoteIp = 0;
    // The peer's user as the kernel told it at accept (SO_PEERCRED, or the
    // socket table for loopback TCP); unknown for another station's.
    bool userKnown = false;
    uint32_t uid = 0;
    // The PEI type this registration reads its CMIS messages as.
    int peiType() const { return version == 3 ? 3 : 1; }
};

// The names this station's own daemons register under (the registration
// service, the event log): root's processes of this station alone may hold
// them, one registration each, as root's tools send them what only root may
// ask.
bool isStationDaemonName(const std::string& name);

class Registrations {
public:
    static constexpr int kMaxAppId = 32767;

    // The new registration (its id given), or null when every id is taken
    // or the connection has one already.
    Registration* open(Registration r);
    void close(uint64_t conn);
    Registration* byConn(uint64_t conn);
    Registration* byAppId(int appId);
    // The earliest open registration under the name, or null.
    Registration* byName(const std::string& name);
    // This station's earliest registration of the name, else the earliest
    // of any; for a daemon's name this station's alone.
    Registration* byNameHereFirst(const std::string& name);
    // The earliest registration of that name from the station (0: this one).
    Registration* byNameFrom(const std::string& name, uint32_t remoteIp);
    // Whether an application of that station registered here.
    bool anyFrom(uint32_t remoteIp) const;
    const std::map<int, Registration>& all() const { return byId_; }
    size_t size() const { return byId_.size(); }

private:
    std::map<int, Registration> byId_;   // in id order; ids rotate, so open order roughly
    std::map<uint64_t, int> byConn_;
    int next_ = 1;
};

}  // namespace pmd
