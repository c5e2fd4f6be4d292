/*
 * Runs the feeder as a chain of steps called from the daemon loop: connect to the agent, send the
 * request, take the records, wait for the interval and begin again. No step blocks for the next
 * one; each leaves a callback or timer behind and returns. The steps enter through guard(), and
 * endprog() leaves them with an End, which guard() turns into the exit status and a stop of the
 * loop. The exit handler then calls terminate() to close everything. processing_ind_ tells the
 * configuration reader which phase is on: 0 in the first load, 9 around an update and 19 during
 * the wait.
 */
#include "feeder.h"

#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "end_texts.h"
#include "extmon_msg.h"
#include "om_agents.h"
#include "om_names.h"
#include "om_text.h"
#include "qzdaemon.h"
#include "qzenvsetting.h"
#include "qzwdb.h"
#include "vado.h"

namespace {

// Drops const for the C interface, whose parameters are plain char pointers.
char* mut(const char* s) { return const_cast<char*>(s); }

}  // namespace

std::string feederUsage(const std::string& program) { return "Correct syntax: " + program + " [-tnn]\n"; }

// The paths follow from the program name, so feeders of different names share no files: OMabc
// traces to /usr/QZ/log/OMabc.atrace. The trace and the configuration are made before the members
// that keep using them.
Feeder::Feeder(const std::string& program)
    : program_(program),
      traceFile_("/usr/QZ/log/" + program + ".atrace"),
      backupFile_("/usr/QZ/log/" + program + ".btrace"),
      configFile_(omConfigPath(omConfigNameOf(program))),
      loadFile_("/usr/QZ/log/" + program + ".load"),
      socketFile_("/usr/QZ/sockets/" + program + ".socket"),
      trace_(program, traceFile_),
      cfgFile_(cfg_, trace_),
      notify_(trace_),
      notifyServer_(notify_,
                    [this](int bytes) {
                        // Runs from the loop, so it is guarded like the cycle steps: reading the
                        // changed configuration may end the program.
                        guard([this, bytes] {
                            if (bytes > 0 && notify_.configChanged()) applyNotification();
                        });
                    }),
      fields_(trace_),
      applier_(trace_, fields_),
      agent_(trace_),
      load_(trace_) {
    // Compares the first seven characters only, so a name such as verodur2 counts too.
    verodur_ = omConfigNameOf(program).compare(0, 7, "verodur") == 0;
    cfgFile_.myfilename = configFile_;
    cfgFile_.report = [](const std::string& text) { qzdReportStatus(1, text); };
    // Lets a fatal error in the field handling end the program the same way as the feeder's own
    // errors.
    fields_.fatal = [this](int status) { endprog(status); };
}

bool Feeder::takeSettings(const std::string& program) {
    // A silent agent must not hold a cycle for ever; the minute is a test knob.
    long connect = 600000, idle = 600000, minute = 60000;
    // Stops at the first setting that is refused, and the program then exits with 19. A deadline
    // may be 0, which means none, but a minute is at least 1 ms. The upper limit of 100000000 fits
    // an int, so the casts below lose nothing.
    if (!qzEnvSetting(program.c_str(), "EXTMON_CONNECT_DEADLINE_MS", 0, 100000000L, &connect) ||
        !qzEnvSetting(program.c_str(), "EXTMON_IDLE_DEADLINE_MS", 0, 100000000L, &idle) ||
        !qzEnvSetting(program.c_str(), "EXTMON_MINUTE_MS", 1, 100000000L, &minute))
        return false;
    agent_.connectDeadlineMs = static_cast<int>(connect);
    agent_.idleDeadlineMs = static_cast<int>(idle);
    minuteMs_ = static_cast<int>(minute);
    return true;
}

void Feeder::guard(const std::function<void()>& f) {
    // Once the end is decided nothing more is done before it.
    if (endStatus_ >= 0) return;
    // An End must not escape into the loop that made the call, so it is caught here and becomes a
    // stop request.
    try {
        f();
    } catch (const End& e) {
        // The first cause decides the exit status; a later one does not replace it.
        if (endStatus_ < 0) endStatus_ = e.status;
        qzdStop(e.status);
    }
}

