// The people at the installed station, by XTest alone on the operator's
// display: the bootstrap administrator making an operator's account and
// group in the security administration, the map program left and started
// again under another log-on, and the operator's work in the ruleset, filter
// and collection editors. Each step is a void call that fails the running
// test where it stops (call it under ASSERT_NO_FATAL_FAILURE). A screenshot
// per step goes to test-artifacts/<prefix>-<n>-<step>.png.
#pragma once

#include <sys/types.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "installed_station.h"
#include "station/operator_input.h"

namespace installed {

const std::string kAudit = kRoot + "/security/audit/security_audit_log";
const std::string kUsers = kRoot + "/security/C/Users/";
const std::string kGroups = kRoot + "/security/C/Groups/";
const std::string kDomains = kRoot + "/security/C/Domains/";
const std::string kFilters = kRoot + "/filters/filter.samples";
const std::string kMapLog = kRoot + "/log/qzw_operator.log";
const char kHome[] = "Root";
const char kOperator[] = "oper1";
const char kGroup[] = "ops";
const char kPassword[] = "0per4t0r";
// What the operator's group is to run: the map program, the ruleset editor,
// the filter editor and the collection editor, and the import of the map
// objects' fields, each the target it asks the security service for.
const std::set<std::string> kGranted = {"qzw_binary", "zrrsEdit", "filtered", "seteditor", "zrdbimport"};

// The audit trail's change records of profiles.
std::vector<std::string> changeRecords();
// Of the administrator's changes in makeOperator (the user, the group, the
// group's domain), those the audit trail does not hold exactly once under
// the administrator's name.
std::vector<std::string> unrecordedChanges();
// The installed map program's live processes; one that has ended but is
// not reaped yet (the station's programs outlive their starters) is none.
std::vector<pid_t> mapPrograms();

class OperatorDesk {
public:
    explicit OperatorDesk(std::string prefix) : prefix_(std::move(prefix)) {}

    // The station installed, then started as "make run" does, with the
    // operator's display and hands on it.
    void install();
    void start();
    const std::string& display() const { return display_; }
    qzwstation::OperatorInput& hands() { return *hands_; }
    // The hands let go of the display, before the station (and with it
    // the display) stops.
    void letGo() { hands_.reset(); }

    // The title of the map program's main window, where its menus are: the
    // submap it shows (the root's until another is opened in it).
    const std::string& mapWindow() const { return mapWindow_; }
    void showing(const std::string& submap) { mapWindow_ = submap; }

    void shot(const std::string& step);
    bool shown(const std::string& title);
    bool gone(const std::string& title);

    // The map program on the operator's display, logged on as that login,
    // as run-map.sh starts it: the log-on through a pipe, never a command line.
    void startMapProgram(const std::string& login, const std::string& password);
    // File, Exit in the map program, its warning answered: it ends.
    void leaveMapProgram();
    // The bootstrap administrator, logged on in the map program, makes the
    // operator oper1 in the new group ops in zrsec_admin and grants the
    // group kGranted; then leaves zrsec_admin and the map program.
    void makeOperator();
    // The operator logs on to a new map program through zrsecd; the
    // security administration refuses him.
    void operatorLogsOn();

    // The menu bar's entry of the window of that title, then its item.
    bool chooseIn(const std::string& title, const std::string& entry, const std::string& item);
    // The centre of the rule set graph's node of that name, in the editor's
    // window titled with the rule set's path.
    qzwstation::Point nodeAt(const std::string& ruleSet, const std::string& name);

    // Events, Event Filters...: in the filter editor, a simple rule of that
    // name for the object given, saved into the default filter file.
    void addFilter(const std::string& rule, const std::string& object);
    // Tools, Kohort Editor...: a collection of that name whose one
    // definition is the subnet given; it ends held by zrcold.
    void addCollection(const std::string& name, const std::string& subnet);

private:
    std::string prefix_;
    std::string display_;
    int shots_ = 0;
    std::string mapWindow_ = kHome;
    std::unique_ptr<qzwstation::OperatorInput> hands_;
};

}  // namespace installed
