// A registered map application: its registration (command, description,
// menus, items, tools, actions, enrolments), its working copy during a
// registration update, its per-map configuration values, its interest in
// events and the senders of those events; and the ordered lists of
// applications and actions.
#pragma once

#include <new>

#include "model/HashList.h"
#include "qzlist.h"
#include "qztext.h"
#include "qzutil.h"
#include "qzwrecords.h"
#include "qzwtypes.h"
#include "registration/Action.h"

class App;
class Command;
class CommandList;
class Enrollment;
class Map;
class Menu;
class MenuItem;
class MenuItemList;
class MenuList;
class Rule;
class ToolItem;
class ToolItemList;
class _QZwMsg;
struct QZwMapInfo;
struct QZwObjectInfo;
struct QZwObjectList;
struct QZwSubmapInfo;
struct QZwSubmapList;
struct QZwSymbolInfo;
struct QZwSymbolList;
struct QZwSymbolVerifyList;

// Application flags.
enum AppFlag {
    appDeleted = 0x1,         // by the pending update
    appChanged = 0x2,         // registration, command, actions or menu bar changed
    appBuiltin = 0x8,         // made by the registry loader for itself
    appOwn = 0x10,            // the map program's own application
    appObjMenuChanged = 0x20,
    appToolsChanged = 0x40,
};

enum { appEventKinds = 41 };  // elements 1 to 40 of the interest counters

// Parameters of the registration's hash lists: 3, 3 and 0.333 growth.
enum { regHashThresh = 3, regHashDepth = 3, appListSize = 50, actionListSize = 50 };
constexpr float regHashRate = 0.333f;

// Actions by name, in the locale's collation order of the names. Holds the
// records without owning them; several lists may hold the same actions.
class ActionList : public _HashList {
public:
    ActionList() : _HashList(actionListSize, regHashThresh, regHashDepth, regHashRate) {}
    ~ActionList() override {}
    unsigned long hash(const void* key) override { return _QZhash(static_cast<const char*>(key)); }
    int keyCmp(const void* a, const void* b) override {
        return strcoll_new(static_cast<const char*>(a), static_cast<const char*>(b));
    }
    // The action after entering it under its name; null for a null action.
    inline Action* add(Action* action);
    Action* find(const char* name) { return static_cast<Action*>(_HashList::find(name)); }
    void remove(const char* name) { _HashList::remove(name); }
    // A new list holding the same actions (an empty one for a null list);
    // null when memory runs out.
    static inline ActionList* duplicate(ActionList* list);
};

// The registered applications by name, in the locale's collation order of
// the names: the application manager's registry, the parser's list and the
// registration work area's list hold the same records.
class AppList : public _HashList {
public:
    AppList() : _HashList(appListSize, regHashThresh, regHashDepth, regHashRate) {}
    ~AppList() override {}
    unsigned long hash(const void* key) override { return _QZhash(static_cast<const char*>(key)); }
    int keyCmp(const void* a, const void* b) override {
        return strcoll_new(static_cast<const char*>(a), static_cast<const char*>(b));
    }
    // The application after entering it under its name; null for a null
    // application or when the insert fails.
    inline App* add(App* app);
    App* find(const char* name) { return static_cast<App*>(_HashList::find(name)); }
    void remove(const char* name) { _HashList::remove(name); }
};

// The enrolments of an application, in the order of addition.
class EnrollmentList : public _List {
public:
    EnrollmentList() {}
    ~EnrollmentList() override {}
    int add(Enrollment* e) { return _List::insert(e); }
    void remove(Enrollment* e) { _List::remove(e); }
};

#define REGISTRATION_LIST_ITER(Iter, List, Elem)                                         \
    class Iter : public _ListIter {                                                      \
    public:                                                                              \
        explicit Iter(List* l) : _ListIter(static_cast<_List*>(l)) {}                    \
        explicit Iter(List& l) : _ListIter(static_cast<_List&>(l)) {}                    \
        Elem* operator()() { return static_cast<Elem*>(_ListIter::operator()()); }      \
        Elem* operator++() { return static_cast<Elem*>(_ListIter::operator++()); }      \
        Elem* operator++(int) { return static_cast<Elem*>(_ListIter::operator++(0)); }  \
    }

