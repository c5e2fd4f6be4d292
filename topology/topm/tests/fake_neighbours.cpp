// The record of calls and scripted results that the engine tests' stand-ins
// share (fake_neighbours_calls.cpp, fake_clnt.cpp, fake_sql.cpp). Its own
// object file, so a test that links the real mirror and events takes this
// record without the stand-ins.
#include "fake_neighbours.h"

namespace topmfake {

Neighbours& neighbours() {
    static Neighbours n;
    return n;
}

void Neighbours::reset() { *this = Neighbours(); }

std::vector<std::string> Neighbours::callsStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
}

}  // namespace topmfake

