// The engine's value records beyond the basic ones: scalar aliases, long byte
// strings, tickets, credentials and password-database entries, with their deep
// copies, comparisons and release calls. A copy owns every part it points to;
// release it with the matching xfree call.
#pragma once

#include "zrgss/zelta_types.h"

typedef int16_t zelta_int16;
typedef int32_t zelta_int32;
typedef char zelta_ui_1;
typedef uint16_t zelta_ui_2;
typedef uint32_t zelta_ui_4;
typedef uint8_t zelta_octet;
typedef zelta_octet zelta_msgtype;
typedef zelta_octet zelta_kvno;
typedef uint16_t zelta_enctype;
typedef uint16_t zelta_cksumtype;
typedef uint16_t zelta_authdatatype;
typedef int32_t zelta_utimestamp;
typedef int32_t zelta_deltat;

// Same shape and wire form as zelta_data; carried by the editing and
// synchronisation messages.
typedef struct zelta_data_long {
    uint32_t length;
    char* data;
} zelta_data_long;

typedef struct zelta_ticket_times {
    zelta_timestamp endtime;   // end of validity; 0 means no end
} zelta_ticket_times;

typedef struct zelta_ticket {
    zelta_principal third_party;   // the party the reader is to talk to
    zelta_data reader_nonce;       // nonce of the reader's exchange
    zelta_data issuer_nonce;       // authenticator
    zelta_ticket_times times;
    zelta_data token;              // the session key, sealed
} zelta_ticket;

typedef struct zelta_creds {
    zelta_keyblock keyblock;
    zelta_principal reader;
    zelta_ticket* ticket_fields;   // null when the credential has no ticket
} zelta_creds;

// Stored key of a password-database entry.
typedef struct zelta_encrypted_keyblock {
    zelta_keytype keytype;
    int32_t length;
    unsigned char* contents;
} zelta_encrypted_keyblock;

typedef struct zelta_db_entry {
    zelta_principal principal;
    zelta_encrypted_keyblock key;
    zelta_kvno kvno;
    int32_t max_life;
    int32_t max_renewable_life;
    zelta_kvno mkvno;
    zelta_timestamp expiration;
    zelta_timestamp pw_expiration;
    zelta_timestamp last_pw_change;
    zelta_timestamp last_success;
    zelta_timestamp last_failed;
    zelta_octet fail_auth_count;
    zelta_principal mod_name;
    zelta_timestamp mod_date;
    int32_t attributes;
    unsigned char* salt;
    zelta_encrypted_keyblock alt_key;
    unsigned char* alt_salt;
    uint16_t password_lifetime;
    int16_t expansion_short;
    int32_t expansion[3];
    zelta_data DLOKname;
    zelta_data dlokuids;
    int32_t expanded[4];
    uint32_t cmd_grp_members;
    uint32_t system_flag;
    uint32_t group_flag;
    uint32_t auth_cmds_flag;
    uint32_t memberlist_count;
    uint32_t grouplist_count;
    uint32_t authlist_count;
    zelta_data memberlist;
    zelta_data grouplist;
    zelta_data princ_grp_auth_list;
    zelta_data cmd_grp_auth_list;
    char sso_filename[16];
    zelta_encrypted_keyblock lspwd;   // a stored LAN-server password
} zelta_db_entry;

// ---- copies (0, or 601 when memory runs out) -------------------------------------

zelta_error_code zelta_copy_data(const zelta_data* indata, zelta_data** outdata);
zelta_error_code zelta_copy_data_contents(const zelta_data* indata, zelta_data* outdata);
zelta_error_code zelta_copy_keyblock(const zelta_keyblock* from, zelta_keyblock* to);
zelta_error_code zelta_copy_principal(zelta_principal inprinc, zelta_principal* outprinc);
zelta_error_code zelta_copy_ticket(const zelta_ticket* from, zelta_ticket** pto);
zelta_error_code zelta_copy_creds(const zelta_creds* incred, zelta_creds** outcred);
zelta_principal copy_princ(zelta_principal princ);

// ---- comparisons (1 equal, 0 not; two nulls are equal) --------------------------------

zelta_boolean zelta_data_compare(const zelta_data* dat1, const zelta_data* dat2);
zelta_boolean zelta_key_compare(const zelta_keyblock* key1, const zelta_keyblock* key2);
zelta_boolean zelta_principal_compare(zelta_principal princ1, zelta_principal princ2);
zelta_boolean zelta_ticket_compare(const zelta_ticket* t1, const zelta_ticket* t2);
zelta_boolean zelta_creds_compare(const zelta_creds* creds1, const zelta_creds* creds2);

// ---- release calls (all accept null) ---------------------------------------------------
// xfree_princ, xfree_datalist and xfree_keyblock_contents are in zelta_names.h.

void xFreeData(zelta_data* data);
void xFreeDataOnly(zelta_data* data);
void xfree_ticket(zelta_ticket* ticket);
void xfree_keyblock(zelta_keyblock* key);
void xfree_creds_contents(zelta_creds* creds);
void xfree_creds(zelta_creds* creds);
void xfree_db_entry(zelta_db_entry* entry);
