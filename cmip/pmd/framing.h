// How pmd tells where one message of the postmaster link ends. A message is
// one universal SEQUENCE of definite length, with at most four length octets
// and at most kMaxMessage octets in all; anything else is no message.
#pragma once

#include <cstddef>

namespace pmd {

constexpr size_t kMaxMessage = 16u << 20;

// The octets the whole message takes (may be more than have: wait for
// them), 0 when the octets so far cannot tell yet, -1 when they are no
// message of the link.
long frameMessage(const unsigned char* bytes, size_t have, size_t maxMessage = kMaxMessage);

}  // namespace pmd
