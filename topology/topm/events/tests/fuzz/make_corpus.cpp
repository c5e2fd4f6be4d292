// Writes the seed corpus of the event decoders: one trap message per
// topology event id with well-formed data words, and some near misses.
//
// usage: topm_events_make_corpus DIR
#include <cstdio>
#include <string>
#include <vector>

#include "topm_event.h"

namespace {

// One corpus file: the name it is written under, the event id, the data words, and how many
// strings of the list in main go into the message.
struct Seed {
    const char* file;
    qzwevent_t id;
    const char* data;
    int strings;  // variables after the source number
};

// Among the near misses are a network id of 0, an identifier of 33 sub-identifiers and a message
// of four variables, the source number and three strings.
const Seed seeds[] = {
    {"net-added", TOPM_EV_NET_ADDED, "900000000 12", 7},
    {"net-up", TOPM_EV_NET_UP, "900000000 12", 7},
    {"net-unreachable", TOPM_EV_NET_UNREACHABLE, "900000000 12", 7},
    {"net-flags", TOPM_EV_NET_FLAGS, "900000000 12 67 3", 7},
    {"net-zero-id", TOPM_EV_NET_ADDED, "900000000 0", 7},
    {"seg-deleted", TOPM_EV_SEG_DELETED, "900000000 0x0d", 7},
    {"seg-down", TOPM_EV_SEG_DOWN, "900000000 13", 7},
    {"seg-flags", TOPM_EV_SEG_FLAGS, "900000000 13 16 0", 7},
    {"node-added", TOPM_EV_NODE_ADDED, "900000000 7", 7},
    {"node-name", TOPM_EV_NODE_NAME, "900000000 7 hostb", 7},
    {"node-up", TOPM_EV_NODE_UP, "900000000 7", 8},
    {"router-unreachable", TOPM_EV_ROUTER_UNREACHABLE, "900000000 7", 8},
    {"l2-down", TOPM_EV_L2_DOWN, "900000000 7", 9},
    {"node-oid", TOPM_EV_NODE_OID, "900000000 7 1.3.6.1.4.1.99.1", 7},
    {"node-oid-33", TOPM_EV_NODE_OID,
     "900000000 7 1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17.18.19.20.21.22.23.24.25.26.27.28.29.30.31.32.33", 7},
    {"node-flags", TOPM_EV_NODE_FLAGS, "900000000 7 32 0", 7},
    {"cnat", TOPM_EV_CNAT_NORMALIZED, "900000000 7", 7},
    {"if-added", TOPM_EV_IF_ADDED, "10.1.2.3 900000000 7 9", 7},
    {"if-up", TOPM_EV_IF_UP, "10.1.2.3 900000000 7 9", 7},
    {"if-segment", TOPM_EV_IF_SEGMENT, "10.1.2.3 900000000 7 9 13", 7},
    {"if-flags", TOPM_EV_IF_FLAGS, "10.1.2.3 900000000 7 9 3 1", 7},
    {"if-descr", TOPM_EV_IF_DESCR, "0.0.0.0 900000000 7 9 eth 0", 7},
    {"if-lla", TOPM_EV_IF_LLA, "10.1.2.3 900000000 7 9 0x0000C0FFEE01", 7},
    {"ack", TOPM_EV_ACK, "anything at all", 7},
    {"four-variables", TOPM_EV_NET_ADDED, "900000000 12", 3},
    {"other-id", 0x03840099, "900000000 12", 7},
};

}  // namespace

// Returns 2 for a wrong number of arguments, and 1 at the first seed that cannot be encoded or
// opened, leaving the later ones unwritten. DIR must exist, since fopen creates files but no
// directories.
int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    for (const Seed& s : seeds) {
        // A seed takes the first s.strings entries: 7 ends with the address list, 8 adds the
        // network address and 9 its mask. More than 9 would read past the array.
        const char* strings[] = {"hostb", "a description", s.data, "campus", "sel", "10.1.2.3", "['10.1.2.3']",
                                 "10.1.0.0", "255.255.0.0"};
        std::vector<uint8_t> out(65536);
        int n = QZeEncodeEvent(out.data(), static_cast<int>(out.size()), 27, s.id, 0x0100007F, 100, strings,
                               s.strings);
        // A negative n must not reach fwrite, where the cast would turn it into a huge length.
        if (n < 0) return 1;
        std::string path = std::string(argv[1]) + "/" + s.file;
        FILE* f = fopen(path.c_str(), "wb");
        if (!f) return 1;
        fwrite(out.data(), 1, static_cast<size_t>(n), f);
        fclose(f);
    }
    return 0;
}