bool Feeder::guardBool(const std::function<bool()>& f) {
    // Stays false when f ends the program or is not run at all, which tells the agent link to stop
    // reading.
    bool go = false;
    guard([&] { go = f(); });
    return go;
}

void Feeder::report(int code, const std::string& text) { qzdReportStatus(code, text); }

// ---- configuration ------------------------------------------------------------------

void Feeder::readConfig() {
    // Handed over before the file is opened, so the reader knows which phase asks.
    cfgFile_.processing_ind = processing_ind_;
    // A file that a writer replaces by renaming is never seen half written;
    // one more reading still spares a feeder an older writer's moment.
    for (int attempt = 0;; ++attempt) {
        // 9 is the code for an opened file here; anything else ends the feeder with 18.
        if (cfgFile_.openconfig(configFile_) != 9) {
            trace_.errorf(extmonMsg(1, 17, "%1$s: error in processing configuration file (%2$s)\n"), program_.c_str(),
                          configFile_.c_str());
            endprog(18);
        }
        int rc = cfgFile_.getsource();
        cfgFile_.closeconfig();
        if (rc == 1) break;
        // Two readings at most: a failure at attempt 0 leads to one more, a failure at attempt 1
        // ends with 18.
        if (attempt == 1) endprog(18);
    }
    traceRules();
}

// Applied after each successful reading of the configuration. A size of 0 turns tracing off.
// Otherwise the size is in kilobytes: 500 makes a limit of 512000 bytes. The product is taken as
// long long because 9999999 * 1024 does not fit an int.
void Feeder::traceRules() {
    if (cfg_.tracefilesize == 0) trace_.level = 0;
    if (trace_.level > 0) rotatefile(traceFile_, static_cast<long long>(cfg_.tracefilesize) * 1024, backupFile_);
}

// ---- start-up -----------------------------------------------------------------------

int Feeder::run(const std::string& startLine, int traceSizeOption, bool tooMany) {
    if (traceSizeOption > 0) cfg_.tracefilesize = traceSizeOption;
    // Made before the process manager is contacted, so the later ways out of this function have
    // the socket to close.
    if (notify_.setupudsock(socketFile_) != 0) return 99;
    QZdDescription d;
    d.name = program_;
    d.logFile = program_ + ".log";
    d.readyText = extmonMsg(1, 21, "Initialization Completed");
    if (qzdInit(d) < 0) {
        trace_.errorf(extmonMsg(1, 14, "%s: could not connect to QZsPMD\n"), program_.c_str());
        notify_.close();
        return 1;
    }
    // Checked only now because the refusal is told through qzdFail, which needs the contact made
    // by qzdInit.
    if (tooMany) {
        fputs(feederUsage(program_).c_str(), stderr);
        notify_.close();
        qzdFail(extmonMsg(1, 15, "Incorrect Invocation Syntax"));
        return 19;
    }
    int rc = startup(startLine);
    // Zero or more is the exit status of a failed start, which has already been cleaned up and
    // reported; -1 goes on into the loop.
    if (rc >= 0) return rc;
    qzdOnSignal(SIGTERM, [this](int sig) { onSignal(sig); });
    qzdOnSignal(SIGINT, [this](int sig) { onSignal(sig); });
    qzdOnExitCommand([this] {
        // Status 10 has the text for a stop command. A status that was decided earlier is kept.
        if (endStatus_ < 0) endStatus_ = 10;
        qzdStop(10);
    });
    notifyServer_.start();
    qzdOnStartupComplete([this] {
        // From here on an end is told with its own text and failures are reported as they happen;
        // before this they count as a failed start.
        started_ = true;
        guard([this] {
            report(1, extmonMsg(1, 22, "Program establishing connection with agent"));
            firstCycle();
        });
    });
    qzdOnExit([this] {
        // The loop ended without an end of the feeder's own: its wait failed.
        if (endStatus_ < 0) endStatus_ = 11;
        // The one clean-up for an end out of the loop; a failed start does its own in
        // startupFailed().
        terminate(endStatus_);
    });
    qzdRun();
    return endStatus_ < 0 ? 11 : endStatus_;
}

