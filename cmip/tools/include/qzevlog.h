// The event log report client's checks and conversions: the validation of
// an event filter before it is sent to an event log or sieve, and the
// attributes of a logged event between values and typed records.
#ifndef QZEVLOG_H
#define QZEVLOG_H

#include <nl_types.h>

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

// The kinds of event attribute values convert_event_value reads.
enum {
    EVENT_VALUE_TYPE = 0,
    EVENT_VALUE_CLASS = 1,
    EVENT_VALUE_INSTANCE = 2,
    EVENT_VALUE_TRAP = 3,
    EVENT_VALUE_INFO = 4,
    EVENT_VALUE_TIME = 5,
    EVENT_VALUE_LOGGED_TIME = 6
};

// A logged event's attribute value into its typed record at the start of
// buffer (room octets), everything it points to behind it: 0 (*record may
// stay null for an empty information or time), -5 room too small, -222 a
// value of another shape, 1114 (reported) for a name that cannot be loaded,
// which is then written empty.
int convert_event_value(int kind, const QZcValue* value, void* buffer, int room, void** record);

// The records as values in buffer: the octets used, -5 room too small, or
// -155 (event type), -371 (class), -396 (instance) for an unknown form; 1111
// (reported) for a name that does not convert.
int encode_event_type(const QZcEventType* type, void* buffer, int room, QZcValue** value);
int encode_object_class(const QZcObjectClass* oc, void* buffer, int room, QZcValue** value);
int encode_object_instance(const QZcObjectInstance* oi, void* buffer, int room, QZcValue** value);

// ---- the report file ----------------------------------------------------------------
// The catalogue that may hold the report's labels (set 1); not open, the
// built-in labels are used.
extern nl_catd ems_cat_fd;
void load_report_labels(void);
// Copies the label of that number into text (30 characters); an unknown
// number leaves it as it is.
void report_label(int number, char* text);
// Appends one entry to "ascii.log" in the working directory (created 0664,
// never through a link, with the title line when it is empty).
void write_event_report(const QZcObject* object, const QZcEventType* type, const QZcGenTime* when,
                        const QZcAnyType* info);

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
