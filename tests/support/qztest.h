// Test-side helpers: starting and stopping the station's programs inside the
// isolated namespaces that tools/qz-isolate sets up, waiting for their sockets,
// and laying out private copies of files.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qztest {

// ---- processes -------------------------------------------------------------

// Full path of an installed program: "/usr/QZ/bin/<name>".
std::string binPath(const std::string& name);

// Forks and execs argv[0] with argv; extraEnv entries ("NAME=value") are added
// to (or replace entries of) the current environment. Returns the child's pid,
// or -1 when fork fails. The child's stdin is /dev/null.
pid_t startProgram(const std::vector<std::string>& argv,
                   const std::vector<std::string>& extraEnv = {});

// Waits up to timeoutMs for the child to end. Returns its wait status, or -1
// when it is still running at the time-out.
int waitExit(pid_t pid, int timeoutMs);

// Sends sig, waits graceMs, then SIGKILLs; always reaps. Returns the wait status.
int stopProgram(pid_t pid, int sig = 15 /*SIGTERM*/, int graceMs = 3000);

struct RunResult {
    int status = -1;         // wait status; -1 when the program had to be killed
    std::string out;         // what it wrote to stdout
    std::string err;         // what it wrote to stderr
    int exitCode() const;    // WEXITSTATUS, or -1 when it did not exit normally
};

// Runs a program to completion with the given standard input, capturing its
// output; kills it after timeoutMs. extraEnv entries "NAME=value" are added to
// the test's environment or replace the variable; "-NAME" leaves it out.
RunResult runProgram(const std::vector<std::string>& argv, const std::string& input = "",
                     const std::vector<std::string>& extraEnv = {}, int timeoutMs = 30000);

// Neither gone nor a zombie waiting for its parent.
bool processAlive(pid_t pid);

// The program a process runs ("" when it is gone).
std::string executableOf(pid_t pid);

// A process's arguments joined by single blanks ("" when it is gone, even
// while its command line is read).
std::string commandLineOf(pid_t pid);

// The live processes of this namespace whose program satisfies the test (a
// path such as "/usr/QZ/bin/qzw_binary").
std::vector<pid_t> processesRunning(const std::function<bool(const std::string& program)>& wanted);

// The same, less the children such a process has forked and not yet
// replaced by what they run (for that moment they show their parent's
// program): the programs running, each counted once.
std::vector<pid_t> programsRunning(const std::function<bool(const std::string& program)>& wanted);

// The parent of a process (0 when it is gone).
pid_t parentOf(pid_t pid);

// Runs a shell script to completion with its output (both streams) in the
// file /tmp/<script's name>.out rather than a pipe: the daemons a station's
// script starts keep whatever descriptors they were given, so a pipe would
// never end. out holds what it wrote; err is empty.
RunResult runScript(const std::string& script, const std::vector<std::string>& args,
                    const std::vector<std::string>& extraEnv = {}, int timeoutMs = 30000);

// Runs f in a forked child of the test (its buffered output flushed first, so
// nothing is written twice) and waits for it: the status f returned, or -1
// when the child did not exit normally.
int inChild(const std::function<int()>& f);

// inChild as the user nobody with only the supplementary group gid: a member
// of that group (qz: an operator, no administrator). 10 when the identity
// could not be taken.
int asMemberOf(unsigned gid, const std::function<int()>& f);

// ---- sockets ---------------------------------------------------------------

// A socket of the type (SOCK_STREAM, SOCK_DGRAM) bound to a port of its own
// on 127.0.0.1, that port in *port; -1 (and port 0) when none could be had.
int bindLoopback(int type, uint16_t* port);

// A TCP port on 127.0.0.1 that nothing listens on right now. Each isolated
// test has a network of its own, so nobody else takes it before the test does.
// No port is given twice in one process.
uint16_t freeLoopbackPort();

// Waits until something accepts connections on the UNIX socket / loopback port.
bool waitForUnixSocket(const std::string& path, int timeoutMs);
bool waitForTcpPort(uint16_t port, int timeoutMs);

// The local IPv4 addresses (hexadecimal, as the kernel writes them in
// /proc/net/tcp) that listen on the TCP port, to see which doors a daemon
// opened.
std::set<std::string> listeningAddresses(uint16_t port);

// Makes the calling test's resolver one that never answers: its only name
// server is a UDP socket on 127.0.0.53 port 53 that reads nothing, host
// lookups go to the files and then to it, and the hosts file holds hosts.
// The socket (close it when done), or -1 with *why (outside tools/qz-isolate,
// where the files are the machine's, it refuses).
int silentResolver(const std::string& hosts, std::string* why);

// Waits until the listener on the UNIX socket has taken every connection made
// to it so far off its queue (accept(2) returned them): a client that connects
// and sends nothing can know the server has it.
bool waitForUnixAccepted(const std::string& path, int timeoutMs);

// n connections one after another, each made by connect() (a descriptor, or
// -1 with errno), sending message when there is one and, when closedByPeer,
// waiting until the other end closes it (its word that it dealt with the
// connection) before the next. How many could not be made, or were answered
// or left open instead of closed; -1 when the first could not be made for
// want of permission (the door is not this user's).
int floodConnections(const std::function<int()>& connect, const std::string& message, int n, bool closedByPeer);

// Waits until the process waits for a POSIX file lock that another holds.
bool waitForLockWaiter(pid_t pid, int timeoutMs);

// ---- files -----------------------------------------------------------------

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content, unsigned mode = 0644);

// The sizes of the regular files of a directory and of the other files
// named, by path: taken before and after, what a run wrote to them.
std::map<std::string, long long> fileSizes(const std::string& dir, const std::vector<std::string>& more = {});
// The bytes the files gained from one taking to the next (a file new since
// counts whole); each that grew as "path +bytes" lines in *which.
long long bytesAdded(const std::map<std::string, long long>& before, const std::map<std::string, long long>& after,
                     std::string* which = nullptr);

// Takes every page left on the file system of path (a small tmpfs of the
// test's own) with a file made at path; true once a write found no room.
bool fillDisk(const std::string& path);

// A fresh directory under /tmp (the test's private /tmp).
std::string makeTempDir(const std::string& prefix = "qztest");

// Bind-mounts a private file holding `content` over `target` (for example
// /etc/services). Only the calling test's mount namespace sees it.
// Returns false (and leaves target alone) when the mount is refused, and
// when the test runs outside tools/qz-isolate: there the mount would cover
// the machine's own file.
bool overlayFile(const std::string& target, const std::string& content);

// Overlays /etc/group with a private copy in which group `name` has exactly
// the given gid (any entry of that name on the machine is dropped first, so a
// real installation's group does not shadow the test's).
bool overlayGroup(const std::string& name, unsigned gid, const std::string& members = "");

// ---- what the machine offers ---------------------------------------------

// True when the tests run under CI (CI set to anything but "", "0" or
// "false"): a need the machine lacks fails there (require.h).
bool underCI();

// "needs <what>: <why>", the line a test gives when a need is missing.
std::string needMessage(const std::string& what, const std::string& why);

// Polls pred every few milliseconds until it holds or timeoutMs passes.
template <class Pred>
bool eventually(Pred pred, int timeoutMs);

}  // namespace qztest

#include "qztest_inl.h"
