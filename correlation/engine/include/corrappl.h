// The correlation application: one client registered for one rule set. It
// owns the loaded rule set, the channel to the client and the actions the
// rule set's nodes queued; after each event it merges them per event and
// sends the client one result (message 5001) per merged action: forward
// (kind 1, with the trap as an SNMPv1 message), resolved (2), override (4).
// Resolves and overrides carry the trap of their event as well, in the
// same third parameter, and then severity, status and the causing and
// caused ids (seven parameters), so that a client that registered after
// the forward learns the event's agent all the same.
#pragma once

#include <iosfwd>

#include "actionprocessor.h"
#include "qzsnmp_pdu.h"

class CorrelationDef;
class EventInst;
class _MsgChannel;
class _Dispatcher;
class _ESEMsg;

class CorrelationAppl : public ActionProcessor {
public:
    explicit CorrelationAppl(_MsgChannel* channel);
    // With a channel, loads the rule set at once: active when it loaded.
    CorrelationAppl(_MsgChannel* channel, const char* ruleSetName);
    ~CorrelationAppl() override;
    CorrelationAppl(const CorrelationAppl&) = delete;
    CorrelationAppl& operator=(const CorrelationAppl&) = delete;

    zrcString typeName() const override { return zrcString("CorrelationAppl"); }
    void debugPrint() const override;
    // Failed once its dispatcher stopped serving the channel.
    bool hasFailed() override;
    void processActions() override;
    void releaseResources() override;
    zrcString correlationDefName() override { return name_; }
    void correlationDefName(const char* name);

    bool load();
    // A definition read by the caller (from a descriptor it checked): taken
    // over; active when it loaded.
    void adoptDefinition(CorrelationDef* def);
    // Where each result goes: the client's channel.
    virtual void deliver(_ESEMsg& result);
    bool combineActions(Action* probe);
    void forwardEventInst(EventInst* inst, int severity, int status, long causingCID, long causedCID);
    // The buffer passes to the message.
    void forwardEvent(long cid, int length, char* buffer, int severity, int status, long causingCID,
                      long causedCID);
    void sendMsg(int kind, long cid, int length, char* buffer, int severity, int status, long causingCID,
                 long causedCID);
    // The resolve of an event, with its trap (the buffer passes to the
    // message; none: the placeholder) and the events it was related to.
    void resolved(long cid, int length = 0, char* buffer = nullptr, long causingCID = 0, long causedCID = 0);

    int pid() const { return pid_; }
    void setPid(int pid) { pid_ = pid; }
    _MsgChannel* channel() const { return channel_; }
    _Dispatcher* dispatcher() const { return dispatcher_; }
    void setDispatcher(_Dispatcher* d) { dispatcher_ = d; }
    CorrelationDef* definition() const { return definition_; }
    void setUsePrimeTime(int use) { usePrimeTime_ = use; }
    long primeTime() const { return primeTime_; }

    static void setSession(QZsnmpSession* session) { zorvaneSession = session; }
    static QZsnmpSession* zorvaneSession;

private:
    // The instance's trap as an SNMPv1 message in a new buffer, its length
    // in *length; null (length 0) without an instance, a PDU or a session,
    // or when it does not encode.
    char* encodeTrap(EventInst* inst, int* length);

    int pid_ = 0;
    _MsgChannel* channel_;
    zrcString name_;
    _Dispatcher* dispatcher_ = nullptr;
    CorrelationDef* definition_ = nullptr;
    int usePrimeTime_ = 1;
    long primeTime_ = 0;
    int lastSnmpErrno_ = 0;
};

// appl(<pid>, <name>, <status>)
std::ostream& operator<<(std::ostream& os, const CorrelationAppl& a);