REGISTRATION_LIST_ITER(AppListIter, AppList, App);
REGISTRATION_LIST_ITER(ActionListIter, ActionList, Action);
REGISTRATION_LIST_ITER(EnrollmentListIter, EnrollmentList, Enrollment);

#undef REGISTRATION_LIST_ITER

class App {
public:
    // Every field empty except a new command table and a new enrolment list.
    App();
    // Deletes the enrolment list and, without a parent, the command table;
    // texts, lists and actions belong to whoever took them over (assign).
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // ---- registration fields ------------------------------------------------
    const char* name() const { return name_; }
    const char* parentName() const { return parentName_; }
    int flags() const { return flags_; }
    Command* command() const { return command_; }
    CommandList* commandTable() const { return commandTable_; }
    char** description() const { return description_; }
    char** copyright() const { return copyright_; }
    const char* helpDirectory() const { return helpDirectory_; }
    const char* version() const { return version_; }
    const char* verificationKey() const { return verificationKey_; }
    QZwFieldBindList* nameField() const { return nameField_; }
    Rule* nameFieldRule() const { return nameFieldRule_; }
    const char* regFile() const { return regFile_; }
    MenuList* menus() const { return menus_; }
    MenuItemList* menuItems() const { return menuItems_; }
    ToolItemList* toolItems() const { return toolItems_; }
    ActionList* actions() const { return actions_; }
    EnrollmentList* enrollments() const { return enrollments_; }
    App* pendingCopy() const { return pendingCopy_; }

    // The text setters store a copy.
    void setName(const char* name);
    void setParentName(const char* name);
    void setFlags(int flags) { flags_ = flags; }
    void setCommand(Command* command) { command_ = command; }
    // A child application shares its parent's table and does not own it;
    // null detaches the table a working copy shares with its application.
    // The table the constructor made goes when another takes its place.
    void setCommandTable(CommandList* table) {
        if (ownsCommandTable_ && commandTable_ != table) deleteOwnCommandTable();
        commandTable_ = table;
        ownsCommandTable_ = false;
    }
    // Deletes the table this record's constructor made (setCommandTable's
    // part; public so that every build of the header links it).
    void deleteOwnCommandTable();
    // The arrays are taken over.
    void setDescription(char** lines);
    void setCopyright(char** lines);
    void setHelpDirectory(const char* directory);
    void setVersion(const char* version);
    void setVerificationKey(const char* key);
    // Takes the list over and rebuilds the derived name-field rule.
    void setNameField(QZwFieldBindList* bindings);
    void setRegFile(const char* path);
    void setPendingCopy(App* copy) { pendingCopy_ = copy; }

    bool isDeleted() const { return (flags_ & appDeleted) != 0; }
    void markDeleted() { flags_ |= appDeleted; }
    void markChanged() { flags_ |= appChanged; }
    void markObjMenuChanged() { flags_ |= appObjMenuChanged; }
    void markToolsChanged() { flags_ |= appToolsChanged; }
    void clearChangeMarks() { flags_ &= ~(appChanged | appObjMenuChanged | appToolsChanged); }
    bool isChanged() const { return (flags_ & appChanged) != 0; }
    bool isObjMenuChanged() const { return (flags_ & appObjMenuChanged) != 0; }
    bool isToolsChanged() const { return (flags_ & appToolsChanged) != 0; }
    // The built-in applications (general attributes, capabilities) that the
    // application index leaves out.
    bool isHiddenFromIndex() const { return (flags_ & appBuiltin) != 0; }
    bool isOwnApp() const { return (flags_ & appOwn) != 0; }

    // ---- contents -------------------------------------------------------------
    // 1 added (the list made on first use), 0 a menu of that name is there
    // already, -1 out of memory.
    int addMenu(Menu* menu);
    // 1 added, 0 the id is there already, -1 out of memory.
    int addMenuItem(MenuItem* item);
    // 1 appended (unless already there), -1 out of memory.
    int addToolItem(ToolItem* tool);
    // 1 added, 0 an action of that name is there already, -1 the list cannot
    // be made.
    int addAction(Action* action);
    Action* findAction(const char* name);
    // 0; -1 for a null enrolment.
    int addEnrollment(Enrollment* enrollment);
    // The first enrolment of the kind (EnrollmentKind) whose rules hold for
    // the values (and, for a connection, the other end's values), or null.
    Enrollment* findEnrollment(int kind, QZwFieldBindList* values, QZwFieldBindList* otherValues);
    void rebuildNameFieldRule();

