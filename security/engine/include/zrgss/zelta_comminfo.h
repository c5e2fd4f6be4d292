// The communication-information file (configuration "hostas"): how the engine
// reaches authentication servers, grouped by purpose into four tagged
// sections. Lines before the first tag are of the older, untagged format and
// are read as client/server entries; writing always produces the tagged form.
//
// Section tags (messages 1668 to 1671) and protocol names (851 to 856) come
// from the message file and are compared in upper case.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include "zrgss/zelta_types.h"

// Result codes (message numbers).
enum {
    GXQ_E_MCF_FILE = 242,           // no path configured, or the file cannot be opened
    GXQ_E_MCF_NOMEM = 601,
    GXQ_E_MCF_INTERNAL = 820,       // null record, missing tag, failed copy, refused section
    GXQ_E_MCF_FEW_FIELDS = 1660,
    GXQ_E_MCF_LONG_LINE = 1661,     // a line longer than GXQ_MCF_LINE_MAX characters
    GXQ_E_MCF_SECTION = 1662,
    GXQ_E_MCF_NETWORK_NAME = 1664,
    GXQ_E_MCF_REALM_NAME = 1665,
    GXQ_E_MCF_TCPIP_INFO = 1666,
    GXQ_E_MCF_PROTOCOL = 1667,
    GXQ_M_MCF_TAG_C_S_TO_AS = 1668,
    GXQ_M_MCF_TAG_MULTI_REALM = 1669,
    GXQ_M_MCF_TAG_PDB_SYNCH = 1670,
    GXQ_M_MCF_TAG_REMOTE_ADMIN = 1671,
    GXQ_M_MCF_ERROR_PLACE = 1672,   // %1 line number, %2 file path
    GXQ_M_MCF_ERROR_LINE = 1673,    // %1 the line
    GXQ_M_MCF_BACKUP_NAME = 1674,
    GXQ_E_MCF_BACKUP = 1675,
    GXQ_E_MCF_NO_ENTRY = 1676,
    GXQ_E_MCF_SERVER_NAME = 1677,
    GXQ_E_MCF_MANY_FIELDS = 1678,
};

// Longest line (newline not counted) and longest names.
enum { GXQ_MCF_LINE_MAX = 255, GXQ_MCF_NETWORK_NAME_MAX = 17, GXQ_MCF_REALM_NAME_MAX = 100 };

// The section kind, and the selection of what a read takes.
typedef enum COMMUNICATION_FUNCTION_T {
    NO_COMMUNICATION_FUNCTION = 0,
    GET_ALL_FUNCTIONS = 1,
    GET_C_S_TO_AS = 2,
    GET_MULTI_REALM = 3,
    GET_PDB_SYNCH = 4,
    GET_REMOTE_ADMIN = 5,
    GET_OLD_HOSTS_AS = 6,
} COMMUNICATION_FUNCTION_T;

typedef enum COMMUNICATION_PROTOCOL_T {
    MCF_NO_COMMUNICATION_PROTOCOL = 0,
    MCF_APPC = 1,
    MCF_IPX_SPX = 2,
    MCF_NETBIOS = 3,
    MCF_TCP_IP = 4,
} COMMUNICATION_PROTOCOL_T;

// One entry of the client/server, PDB synchronisation and remote-administration
// sections. Every text is a heap string owned by the record.
typedef struct COMMUNICATION_FIELDS_T {
    char* pcNetworkName;            // 1 to 17 characters
    char* pcSekvoASName;            // two upper-case letters; PDB entries only, else null
    char* pcCommunicationProtocol;  // upper case; null in a remote-administration entry without one
    COMMUNICATION_PROTOCOL_T cpCommunicationProtocol;
    char* pcProtocolInformation;    // or null
} COMMUNICATION_FIELDS_T;

// One entry of the multi-realm section.
typedef struct REALM_COMMUNICATION_FIELDS_T {
    char* pcNetworkName;
    char* pcCommunicationProtocol;
    COMMUNICATION_PROTOCOL_T cpCommunicationProtocol;
    char* pcProtocolInformation;
    char* pcRealmName;              // 1 to 100 characters
} REALM_COMMUNICATION_FIELDS_T;

typedef union COMMUNICATION_FIELDS_UNION_T {
    COMMUNICATION_FIELDS_T* pcfCommunicationFields;
    REALM_COMMUNICATION_FIELDS_T* prcfRealmCommunicationFields;
} COMMUNICATION_FIELDS_UNION_T;

// Four counted arrays of entries, in file order.
typedef struct COMMUNICATION_INFORMATION_T {
    uint16_t usNumberOfC_SToASEntries;
    COMMUNICATION_FIELDS_T* pcfC_SToASEntries;
    uint16_t usNumberOfMultiRealmEntries;
    REALM_COMMUNICATION_FIELDS_T* prcfMultiRealmEntries;
    uint16_t usNumberOfPDBSynchEntries;
    COMMUNICATION_FIELDS_T* pcfPDBSynchEntries;
    uint16_t usNumberOfRemoteAdminEntries;
    COMMUNICATION_FIELDS_T* pcfRemoteAdminEntries;
} COMMUNICATION_INFORMATION_T;

// The error list of a read: three heap strings per faulty line (the text of
// the error code, where the line is, and the line itself).
typedef struct MESSAGE_STRUCTURE_T {
    uint16_t usNumberOfMessages;
    char** ppcMessages;
} MESSAGE_STRUCTURE_T;

