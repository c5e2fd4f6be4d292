// The correlation daemon's chain (trapd, zrcorrd, a registered client, the
// action server when asked for) over the rule sets the editor saved,
// started inside a test of the editor and stopped when it ends.
#pragma once

#include "live_chain.h"

#include <functional>
#include <string>

namespace rseditstation {

class EditorChain : public livechain::LiveChain {
public:
    explicit EditorChain(bool actionsvr = false, std::function<void()> before = {})
        : actionsvr_(actionsvr), before_(std::move(before)) {}

    using LiveChain::engineLog;
    using LiveChain::nextForward;
    using LiveChain::registerClient;
    using LiveChain::SetUp;
    using LiveChain::snmptrap;
    using LiveChain::TearDown;

    // A trap of another enterprise, with the same text and agent as
    // snmptrap's.
    void snmptrapOf(const std::string& enterprise, const std::string& text, int specific) {
        auto r = qztest::runProgram({"/usr/bin/snmptrap", "-v1", "-c", "public", "127.0.0.1:" + std::to_string(port_),
                                     enterprise, "10.1.2.3", "6", std::to_string(specific), "12345",
                                     "1.3.6.1.2.1.1.5.0", "s", text},
                                    "", {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp"});
        ASSERT_EQ(0, r.exitCode()) << r.err;
    }

    std::map<std::string, std::string> ruleSets() override { return {}; }
    bool withActionsvr() override { return actionsvr_; }
    void prepare() override {
        if (before_) before_();
    }
    void TestBody() override {}

private:
    bool actionsvr_;
    std::function<void()> before_;
};

// Starts the chain for the scope; its end stops it.
struct RunningChain {
    explicit RunningChain(EditorChain& c) : chain(c) { chain.SetUp(); }
    ~RunningChain() { chain.TearDown(); }
    EditorChain& chain;
};

}  // namespace rseditstation