int Feeder::startupFailed(int status, const char* failureText) {
    // Everything is released before the failure is told. As started_ is still false, terminate()
    // sets no end text.
    terminate(status);
    qzdFail(failureText);
    return status;
}

// -1 when the program goes on into its loop, else its exit status.
int Feeder::startup(const std::string& startLine) {
    try {
        trace_.starLine();
        trace_.dateLine();
        trace_.writetrace(startLine);
        trace_.starLine();
        readConfig();
        // The address comes before the objects because the agent's vertex is named after it.
        agentAddr_ = omResolveIPv4(cfg_.peerhost);
        if (agentAddr_.empty()) {
            trace_.tracef("%s: host (%s) is unknown\n", program_.c_str(), cfg_.peerhost.c_str());
            trace_.errorf(extmonMsg(1, 18, "%1$s: host (%2$s) is unknown\n"), program_.c_str(), cfg_.peerhost.c_str());
            return startupFailed(16, extmonMsg(1, 19, "Topology agent not available: connection error"));
        }
        // The feeder's own vertex comes first, as the arc to the agent's vertex starts from it.
        if (fields_.createapplobjOnFreshSession(program_, program_, &omobjid_) != 0)
            return startupFailed(28, extmonMsg(1, 20, "VADO Interface Error"));
        fields_.setomfields(omobjid_, cfg_, agentAddr_);
        fields_.setvertexstatus(1, program_, 1);
        makeAgentObjects();
        if (servent* s = getservbyname("extmond", nullptr)) {
            // The port and the feeder's own address go into the request together, so the port is
            // set back to 0 when the address cannot be found. A service that is not defined is
            // only traced and does not stop the start. The port arrives in network byte order,
            // hence ntohs.
            svcport_ = ntohs(static_cast<uint16_t>(s->s_port));
            char host[256] = {0};
            if (gethostname(host, sizeof host - 1) == 0) myhostaddr_ = omResolveIPv4(host);
            if (myhostaddr_.empty()) svcport_ = 0;
        } else {
            trace_.tracef("*** Port number for (%s) not defined in file (%s)\n", "extmond", "/etc/services");
        }
    } catch (const End& e) {
        // Statuses 18 and 28 have start-up texts of their own; the others share the general one.
        return startupFailed(e.status, e.status == 18   ? extmonMsg(1, 16, "Configuration File Error")
                                       : e.status == 28 ? extmonMsg(1, 20, "VADO Interface Error")
                                                        : extmonMsg(1, 9, "Processing terminated: error encountered"));
    }
    return -1;
}

// The agent's vertex (its name follows the host's address), its fields and
// the arc from the feeder's vertex; the arc exists after the first run.
void Feeder::makeAgentObjects() {
    // The name holds the address and the label the host name, so a host that gets a new address
    // also gets a new vertex at its next cycle.
    omaobjname_ = "OMA" + agentAddr_;
    omaobjlabel_ = "OMA" + cfg_.peerhost;
    if (fields_.createapplobjOnFreshSession(omaobjname_, omaobjlabel_, &omaobjid_) != 0) {
        // During start-up the failure is reported as the start's.
        if (started_) report(2, extmonMsg(1, 20, "VADO Interface Error"));
        endprog(28);
    }
    fields_.setomfields(omaobjid_, cfg_, agentAddr_);
    fields_.opentopo();
    vadoProtocolType a, z;
    a.vertexProtocol = 1;
    z.vertexProtocol = 1;
    vadoCreateArcInGraph(mut(kOmAppProtocol), kOmAppGraph, 7, a, program_.c_str(), z, omaobjname_.c_str(), 1, nullptr,
                         nullptr, nullptr, 1);
}

