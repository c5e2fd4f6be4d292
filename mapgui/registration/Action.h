// An action of a registered application: what selection it applies to
// (bounds, selection rule, name fields, security) and how it runs (a message
// to the running application, or its command started).
#pragma once

#include <X11/Intrinsic.h>

#include "qzwrecords.h"
#include "qzwtypes.h"

class CmdInstance;
class Command;
class Map;
class MenuItem;
class Rule;
class Submap;
class ToolItem;

// Action flags; the save treats 0x2 and 0x4 of a working copy as a change.
enum { actionDeleted = 0x1, actionChanged = 0x2, actionChangedToo = 0x4 };

// The view argument of invoke that names no window (-1).
inline Widget actionNoView() { return reinterpret_cast<Widget>(-1L); }

class Action {
public:
    // Every field empty; the selection bounds -1 (not given).
    Action();
    // Releases the record only: texts, lists and rules stay with the record
    // that took them over.
    ~Action();
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    const char* name() const { return name_; }
    // Stores a copy.
    void setName(const char* name);
    int flags() const { return flags_; }
    void setFlags(int flags) { flags_ = flags; }
    bool isChanged() const { return (flags_ & (actionChanged | actionChangedToo)) != 0; }
    void markChanged() { flags_ |= actionChanged; }
    void clearChangeMarks() { flags_ &= ~(actionChanged | actionChangedToo); }
    Action* pendingCopy() const { return pendingCopy_; }
    void setPendingCopy(Action* copy) { pendingCopy_ = copy; }
    QZwFieldBindList* nameField() const { return nameField_; }
    // Takes the list over and rebuilds the derived rule.
    void setNameField(QZwFieldBindList* bindings);
    Rule* nameFieldRule() const { return nameFieldRule_; }
    void rebuildNameFieldRule();
    // 1 for an action registered with Security.
    void setSecurity(int on) { security = on; }

    // Makes the working copy when there is none.
    void backup();
    // Takes over the copy's name, flags, bounds, security, command, callback
    // arguments, selection rule, name fields and help file; nothing when the
    // copy is this record.
    void assign(Action* copy);

    // Security, user, selection bounds, selection rule and name-field rule.
    // The token is the caller's key of the current selection for the rules'
    // cache (0 evaluate afresh, 1 evaluate and cache, other values reuse).
    bool isApplicable(Map* map, const QZwObjectIdList* selection, unsigned int token);
    // Sends the action message to the running shared command, or starts the
    // command with it. `item` null when run without a menu item; `view` the
    // window it runs from, actionNoView() for none. 0 sent or started, 1 the
    // action does not apply, -1 failed.
    int invoke(MenuItem* item, Map* map, Submap* submap, const QZwObjectIdList* selection, unsigned int token,
               Widget view);
    // The same from a tool palette item; `view` actionNoView() takes the
    // application manager's main window; the placement values (a drop's) go
    // to the display shell with the started process.
    int invokeTool(ToolItem* tool, Map* map, Submap* submap, const QZwObjectIdList* selection, unsigned int token,
                   Widget view, int placeX, int placeY);

    // Action messages for a started instance that has no live connection yet
    // (just started, still starting or reconnecting) wait for it. The
    // connection code calls these: once the instance's process has connected
    // (dispatcher and channel set), to send what waits, in order (the number
    // sent, -1 when a send failed: what was not sent is logged as lost); and
    // when the process has ended or the instance goes, to log what waits as
    // lost and drop it.
    static int sendPendingMessages(CmdInstance* instance);
    static void dropPendingMessages(CmdInstance* instance);
    // How many messages wait for the instance.
    static int pendingMessageCount(CmdInstance* instance);

    char* name_ = nullptr;
    int flags_ = 0;
    int minSelected = -1;  // -1: not given
    int maxSelected = -1;
    int security = 0;
    Command* command = nullptr;  // in the application's command table
    char* callbackArgs = nullptr;
    Rule* selectionRule = nullptr;  // shared through the rule table
    QZwFieldBindList* nameField_ = nullptr;
    Rule* nameFieldRule_ = nullptr;
    char* helpFile = nullptr;
    char* appName = nullptr;
    Action* pendingCopy_ = nullptr;  // the record itself when made during the update

private:
    // The common course of invoke and invokeTool.
    int run(const char* itemId, const char* itemLabel, Map* map, Submap* submap, const QZwObjectIdList* selection,
            unsigned int token, Widget view, bool fromTool, int placeX, int placeY);
};
