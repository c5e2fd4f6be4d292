// The manager's notification queue as the model's tests use it: the flush
// prints every entry it offers, in order, to the stream a test chooses.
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