// ---- the cycles ---------------------------------------------------------------------

void Feeder::firstCycle() {
    // Marks the first load; onRecord() chooses between the load and update texts by it.
    processing_ind_ = 0;
    int rc = agent_.connect(agentAddr_, cfg_.peerhost, cfg_.peerport,
                            [this](int result) { guard([this, result] {
                                if (result == 0) {
                                    connected(true);
                                    return;
                                }
                                fields_.setvertexstatus(1, omaobjname_, 3);
                                if (cfg_.sleeptime == 0) {
                                    report(2, extmonMsg(1, 19, "Topology agent not available: connection error"));
                                    endprog(16);
                                }
                                nextIteration();
                            }); });
    // The link reports failure in two ways, by the return value when no socket could be made and
    // otherwise through the callback. Only one of them happens for a call, so both do the same:
    // mark the agent's vertex with 3, then end with 16 if no interval is set, or else wait for the
    // next try.
    if (rc != 0) {
        fields_.setvertexstatus(1, omaobjname_, 3);
        if (cfg_.sleeptime == 0) {
            report(2, extmonMsg(1, 19, "Topology agent not available: connection error"));
            endprog(16);
        }
        nextIteration();
    }
}

void Feeder::connected(bool first) {
    fields_.setvertexstatus(1, omaobjname_, 1);
    if (first) {
        trace_.starLine();
        trace_.dateLine();
        trace_.tracef("%s: sending topology request to application\n", program_.c_str());
        trace_.starLine();
    }
    // The request has to be out before reading starts, since the records are the answer to it. A
    // failed send ends the program with 15 and nothing below runs.
    sendtoporeq();
    if (first) {
        report(1, extmonMsg(1, 23, "Processing topology load data"));
        // The agent is given a moment; commands and notifications are served.
        qzdAfter(1000, [this] { guard([this] { processTopo(true); }); });
    } else {
        report(1, extmonMsg(1, 26, "Processing topology update data"));
        processTopo(false);
    }
}

void Feeder::sendtoporeq() {
    const std::string text = omRequest(cfg_, verodur_, myhostaddr_, svcport_);
    // The trace gets a text made by a separate function and not the one that is sent, so a change
    // to the arguments of one call belongs in the other too.
    if (agent_.sendsock(text, omRequestForTrace(cfg_, verodur_, myhostaddr_, svcport_)) != 0) {
        trace_.errorf("%1$s: error in sending request to host(%2$s) port(%3$s)\n", program_.c_str(),
                      cfg_.peerhost.c_str(), cfg_.peerport.c_str());
        endprog(15);
    }
}

void Feeder::processTopo(bool first) {
    // Both marks are per connection and are set by the bulk data record. bulk_ sends the records
    // after it to the load file; bulkEntered_ makes cycleDone() work through that file.
    bulk_ = false;
    bulkEntered_ = false;
    agent_.startReading([this](const std::string& recline) { return guardBool([&] { return onRecord(recline); }); },
                        [this, first] { guard([this, first] { cycleDone(first); }); });
}