    // ---- working copies of a registration update -----------------------------
    // Makes the working copy when there is none.
    void backup();
    // Takes over a working copy's values; nothing when it is this record.
    void assign(App* copy);

    // ---- configuration values -------------------------------------------------
    // The defaults overlaid with what the map stores for the application (the
    // defaults alone without a map); the list stays the application's and is
    // valid until the next call of either operation.
    QZwFieldBindList* configValues(Map* map);
    // Keeps a copy and stores it in the map; 0 without a map, else the map's
    // result (0 or -1).
    int setConfigValues(Map* map, QZwFieldBindList* values);
    // The Configuration enrolment's default values (taken over).
    QZwFieldBindList* defaultConfigValues() const { return defaultConfigValues_; }
    void setDefaultConfigValues(QZwFieldBindList* values) { defaultConfigValues_ = values; }

    // ---- events -------------------------------------------------------------------
    // Kinds 1 to 40 only; a counter never drops below 0.
    void addEventInterest(int kind);
    void removeEventInterest(int kind);
    // 0 outside 1 to 40.
    int eventInterest(int kind) const {
        return kind >= 1 && kind < appEventKinds ? eventInterest_[kind] : 0;
    }
    // Registrations for help requests and for the applications' broadcast
    // messages (type 10002); the senders skip an application whose count is
    // 0. Dropping never takes the count below 0.
    int helpRequestInterest() const { return helpInterest; }
    void addHelpRequestInterest() { ++helpInterest; }
    void dropHelpRequestInterest() {
        if (helpInterest > 0) --helpInterest;
    }
    int broadcastInterest() const { return alertInterest; }
    void addBroadcastInterest() { ++alertInterest; }
    // Puts the message on every connected instance of every command.
    void sendToInstances(_QZwMsg* message);

