// Requests on registered applications: create, change, read and delete them
// inside a registration update (the changes wait in working copies until the
// update is saved).
#include <stdlib.h>
#include <string.h>

#include <new>

#include "RegRequestSupport.h"
#include "appmgr/Command.h"
#include "appmgr/Requests.h"
#include "qzutil.h"
#include "qzwapi.h"
#include "qzwapirecords.h"
#include "qzwdb.h"
#include "registration/App.h"
#include "registration/AppInfo.h"
#include "registration/RegWork.h"

using namespace regreq;

namespace {

// What a command's flags say as the request's process flags.
unsigned long processFlags(const Command* command) {
    return command != nullptr ? static_cast<unsigned long>(command->flags) & (commandInitial | commandShared | commandRestart)
                              : 0;
}

// Enters a copy of `command` into `table` (or takes the equal one there).
Command* enterCommand(CommandList* table, const Command* command, const char* owner) {
    return chooseCommand(table, command->commandLine, static_cast<unsigned long>(command->flags), owner);
}

// W moves to another command table: its command and the commands of its
// actions get their equal in the new table, the actions through working
// copies marked changed. W keeps its own command record. 0, or -1 when
// memory runs out.
int moveCommands(App* w, CommandList* table) {
    if (w->command() == nullptr)
        return 0;
    if (enterCommand(table, w->command(), w->name()) == nullptr)
        return -1;
    if (w->actions() == nullptr)
        return 0;
    ActionListIter it(w->actions());
    for (Action* action = it++; action != nullptr; action = it++) {
        Action* source = action->pendingCopy() != nullptr ? action->pendingCopy() : action;
        if (source->command == nullptr)
            continue;
        Command* entered = enterCommand(table, source->command, w->name());
        if (entered == nullptr)
            return -1;
        action->backup();
        Action* copy = action->pendingCopy();
        if (copy == nullptr)
            return -1;
        copy->command = entered;
        copy->markChanged();
    }
    return 0;
}

}  // namespace

int qzwCreateApp(AppInfo* info, const char* name, QZwAppRegInfo* regInfo) {
    _QZwError = 0;
    if (!knownApp(info, "qzwCreateApp"))
        return -1;
    if (regInfo == nullptr || name == nullptr || *name == '\0') {
        traceFailure("qzwCreateApp: Application information null.");
        return fail(errNoRegInfo);
    }
    if (!holdsLock(info))
        return fail(errNotLockHolder);
    RegWork* work = RegWork::regwork;
    if (work->findApp(name) != nullptr)
        return fail(errAppExists);
    App* parent = nullptr;
    if (regInfo->parent_name != nullptr && (parent = work->findApp(regInfo->parent_name)) == nullptr)
        return fail(errNoApplication);
    // The file is checked before anything is made: a refused name leaves
    // nothing behind.
    char* regFile = nullptr;
    if (regInfo->reg_file != nullptr && (regFile = regFilePath(regInfo->reg_file)) == nullptr)
        return -1;
    App* app = new (std::nothrow) App;
    if (app == nullptr) {
        freeText(regFile);
        return fail(errNoMemory);
    }
    app->setName(name);
    if (parent != nullptr) {
        app->setParentName(regInfo->parent_name);
        app->setCommandTable(parent->commandTable());  // the record's own table goes
    }
    if (regFile != nullptr) {
        app->setRegFile(regFile);
        freeText(regFile);
    }
    if (regInfo->command != nullptr) {
        Command* command = chooseCommand(app->commandTable(), regInfo->command, regInfo->process_flags, name);
        if (command == nullptr) {
            delete app;
            return fail(errNoMemory);
        }
        app->setCommand(command);
    }
    if (regInfo->description != nullptr)
        app->setDescription(RegWork::copyStrings(regInfo->description));
    if (regInfo->copyright != nullptr)
        app->setCopyright(RegWork::copyStrings(regInfo->copyright));
    if (regInfo->version != nullptr)
        app->setVersion(regInfo->version);
    if (regInfo->help_directory != nullptr)
        app->setHelpDirectory(regInfo->help_directory);
    if (regInfo->name_fields != nullptr)
        app->setNameField(_QZwCopyFieldBindList(regInfo->name_fields));
    if (work->appList() == nullptr || work->appList()->add(app) == nullptr) {
        delete app;
        return fail(errNoMemory);
    }
    app->setPendingCopy(app);
    app->markChanged();
    return 0;
}

