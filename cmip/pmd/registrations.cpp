#include "registrations.h"

namespace pmd {

bool isStationDaemonName(const std::string& name) { return name == "QZORS_M" || name == "ems_sieve_agent"; }

Registration* Registrations::open(Registration r) {
    if (byConn_.count(r.conn) != 0 || byId_.size() >= size_t(kMaxAppId)) return nullptr;
    int id = next_;
    while (byId_.count(id) != 0) id = id % kMaxAppId + 1;
    next_ = id % kMaxAppId + 1;
    r.appId = id;
    byConn_[r.conn] = id;
    return &(byId_[id] = r);
}

void Registrations::close(uint64_t conn) {
    auto it = byConn_.find(conn);
    if (it == byConn_.end()) return;
    byId_.erase(it->second);
    byConn_.erase(it);
}

Registration* Registrations::byConn(uint64_t conn) {
    auto it = byConn_.find(conn);
    return it == byConn_.end() ? nullptr : byAppId(it->second);
}

Registration* Registrations::byAppId(int appId) {
    auto it = byId_.find(appId);
    return it == byId_.end() ? nullptr : &it->second;
}

Registration* Registrations::byName(const std::string& name) {
    Registration* best = nullptr;
    for (auto& [id, r] : byId_)
        if (r.name == name && (best == nullptr || r.conn < best->conn)) best = &r;
    return best;
}

Registration* Registrations::byNameHereFirst(const std::string& name) {
    Registration* here = byNameFrom(name, 0);
    if (here != nullptr || isStationDaemonName(name)) return here;
    return byName(name);
}

Registration* Registrations::byNameFrom(const std::string& name, uint32_t remoteIp) {
    Registration* best = nullptr;
    for (auto& [id, r] : byId_)
        if (r.name == name && r.remoteIp == remoteIp && (best == nullptr || r.conn < best->conn)) best = &r;
    return best;
}

bool Registrations::anyFrom(uint32_t remoteIp) const {
    // That station's pmd is no application of it: what is for the station
    // goes to its pmd, not among these.
    for (const auto& [id, r] : byId_)
        if (r.remoteIp == remoteIp && r.kind != RegKind::Link) return true;
    return false;
}

}  // namespace pmd