bool Feeder::onRecord(const std::string& recline) {
    const char* prog = program_.c_str();
    // Handles one record and returns whether to read on. The control records are tested before the
    // bulk branch, because that branch takes whatever reaches it. The two refusals, -9 and -10,
    // end the program with 9 and 14.
    if (recline == "%S-9%E") {
        trace_.tracef("%s: community name is not authorized\n", prog);
        trace_.errorf("%s: community name is not authorized\n", prog);
        endprog(9);
    }
    if (recline == "%S-10%E") {
        trace_.tracef("%s: update sequence ID is not valid\n", prog);
        endprog(14);
    }
    if (recline == "%Sdatabase reset%E") {
        trace_.tracef("***current topo record=database reset (%s)***\n", recline.c_str());
        printf(extmonMsg(1, 11, "%s: topology database reset record received\n"), prog);
        fflush(stdout);
        return true;
    }
    if (recline.compare(0, 6, "%SSEQ=") == 0) {
        trace_.tracef("Current topo record=(%s)\n", recline.c_str());
        // The ID is taken at once, even during a bulk load. The record is also written to the
        // file, but procloadfile() passes an empty callback for such records, so it is not taken
        // twice.
        procupdseq(recline);
        if (bulk_ && load_.writeloadrec(recline) != 0) endprog(50);
        return true;
    }
    if (recline == "%Sbulk data%E") {
        bulk_ = true;
        bulkEntered_ = true;
        if (trace_.level >= 1) trace_.tracef("current topo record=(%s)\n", recline.c_str());
        report(1, processing_ind_ == 0 ? extmonMsg(1, 12, "Receiving topology bulk load data")
                                       : extmonMsg(1, 13, "Receiving topology bulk update data"));
        if (load_.create(loadFile_) != 0) endprog(50);
        return true;
    }
    if (bulk_) {
        if (load_.writeloadrec(recline) != 0) endprog(50);
        // The end record is stored like the others before reading stops. This is the normal end of
        // a bulk transfer.
        if (recline.compare(0, 6, "%S02%E") == 0) {
            trace_.writetrace("*** END OF TOPO DATA RECORD RECEIVED ***\n");
            return false;
        }
        return true;
    }
    if (trace_.level >= 1) dumpinrec(trace_, recline);
    // Outside a bulk load records are applied as they come. A negative value from parsing skips
    // the applying; otherwise the result of applying replaces it.
    int value = procrec(recline, rec_, trace_, true, [this, &recline] { procupdseq(recline); });
    if (value < 0) {
        dumpbadrec(trace_, recline);
    } else {
        value = applier_.zrotcall(rec_, recline);
        if (value < 0) dumpbadrec(trace_, recline);
    }
    // Records that get this far are answered, bad ones included: a result of 0 goes back as
    // "%S0%E". Control and bulk records return earlier and get no reply.
    const std::string reply = "%S" + std::to_string(value) + "%E";
    agent_.sendsock(reply, reply);
    // Record type 02 closes the data here as it does in a bulk load, but only after its reply has
    // been queued.
    return rec_.inparm[0] != "02";
}

void Feeder::procupdseq(const std::string& recline) {
    // The ID starts at 6, behind "%SSEQ=". In "%SSEQ=12345%E" the end is found at 11, so the ID
    // has 5 characters; up to 30 are accepted. As the search begins at 6, the subtraction cannot
    // go below zero.
    size_t end = finddelim(recline, "%E", 6);
    if (end == std::string::npos || end - 6 > 30) {
        trace_.tracef("*** The update seq ID length exceeds maximum allowed (%d)\n", 31);
        dumpbadrec(trace_, recline);
        return;
    }
    std::string id;
    int rc = omSequenceOf(recline, &id);
    if (rc < 0) {
        dumpbadrec(trace_, recline);
        return;
    }
    // Nothing to store, and not an error either, so the record is not dumped.
    if (rc == 0) return;
    cfg_.updsequence = id;
    // Written to the file at once, because the configuration is read again before the next wait
    // and the ID has to be there by then. Both vertices show the same ID.
    cfgFile_.writeconfig();
    fields_.setomfield(omobjid_, "OM Agent Update Sequence ID", id);
    fields_.setomfield(omaobjid_, "OM Agent Update Sequence ID", id);
    trace_.tracef("*** The update seq ID is (%s)\n", id.c_str());
}

