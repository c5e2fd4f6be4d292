// The open-monitor server extmond: agents that connect on their own push
// topology records, which are applied as a feeder applies them, without an
// answer. Only an agent that a feeder configuration names (by its host's
// address) is served; each connection has its own record stream and its own
// view of the topology session, and the skeleton serves them side by side,
// so a silent agent holds up no other and is closed at the idle deadline.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "agent_table.h"
#include "om_applier.h"
#include "om_fields.h"
#include "om_notify.h"
#include "om_notify_loop.h"
#include "om_record.h"
#include "om_stream.h"
#include "om_trace.h"
#include "qzdaemon.h"
#include "qzdrefusals.h"

class Server {
public:
    Server(const std::string& program, int traceLevel, int traceSize);
    // The whole daemon once its command line was read; the exit status.
    // false, after saying which, when a setting in the environment is no
    // number within its bounds.
    bool takeSettings(const std::string& program);
    int run(const std::string& startLine);

private:
    struct Agent {
        Agent(Server& s);
        std::string inbox;
        std::string address;
        TopologyApplier applier;
        RecordStream stream;
        ParsedRecord rec;
    };

    int startupFailed(int status, const char* text);
    void startFeeders();
    bool admit(QZdConn* c);
    void onData(QZdConn* c, const char* bytes, size_t len);
    void onClosed(QZdConn* c);
    // false: the agent's data has ended (an end record).
    bool onRecord(Agent& a, const std::string& recline);
    void procagtupdseq(Agent& a, const std::string& recline);
    void waiting();
    void boundTrace();
    void terminate(int status);

    std::string program_;
    std::string traceFile_, backupFile_, socketFile_;
    OmTrace trace_;
    OmNotifySocket notify_;
    OmNotifyServer notifyServer_;
    OmFields fields_;
    int traceSize_;
    QZwObjectId omobjid_ = 0;
    int port_ = 0;
    int idleMs_ = 15000;
    int refreshMs_ = 30000;
    AgentTable table_;
    std::map<uint64_t, std::unique_ptr<Agent>> agents_;
    std::map<pid_t, std::string> starters_;
    bool signalled_ = false;
    int endStatus_ = -1;
    QZdRefusals refusals_;

    static constexpr int kRefusalReportMs = 10000;
    // The trace's bound when -S0 asked for no tracing: the lines written at
    // every level still come.
    static constexpr long long kDefaultTraceKiB = 500;
};
