// The master's answers to the requests on its registration object.
#pragma once

#include <ctime>
#include <string>

#include "orsfrw.h"
#include "orstrust.h"
#include "pmlink.h"

enum {
    ORS_ACT_RESYNC = 1,
    ORS_ACT_GARBAGE = 2,
    ORS_ACT_WILDCARD_DELETE = 3,
    ORS_ACT_GET_UPDATES = 4,
    ORS_ACT_DOWNLOAD = 5,
    ORS_ACT_DELETE = 6,
    ORS_ACT_NE_EVENT = 7,
    ORS_ACT_DE_EVENT = 8,
    ORS_ACT_NEW_MASTER = 9,
    ORS_ACT_CREATE = 10
};

enum { ORS_ATTR_CHECKSUM = 1, ORS_ATTR_LAST_UPDATE = 2, ORS_ATTR_LAST_GC = 3, ORS_ATTR_NETWORK = 4 };

// The master's registration object: its class and the instance
// ORS_MASTER_NAME_ATTR = "QZORS_M".
QZcObject* masterObject();

// 0 when the class is the master's and no scope but the base object is
// asked; 1 after the refusal.
int check_oc_scope(const OrsIndication& ind);

void do_the_create(const OrsIndication& ind, ORSfrw& db, ORStrust& trust);
void do_the_deletion(const OrsIndication& ind, ORSfrw& db, ORStrust& trust);
void do_wildcard_deletion(const OrsIndication& ind, ORSfrw& db, ORStrust& trust);
void do_the_get(const OrsIndication& ind, ORSfrw& db);
void do_the_garbage_collection(const OrsIndication& ind, ORSfrw& db);

// What follows every added or deleted line: the cache is told.
void add_del_callback(const std::string& line, const std::string& time, int deleted, ORSfrw* db);

void MakeGenTime(time_t t, QZcGenTime* out);

// Every slave entry's node an event target.
void init_eventbuf_targets(ORSf& db);

// Whether the database holds a live slave entry for host.
bool hasSlaveEntry(const ORSf& db, const std::string& host);

// One action or get indication in hand, handed to its handler.
void masterDispatch(OrsIndication& ind, ORSfrw& db, ORStrust& trust);