int Feeder::procloadfile() {
    // The caller takes any result but 0 as the end of the program with status 50. Single bad lines
    // do not count as that: they are dumped and the loop goes on.
    if (load_.rewindForReading() != 0) return -9;
    report(1, extmonMsg(1, 10, "Processing topology bulk load data"));
    std::string line;
    ParsedRecord rec;
    while (load_.getloadrec(&line) > 0) {
        if (trace_.level >= 1) dumpinrec(trace_, line);
        int rc = procrec(line, rec, trace_, true, [] {});
        // 999 marks a record with nothing to apply; it is passed over without a dump.
        if (rc == 999) continue;
        if (rc < 0) {
            dumpbadrec(trace_, line);
            continue;
        }
        // Only -999 is dumped here, while onRecord() dumps any negative result. No reply is sent
        // for records from the file.
        if (applier_.zrotcall(rec, line) == -999) dumpbadrec(trace_, line);
    }
    load_.close();
    return 0;
}

void Feeder::cycleDone(bool first) {
    // Runs however the reading ended, be it the end record, a close by the agent or the idle
    // deadline. The bulk file is applied only now, after the agent has finished sending.
    if (bulkEntered_) {
        trace_.dashLine();
        trace_.dashLine();
        trace_.dateLine();
        trace_.tracef("Processing topology bulk data file (%s)\n", loadFile_.c_str());
        trace_.dashLine();
        trace_.dashLine();
        if (procloadfile() != 0) endprog(50);
    }
    trace_.starLine();
    trace_.dateLine();
    trace_.tracef(first ? "%s: topology load processing completed\n" : "%s: topology update processing completed\n",
                  program_.c_str());
    trace_.starLine();
    if (first) report(1, extmonMsg(1, 24, "Topology load processing completed"));
    // No connection is kept over the wait; each cycle makes a new one.
    agent_.close();
    processing_ind_ = 9;
    nextIteration();
}

// ---- the update loop ----------------------------------------------------------------

long long Feeder::waitMs() const { return cfg_.sleeptime / 60 * minuteMs_; }

void Feeder::nextIteration() {
    processing_ind_ = 9;
    // Read before each wait, so an edited file takes effect without a notification.
    readConfig();
    // An interval of 0 means a single run, which ends here as a success.
    if (cfg_.sleeptime == 0) endprog(0);
    const char* prog = program_.c_str();
    trace_.starLine();
    trace_.dateLine();
    trace_.tracef("%s: waiting for next update processing (%s minutes)\n", prog, cfg_.updinterval.c_str());
    trace_.starLine();
    char text[256];
    snprintf(text, sizeof text, extmonMsg(1, 25, "%1$s: waiting for next update processing (%2$s minutes)\n"), prog,
             cfg_.updinterval.c_str());
    report(1, text);
    // Set after the reading, so that a configuration read caused by a notification during the wait
    // sees 19 and not 9.
    processing_ind_ = 19;
    waiting_ = true;
    // A steady clock, so that setting the system time neither shortens nor lengthens the wait.
    waitStart_ = std::chrono::steady_clock::now();
    rewait();
}

// The wait counts from its start whatever interval is in force now.
void Feeder::rewait() {
    if (waitTimer_) qzdCancelTimer(waitTimer_);
    long long passed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                              waitStart_).count();
    // The interval is in seconds but counts in whole minutes: 900 gives 15 * 60000 = 900000 ms,
    // and with 300000 ms passed 600000 are left. An interval shortened to less than what has
    // passed gives 0, which starts the update at the next turn of the loop.
    long long left = waitMs() - passed;
    if (left < 0) left = 0;
    // A day is 86400000 ms, which keeps the cast to int below in range.
    if (left > 24LL * 3600 * 1000) left = 24LL * 3600 * 1000;
    waitTimer_ = qzdAfter(static_cast<int>(left), [this] {
        waitTimer_ = 0;
        long long passedNow = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                     waitStart_).count();
        // A very long interval is waited in steps of a day.
        if (passedNow < waitMs()) {
            rewait();
            return;
        }
        guard([this] { waitDone(); });
    });
}

