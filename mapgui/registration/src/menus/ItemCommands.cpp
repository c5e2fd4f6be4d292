#include "src/menus/ItemCommands.h"

#include <stdlib.h>
#include <string.h>

#include <new>
#include <unordered_map>
#include <vector>

#include "appmgr/Command.h"
#include "registration/MenuItem.h"

namespace menus {
namespace {

// Held for the whole run like the menus that own the entries: never torn
// down at exit, when a child's end may still be reaped into its record.
std::unordered_map<ItemFunction*, Command*>& records() {
    static auto* table = new std::unordered_map<ItemFunction*, Command*>;
    return *table;
}

// Records whose entry went while processes started from them still ran.
std::vector<Command*>& retired() {
    static auto* list = new std::vector<Command*>;
    return *list;
}

void freeEnded() {
    std::vector<Command*>& list = retired();
    for (size_t i = 0; i < list.size();) {
        if (!list[i]->isRunning()) {
            delete list[i];
            list.erase(list.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

}  // namespace

Command* itemCommand(ItemFunction* function) {
    if (function == nullptr || function->command() == nullptr)
        return nullptr;
    auto found = records().find(function);
    if (found != records().end())
        return found->second;
    Command* command = new (std::nothrow) Command;
    if (command == nullptr)
        return nullptr;
    command->commandLine = strdup(function->command());
    if (command->commandLine == nullptr) {
        delete command;
        return nullptr;
    }
    records()[function] = command;
    return command;
}

void releaseItemCommand(ItemFunction* function) {
    freeEnded();
    auto found = records().find(function);
    if (found == records().end())
        return;
    Command* command = found->second;
    records().erase(found);
    if (command->isRunning())
        retired().push_back(command);
    else
        delete command;
}

}  // namespace menus
