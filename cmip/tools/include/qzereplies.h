// How evlogreport takes the replies to its get on the event log: each
// linked reply's attribute list is one logged event, converted and written
// into the report file "ascii.log" of the working directory.
#ifndef QZEREPLIES_H
#define QZEREPLIES_H

#include "qzcrecords.h"

// Set by -l: each event's logged time is printed on standard output too.
extern bool logged_time_option;

// One get confirmation (message and control block as received): printed
// and its events reported. The first kept entry's value (a linked reply's
// id; non-zero for a reply without one), or QZcGetCnf's negative code.
int handle_get_reply(unsigned char* msg, QZcPDUCntl* c);
// Converts and reports one logged event; 0, or the number of the failure.
int report_event(const QZcAttrList* list);

#endif
