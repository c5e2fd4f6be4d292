// A small registry for the registration requests: the records (App, Action,
// Menu, MenuItem, ToolItem, Command and its table), the application manager,
// the registration work area and the parser are the headers' recording
// fakes, scripted here to keep their fields as the real records do, so a
// test reads what a request changed from the records themselves and what it
// asked of the work area from the call log. Everything the fakes or the
// requests allocate is released when the world ends.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "appmgr/AppManager.h"
#include "appmgr/Command.h"
#include "appmgr/Rules.h"
#include "qzguitest_fakes.h"
#include "qzwdb.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/AppInfo.h"
#include "registration/Menu.h"
#include "registration/MenuItem.h"
#include "registration/RegWork.h"
#include "registration/ToolItem.h"

class RegWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A registered application (with a command line when given).
    App* addApp(const char* name, const char* parent = nullptr, const char* commandLine = nullptr,
                int flags = 0);
    Action* addAction(App* app, const char* name, const char* commandLine = nullptr);
    Menu* addMenu(App* app, const char* name);
    MenuItem* addItem(App* app, const char* id, const char* label, unsigned int flags = 0);
    // Puts the item into the menu (as an installed registration has it).
    void placeItem(Menu* menu, MenuItem* item);
    ToolItem* addTool(App* app, const char* label);
    // A command entered into the table.
    Command* addCommand(CommandList* table, const char* line, int flags, const char* owner);
    // A connection of the application.
    AppInfo* connect(App* app);
    // The connection takes the lock as the lock request leaves it.
    void lock(AppInfo* info);
    // A rule the parser answers for that text.
    Rule* knownRule(const char* text);

    // Strings the test hands to records or requests (freed at the end).
    char* keep(const char* text);
    char** keepVector(std::initializer_list<const char*> lines);
    QZwFieldBindList* bindings(std::initializer_list<QZwFieldId> ids);

    AppManager* manager = nullptr;
    AppList* registry = nullptr;
    RegWork* work = nullptr;
    int lastItemNumber = 0;

    // What the fakes keep.
    std::map<const CommandList*, std::vector<Command*>> tables;
    std::map<std::string, Rule*> rules;
    std::set<App*> apps;
    std::set<Action*> actions;
    std::set<Menu*> menus;
    std::set<MenuItem*> items;
    std::set<ToolItem*> tools;
    std::set<Command*> commands;
    std::set<CommandList*> commandLists;
    std::vector<AppInfo*> infos;
    std::vector<void*> pool;
    std::vector<char**> vectors;
    std::vector<QZwFieldBindList*> bindLists;

private:
    void script();
};

// The calls of one name recorded since the test began.
inline size_t calledTimes(const char* name) { return qzfake::callsTo(name).size(); }
