// The master's long replies: the recent updates, one linked reply a line,
// and the download of the database streamed to a slave over TCP. Each runs
// as events of the loop between other requests.
#pragma once

#include <string>

#include "orsfrw.h"
#include "pmlink.h"

// Answers an ORS_ACT_GET_UPDATES or ORS_ACT_DOWNLOAD request.
void start_transaction(const OrsIndication& ind, ORSfrw& db);
// Whether an update transaction runs (a collection waits for it).
bool updatesPending();
// Ends every transaction (an update's closing response is sent).
void abort_transactions();

// The snapshot every overlapping download sends.
std::string snapshotPath();
