// A network of registration nodes for the tests: each node a routed station
// of its own (host name, /usr/QZ, SysV IPC) running the process manager,
// which starts the node's pmd and regsvcd from its start-up file as the
// station does. The nodes know one another by name and their pmds admit one
// another, so a request on any node reaches the daemon of any other, each
// node seen from its own address.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qztest.h"
#include "station.h"

namespace orstest {

class OrsNode {
public:
    OrsNode(int index, const std::string& name);

    const std::string& name() const { return station_.hostName(); }
    const qztest::Station& station() const { return station_; }
    bool ok() const { return station_.ok(); }
    const std::string& error() const { return station_.error(); }

    // qzstart on the node, with these environment entries more for the
    // manager and the daemons it starts; the node serves once its regsvcd
    // has logged its mode. Empty when it did, else why not.
    std::string start(const std::vector<std::string>& env = {});
    // qzstop on the node: its daemons end. Empty when they did.
    std::string stop();
    bool running() const { return started_; }
    // The pid the process manager reports for a daemon ("QZORS_M", "pmd"),
    // 0 when it runs none.
    pid_t daemonPid(const std::string& name) const;

    // A program of the node, its output captured.
    qztest::RunResult run(const std::vector<std::string>& argv, const std::string& input = "",
                          const std::vector<std::string>& env = {}, int timeoutMs = 120000) const;
    // /usr/QZ/bin/<tool> with these arguments.
    qztest::RunResult tool(const std::string& tool, const std::vector<std::string>& args,
                           const std::string& input = "") const;

    // A packet filter rule (nft syntax, "ip saddr 10.99.1.2 tcp dport 17694
    // reject with tcp reset") on what reaches the node, after the rule that
    // lets the packets of established connections through: partitions of
    // either direction. Empty when it holds, else why not.
    std::string filterInput(const std::string& rule) const;
    // Every rule of filterInput gone.
    std::string clearFilters() const;

    std::string log() const;  // regsvcd's log
    std::string databasePath() const;
    std::string database() const;
    // The live lines of its database, sorted.
    std::vector<std::string> liveLines() const;
    // Its live entries as (what, host): "master", "slave" or the instance.
    std::vector<std::pair<std::string, std::string>> entries() const;
    // The Host name of its first master entry ("" none), and its header's
    // owner.
    std::string master() const;
    std::string owner() const;
    // How many times its log holds this mark ("INFO 32:").
    size_t count(const std::string& mark) const;
    // How many times its regsvcd has entered a mode.
    size_t modeStarts() const;
    // The logs of the node's daemons, for a failure's message.
    std::string logs() const;

private:
    qztest::Station station_;
    bool started_ = false;
};

class OrsNetwork {
public:
    // One node per name, on station indexes first, first + 1, ...; each
    // node's hosts file names them all, its pmd admits the others, its
    // start-up file runs pmd and regsvcd.
    OrsNetwork(int first, const std::vector<std::string>& names);
    ~OrsNetwork();

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    OrsNode& node(const std::string& name);
    std::vector<OrsNode*> nodes();
    // Every running node's log, for a failure's message.
    std::string logs() const;

private:
    std::vector<std::unique_ptr<OrsNode>> nodes_;
    std::string error_;
};

}  // namespace orstest
