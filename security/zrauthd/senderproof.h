// Whether the local process that sent a request holds a ticket for the
// server for the principal the request names. A request whose format carries
// no ticket of its own (the account-information request) proves its
// principal this way: the kernel says which user sent it, and that user's
// own credential cache must hold the server's ticket for the principal.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace senderproof {

// Starts the check and returns at once; `done` runs once, from the daemon's
// loop, with the verdict. The cache is read in a child that runs as the
// sender's user, so a planted file is read with that user's rights only, and
// a cache that cannot be read within `timeoutMs` (a lock held for ever) is
// no proof and holds nothing else up. Only a few checks run at once per user
// and in all (each is a process); past that the verdict is false at once.
// `asKey` is the server's 8-byte key, `now` the server's time.
void checkServerTicket(uid_t uid, gid_t gid, const std::string& principal, const std::string& asKey, long now,
                       int timeoutMs, std::function<void(bool proven)> done);

}  // namespace senderproof
