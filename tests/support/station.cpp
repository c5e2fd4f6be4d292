/*
 * Builds a second station from Linux namespaces and a veth link, and runs programs in it. setUp()
 * moves the test into a private network, starts a holder process that lays out the station's file
 * tree and then sleeps, and adds the link once the layout is ready. The holder's pid is the handle
 * for all that follows: enter() gives it to nsenter, while join() and path() go through its /proc
 * entries. So these work only while the holder lives, and the destructor ends it.
 */
#include "station.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qztest {

namespace {

// Lays out the station inside its fresh namespaces, then waits forever: the
// namespaces live as long as this shell (or a program started inside) does.
// The new /usr/QZ is built on a staging mount under the test's /dev/shm and
// moved into place; its bin shows the test's /usr/QZ/bin through a writable
// layer (the layer's private parts stay on the test's /dev/shm, hidden once the
// station has its own). A checkout under /tmp (QZ_ISOLATE_KEEP, from
// tools/qz-isolate) is parked there too while /tmp is replaced, so the
// station's programs still find the build's libraries.
const char* const kLayout = R"(set -eu
ip link set lo up
echo "$QZ_STATION_NAME" >/proc/sys/kernel/hostname
park=$(mktemp -d /dev/shm/qz-station-park.XXXXXX)
for top in ${QZ_ISOLATE_KEEP:-}; do
    mkdir -p "$park/$top"
    mount --bind "/tmp/$top" "$park/$top"
done
mount -t tmpfs -o mode=1777 qz-station-tmp /tmp
for top in ${QZ_ISOLATE_KEEP:-}; do
    mkdir -p "/tmp/$top"
    mount --bind "$park/$top" "/tmp/$top"
    umount "$park/$top"
done
rm -rf "$park"
layers=$(mktemp -d /dev/shm/qz-station-layers.XXXXXX)
mount -t tmpfs -o mode=0700 qz-station-layers "$layers"
mkdir "$layers/upper" "$layers/work"
stage=$(mktemp -d /dev/shm/qz-station.XXXXXX)
mount -t tmpfs -o mode=0755 qz-station-root "$stage"
for d in bin lib conf log sockets pids databases security; do mkdir "$stage/$d"; done
if ! mount -t overlay qz-station-bin \
    -o "lowerdir=/usr/QZ/bin,upperdir=$layers/upper,workdir=$layers/work" "$stage/bin" 2>/dev/null; then
    for f in /usr/QZ/bin/*; do [ -f "$f" ] && cp -p "$f" "$stage/bin/"; done
    chmod 0755 "$stage/bin"
fi
mount --move "$stage" /usr/QZ
rmdir "$stage"
mount -t tmpfs -o mode=1777 qz-station-shm /dev/shm
mkdir -m 0700 /dev/shm/.qz-etc
cp /etc/hosts /dev/shm/.qz-etc/hosts 2>/dev/null || : >/dev/shm/.qz-etc/hosts
mount --bind /dev/shm/.qz-etc/hosts /etc/hosts
: >/dev/shm/.qz-station-ready
exec sleep infinity
)";

// Side a is the test's end and b the station's. The longest name, such as "qzst250a", has 8
// characters, within the 15 that Linux allows an interface.
std::string linkName(int index, char side) { return "qzst" + std::to_string(index) + side; }

bool runQuiet(const std::vector<std::string>& argv, std::string* why) {
    RunResult r = runProgram(argv, "", {}, 20000);
    if (r.exitCode() == 0) return true;
    // why is written only on failure, with the command and its error output, or its status when it
    // printed nothing.
    if (why) {
        *why = argv[0];
        for (size_t i = 1; i < argv.size(); ++i) *why += " " + argv[i];
        *why += ": " + (r.err.empty() ? "status " + std::to_string(r.status) : r.err);
    }
    return false;
}

}  // namespace

// The statics keep the first outcome, so a refusal is not tried again and later callers still get
// its reason. unshare moves only the calling thread, so call this before starting others.
bool privateNetwork(std::string* why) {
    static int done = 0;  // 0 not tried, 1 ok, -1 refused
    static std::string reason;
    if (done == 0) {
        if (unshare(CLONE_NEWNET) != 0) {
            reason = std::string("unshare(CLONE_NEWNET): ") + strerror(errno);
            done = -1;
        } else {
            done = runQuiet({"/usr/sbin/ip", "link", "set", "lo", "up"}, &reason) ? 1 : -1;
        }
    }
    if (why) *why = reason;
    return done == 1;
}

bool waitForTcpAddress(const std::string& address, uint16_t port, int timeoutMs) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) return false;
    return eventually(
        [&] {
            // Each try uses a new socket, since one whose connect failed cannot be relied on for
            // another. The deadline is checked only between tries, so a connect that blocks can
            // outlast timeoutMs.
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            if (fd < 0) return false;
            bool ok = connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
            close(fd);
            return ok;
        },
        timeoutMs);
}

Station::Station(int index, const std::string& hostName) : Station(index, hostName, Options()) {}

Station::Station(int index, const std::string& hostName, const Options& options)
    : index_(index), hostName_(hostName.empty() ? "station" + std::to_string(index) : hostName), options_(options) {
    // Called from the body because setUp() writes error_, which is declared after ok_ and would
    // not yet be constructed in the initialiser list.
    ok_ = setUp();
}

Station::~Station() {
    if (holder_ > 0) stopProgram(holder_, 9, 0);
    // Programs still running in the station keep its network namespace alive, so the link is
    // deleted by name; removing one end of a veth pair removes the other.
    if (ok_) runQuiet({"/usr/sbin/ip", "link", "del", linkName(index_, 'a')}, nullptr);
}

bool Station::setUp() {
    // The index becomes the third number of the link's addresses and part of the interface names.
    if (index_ < 1 || index_ > 250) {
        error_ = "station index out of range";
        return false;
    }
    // Linux allows a host name of at most 64 bytes.
    if (hostName_.size() > 64 ||
        hostName_.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.") !=
            std::string::npos) {
        error_ = "unusable station host name: " + hostName_;
        return false;
    }
    if (!privateNetwork(&error_)) return false;
    // The shell opens this file before it unshares, so messages reach the test's /tmp even after
    // the layout has mounted a new one over it.
    const std::string err = "/tmp/.qz-station" + std::to_string(index_) + ".err";
    // kLayout is placed between single quotes, so the script must not contain one. Each exec keeps
    // the pid, so holder_ first names the shell and in the end the sleep inside the namespaces.
    // Private propagation keeps the station's mounts out of the test's tree.
    holder_ = startProgram({"/bin/sh", "-c",
                            "exec 2>" + err + "; exec unshare --net --uts --mount " +
                                std::string(options_.ownIpc ? "--ipc " : "") + "--propagation private /bin/sh -c '" +
                                std::string(kLayout) + "'"},
                           {"QZ_STATION_NAME=" + hostName_});
    if (holder_ < 0) {
        error_ = "fork failed";
        return false;
    }
    bool exited = false;
    const bool ready = eventually(
        [&] {
            // An early exit also ends the polling, so a failed layout is reported at once instead
            // of after 20 seconds.
            if (waitExit(holder_, 0) != -1) {
                exited = true;
                return true;
            }
            // Until the holder has its own mounts, this path shows the test's /dev/shm. The script
            // makes the file last, on the new /dev/shm, so finding it means the layout is
            // complete.
            return access(path("/dev/shm/.qz-station-ready").c_str(), F_OK) == 0;
        },
        20000);
    if (!ready || exited) {
        // The holder is gone, so the destructor must not try to stop that pid. After a timeout
        // holder_ stays set and is stopped there.
        if (exited) holder_ = -1;
        error_ = "station layout failed: " + qztest::readFile(err);
        return false;
    }
    const std::string here = linkName(index_, 'a'), there = linkName(index_, 'b');
    const std::string net = "10.99." + std::to_string(index_) + ".";
    const std::string pid = std::to_string(holder_);
    if (!runQuiet({"/usr/sbin/ip", "link", "add", here, "type", "veth", "peer", "name", there, "netns", pid},
                  &error_) ||
        !runQuiet({"/usr/sbin/ip", "addr", "add", net + "1/30", "dev", here}, &error_) ||
        !runQuiet({"/usr/sbin/ip", "link", "set", here, "up"}, &error_) ||
        !runQuiet(enter({"/usr/sbin/ip", "addr", "add", net + "2/30", "dev", there}), &error_) ||
        !runQuiet(enter({"/usr/sbin/ip", "link", "set", there, "up"}), &error_))
        return false;
    if (options_.routed) {
        // The other stations' links are the test's: everything not on the
        // station's own link goes through the test's side, which forwards.
        if (!runQuiet(enter({"/usr/sbin/ip", "route", "add", "10.99.0.0/16", "via", net + "1"}), &error_))
            return false;
        // The setting belongs to a network namespace, so this turns on forwarding in the test's
        // private network and not in the machine's.
        const int fd = open("/proc/sys/net/ipv4/ip_forward", O_WRONLY | O_CLOEXEC);
        const bool forwards = fd >= 0 && write(fd, "1\n", 2) == 2;
        if (fd >= 0) close(fd);
        if (!forwards) {
            error_ = std::string("cannot forward between the stations: ") + strerror(errno);
            return false;
        }
    }
    return true;
}

std::string Station::address() const { return "10.99." + std::to_string(index_) + ".2"; }
std::string Station::localAddress() const { return "10.99." + std::to_string(index_) + ".1"; }

std::vector<std::string> Station::enter(const std::vector<std::string>& argv) const {
    // The namespaces listed here must match those the holder unshared and those join() enters. The
    // "--" below keeps nsenter from reading the program's options as its own.
    std::vector<std::string> out = {"/usr/bin/nsenter", "-t", std::to_string(holder_), "-n", "-u", "-m"};
    if (options_.ownIpc) out.push_back("-i");
    out.push_back("--");
    out.insert(out.end(), argv.begin(), argv.end());
    return out;
}

pid_t Station::start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) const {
    return startProgram(enter(argv), extraEnv);
}

RunResult Station::run(const std::vector<std::string>& argv, const std::string& input,
                       const std::vector<std::string>& extraEnv, int timeoutMs) const {
    return runProgram(enter(argv), input, extraEnv, timeoutMs);
}

bool Station::join() const {
    if (holder_ <= 0) return false;
    std::vector<const char*> spaces = {"net", "uts", "mnt"};
    if (options_.ownIpc) spaces.push_back("ipc");
    for (const char* ns : spaces) {
        const std::string file = "/proc/" + std::to_string(holder_) + "/ns/" + ns;
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        // A type of 0 accepts whatever namespace fd names. A refusal partway leaves the process in
        // those already joined, so a caller that gets false should not carry on as if it were
        // still outside.
        const int rc = setns(fd, 0);
        close(fd);
        if (rc != 0) return false;
    }
    return true;
}

std::string Station::path(const std::string& inStation) const {
    // inStation must begin with a slash: with holder 4321, "/tmp/x" becomes
    // "/proc/4321/root/tmp/x".
    return "/proc/" + std::to_string(holder_) + "/root" + inStation;
}

void Station::writeFile(const std::string& inStation, const std::string& content, unsigned mode) const {
    // The qualified name is needed because the member hides the free function; without it the
    // method would call itself.
    qztest::writeFile(path(inStation), content, mode);
}

std::string Station::readFile(const std::string& inStation) const { return qztest::readFile(path(inStation)); }

}  // namespace qztest
