// The action node and the sender of action lines.
//
// For every event it is offered, an armed action node sends one line to the
// action server: its action text, "~", the event's date and time of day,
// then "~" and each attribute value. Only a set-up that answers
// asActionSetup arms it, so a rule set merely loaded (by the editor, say)
// never runs anything. The server runs the program itself, never through a
// shell: the trap texts in the line stay data.
#pragma once

#include <iosfwd>

#include "dnode.h"

// Sends the command to the action server over its socket; 0 in every case,
// each failure logged. A command of 4,096 characters or more is refused.
int sendActionServerCommand(const char* command);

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
    zrcString actionText_;
};

// ActionDnode(<action text>) and a line end.
std::ostream& operator<<(std::ostream& os, const ActionDnode& node);