void Feeder::waitDone() {
    // Cleared first, so a notification that arrives during the update does not start the wait
    // timer again; the new interval then applies from the next wait.
    waiting_ = false;
    processing_ind_ = 9;
    // A notification may have set the interval to 0 during the wait. The timer then fires at once
    // and the feeder ends here with 0.
    if (cfg_.sleeptime == 0) endprog(0);
    const char* prog = program_.c_str();
    trace_.starLine();
    trace_.dateLine();
    trace_.tracef("%s: requesting topology update\n", prog);
    trace_.starLine();
    // Resolved again for each update, so a host that has moved is found at its new address. A name
    // that no longer resolves ends the feeder with 16, unlike a connect that fails.
    agentAddr_ = omResolveIPv4(cfg_.peerhost);
    if (agentAddr_.empty()) {
        trace_.tracef("%s: host (%s) is unknown\n", prog, cfg_.peerhost.c_str());
        trace_.errorf(extmonMsg(1, 18, "%1$s: host (%2$s) is unknown\n"), prog, cfg_.peerhost.c_str());
        report(2, extmonMsg(1, 19, "Topology agent not available: connection error"));
        endprog(16);
    }
    // Before the connect, since its outcome is shown on the vertex that this call names.
    makeAgentObjects();
    int rc = agent_.connect(agentAddr_, cfg_.peerhost, cfg_.peerport, [this](int result) {
        guard([this, result] {
            if (result == 0) {
                connected(false);
                return;
            }
            // A failed connect does not end an update cycle: the vertex gets 3 and the next try
            // comes after another interval.
            fields_.setvertexstatus(1, omaobjname_, 3);
            nextIteration();
        });
    });
    if (rc != 0) {
        fields_.setvertexstatus(1, omaobjname_, 3);
        nextIteration();
    }
}

// ---- notifications ------------------------------------------------------------------

void Feeder::applyNotification() {
    // The message is lent to the configuration reader for this one reading and then set to
    // "nomore" on both sides, so that the next ordinary reading does not take it for a new one.
    cfgFile_.urcvmsg = notify_.urcvmsg;
    readConfig();
    notify_.urcvmsg = "nomore";
    cfgFile_.urcvmsg = "nomore";
    // Keeps the start of the wait and only works out anew what is left of it.
    if (waiting_) rewait();
}

// ---- the end ------------------------------------------------------------------------

void Feeder::onSignal(int) {
    // Through guard(), so a signal that comes after the end was decided changes neither the status
    // nor the text.
    guard([this] {
        if (trace_.level == 99) trace_.writetrace("*** in trapsig ...\n");
        trace_.writetrace("***************************************\n");
        trace_.dateLine();
        trace_.tracef("%s: signal received...will close and terminate\n", program_.c_str());
        printf("%s: signal received...will close and terminate\n", program_.c_str());
        fflush(stdout);
        signalled_ = true;
        endprog(99);
    });
}

// Called once per run, either by a failed start or by the exit handler. It may find the start only
// half done, so the steps for the database and the vertices test first whether there is something
// to undo.
void Feeder::terminate(int status) {
    trace_.dateLine();
    // The agent and the notifications go first; closing the link also cancels its timers, so no
    // record arrives while the rest is taken down.
    agent_.close();
    notifyServer_.stop();
    notify_.close();
    if (fields_.have_qzwdb_init > 0) QZwDone();
    fields_.have_qzwdb_init = 0;
    load_.close();
    cfgFile_.closeconfig();
    // A failed start tells its reason through qzdFail instead, so no end text is set for it.
    if (started_) {
        FeederEndText end = feederEndText(status, signalled_, program_, cfg_.peerhost, cfg_.peerport);
        if (!end.traceLine.empty()) trace_.writetrace(end.traceLine);
        qzdSetDoneText(end.text);
    }
    // The vertices are marked with 3 while the VADO session is still there, so this must stay
    // ahead of vadoDone(). The agent's vertex has a name only after makeAgentObjects() has been
    // entered.
    if (fields_.have_applobj) {
        fields_.setvertexstatus(1, program_, 3);
        if (!omaobjname_.empty()) fields_.setvertexstatus(1, omaobjname_, 3);
    }
    applier_.close();
    vadoDone();
    trace_.tracef("%s: program terminating\n", program_.c_str());
}
