// The started-command record of a merged shell-command function: one per
// function entry, made at its first start and reused by every later one.
#pragma once

class Command;
struct ItemFunction;

namespace menus {

// The entry's record (its own copy of the command text, no application
// name); null when memory runs out or the entry is no shell command.
Command* itemCommand(ItemFunction* function);
// Drops the entry's record. Processes still running from it keep it alive
// (the application manager reads it when they end); it is freed by a later
// release once they have ended.
void releaseItemCommand(ItemFunction* function);

}  // namespace menus