    // One sender per event kind. The current map's info is made by the sender
    // where the kind carries it; everything passed in stays the caller's.
    // Nothing is built for an application without commands.
    void sendEndSession(int normalEnd);
    void sendSelectListChange();
    void sendMapOpen(QZwMapInfo* map, QZwFieldBindList* configValues);
    void sendMapClose(QZwMapInfo* map, long closeTime);
    // `map` is null for a map being created.
    void sendQueryAppConfig(QZwMapInfo* map, QZwFieldBindList* values);
    void sendConfirmAppConfig(QZwMapInfo* map, QZwFieldBindList* values);
    void sendQueryDescribe(QZwObjectInfo* object, QZwFieldBindList* values);
    void sendConfirmDescribe(QZwObjectInfo* object, QZwFieldBindList* values);
    void sendQueryAddSymbol(QZwSubmapInfo* submap, QZwFieldBindList* capabilities, QZwFieldBindList* values);
    void sendConfirmAddSymbol(QZwSymbolInfo* symbol, QZwFieldBindList* capabilities, QZwFieldBindList* values);
    // `end2` null when the connection has no second end.
    void sendQueryConnectSymbols(QZwSubmapInfo* submap, QZwObjectInfo* end1, QZwObjectInfo* end2,
                                 QZwFieldBindList* capabilities, QZwFieldBindList* values);
    void sendConfirmConnectSymbols(QZwSymbolInfo* connection, QZwObjectInfo* end1, QZwObjectInfo* end2,
                                   QZwFieldBindList* capabilities, QZwFieldBindList* values);
    void sendQueryDeleteSymbols(QZwSymbolVerifyList* symbols);
    void sendConfirmDeleteSymbols(QZwSymbolList* symbols);
    void sendConfirmDeleteObjects(QZwObjectList* objects);
    void sendConfirmDeleteSubmaps(QZwSubmapList* submaps);
    void sendConfirmCreateSymbols(QZwSymbolList* symbols);
    void sendConfirmCreateObjects(QZwObjectList* objects);
    void sendConfirmCreateSubmaps(QZwSubmapList* submaps);
    void sendConfirmMoveSymbol(QZwSymbolInfo* symbol);
    void sendConfirmManageObjects(QZwObjectList* objects);
    void sendConfirmUnmanageObjects(QZwObjectList* objects);
    void sendConfirmHideSymbols(QZwSymbolList* symbols);
    void sendConfirmUnhideSymbols(QZwSymbolList* symbols);
    void sendConfirmSymbolStatus(QZwSymbolList* symbols);
    void sendConfirmObjectStatus(QZwObjectList* objects);
    void sendConfirmCompoundStatus(QZwObjectList* objects);
    void sendConfirmCapabilityChange(QZwObjectList* objects);
    void sendUserSubmapCreate(QZwSymbolInfo* symbol, QZwSubmapInfo* submap);
    void sendSubmapOpen(QZwSubmapInfo* submap);
    void sendSubmapClose(QZwSubmapInfo* submap);
    void sendConfirmCreateMetaConnection(QZwSubmapInfo* metaSubmap, QZwSymbolInfo* metaSymbol, QZwSymbolInfo* end1,
                                         QZwSymbolInfo* end2);
    void sendConfirmAcknowledgeObjects(QZwObjectList* objects);
    void sendConfirmUnacknowledgeObjects(QZwObjectList* objects);
    void sendConfirmExplodeObject(QZwObjectInfo* object);
    void sendMapCopy(QZwMapInfo* copied, QZwMapInfo* created, QZwObjectIdList* duplicated);
    void sendMapDelete(QZwMapInfo* deleted, QZwObjectIdList* removed);
    void sendQueryDeleteSubmap(QZwSubmapInfo* submap);
    void sendSymbolNormalizeChange(QZwSymbolInfo* symbol, int translated);
    void sendSubmapAutoLayoutChange(QZwSubmapInfo* submap);
    void sendAlertMessage(unsigned long alert, long sentAt, const char* appName, const char* text);
    void sendHelpRequest(unsigned long kind, long sentAt, const char* appName, const char* helpPath,
                         const char* topic);

    char* name_ = nullptr;
    char* parentName_ = nullptr;
    int flags_ = 0;
    Command* command_ = nullptr;
    CommandList* commandTable_ = nullptr;
    char** description_ = nullptr;
    char** copyright_ = nullptr;
    char* helpDirectory_ = nullptr;
    char* version_ = nullptr;
    char* verificationKey_ = nullptr;
    Rule* nameFieldRule_ = nullptr;       // shared through the rule table
    QZwFieldBindList* nameField_ = nullptr;
    MenuList* menus_ = nullptr;
    MenuItemList* menuItems_ = nullptr;
    ToolItemList* toolItems_ = nullptr;
    ActionList* actions_ = nullptr;       // null until the first action
    EnrollmentList* enrollments_ = nullptr;
    char* regFile_ = nullptr;
    QZwFieldBindList* configValues_ = nullptr;
    QZwFieldBindList* defaultConfigValues_ = nullptr;
    Map* configMap = nullptr;
    App* pendingCopy_ = nullptr;  // the record itself when made during the update
    int helpInterest = 0;
    int alertInterest = 0;
    int eventInterest_[appEventKinds] = {};

private:
    // The command table is the one this record's constructor made (a working
    // copy and a child share another's).
    bool ownsCommandTable_ = false;
};

inline Action* ActionList::add(Action* action) {
    return action != nullptr ? static_cast<Action*>(_HashList::insert(action->name(), action)) : nullptr;
}

inline ActionList* ActionList::duplicate(ActionList* list) {
    ActionList* copy = new (std::nothrow) ActionList;
    if (copy == nullptr || list == nullptr)
        return copy;
    ActionListIter it(list);
    for (Action* a = it++; a != nullptr; a = it++)
        copy->add(a);
    return copy;
}

inline App* AppList::add(App* app) {
    return app != nullptr ? static_cast<App*>(_HashList::insert(app->name(), app)) : nullptr;
}
