#include "ors_stations.h"

#include <algorithm>
#include <cstdlib>

#include "master_client.h"
#include "orsfrw.h"

namespace orstest {

namespace {

const char* kDb = "/usr/QZ/conf/qzors";
const char* kLog = "/usr/QZ/log/regsvcd.log";

qztest::StationOptions nodeOptions() {
    qztest::StationOptions o;
    o.ownIpc = true;
    o.routed = true;
    return o;
}

}  // namespace

OrsNode::OrsNode(int index, const std::string& name) : station_(index, name, nodeOptions()) {}

// Each mode's start logs message 32 (master), 33 (slave) or 34 (read-only).
size_t OrsNode::modeStarts() const { return count("INFO 32:") + count("INFO 33:") + count("INFO 34:"); }

std::string OrsNode::start(const std::vector<std::string>& env) {
    const size_t before = modeStarts();
    qztest::RunResult r = run({qztest::binPath("qzstart")}, "", env);
    if (r.exitCode() != 0) return "qzstart on " + name() + ": " + r.out + r.err;
    started_ = true;
    const bool up = qztest::eventually([&] { return modeStarts() > before; }, 60000);
    return up ? "" : "regsvcd on " + name() + " found no mode\n" + logs();
}

std::string OrsNode::stop() {
    if (!started_) return "";
    const pid_t ors = daemonPid("QZORS_M"), pmd = daemonPid("pmd");
    qztest::RunResult r = run({qztest::binPath("qzstop")});
    started_ = false;
    if (r.exitCode() != 0) return "qzstop on " + name() + ": " + r.out + r.err;
    const bool down = qztest::eventually(
        [&] { return (ors == 0 || !qztest::processAlive(ors)) && (pmd == 0 || !qztest::processAlive(pmd)); }, 60000);
    return down ? "" : "the daemons of " + name() + " did not end";
}

pid_t OrsNode::daemonPid(const std::string& daemon) const {
    const std::string out = run({qztest::binPath("qzstatus")}, "", {}, 30000).out;
    const std::string mark = daemon + ": running, pid ";
    size_t at = out.find(mark);
    return at == std::string::npos ? 0 : static_cast<pid_t>(std::atoi(out.c_str() + at + mark.size()));
}

qztest::RunResult OrsNode::run(const std::vector<std::string>& argv, const std::string& input,
                               const std::vector<std::string>& env, int timeoutMs) const {
    return station_.run(argv, input, env, timeoutMs);
}

qztest::RunResult OrsNode::tool(const std::string& tool, const std::vector<std::string>& args,
                                const std::string& input) const {
    std::vector<std::string> argv = {qztest::binPath(tool)};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, input);
}

std::string OrsNode::filterInput(const std::string& rule) const {
    const char* table = "qzt";
    const bool fresh = run({"/usr/sbin/nft", "list", "table", "inet", table}).exitCode() != 0;
    std::string script;
    if (fresh)
        script = std::string("add table inet ") + table + "; add chain inet " + table +
                 " in { type filter hook input priority 0; }; add rule inet " + table +
                 " in ct state established,related accept; ";
    script += std::string("add rule inet ") + table + " in " + rule;
    qztest::RunResult r = run({"/usr/sbin/nft", script});
    return r.exitCode() == 0 ? "" : "nft on " + name() + ": " + r.err;
}

std::string OrsNode::clearFilters() const {
    if (run({"/usr/sbin/nft", "list", "table", "inet", "qzt"}).exitCode() != 0) return "";
    qztest::RunResult r = run({"/usr/sbin/nft", "delete table inet qzt"});
    return r.exitCode() == 0 ? "" : "nft on " + name() + ": " + r.err;
}

std::string OrsNode::log() const { return station_.readFile(kLog); }
std::string OrsNode::databasePath() const { return station_.path(kDb); }
std::string OrsNode::database() const { return station_.readFile(kDb); }
std::vector<std::string> OrsNode::liveLines() const { return liveLinesOf(database()); }
std::vector<std::pair<std::string, std::string>> OrsNode::entries() const { return entriesOf(databasePath()); }

std::string OrsNode::master() const {
    for (const auto& e : entries())
        if (e.first == "master") return e.second;
    return "";
}

std::string OrsNode::owner() const {
    ORSf db(databasePath().c_str());
    std::string owner;
    if (db.GetGlobalInfo(nullptr, nullptr, nullptr, &owner) != 0) return "";
    return owner;
}

size_t OrsNode::count(const std::string& mark) const {
    const std::string l = log();
    size_t n = 0;
    for (size_t at = l.find(mark); at != std::string::npos; at = l.find(mark, at + 1)) n++;
    return n;
}

std::string OrsNode::logs() const {
    std::string out = "---- " + name() + " regsvcd:\n" + log() + "---- " + name() +
                      " pmd:\n" + station_.readFile("/usr/QZ/log/pmd.log") + "---- " + name() + " qzspmd:\n" +
                      station_.readFile("/usr/QZ/log/qzspmd.log") + "---- " + name() + " database:\n" + database();
    return out;
}

OrsNetwork::OrsNetwork(int first, const std::vector<std::string>& names) {
    std::string why;
    if (!qztest::privateNetwork(&why)) {
        error_ = "a private network namespace: " + why;
        return;
    }
    for (size_t i = 0; i < names.size(); i++) {
        nodes_.push_back(std::make_unique<OrsNode>(first + static_cast<int>(i), names[i]));
        if (!nodes_.back()->ok()) {
            error_ = "station " + names[i] + ": " + nodes_.back()->error();
            return;
        }
    }
    std::vector<const qztest::Station*> stations;
    for (const auto& n : nodes_) stations.push_back(&n->station());
    const std::string hosts = qztest::hostsOf(stations);
    for (const auto& n : nodes_) {
        std::string clients;
        for (const auto& o : nodes_)
            if (o != n) clients += o->station().address() + "\n";
        n->station().writeFile("/etc/hosts", hosts);
        n->station().writeFile("/usr/QZ/conf/pmd.clients", clients, 0644);
        n->station().writeFile("/usr/QZ/conf/qzsuf",
                               "0:pmd:/usr/QZ/bin/pmd:QZs_YES_START:::::::\n"
                               "0:QZORS_M:/usr/QZ/bin/regsvcd:QZs_YES_START:pmd::::::\n",
                               0644);
    }
}

OrsNetwork::~OrsNetwork() {
    for (auto& n : nodes_) n->stop();
}

OrsNode& OrsNetwork::node(const std::string& name) {
    for (auto& n : nodes_)
        if (n->name() == name) return *n;
    return *nodes_.front();
}

std::vector<OrsNode*> OrsNetwork::nodes() {
    std::vector<OrsNode*> out;
    for (auto& n : nodes_) out.push_back(n.get());
    return out;
}

std::string OrsNetwork::logs() const {
    std::string out;
    for (const auto& n : nodes_) out += n->logs();
    return out;
}

}  // namespace orstest
