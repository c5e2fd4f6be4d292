// The sockets a manager holds for its daemons, carried from one manager to
// the next across an upgrade: the manager whose program an installation has
// replaced leaves, as it ends, a holder that passes them to the next
// manager, so that what comes for a daemon meanwhile (a trap on udp/162)
// waits in the socket's queue instead of being refused by the kernel.
//
// Only root's processes take part: the holder listens on a socket in
// root's socket directory (which nobody else may write) that only root may
// reach, and each side believes the other only when the kernel says it is
// root's (SO_PEERCRED). Every wait is bounded.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "startup_file.h"

// Root's socket directory, and the holder's name in it.
#define QZS_PMD_SOCKET_DIR "/usr/QZ/sockets"
#define QZS_PMD_HANDOVER_SOCKET QZS_PMD_SOCKET_DIR "/QZsPMD_HANDOVER"

// How long a holder waits for the next manager before it lets the sockets go.
constexpr int kHandoverHoldSeconds = 120;

// Whether the program this process runs has been replaced at its name since
// it started (an installation put a new build in place).
bool programReplaced();

// The holder's life, in a child the manager made: passes fds to the first
// root peer that connects within seconds, then ends; never returns. The
// caller has closed everything else it had open.
[[noreturn]] void serveHandover(const std::vector<int>& fds, int seconds);

// What a holder holds, taken within timeoutMs: the descriptors (each a
// socket), none when no holder waits. *holder is the holder's pid; *why says
// what went wrong when a holder was there but nothing came.
std::vector<int> takeHandover(int timeoutMs, pid_t* holder, std::string* why);

// What a held socket is bound to, as the kernel says; false for anything but
// an IPv4 UDP socket or TCP listener.
bool boundAs(int fd, HeldSocket* h);

// "udp/162", "tcp/127.0.0.1/5000": the socket as the start-up file names it
// (the address left out when it is any).
std::string heldName(const HeldSocket& h);

// The name of what a held socket is bound to (heldName of boundAs); "" for
// anything but an IPv4 UDP socket or TCP listener.
std::string describeHeld(int fd);
