// The trap configuration: which traps the station knows, under which
// enterprise, in which category, with which source letter, severity and text
// format. trapd reads it to classify and log every trap; the trap tools change
// it (load, lock, change in memory, write) and tell trapd through the event
// channel.
//
// File (/usr/QZ/conf/C/trapd.conf), line by line:
//   # ...                                   comments; those before the first
//                                           other line are kept on writing
//   VERSION 1
//   CATEGORY <n> "<name>"                   n from 0 to 63
//   ENTERPRISE "<name>" {<dotted oid>}
//   <label> {<dotted oid>} <generic> <specific> <category> <source> <severity> <status> [more]
//       starts a trap format; the lines up to the next format belong to it:
//   NODES <host> ...                        the format applies to these agents only
//   FORMAT <text>                           the log text, with $ substitutions
//   COMMAND <text>
//   DISPLAY <text>
//   EVENT_CLASS <text>
//   BEGIN_SLOT_MAPPING / <name> <value> ... / END_SLOT_MAPPING
//   SDESC / description lines / EDESC
// A format line's enterprise need not be declared: it is entered with its
// dotted form as name. Words after the status type are kept as they are.
//
// Format substitutions: $1 ... $n the value of variable n; $* every variable;
// $# their number; $A the agent address; $E the enterprise (dotted); $e its
// name; $G and $S the generic and specific numbers; $T the time stamp; $C the
// community; $N the format's label; $$ a dollar sign.
//
// The configuration in memory is process-wide and unguarded: one thread
// uses it. Another may read a file aside (QZtrapconfReadFile) for that one
// to install.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "qzwevent.h"

#define QZ_TRAPD_CONF "/usr/QZ/conf/C/trapd.conf"

constexpr int QZTC_MAX_CATEGORIES = 64;
constexpr int QZTC_CATEGORY_NAME = 64;  // bytes, terminator included
constexpr int QZTC_LOGONLY = 7;         // the category of traps that are only logged
constexpr int QZTC_MAX_LABEL = 40;      // bytes, terminator included
constexpr int QZTC_FORMAT_TEXT = 5000;  // the text buffer trp_format fills

// The category table: names by number; an empty name is an unused number.
extern char EMScategories[QZTC_MAX_CATEGORIES][QZTC_CATEGORY_NAME];

struct trap_info;

struct enterprise_info {
    enterprise_info* next;
    char* name;
    ObjectID oid[QZE_MAX_OID];
    int oid_len;
    trap_info* traps;  // in file order
};

// One trap format. The alert tools keep their mark in the two alert fields,
// which therefore stay at fixed offsets.
struct trap_info {
    trap_info* next;
    enterprise_info* enterprise;
    char label[QZTC_MAX_LABEL];
    int generic;
    uint32_t specific;
    int category;
    int severity;
    int status_type;
    char source;
    char pad0[3];
    char** nodes;
    int node_count;
    int index;            // position among all formats: the format index of trp_format
    char* format;
    char* command;
    char* display;
    char* description;
    char* event_class;
    char** slot_names;
    char** slot_values;
    int slot_count;
    int reserved;
    char extra[596];      // header words after the status type, as read
    unsigned char alert_defined;
    unsigned char pad1[39];
    int alert_id;
};

extern enterprise_info* enterprise_list_head;

// The file the calls read and write; QZ_TRAPD_CONF unless set (trapd's -c).
void QZtrapconfSetFile(const char* path);
const char* QZtrapconfFile();

// Loads the file, replacing what was loaded. 0; below 0 with *errorText (when
// given) pointing to a static text: -1 the file cannot be read, -2 a line is
// malformed (the text names it). On failure the previous configuration stays.
int read_trapspec_file(char** errorText);

// A file read aside, for a daemon whose loop must not wait for the reading:
// QZtrapconfReadFile reads it as read_trapspec_file does, on any thread,
// touching nothing in memory; null when it cannot be read or a line is
// refused, with *why (when given) naming the file and line. QZtrapconfInstall,
// on the thread that uses the configuration, puts it in place of the one in
// memory and frees it; the alert file is not read (read_trapspec_file does).
// QZtrapconfDiscard frees one not installed.
struct QZtrapconfRead;
QZtrapconfRead* QZtrapconfReadFile(const char* path, std::string* why);
void QZtrapconfInstall(QZtrapconfRead* read);
void QZtrapconfDiscard(QZtrapconfRead* read);

