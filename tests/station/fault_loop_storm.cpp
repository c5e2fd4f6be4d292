/*
 * Sends traps from the test network's nodes and reads the outcome back from the files the station
 * and the recorder script leave behind. Storm notes each trap against a node as it is sent, and
 * its checks compare those notes with the lines trapd logged per host. The free functions prepare
 * the ground (recorder, rule set text, host names) and count forwards, program runs and restarts.
 * The log readers take the whole file afresh at each call, so a caller can poll them until the
 * station has caught up.
 */
#include "fault_loop_storm.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "corrdef.h"
#include "corrdnode.h"
#include "installed_station.h"
#include "qztest.h"
#include "rulesetdnode.h"
#include "trapdnodes.h"

namespace faultloop {

using qztest::TestNetwork;

namespace {

// A shell would have run the $( ) it is given.
const char kRecorderText[] =
    "#!/bin/sh\n"
    "tmp=/tmp/faultloop/runs/.run.$$\n"
    "{ for a in \"$@\"; do printf '<%s>\\n' \"$a\"; done\n"
    "  for v in ZRE ZRG ZRS ZRA ZRC ZRATTR_1 ZRATTR_2 ZRATTR_3; do eval \"printf '%s=<%s>\\n' $v \\\"\\${$v}\\\"\"; "
    "done\n"
    "} >\"$tmp\" && mv \"$tmp\" /tmp/faultloop/runs/run.$$\n";

}  // namespace

// Wiping the directory first means runs() finds only what was recorded after this call.
bool prepareRecorder() {
    if (system(("rm -rf " + kWork + " && mkdir -p " + kRuns).c_str()) != 0) return false;
    qztest::writeFile(kRecorder, kRecorderText, 0755);
    return true;
}

std::string forwardEveryEnterpriseTrap(const std::string& name) {
    CorrelationDef def;
    auto* rs = new RuleSet(name.c_str());
    def.addDnode(rs);
    // Generic 6 is SNMP's enterpriseSpecific, the kind hostsSpeak sends; link-downs and link-ups
    // do not match this node.
    auto* specific = new GenericIDDnode(6);
    rs->Append_dnode(specific);
    specific->Append_dnode(new ForwardCorrDnode());
    std::ostringstream out;
    return def.store(out) == 0 ? out.str() : std::string();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Counts without overlap: "aa" is found twice in "aaaa". The search advances by the length of
// what, so that must not be empty.
size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

std::map<std::string, int> logByHost() {
    std::map<std::string, int> n;
    for (const std::string& line : linesOf(qztest::readFile(installed::kRoot + "/log/trapd.log"))) {
        if (line.size() <= 39) continue;
        // The host's name runs from column 39 to the next space, or to the line's end if there is
        // none; shorter lines were skipped above.
        ++n[line.substr(39, line.find(' ', 39) - 39)];
    }
    return n;
}

int forwards(const std::string& ruleSet, const std::string& agent) {
    int n = 0;
    const std::string end = " agent=" + agent;
    for (const std::string& line : linesOf(qztest::readFile(installed::kRoot + "/log/zrcorrd.results")))
        if (line.find(" " + ruleSet + " forward ") != std::string::npos &&
            line.find(" enterprise=1.3.6.1.6.3.1.1.5 ") != std::string::npos && line.size() > end.size() &&
            line.compare(line.size() - end.size(), end.size(), end) == 0)
            ++n;
    return n;
}

int allForwards() { return int(countOf(qztest::readFile(installed::kRoot + "/log/zrcorrd.results"), " forward ")); }

size_t inZrcorrdLog(const std::string& what) {
    return countOf(qztest::readFile(installed::kRoot + "/log/zrcorrd.log"), what);
}

// Call this before the restart: the counts are taken now and the returned check holds copies of
// them. The log keeps earlier starts, so presence alone proves nothing; with one of each message
// before, the check holds once there are two of each.
std::function<bool()> zrcorrdStartedAgain(const std::string& ruleSet) {
    const std::string running = "rule set " + ruleSet + " running";
    const size_t readingBefore = inZrcorrdLog("reading traps from trapd"), runningBefore = inZrcorrdLog(running);
    return [=] { return inZrcorrdLog("reading traps from trapd") > readingBefore && inZrcorrdLog(running) > runningBefore; };
}

std::vector<std::string> runs() {
    std::vector<std::string> found;
    // The recorder writes to .run.<pid> and renames it when complete; this pattern misses the
    // dotted name, so no half-written run is read. The order of the results is whatever find
    // gives.
    const qztest::RunResult ls = qztest::runProgram({"/usr/bin/find", kRuns, "-name", "run.*", "-type", "f"});
    for (const std::string& f : linesOf(ls.out)) found.push_back(qztest::readFile(f));
    return found;
}

// Must match the recorder's output byte for byte: the action's words first, then the variables in
// the order of its loop.
std::string runOf(const TestNetwork::Node& router, int linkIndex) {
    return std::string("<storm>\n<") + kHostile + ">\nZRE=<1.3.6.1.6.3.1.1.5>\nZRG=<2>\nZRS=<0>\nZRA=<" +
           router.address + ">\nZRC=<" + router.community + ">\nZRATTR_1=<" + std::to_string(linkIndex) +
           ">\nZRATTR_2=<2>\nZRATTR_3=<2>\n";
}

std::map<std::string, std::string> accountFiles() {
    std::map<std::string, std::string> files;
    const qztest::RunResult found =
        qztest::runProgram({"/usr/bin/find", installed::kRoot + "/security/C", "-type", "f"});
    for (const std::string& f : linesOf(found.out)) files[f] = qztest::readFile(f);
    return files;
}

bool nameNodes(const TestNetwork& net) {
    // The station keeps its own name, at its address on the network: its
    // registration service places the station by it.
    char self[256] = {0};
    // One byte is held back from the zeroed buffer, so the name stays terminated even if it is
    // cut.
    if (gethostname(self, sizeof self - 1) != 0) return false;
    std::string hosts = "127.0.0.1 localhost\n" + std::string(TestNetwork::kStationAddress) + " " + self + "\n";
    for (const TestNetwork::Node* n : net.nodes()) hosts += n->address + " " + n->name + "\n";
    return qztest::overlayFile("/etc/hosts", hosts);
}

// router counts from 1. The links are taken in turn, and flaps_ carries on between calls: with
// three links and flaps_ at 2, the next two flaps use the third link, then the first. Each flap is
// a down followed by an up, both noted against the router and not the host, so 3 flaps return 6.
int Storm::flaps(int n, const std::function<void(const TestNetwork::Node&, bool)>& alongside, int router) {
    const std::vector<const TestNetwork::Node*> links = net_.hostsOf(router);
    const TestNetwork::Node& by = net_.routers()[size_t(router - 1)];
    for (int i = 0; i < n; ++i) {
        const TestNetwork::Node& host = *links[size_t(flaps_ % int(links.size()))];
        ++flaps_;
        for (bool upNow : {false, true}) {
            const qztest::RunResult r = net_.flap(host, upNow);
            EXPECT_EQ(0, r.exitCode()) << host.name << ": " << r.err;
            sent(by);
            if (alongside) alongside(host, upNow);
        }
    }
    return 2 * n;
}

void Storm::hostsSpeak(const std::string& what) {
    std::vector<pid_t> senders;
    for (const TestNetwork::Node& h : net_.hosts())
        senders.push_back(net_.start(h,
                                     {"/usr/bin/snmptrap", "-v1", "-c", h.community, "--clientaddr=" + h.address,
                                      std::string(TestNetwork::kStationAddress) + ":162", "1.3.6.1.4.1.99.70",
                                      h.address, "6", "1", "", "1.3.6.1.4.1.99.70.1", "s", what + " " + h.name},
                                     net_.netSnmpEnv()));
    // All senders are started before the first is waited for, so the hosts' traps overlap.
    for (pid_t p : senders) EXPECT_EQ(0, qztest::waitExit(p, 30000)) << p;
    for (const TestNetwork::Node& h : net_.hosts()) sent(h);
}

// A single look, without waiting. The counts must be equal, so a trap logged twice fails as a lost
// one does; a host with no line counts as 0, and hosts that sent nothing are not compared.
bool Storm::allLogged() const {
    std::map<std::string, int> n = logByHost();
    for (const auto& s : sent_)
        if (n[s.first] != s.second) return false;
    return true;
}

void Storm::everyTrapLogged(const char* when) {
    SCOPED_TRACE(when);
    // Kept outside the polling so that the last reading is still there for the failure message.
    std::map<std::string, int> n;
    const bool whole = qztest::eventually(
        [&] {
            n = logByHost();
            for (const auto& s : sent_)
                if (n[s.first] != s.second) return false;
            return true;
        },
        30000);
    std::ostringstream seen;
    for (const auto& s : sent_) seen << s.first << ": sent " << s.second << ", logged " << n[s.first] << "\n";
    EXPECT_TRUE(whole) << seen.str() << qztest::readFile(installed::kRoot + "/log/trapd.log");
}

}  // namespace faultloop