int qzwSetApp(AppInfo* info, QZwAppRegInfo* regInfo) {
    _QZwError = 0;
    if (!knownApp(info, "qzwSetApp"))
        return -1;
    if (regInfo == nullptr) {
        traceFailure("qzwSetApp: Application information null.");
        return fail(errNoRegInfo);
    }
    if (!holdsLock(info))
        return fail(errNotLockHolder);
    RegWork* work = RegWork::regwork;
    App* context = contextApp(info);
    // Everything that can be refused is checked against what the update
    // shows of the application before its working copy is touched, so a
    // refused request changes nothing and an idle one makes no copy.
    App* shown = readApp(context);
    bool detach = regInfo->parent_name == nullptr && shown->parentName() != nullptr;
    App* parent = nullptr;
    if (regInfo->parent_name != nullptr && strcmp_new(regInfo->parent_name, shown->parentName()) != 0 &&
        (parent = work->findApp(regInfo->parent_name)) == nullptr)
        return fail(errNoApplication);
    char* regFile = nullptr;
    if (regInfo->reg_file != nullptr && strcmp_new(regInfo->reg_file, shown->regFile()) != 0 &&
        (regFile = regFilePath(regInfo->reg_file)) == nullptr)
        return -1;
    bool dropCommand = regInfo->command == nullptr && shown->command() != nullptr;
    bool newCommand = regInfo->command != nullptr &&
                      (shown->command() == nullptr || strcmp_new(shown->command()->commandLine, regInfo->command) != 0);
    bool dropVersion = regInfo->version == nullptr && shown->version() != nullptr;
    bool newVersion = regInfo->version != nullptr && strcmp_new(regInfo->version, shown->version()) != 0;
    bool dropHelp = regInfo->help_directory == nullptr && shown->helpDirectory() != nullptr;
    bool newHelp = regInfo->help_directory != nullptr && strcmp_new(regInfo->help_directory, shown->helpDirectory()) != 0;
    bool changes = detach || parent != nullptr || regFile != nullptr || dropCommand || newCommand ||
                   (regInfo->description != nullptr || shown->description() != nullptr) ||
                   (regInfo->copyright != nullptr || shown->copyright() != nullptr) || dropVersion || newVersion ||
                   dropHelp || newHelp || (regInfo->name_fields != nullptr || shown->nameField() != nullptr);
    if (!changes)
        return 0;
    App* w = workingCopy(context);
    if (w == nullptr) {
        freeText(regFile);
        return fail(errNoMemory);
    }
    if (detach) {
        CommandList* own = new (std::nothrow) CommandList;
        if (own == nullptr) {
            freeText(regFile);
            return fail(errNoMemory);
        }
        w->setParentName(nullptr);
        w->setCommandTable(own);
        if (moveCommands(w, own) < 0) {
            freeText(regFile);
            return fail(errNoMemory);
        }
    }
    if (parent != nullptr) {
        w->setParentName(regInfo->parent_name);
        w->setCommandTable(parent->commandTable());
        if (moveCommands(w, parent->commandTable()) < 0) {
            freeText(regFile);
            return fail(errNoMemory);
        }
    }
    if (regFile != nullptr) {
        w->setRegFile(regFile);
        freeText(regFile);
    }
    if (dropCommand)
        w->setCommand(nullptr);
    if (newCommand) {
        Command* command = chooseCommand(w->commandTable(), regInfo->command, regInfo->process_flags, w->name());
        if (command == nullptr)
            return fail(errNoMemory);
        w->setCommand(command);
    }
    if (regInfo->description != nullptr || w->description() != nullptr)
        w->setDescription(RegWork::copyStrings(regInfo->description));
    if (regInfo->copyright != nullptr || w->copyright() != nullptr)
        w->setCopyright(RegWork::copyStrings(regInfo->copyright));
    if (dropVersion || newVersion)
        w->setVersion(regInfo->version);
    if (dropHelp || newHelp)
        w->setHelpDirectory(regInfo->help_directory);
    if (regInfo->name_fields != nullptr || w->nameField() != nullptr)
        w->setNameField(_QZwCopyFieldBindList(regInfo->name_fields));
    w->markChanged();
    return 0;
}

QZwAppRegInfo* qzwGetApp(AppInfo* info) {
    static QZwAppRegInfo record;
    _QZwError = 0;
    if (!knownApp(info, "qzwGetApp"))
        return nullptr;
    App* app = readApp(contextApp(info));
    record.parent_name = const_cast<char*>(app->parentName());
    record.reg_file = const_cast<char*>(app->regFile());
    record.command = app->command() != nullptr ? app->command()->commandLine : nullptr;
    record.process_flags = processFlags(app->command());
    record.description = app->description();
    record.copyright = app->copyright();
    record.version = const_cast<char*>(app->version());
    record.help_directory = const_cast<char*>(app->helpDirectory());
    record.name_fields = app->nameField();
    return &record;
}

int qzwDeleteApp(AppInfo* info, const char* name) {
    _QZwError = 0;
    if (!knownApp(info, "qzwDeleteApp"))
        return -1;
    if (!holdsLock(info))
        return fail(errNotLockHolder);
    RegWork* work = RegWork::regwork;
    App* app = work->findApp(name);
    if (app == nullptr) {
        traceFailure("qzwDeleteApp: Application %s unknown.", name != nullptr ? name : "(null)");
        return fail(errNoApplication);
    }
    App* w = workingCopy(app);
    if (w == nullptr)
        return fail(errNoMemory);
    w->markDeleted();
    work->appList()->remove(name);
    return 0;
}
