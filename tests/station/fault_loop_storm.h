// The fault loop's storm among the test network's agents and what the
// station makes of it: the traps each node sent, counted, against the trap
// log; zrcorrd's forwards of a rule set; the runs of the action's fixture
// program, which records its words and the trap's fields and would show a
// shell at work. Shared by the fault loop's station tests.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "test_network.h"

namespace faultloop {

const std::string kWork = "/tmp/faultloop";
const std::string kRuns = kWork + "/runs";
// The action's program, installed by prepareRecorder(): its words and the
// trap's fields, each between < >, one file a run.
const std::string kRecorder = kWork + "/record";
// A word a shell would run.
const char kHostile[] = "$(touch /tmp/faultloop/pwned); `touch /tmp/faultloop/pwned`";
const std::string kPwned = kWork + "/pwned";

// kWork made afresh with the recorder in it.
bool prepareRecorder();

std::vector<std::string> linesOf(const std::string& text);
// The text of a rule set of that name that forwards every
// enterprise-specific trap it sees (one line of zrcorrd.results each); empty
// when it does not store.
std::string forwardEveryEnterpriseTrap(const std::string& name);
size_t countOf(const std::string& text, const std::string& what);
// The trap log's lines by their host column (names from /etc/hosts).
std::map<std::string, int> logByHost();
// zrcorrd's forwards of the rule set (its file name) for the agent's link
// traps: one a down-up pair.
int forwards(const std::string& ruleSet, const std::string& agent);
int allForwards();
size_t inZrcorrdLog(const std::string& what);
// Whether zrcorrd, from now on, has subscribed at trapd again and runs the
// rule set (its file name) again: a new start seen in its log.
std::function<bool()> zrcorrdStartedAgain(const std::string& ruleSet);
// The action's runs recorded so far.
std::vector<std::string> runs();
// What the recorder writes for a run on the link-down of router1's link
// with that ifIndex, with the words "storm" and kHostile.
std::string runOf(const qztest::TestNetwork::Node& router, int linkIndex);
// The accounts, groups and their applications, file by file.
std::map<std::string, std::string> accountFiles();
// The operator's hosts file naming the station itself and the network's
// nodes, over /etc/hosts.
bool nameNodes(const qztest::TestNetwork& net);

// The traps sent, by node, and the checks against the trap log.
class Storm {
public:
    explicit Storm(const qztest::TestNetwork& net) : net_(net) {}
    // n flaps of the router's links (router1's unless given), a host's link
    // each in turn; after the link's down, and after its up,
    // alongside(host, up) runs.
    int flaps(int n, const std::function<void(const qztest::TestNetwork::Node&, bool)>& alongside = {},
              int router = 1);
    // A trap of its own from every host at once.
    void hostsSpeak(const std::string& what);
    // One more trap the node sent, outside the storm's own.
    void sent(const qztest::TestNetwork::Node& node, int n = 1) { sent_[node.name] += n; }
    // Every trap sent so far is in the trap log, node by node.
    void everyTrapLogged(const char* when);
    // Whether it is now, without waiting.
    bool allLogged() const;
    int flapsDone() const { return flaps_; }

private:
    const qztest::TestNetwork& net_;
    int flaps_ = 0;
    std::map<std::string, int> sent_;
};

}  // namespace faultloop
