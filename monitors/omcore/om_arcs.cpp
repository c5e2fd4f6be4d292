#include "om_arcs.h"

#include <cstring>
#include <utility>

#include "vado.h"

namespace {

// -1 until a session opening reached the daemon.
int gArcDirection = -1;

int compare(const char* a, const char* b) { return strcmp(a ? a : "", b ? b : ""); }

}  // namespace

int omVadoInit(int arcDirection, int checkOn) {
    int rc = static_cast<int>(vadoInit(nullptr, arcDirection, checkOn));
    const int e = static_cast<int>(vadoGetError());
    // 25: the daemon was reached but not the object database.
    if (gArcDirection < 0 && (e == 0 || e == 28 || e == 25)) gArcDirection = arcDirection;
    return rc;
}

bool omArcDirectionOn() { return gArcDirection > 0; }

void omCanonicalArcEnds(int& binding, vadoProtocolType& a, std::string& aName, vadoProtocolType& z,
                        std::string& zName) {
    auto swap = [&] {
        std::swap(a, z);
        std::swap(aName, zName);
    };
    const int c = compare(aName.c_str(), zName.c_str());
    if (c > 0) return;
    if (c < 0) {
        swap();
        if (binding == 5) binding = 6;
        else if (binding == 6) binding = 5;
        return;
    }
    switch (binding) {
    case 4:
        if (compare(a.graphProtocol, z.graphProtocol) < 0) swap();
        return;
    case 6:
        swap();
        binding = 5;
        return;
    case 7:
        if (a.vertexProtocol < z.vertexProtocol) swap();
        return;
    default:
        return;
    }
}
