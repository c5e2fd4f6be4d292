// The event log report client's checks and conversions: the validation of
// an event filter before it is sent to an event log or sieve.
#ifndef QZEVLOG_H
#define QZEVLOG_H

#include "qzcerrors.h"
#include "qzcrecords.h"

#ifdef __cplusplus
extern "C" {
#endif

// 0 when every item of the filter tests a known event attribute with a
// value of its kind and the frequency attributes stand as a pair, window
// first, in an "and" (an EVENTS_PER_WINDOW before its window is swapped
// with it); otherwise the number of the message reported for the first
// violation.
int validate_filter(QZcFilter* filter);
int validate_filter_item(QZcFilterItem* item);

int check_class_value(const QZcValue* v);
int check_instance_value(const QZcValue* v);
int check_time_value(const QZcValue* v);
int check_event_type_value(const QZcValue* v);
int check_trap_value(const QZcValue* v);
int check_event_window(const QZcValue* v);
int check_events_per_window(const QZcValue* v);

// The built-in text of a validation message, or null.
const char* validate_message_text(int number);

// The event attributes (arcs) the validator knows.
extern const QZcOIdType SOURCE_OBJECT_CLASS_ATTRIBUTE_ID[6];
extern const QZcOIdType SOURCE_OBJECT_INSTANCE_ATTRIBUTE_ID[6];
extern const QZcOIdType SNMP_TRAP_ATTRIBUTE_ID[11];
extern const QZcOIdType SNMP_SPECIFIC_ATTRIBUTE_ID[11];
extern const QZcOIdType EVENT_TYPE_ATTRIBUTE_ID[6];
extern const QZcOIdType EVENT_TIME_ATTRIBUTE_ID[6];
extern const QZcOIdType LOGGED_TIME_ATTRIBUTE_ID[11];
extern const QZcOIdType EVENT_WINDOW_ATTRIBUTE_ID[11];
extern const QZcOIdType EVENTS_PER_WINDOW_ATTRIBUTE_ID[11];

#ifdef __cplusplus
}
#endif

#endif
