// The action node and the sender of action lines.
//
// For every event it is offered, an armed action node sends one line to the
// action server: its action text, "~", the event's date and time of day,
// then "~" and each attribute value, escaped (actionfields.h) so that no
// byte of a trap text moves the values after it. Only a set-up that answers
// asActionSetup arms it, so a rule set merely loaded (by the editor, say)
// never runs anything. The server runs the program itself, never through a
// shell: the trap texts in the line stay data.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "dnode.h"

class _ESEMsg;

// Who sends a line, as a refusal names it: the rule set and the node (each
// empty when not known).
struct ActionLineSender {
    std::string ruleSet;
    std::string node;
};

// Sends the line to the action server over its socket, in the short form
// when it fits and in the long one up to actionfields::kMaxLine bytes
// (actionfields.h); programEnv holds "NAME=value" entries for the program's
// environment alone. 0 in every case, each failure logged; a longer line is
// refused and the refusal also told to the report set below.
int sendActionLine(const std::string& line, const std::vector<std::string>& programEnv, const ActionLineSender& from);
// The request for the line and the entries, in m (a message of id
// actionfields::kRequest), each text copied into it; false when it cannot
// grow.
bool fillActionRequest(_ESEMsg& m, const std::string& line, const std::vector<std::string>& programEnv);
// The same with no environment entries and no sender named.
int sendActionServerCommand(const char* command);
// For the acting nodes: sends a line that is not empty, as coming from the
// node (its kind and label) of the rule set.
void sendNodeLine(const std::string& line, const std::vector<std::string>& programEnv, const std::string& ruleSet,
                  const Dnode& node);
// The name of the rule set a set-up runs (its action processor's), for the
// acting nodes to name in their refusals; empty when it carries none.
std::string ruleSetOfSetup(DnodeSetup* setup);
// Where a refused line is told besides the engine log (zrcorrd: its own log,
// which the operator reads); none by default.
void setActionRefusalReport(void (*report)(const std::string& text));

class ActionDnode : public Dnode {
public:
    ActionDnode();
    explicit ActionDnode(const char* actionText);
    zrcString typeName() const override { return zrcString("Action"); }
    zrcString argumentText() const override { return actionText_; }
    bool resolve(EventData* event) override;
    void setup(DnodeSetup* setup) override;
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    const char* typeLabel() const override { return "Action"; }
    int store(zrTokenString& out) override;
    int load(const zrString& data) override;
    ActionDnode* asActionDnode() override { return this; }

    const zrcString& actionText() const { return actionText_; }
    void setActionText(const char* text) { actionText_ = text; }
    bool actionsEnabled() const { return enabled_; }
    // The line sent for the event's first instance.
    zrcString actionLine(EventData* event);

private:
    bool enabled_ = false;
    std::string ruleSet_;
    zrcString actionText_;
};

// ActionDnode(<action text>) and a line end.
std::ostream& operator<<(std::ostream& os, const ActionDnode& node);
