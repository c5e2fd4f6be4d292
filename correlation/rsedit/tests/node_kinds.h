// Every kind of node the ruleset editor makes, as an operator's session
// joins one of each to the root: where the operator finds it, its dialog,
// the engine's name of the node it makes, and what the dialog needs to be
// taken.
#pragma once

#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace rseditstation {

struct NodeKind {
    const char* item;   // the New menu's entry, or the template's name
    const char* title;  // its dialog's
    const char* kind;   // the node under the root, by the engine's name
    std::vector<std::pair<const char*, const char*>> typed;
    const char* toggle = nullptr;  // clicked first
    bool dragged = false;          // from the templates, not the New menu
    bool twoInputs = false;        // asks which input the root feeds
    const char* add = nullptr;     // pressed after typing: the fields go into a list and empty
    // A field filled through its selection sub-dialog (that title), by a
    // double click on the list's first line, and the line it shows.
    const char* picked = nullptr;
    const char* pickTitle = nullptr;
    const char* pickedText = nullptr;
};

inline const std::vector<NodeKind>& nodeKinds() {
    static const std::vector<NodeKind> all = {
        {"Set State", "Set State", "SetState", {{"statevalue_text", "down"}}, nullptr, false, false, nullptr,
         "obselect", "Object ID Source Selection", "Origin"},
        {"Set Global Variable", "Set Global Variable", "SetGlobal",
         {{"varname_text", "count"}, {"setglob_literal_text", "7"}}},
        {"Event Attributes", "Event Attributes", "EventAttr", {{"attribute_text", "Community"}, {"value_text", "public"}}},
        {"Compare MIB", "Compare MIB Variable", "CompareMIBDnode",
         {{"mibvarname_text", "sysDescr.0"}, {"valuetocompare_text", "x"}}},
        {"Set MIB Variable", "Set MIB Variable", "SetMIBDnode",
         {{"mibvarname_text", "sysContact.0"}, {"vardatatype_text", "s"}}},
        // A new query compares with an attribute: the literal is chosen.
        {"Query Global Variable", "Query Global Variable", "GVCompare", {{"varname_text", "count"}, {"literal_text", "3"}},
         "queryglobal_literal_tog"},
        {"Set Database Field", "Set Database Field", "SetZRField",
         {{"fieldname_text", "vendor"}, {"setdbf_literal_text", "acme"}}},
        {"Query Database Field", "Query Database Field", "ZRFldCmp",
         {{"fieldname_text", "vendor"}, {"qdbf_literal_text", "hp"}}},
        {"Query Kohort", "Kohort Query", "ZRQryColl", {{"collcfm_coll_text", "routers"}}},
        {"Override", "Override", "OverrideCorr", {}},
        {"Trap Settings", "Trap Settings", "TrapID", {}},
        {"Pager", "Pager", "Page", {{"userid_text", "oper1"}, {"message_text", "Router down"}}},
        {"Action", "Action", "Action", {{"action_text", "/usr/bin/logger kinds"}}},
        {"Inline Action", "Inline Action", "UserExit",
         {{"command_text", "false"}, {"timeout_text", "10"}, {"command_rc_text", "0"}}},
        {"Thresholds", "Thresholds", "EventThresh", {{"count_text", "5"}, {"timep_text", "60"}}},
        {"Check route", "Check Route", "CheckRoute",
         {{"community_text", "private"}, {"retries_text", "3"}, {"remoteport_text", "161"}}},
        {"Pass on Match", "Pass on Match", "AttrJoin", {{"event1attr_text", "Origin"}, {"event2attr_text", "Origin"}},
         nullptr, false, true, "addPB"},
        {"Reset on Match", "Reset on Match", "AttrDelay",
         {{"event1attr_text", "Origin"}, {"event2attr_text", "Origin"}}, nullptr, false, true, "addPB"},
        {"Forward to event display", "Forward", "ForwardCorr", {}, nullptr, true},
        {"Do not forward to event display", "Block", "BlockCorr", {}, nullptr, true},
        {"Remove outstanding events from display", "Resolve", "ResolvedCorr", {}, nullptr, true},
    };
    return all;
}

// The kind's item as a file name's part ("Set State": "set-state").
inline std::string slug(const std::string& item) {
    std::string s = item;
    for (char& c : s) c = c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace rseditstation
