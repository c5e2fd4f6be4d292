// The registration programs' host and text helpers: the node's name and
// network kind, its host-database entry, an IPv4 address as text, and the
// printable and name-matching tests the registration files rely on. The
// daemon, qzors and qzaddobj name the node through these alone, so that
// they agree on it.
#pragma once

#include <netdb.h>

#include <cstddef>

// The node's name (the system's host name, cut to size - 1 characters) into
// name, the same into osiName when it is another buffer (this station has
// no OSI stack: its name is its host name), and the network kind "TCP" into
// network (at least 4 bytes). 0, or -1 with name empty when the system gives
// no name.
int QZs_GetHostname(char* name, int size, char* osiName, char* network);

// The host database's entry for name: on a network other than "OSI", the
// entry whose official name is the node's (its first word) or null when the
// name is unknown; on "OSI" null (such a node has no host entry). The entry
// goes to *entry as well when entry is given; it is the resolver's (do not
// free it, copy what is needed before the next lookup).
struct hostent* QZs_GetHostByName(const char* name, const char* osiName, const char* network,
                                  struct hostent** entry);

// The four octets of an IPv4 address (network order) as dotted text into out
// (room bytes, at least 16): out, or null when it does not fit.
char* QZsipAddr2str(const unsigned char* addr, char* out, size_t room);

// 1 when each of the n octets at s is printable (blank to '~'), else 0.
int QZsisprint(const char* s, size_t n);

// 0 when the name is the one asked for (the start-up file's and the
// registration files' names match exactly, case counting), else non-zero.
int QZsmatches(const char* name, const char* wanted);
