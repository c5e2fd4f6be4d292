// The open connections of the process, as a signal handler may reach them:
// each engine's way to cancel what a connection is running or waiting in.
#pragma once

struct sqlite3;
struct pg_cancel;

namespace qdl {

// A slot of the registry; 0 when it is full (the connection then cannot be
// interrupted, and waits out its statement as before).
int registerSqlite(sqlite3* db);
int registerPostgres(pg_cancel* cancel);
// Clears the slot before its engine's handle goes.
void unregister(int slot);

// True once QDL_interrupt_all was called: an engine's wait for a lock ends.
bool interrupted();

}  // namespace qdl