// Protocol names and section tags from the message file, upper-cased.
typedef struct MCF_STRINGS_STRUCTURE_T {
    char acTCPIPLongString[7];
    char acTCPIPShortString[6];
    char acIPXSPXLongString[8];
    char acIPXSPXShortString[7];
    char acNetBIOSString[8];
    char acAPPCString[5];
    char acC_S_ToASString[101];
    char acMultiRealmString[101];
    char acPDBSynchString[101];
    char acRemoteAdminString[101];
} MCF_STRINGS_STRUCTURE_T;

// Reads the selected sections (GET_ALL_FUNCTIONS for all) into *information,
// which is filled only when at least one line was free of errors. *errors
// (may be null) always receives the error list. 0, 242, 601, 820, or the code
// of the last faulty line, or 1676 when no entry line belonged to the selection.
zelta_error_code read_communication_information(COMMUNICATION_FUNCTION_T selection,
                                                COMMUNICATION_INFORMATION_T* information,
                                                MESSAGE_STRUCTURE_T* errors);

// Backs the file up and rewrites it from *information. The new contents go to
// a temporary file beside it that replaces the file only once it is complete,
// so readers never see a partial file and a failed write keeps the old one.
// 0, 242, 820 or 1675; *errors (may be null) comes back empty.
zelta_error_code write_communication_information(const COMMUNICATION_INFORMATION_T* information,
                                                 MESSAGE_STRUCTURE_T* errors);

// Releases every entry and error text and zeroes the counts. Either may be null.
zelta_error_code free_communication_information(COMMUNICATION_INFORMATION_T* information,
                                                MESSAGE_STRUCTURE_T* errors);

// ---- the steps of reading and writing -------------------------------------------

// Parses every line of file into *information and *errors; *good_lines
// receives the number of lines free of errors.
zelta_error_code start_parsing_communication_file(FILE* file, const char* path,
                                                  COMMUNICATION_FUNCTION_T selection,
                                                  const MCF_STRINGS_STRUCTURE_T* strings,
                                                  COMMUNICATION_INFORMATION_T* information,
                                                  MESSAGE_STRUCTURE_T* errors, int* good_lines);
// The section a (first) word starts, or NO_COMMUNICATION_FUNCTION.
COMMUNICATION_FUNCTION_T what_function_is_the_tag(const char* word,
                                                  const MCF_STRINGS_STRUCTURE_T* strings);
// Whether an entry line of section belongs to the selection (1) or not (0).
int check_parsing_comm_line(COMMUNICATION_FUNCTION_T selection, COMMUNICATION_FUNCTION_T section);
// Classifies a line (newline removed): a tag makes its section *section and
// *is_entry 0; a comment gives *is_entry 0; otherwise *is_entry is 1. 0, or
// 1660 for a line without a word.
zelta_error_code parse_communication_line(const char* line, COMMUNICATION_FUNCTION_T* section,
                                          const MCF_STRINGS_STRUCTURE_T* strings, int* is_entry);
// Splits and checks an entry line of section; *entry receives a new record of
// the section's kind (a REALM_COMMUNICATION_FIELDS_T for GET_MULTI_REALM).
zelta_error_code strip_the_line_of_values(const char* line, COMMUNICATION_FUNCTION_T section,
                                          const MCF_STRINGS_STRUCTURE_T* strings,
                                          COMMUNICATION_FIELDS_UNION_T* entry);
// Checks the words of an entry line (the protocol, and a PDB server name, are
// upper-cased in place) and gives the protocol kind. An older-format line has
// no information of its own, so it is not checked here.
zelta_error_code check_communication_fields(COMMUNICATION_FUNCTION_T section, char** words,
                                            int count, const MCF_STRINGS_STRUCTURE_T* strings,
                                            COMMUNICATION_PROTOCOL_T* protocol);
// The protocol a text names (any case), or MCF_NO_COMMUNICATION_PROTOCOL.
COMMUNICATION_PROTOCOL_T check_communication_protocols(const char* text,
                                                       const MCF_STRINGS_STRUCTURE_T* strings);
// 0, or 820 when a protocol name is missing from the message file (the names
// that were found are still filled in).
zelta_error_code load_communication_protocol_strings(MCF_STRINGS_STRUCTURE_T* strings);
// 0, or 820 when a tag is missing.
zelta_error_code load_tag_strings(MCF_STRINGS_STRUCTURE_T* strings);
// Adds the three texts for a faulty line. 0 or 601.
zelta_error_code create_error_messages(MESSAGE_STRUCTURE_T* errors, zelta_error_code code,
                                       int line_number, const char* path, const char* line);
// Copies the file to the backup name (message 1674) in its directory. 0, or
// 1675 when the name is missing; a failed copy is not reported.
zelta_error_code backup_communication_file(const char* path);
// Writes one section: its tag line, then one line per entry. 0, 242 or 820.
zelta_error_code write_pair_to_file(FILE* file, COMMUNICATION_FUNCTION_T which, uint16_t count,
                                    COMMUNICATION_FIELDS_UNION_T entries,
                                    const MCF_STRINGS_STRUCTURE_T* strings);
// strcpy that gives null when either string is null.
char* STRCPY(char* destination, const char* source);
