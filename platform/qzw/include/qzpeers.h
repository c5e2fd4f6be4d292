// Who is at the other end of a daemon's connection, as the daemon can verify
// it itself: the address of a TCP peer, the owner of a local peer's socket,
// and whether that owner is root or a member of group `qz`. A daemon decides
// with these, never with what a peer says about itself.
//
// Client stations that may reach a daemon over the network are listed in a
// root-owned file, one station a line:
//
//     # comment
//     10.1.2.3            read-only
//     fd00::17            read-write
//
// an address (IPv4 or IPv6, numeric) and, where the daemon distinguishes
// them, a mode word "read-only" (the default) or "read-write".
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <string>
#include <vector>

// True for 127.0.0.0/8, ::1 and their IPv4-mapped forms.
bool QZpeerIsLoopback(const sockaddr* sa);

// The address in printable form ("10.1.2.3", "fd00::17"); "?" for others.
std::string QZpeerAddressText(const sockaddr* sa);

// The uid that owns the other end of a TCP connection made from this host:
// the kernel's socket diagnostics (else the socket table, /proc/net/tcp and
// tcp6) are asked for the socket whose own address is the peer's and whose
// remote address is ours, as an ident service does. Only a socket a process
// still holds tells its owner: one its process has closed (an orphan, or in
// TIME-WAIT) reads as root's whoever made it. False when no held socket is
// found: the peer is remote, or it has gone, even when it went only after
// its connection was made (its request may still wait to be read).
bool QZloopbackPeerUid(int fd, uid_t* uid);

// True when uid is root or a member of group `qz` (its primary group, or a
// supplementary group by the group file).
bool QZuidIsTrusted(uid_t uid);

// For a UNIX-domain connection: true when the peer process (SO_PEERCRED)
// runs as root or has `qz` as its effective or a supplementary group
// (SO_PEERGROUPS; the group file when the system does not tell).
bool QZunixPeerIsTrusted(int fd);

// The stations of a client-station file.
class QZstationList {
public:
    struct Station {
        in6_addr address{};  // IPv4 addresses are kept IPv4-mapped
        bool readWrite = false;
    };

    // Reads path. A missing file is an empty list. A file that is not a
    // regular file owned by root and writable by root alone (or a link) is
    // refused: the list stays empty and false is returned with the reason.
    // Lines that cannot be read are skipped, each told in *notes. modes says
    // whether the mode word is allowed.
    bool load(const std::string& path, bool modes, std::string* why, std::vector<std::string>* notes = nullptr);

    bool empty() const { return stations_.empty(); }
    // True when a peer at sa may connect at all: it is this host (loopback)
    // or a listed station.
    bool admits(const sockaddr* sa) const { return QZpeerIsLoopback(sa) || find(sa); }
    // The entry of the peer's address, or null when it is not listed.
    const Station* find(const sockaddr* sa) const;

private:
    std::vector<Station> stations_;
};
