// What the service monitor's Java objects are told about one trap from trapd:
// the handler is chosen by the trap's specific number and fed with fields of
// the trap's data text.
//
// The plan is built apart from the Java calls so that it can be checked (and
// fuzzed) on decoded traps alone; the JNI side only carries it out.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "qzwevent.h"

namespace servmon {

// The Java object a callback goes to.
enum class Target { Servmon, NodeManager, KohortManager };

// The argument shapes of the callbacks.
enum class Shape { None, Int, IntInt, IntString, String };

// The Java callbacks in the order their method ids are looked up.
enum class Callback {
    ProcessServicePollingFileChangedTrap,
    ProcessServmonActionTrap,
    NodeAddressChanged,
    NodeUp,
    NodeMarginal,
    NodeDown,
    AddNode,
    DeleteNode,
    ManageNode,
    UnmanageNode,
    ForcedPoll,
    InterfaceAdded,
    InterfaceDeleted,
    ServiceObjectManaged,
    ServiceObjectUnmanaged,
    ServiceObjectDeleted,
    ObjectAdded,
    ObjectRemoved,
    ManageNodeInMemberKohorts,
    UnmanageNodeInMemberKohorts,
    DeleteNodeFromMemberKohorts,
    KohortDeleted,
    KohortAdded,
    ForcedPollInMemberKohorts,
    Count
};

struct CallbackEntry {
    Target target;
    const char* name;
    const char* signature;
    Shape shape;
};

// Indexed by Callback.
extern const CallbackEntry kCallbacks[static_cast<int>(Callback::Count)];

struct PlannedCall {
    PlannedCall(Callback c, int a = 0, int b = 0, std::string t = std::string())
        : callback(c), first(a), second(b), text(std::move(t)) {}
    Callback callback;
    int first = 0;
    int second = 0;
    std::string text;
    bool operator==(const PlannedCall& o) const {
        return callback == o.callback && first == o.first && second == o.second && text == o.text;
    }
};

// The line written when a handler's data field is missing.
constexpr const char* kBadTrapDataLine = "Error: bad or unknown format in trap data; ignoring trap.\n";

// Field n (from 1) of a data text whose fields are separated by runs of
// blanks and tabs. The integer form reads the field's leading decimal digits
// (with an optional sign) as atoi does, kept to 32 bits instead of
// overflowing. False when the text has fewer than n fields.
bool extractIntFromData(const std::string& data, int n, int& value);
bool extractStringFromData(const std::string& data, int n, std::string& value);

// The dotted address whose first part is the integer's least significant
// byte.
std::string addressFromInteger(int value);

enum class PlanResult { Calls, Ignored, BadData };

// The calls for a trap with that specific number, node name (variable 1) and
// data text (variable 3). Ignored: a number with no handler. BadData: a
// field the handler needs is missing (no call is made for the trap).
PlanResult planTrap(int specific, const std::string& nodeName, const std::string& data,
                    std::vector<PlannedCall>& calls);

// Variable `index` of a received trap as a text of its own length; the empty
// text when the trap has no such variable or it is no string.
std::string variableText(const snmp_trap_infoEMS& trap, const SnmpVarBindEMS* vars, int index);

}  // namespace servmon
