// The stage of the connection and command tests: an Xt application context
// without a display, the timer list, the manager, recording stand-ins for the
// registered applications, the log lines the manager writes, and a peer that
// talks to the real listener over loopback.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qzwmsgchannel.h"

class App;
class AppManager;
class CmdInstance;
class Command;
class XTimer;

namespace corestage {

// Every log line written since the last clear, as "class text".
std::vector<std::string>& logged();
bool loggedContains(const std::string& part);
// When set, each log line is also written there (from a forked child).
extern int logCopyFd;

// Runs the Xt loop until the condition holds or the time is up; its result.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);
void pumpFor(int ms);

// An application whose interest counters follow the fake's add/remove calls.
App* makeApp(const char* name);
Command* makeCommand(App* app, const char* commandLine, int flags);

class Stage : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    AppManager* manager = nullptr;
    XTimer* timers = nullptr;
};

// The far end of a connection: the test itself, posing as the started process.
struct Peer {
    _MsgChannel channel;
    // Calls the listener named in QZwSessionLoc.
    bool connect();
    // Sends the init message with that pid and key (null: none).
    bool init(int pid, const char* key);
    bool send(_APiMsg& msg);
    // The next message, waiting for it while the loop runs; null on time-out
    // or when the connection ended.
    std::unique_ptr<_APiMsg> next(int timeoutMs = 3000);
    // Whether the server has closed the connection (the loop runs meanwhile).
    bool closedByServer(int timeoutMs = 3000);
    // No message arrives for that long.
    bool silentFor(int ms);
};

// The instance of a started `sleep` command, to pose as.
CmdInstance* startSleeper(Command* command);

// The bytes a channel writes for the message (its frames), to be sent in
// pieces of the test's choosing.
std::string channelBytes(_BaseMsg& msg);
// Writes all the bytes to the descriptor as they are.
bool sendRaw(int fd, const std::string& bytes);

}  // namespace corestage
