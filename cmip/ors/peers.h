// Whether a request's sending station is the host it names.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "qzcrecords.h"

// True when host resolves to the station the postmaster says the message
// came from; a sender of this station only when the postmaster verified it
// is root's.
bool senderIs(const QZcPDUCntl& cntl, const std::string& host);

// True with its first IPv4 address (network order) when host names another
// station than this one.
bool otherStation(const std::string& host, uint32_t* ip);

// The host's IPv4 addresses (network order); empty when it does not resolve.
std::set<uint32_t> hostAddresses(const std::string& host);

// Where a request for host's registration daemon goes: the host's station
// address when it is another station (pmd finds the daemon among that
// station's applications), else the name itself. No OSI stack here.
struct OrsDestination {
    QZcAddress to{};
    std::string name;
    explicit OrsDestination(const std::string& host);
};