// Takes the configuration's write lock (a lock file beside it, held until
// unlockTrapdConfFile or the end of the process). Null when another holder has
// it or it cannot be made, with *errorText set.
struct TrapdConfLock;
TrapdConfLock* lockTrapdConfFile(char** errorText);
void unlockTrapdConfFile(TrapdConfLock* lock);

// Writes the configuration in memory to the file: a new file, read back with
// the reader above and moved into place only when it reads as the
// configuration in memory, so neither a reader nor the next tool ever finds
// half a file or one it refuses. 0; -1 the file cannot be written; -2 lock is
// not a held lock of this file; -3 the new file would not read back as it
// should (the file is left as it was). QZtrapconfLastError says why.
int write_trapspec_file(TrapdConfLock* lock);

// Reads a file with the reader above without taking its contents: 0, or the
// codes of read_trapspec_file with *errorText (when given) naming the line.
int QZtrapconfCheckFile(const char* path, char** errorText);
// The text of the last failure of the calls above.
const char* QZtrapconfLastError();

// The values of a trap format that the reader checks.
struct QZtrapFormatFields {
    const char* label = "";
    const ObjectID* oid = nullptr;
    int oidLen = 0;
    const char* enterpriseName = nullptr;  // when the enterprise is (re)named
    int generic = 0;
    int category = 0;
    char source = '-';
    int severity = 0;
    int statusType = 0;
    char* const* slotNames = nullptr;
    int slotCount = 0;
};
// Null when the reader takes a format of these values; otherwise a text that
// names the first field it refuses and what it takes there.
const char* QZtrapconfRefusal(const QZtrapFormatFields& fields);

// Frees everything loaded or inserted.
void QZtrapconfFree();
// Frees an enterprise that a caller has unlinked from the list, with its formats.
void free_enterprise_info(enterprise_info* e);

// ---- enterprises ---------------------------------------------------------------
// Enters an enterprise (appended to the list), or renames the one with this
// identifier when name is given. A null name stands for the dotted identifier.
enterprise_info* insert_enterprise(const ObjectID* oid, int len, const char* name);
// The enterprise with exactly these sub-identifiers, also stored in *place
// when place is given; null when none.
enterprise_info* find_enterprise(const ObjectID* oid, int len, enterprise_info** place);
// The dotted text of an identifier (no leading dot); valid until the next
// call in the thread.
char* oid_to_string(const ObjectID* oid, int len);

// ---- trap formats --------------------------------------------------------------
trap_info* nameToExactTrap(const char* label);
// 0 and the format and its enterprise when the label is known, else -1.
int nameToTrapAndEnterprise(const char* label, trap_info** trap, enterprise_info** enterprise);
// The format of exactly this enterprise and numbers (the specific number
// counts for generic 6 only), or null. flags is not used.
trap_info* findExactTrapRecord(enterprise_info* enterprise, int generic, uint32_t specific,
                               int flags);
// Removes a format: 0, or -1 when there is none.
int delete_trap_record(enterprise_info* enterprise, int generic, uint32_t specific);
int deleteTrapRecord(const char* label);
// Appends a new format to the enterprise (texts and lists are copied; a label
// of 40 characters or more is cut to 39). Null on a null enterprise or label
// or a failed allocation.
trap_info* insertMallocTrapRecord(enterprise_info* enterprise, const char* label, int generic,
                                  uint32_t specific, char** nodes, int nodeCount, int category,
                                  char source, const char* format, const char* command,
                                  const char* display, const char* description, int severity,
                                  int statusType, int reserved, const char* eventClass,
                                  int slotCount, char** slotNames, char** slotValues);
// Appends a copy of node to a growing list: 0, or -1 on a failed allocation.
int trpFmtAddSourceToList(char*** list, int* allocated, int* count, const char* node);

