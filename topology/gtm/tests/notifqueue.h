// The small notification queue the model's tests link in place of the
// manager's: builders wait in per-slot pending lists and the flush prints
// every entry it would send, in order, to the stream a test chooses.
#pragma once

#include <cstdio>

namespace gtmtest {

// Where the flush prints the entries; none discards them.
void setSentStream(FILE* stream);
// Deletes every builder, current and pending, and empties the table.
void resetNotifQueue();
// How many builders wait in the slot's pending list.
int pendingCount(int slot);

}  // namespace gtmtest
