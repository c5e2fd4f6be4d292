// Whether the local process that sent a request holds a ticket for the
// server for the principal the request names. A request whose format carries
// no ticket of its own (the account-information request) proves its
// principal this way: the kernel says which user sent it, and that user's
// own credential cache must hold the server's ticket for the principal.
#pragma once

#include <sys/types.h>

#include <string>

namespace senderproof {

// The cache is read in a child that runs as the sender's user, so a planted
// or locked file is read with that user's rights and cannot hold the server
// up beyond `timeoutMs`. `asKey` is the server's 8-byte key; `now` the
// server's time.
bool holdsServerTicket(uid_t uid, gid_t gid, const std::string& principal, const std::string& asKey,
                       long now, int timeoutMs);

}  // namespace senderproof
