// A second station for tests that need two: its own network namespace joined
// to the test's by a veth pair, its own host name (UTS namespace), and its
// own mount namespace with a fresh
// /usr/QZ (the test's programs seen through a writable layer in /usr/QZ/bin),
// /tmp, /dev/shm and /etc/hosts. Two daemons can then each bind the same well-known port, and a
// client station can name its server by address or by a hosts entry.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "qztest.h"

namespace qztest {

// Moves the calling process (and the children it starts afterwards) into a
// fresh network namespace with only loopback, up. Done once per process;
// later calls only report the first result. Needed before a Station is made,
// so that the test's own daemons do not bind ports of the machine's network.
bool privateNetwork(std::string* why = nullptr);

// Waits until something accepts TCP connections on address:port (an IPv4
// address in dotted form).
bool waitForTcpAddress(const std::string& address, uint16_t port, int timeoutMs);

class Station {
public:
    struct Options {
        // Its own SysV IPC namespace: stations that each run a process
        // manager (whose semaphore set has a fixed key) do not share it.
        bool ownIpc = false;
        // Reaches every other routed station through the test's namespace,
        // which forwards between the links: stations form one network, and
        // a station's packet filter can cut it off from another.
        bool routed = false;
    };

    // index (1..250) picks the link's addresses: the test's side is
    // 10.99.<index>.1/30, the station's 10.99.<index>.2/30. hostName is the
    // station's gethostname() (letters, digits, '-' and '.'; default
    // "station<index>").
    explicit Station(int index = 1, const std::string& hostName = "");
    Station(int index, const std::string& hostName, const Options& options);
    ~Station();
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // False when the station could not be set up; error() says why (the
    // machine refuses namespaces or veth links: a need missing, require.h).
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    std::string address() const;       // the station's address
    std::string localAddress() const;  // the test's address on the link
    const std::string& hostName() const { return hostName_; }

    // startProgram / runProgram inside the station's namespaces. The pid
    // returned is the program's own (stop it with stopProgram).
    pid_t start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {}) const;
    RunResult run(const std::vector<std::string>& argv, const std::string& input = "",
                  const std::vector<std::string>& extraEnv = {}, int timeoutMs = 30000) const;

    // Moves the calling process into the station's network, host-name and
    // mount namespaces: for a forked child (single-threaded) that is to run test
    // code as a program of the station. False when refused.
    bool join() const;

    // A path of the station's file tree as the test sees it ("/usr/QZ/x" in
    // the station). Files under /usr/QZ, /tmp, /dev/shm and /etc/hosts are the
    // station's own; the rest of /etc is shared with the test.
    std::string path(const std::string& inStation) const;
    void writeFile(const std::string& inStation, const std::string& content, unsigned mode = 0644) const;
    std::string readFile(const std::string& inStation) const;

private:
    std::vector<std::string> enter(const std::vector<std::string>& argv) const;
    bool setUp();

    int index_;
    std::string hostName_;
    Options options_;
    pid_t holder_ = -1;
    bool ok_ = false;
    std::string error_;
};

}  // namespace qztest
