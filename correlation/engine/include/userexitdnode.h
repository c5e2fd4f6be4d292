// The user exit node ("Inline Action"): runs the rule's command for an event
// and passes the event on by the command's exit code.
//
// The event reaches the command in its environment only: ZRT (date and time
// of day), ZRE, ZRG, ZRS (enterprise, generic, specific), ZRA (the agent's
// host name), ZRC (the community) and ZRATTR_1, ZRATTR_2, ... one for each
// further attribute, filtered by TrapTextFilter. Only the node's own command,
// from the rule set, is read by a shell; no file is written, so nothing an
// earlier command still reads is changed under it.
//
// A node that does not wait leaves its command to the runner's detached list,
// which the owning program's loop reaps. A node that waits does so beside
// the loop when the program has work off the loop on (offloopwork.h).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "dnode.h"

class TrapTextFilter;

class UserExitDnode : public Dnode {
public:
    UserExitDnode();
    zrcString typeName() const override { return zrcString("UserExit"); }
    zrcString argumentText() const override { return command_; }
    bool resolve(EventData* event) override;
    void setup(DnodeSetup* setup) override { setupChildren(setup); }
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    const char* typeLabel() const override { return "TestAction"; }
    int store(zrTokenString& out) override;
    int load(const zrString& data) override;
    UserExitDnode* asUserExitDnode() override { return this; }

    const zrcString& command() const { return command_; }
    void setCommand(const char* text) { command_ = text ? text : ""; }
    int32_t compareType() const { return compareType_; }
    void setCompareType(int32_t code) { compareType_ = code; }
    int32_t exitValue() const { return exitValue_; }
    void setExitValue(int32_t value) { exitValue_ = value; }
    int32_t waitInterval() const { return waitInterval_; }
    void setWaitInterval(int32_t seconds) { waitInterval_ = seconds; }

    // The exit code on the left, exitValue on the right, signed.
    bool compareExitCode(int code) const;
    // The variables the command gets for the event's first instance, in
    // order, as NAME and value.
    std::vector<std::pair<std::string, std::string>> eventVariables(EventData* event);
    // Whether the event goes on after the command gave code (-2: it did not
    // start); traced.
    bool passes(int code);
    // The process-wide filter, made from "AdditionalLegalTrapCharacters" at
    // the first use.
    static const TrapTextFilter& filter();

private:
    zrcString command_;
    int32_t exitValue_ = 0;
    int32_t compareType_ = 0;
    int32_t waitInterval_ = 0;
};

// UserExitDnode(<command>) and a line end.
std::ostream& operator<<(std::ostream& os, const UserExitDnode& node);
