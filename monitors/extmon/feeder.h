// The feeder extmon, run as OM<name> for one agent: its start-up, the load
// and the update cycles, the waits, the notifications, the signals and its
// end, on the daemon skeleton's loop. Every wait is an event of that loop
// (the agent's connection, the notification socket, the process manager's
// link, a timer), so none holds the others up.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "agent_link.h"
#include "om_applier.h"
#include "om_config.h"
#include "om_fields.h"
#include "om_notify.h"
#include "om_notify_loop.h"
#include "om_record.h"
#include "om_session.h"
#include "om_trace.h"

// The feeder's syntax line, for the program name.
std::string feederUsage(const std::string& program);

class Feeder {
public:
    // program: the program name (OM<name>); root: where the station lives
    // ("/usr/QZ").
    explicit Feeder(const std::string& program);
    // The whole program after its command line was checked; the exit status.
    // false, after saying which, when a setting in the environment is no
    // number within its bounds.
    bool takeSettings(const std::string& program);
    // tooMany: the command line had more than one argument, refused once
    // the process manager can be told.
    int run(const std::string& startLine, int traceSizeOption, bool tooMany = false);

private:
    struct End {
        int status;
    };
    [[noreturn]] void endprog(int status) { throw End{status}; }
    // Runs a handler of the loop; an end found inside it stops the loop.
    void guard(const std::function<void()>& f);
    bool guardBool(const std::function<bool()>& f);

    int startup(const std::string& startLine);
    int startupFailed(int status, const char* failureText);
    void terminate(int status);

    void readConfig();
    void traceRules();
    void report(int code, const std::string& text);

    void makeAgentObjects();
    void firstCycle();
    void connected(bool first);
    void sendtoporeq();
    void processTopo(bool first);
    bool onRecord(const std::string& recline);
    void cycleDone(bool first);
    void procupdseq(const std::string& recline);
    int procloadfile();

    void nextIteration();
    void waitDone();
    void rewait();
    long long waitMs() const;

    void applyNotification();

    void onSignal(int sig);

    std::string program_;
    std::string traceFile_, backupFile_, configFile_, loadFile_, socketFile_;
    bool verodur_ = false;

    OmTrace trace_;
    FeederConfig cfg_;
    FeederConfigFile cfgFile_;
    OmNotifySocket notify_;
    OmNotifyServer notifyServer_;
    OmFields fields_;
    TopologyApplier applier_;
    AgentLink agent_;
    OmLoadFile load_;
    ParsedRecord rec_;

    int minuteMs_ = 60000;
    int processing_ind_ = 0;
    bool started_ = false;
    bool signalled_ = false;
    int endStatus_ = -1;
    std::string myhostaddr_;
    int svcport_ = 0;

    std::string agentAddr_;
    std::string omaobjname_, omaobjlabel_;
    QZwObjectId omobjid_ = 0, omaobjid_ = 0;

    bool bulk_ = false;
    bool bulkEntered_ = false;

    bool waiting_ = false;
    std::chrono::steady_clock::time_point waitStart_;
    QZdTimerId waitTimer_ = 0;
};
