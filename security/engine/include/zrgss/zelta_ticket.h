// Tickets: sealing a session key for its reader, opening it again, and the
// checks a reader makes before trusting one (names, nonce or end time,
// authenticator), with the time checks and their tolerance.
#pragma once

#include "zrgss/zelta_records.h"

enum {
    GXQ_E_TKT_EXPIRED = 483,        // ticket expired or about to expire
    GXQ_E_TIMESTAMP_SKEW = 484,     // time stamp outside the loose skew
    GXQ_E_TKT_THIRD_PARTY = 486,    // ticket issued for another principal
    GXQ_E_TKT_NONCE = 489,          // reader nonce is not the own nonce
    GXQ_E_TKT_AUTHENTICATOR = 492,  // not sealed under the own key, or altered
    GXQ_E_TKT_ISSUER = 532,
    GXQ_E_TKT_THIRD_PARTY_NAME = 533,
    GXQ_E_TKT_READER_NONCE = 534,
    GXQ_E_TKT_ISSUER_NONCE = 535,
    GXQ_E_TKT_TOKEN = 540,
    GXQ_E_TKT_ENDTIME_NOMEM = 541,
    GXQ_E_TKT_SEAL_NOMEM = 543,
    GXQ_E_TKT_OPEN_NOMEM = 544,
};

zelta_error_code compose_empty_ticket(zelta_ticket** ticket);
// The 8-byte token that sealing rests on, computed without the session key.
zelta_error_code mk_keyless_ticket_token(zelta_principal issuer, const zelta_ticket* ticket,
                                         const zelta_keyblock* key, unsigned char out[8]);
// Seals the 8-byte session key into ticket->token; every other field,
// issuer_nonce included, must be set already.
zelta_error_code mk_ticket(zelta_principal issuer, zelta_ticket* ticket, const zelta_keyblock* key,
                           const zelta_keyblock* session_key);
// Opens the ticket; *session_key is a new 8-byte buffer, or null on failure.
zelta_error_code rd_ticket(zelta_principal issuer, const zelta_ticket* ticket,
                           const zelta_keyblock* key, unsigned char** session_key);
// Checks and opens a ticket. A null issuer means the authentication server.
// On success *session_key (type 1, length 8) belongs to the caller.
zelta_error_code check_and_read_ticket(const zelta_ticket* ticket, zelta_principal issuer,
                                       zelta_principal third_party, const zelta_data* own_nonce,
                                       const zelta_keyblock* own_key, zelta_keyblock* session_key,
                                       zelta_timestamp* endtime);
zelta_error_code check_ticket_cleartext_values(const zelta_ticket* ticket,
                                               zelta_principal third_party,
                                               const zelta_data* own_nonce);
zelta_error_code check_ticket_times(zelta_timestamp endtime);
zelta_error_code check_us_time(zelta_timestamp seconds, int32_t microseconds);

// Times as signed seconds and signed microseconds.
void normalize(int32_t* seconds, int32_t* microseconds);
void absolute_difference(int32_t seconds1, int32_t microseconds1, int32_t seconds2,
                         int32_t microseconds2, int32_t* seconds, int32_t* microseconds);
int greater_than(int32_t seconds1, int32_t microseconds1, int32_t seconds2, int32_t microseconds2);
