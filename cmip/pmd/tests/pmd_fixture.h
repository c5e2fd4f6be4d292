// pmd started from /usr/QZ/bin for a test, with the doors the tests use and
// registrations over raw postmaster messages.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "pmd_wire.h"

namespace pmdtest {

constexpr unsigned kQzGid = 4343;
constexpr uint16_t kPort = 17674;
constexpr uint16_t kRawRequestPort = 17161;
constexpr uint16_t kRawTrapPort = 17162;
constexpr const char* kSocket = "/usr/QZ/sockets/QZcPMDSocket";

// Starts /usr/QZ/bin/pmd with these arguments, its pid in *pid, and waits
// for its socket to listen and be the group's; a fatal failure, with pmd's
// log, when it does not come up.
void startPmd(const std::vector<std::string>& argv, const std::vector<std::string>& env, pid_t* pid);
std::string pmdLog();

// What an open made by a process of another user got: the link it opened
// on, handed to the test, and the id (-1 refused, -2 no connection).
struct OpenedAs {
    pmdwire::Link link;
    int id = -2;
};
// A registration opened by a member of group qz that is no administrator
// (nobody with qz as its one group), on the local socket or over loopback
// TCP, with the credential its open names.
OpenedAs openAsOperator(const std::string& name, bool byTcp,
                        const std::string& credential = "tester@127.0.0.1%secret");

class PmdTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { stop(); }
    // Starts pmd with these options besides the raw ports, and waits for its
    // socket to be the group's.
    void start(const std::vector<std::string>& args = {}, const std::vector<std::string>& env = {});
    void stop();
    std::string log() const;

    // A registration on the local socket: its link, its id in *id.
    pmdwire::Link reg(const std::string& name, int* id, const std::string& commChar = "", int version = 2);
    // The answer of control command `command` on the link (status in *status).
    int control(pmdwire::Link& l, int appId, int command, int* status = nullptr);
    // One confirmed get from the manager to the agent and its answer:
    // true when both ends saw what they should.
    bool roundTrip(pmdwire::Link& manager, int managerId, pmdwire::Link& agent, int agentId, int tid);

    pid_t pid_ = -1;
};

}  // namespace pmdtest