// ---- look-ups for a received trap ------------------------------------------------
// Finds the format of a trap: exactly its enterprise, else the longest
// enterprise that begins its enterprise, else (generic 0 to 5) any format of
// its generic number; formats with a node list apply only to agents on it.
// Returns the format's category, or -1 when no format applies. With what & 1
// and a text buffer (QZTC_FORMAT_TEXT bytes), the text is the format with its
// substitutions made (substitute != 0) or as written (0); *formatIndex (when
// given) becomes the format's index, -1 when none.
int trp_format(int what, const snmp_trap_infoEMS* trap, char* text, const SnmpVarBindEMS* vars,
               int* formatIndex, int substitute);
// The format of a trap, fastest with the index trp_format gave. 1 with *entry
// (the format) and *other (its enterprise) set; 0 with both null when none.
int find_trap_format(const ObjectID* enterprise, int len, int generic, int specific,
                     trap_info** entry, enterprise_info** other, int formatIndex);

// The source letter of a trap: the format's, except for the station's own
// events, whose first variable (the sender's source number 1 to 21) picks a
// letter of "ANMTdDSOELtCIaVnsrPGox"; 'd' for events without one.
char QZtrapSourceLetter(const snmp_trap_infoEMS* trap, const SnmpVarBindEMS* vars,
                        const trap_info* format);

// The event the trap tools send after changing the file: trapd rereads it.
constexpr int QZTC_EVENT_CONF_CHANGED = 0x03070026;

// ---- alerts ----------------------------------------------------------------------
// The alerts tralertd raises for trap formats, kept in their own file
// (/usr/QZ/conf/tralertd.conf). read_trapspec_file loads it with the trap
// configuration and marks each format that has an alert (alert_defined,
// alert_id); clearing those two fields drops the alert at the next write.
//
// File, line by line:
//   # ...                                    comments
//   ALERT {<dotted oid>} <generic> <specific> <label>
//   PART <kind> <alert type> [<code hex> ...]
//   DETAIL <code hex> <message>              belongs to the PART before it
//   END
// Records whose format is no longer in the trap configuration are dropped.

#define QZ_TRALERTD_CONF "/usr/QZ/conf/tralertd.conf"
constexpr int QZTC_ALERT_MESSAGE = 652;   // bytes of a formatted message, terminator included
constexpr int QZTC_ALERT_CODES = 16;

struct alert_detail {
    int code;
    char message[QZTC_ALERT_MESSAGE];
};

// One part of an alert: its kind (146 type and description, 147 problem
// causes, 148 user, 149 install, 150 failure causes, 129 actions, 152
// qualifiers), its codes and the detail entries they ask for.
struct alert_part {
    alert_part* next;
    int kind;
    int alert_type;                 // kind 146 only
    int codes[QZTC_ALERT_CODES];
    int code_count;
    alert_detail* details;          // detail_count entries, malloc'ed
    int detail_count;
};

// The file the alert calls read and write; QZ_TRALERTD_CONF unless set.
void QZtralertSetFile(const char* path);

// A message as a format string: every "%" doubled, so it prints as written,
// and control characters as blanks (one line in the file). 0, or -1 when it
// does not fit the QZTC_ALERT_MESSAGE bytes of result (then cut to fit).
int makeFormatString(const char* message, char* result);

// Attaches an alert (the parts are copied) to the format of the enterprise
// and numbers that carries the label: 0; 1 when the format already has an
// alert; -1 when there is no such format or memory runs out.
int insert_malloc_alert_record(enterprise_info* enterprise, const char* label, int generic,
                               uint32_t specific, const alert_part* parts);
// The alert of a format, or null.
const alert_part* QZtralertParts(const trap_info* trap);
// Frees a part list built by a caller (malloc'ed parts and details).
void free_alert_parts(alert_part* parts);

// Writes every alert of the formats in memory, under the file's own lock,
// to a new file renamed into place. 0; -1 the file cannot be written; -2 the
// lock is held by another (errorText, when given, says which).
int write_tralertspec_file(char** errorText);
