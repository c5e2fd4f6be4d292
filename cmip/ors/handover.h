// The hand-over of the master role to another node.
#pragma once

#include <functional>
#include <string>

#include "orsfrw.h"
#include "pmlink.h"

void do_new_master(const OrsIndication& ind, ORSfrw& db);
// While the old master waits for the new one to take its last changes.
bool handingOver();
// The slave entry of host was removed: the new master has taken over when
// it is its own.
void slaveEntryRemoved(const std::string& host);
// Leaving master mode ends the wait.
void endHandOver();
// The upload file beside the database ("qzors.ul").
std::string uploadPath(const std::string& database);

// What ends master mode once the handover is done; it runs after the
// handler has returned.
void onMasterModeEnd(std::function<void()> f);
