#include "fault_options.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

QZ_DEFINE_MSG_CATALOG(_filteredMsg, "xrdfault.cat", Program)

namespace {

// A number of the command line as a 32-bit count: beyond it is held to the
// nearest end rather than wrapped into another status.
int32_t number(const char* text, int base) {
    errno = 0;
    long v = std::strtol(text, nullptr, base);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

std::string faultUsage(const char* program) {
    return std::string("Usage: ") + program + " [ -t submap title] " + "[ -s status search criteria list] " +
           "[ -r resource search criteria list] " + "[ -u update submap dynamically]\n";
}

bool readOptions(int argc, char** argv, FaultOptions* out) {
    const std::string suffix = _filteredMsg(1, 9, " Failing Resources");
    FaultOptions o;
    bool haveTitle = false;
    bool haveStatus = false;
    opterr = 0;
    optind = 0;   // a fresh scan, also when called again in one process
    // "+": the scan stops at a word that is no option; that word is the
    // selection name, and the scan goes on after it.
    while (optind < argc || optind == 0) {
        int c = getopt(argc, argv, "+t:s:r:u:");
        if (c == -1) {
            if (optind >= argc) break;
            o.selectionName = argv[optind];
            o.haveSelection = true;
            ++optind;
            continue;
        }
        switch (c) {
        case 't': o.title = optarg; haveTitle = true; break;
        case 's': o.statusValues.push_back(number(optarg, 0)); haveStatus = true; break;
        case 'r': o.resourceFields.push_back(optarg); break;
        case 'u': o.updateDynamically = number(optarg, 10); break;
        default: return false;
        }
    }
    if (!haveStatus) o.statusValues = {3, 4};
    if (!haveTitle) o.title = o.selectionName + suffix;
    *out = o;
    return true;
}
