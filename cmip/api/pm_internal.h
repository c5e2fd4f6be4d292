// State the postmaster client's files share: the two message buffers and
// the error report every failure makes.
#pragma once

#include "pm_support.h"
#include "qzc_pmclient.h"

namespace qzc::pm {

// A message buffer; the encoder writes a request backwards from its end.
struct Buffer {
  unsigned char* p = nullptr;
  int len = 0;
};

extern Buffer req;  // requests of every connection
extern Buffer rsp;  // answers and read messages of every connection

// First use: 9216 zero-filled octets; later: zero-filled again. 0 or -136.
int prepare_request();
// Doubles the request buffer (zero-filled). 0 or -136 (length then 0).
int grow_request();
// At least max(9216, need) zero-filled octets. 0 or -136 (length then 0).
int prepare_response(int need);

// Encodes msg into the request buffer, doubling it while the encoder runs
// out of room. The length (> 0), -136, or the codec's code (-(2000 + c)).
int encode_request(const PSERVERMSG* msg);
// Where encode_request left the message.
unsigned char* request_start(int len);

// Reports a failure of the client to the support library's error trace and
// gives the code back.
int fail(int code, const char* file, int line, const char* text, int tid = -1, int len = 0,
         const unsigned char* data = nullptr);
#define PM_FAIL(code, ...) ::qzc::pm::fail((code), __FILE__, __LINE__, __VA_ARGS__)

// Marks a transaction id as held by a request of the registration laddr;
// removing the registration frees it.
void own_trid(int id, short laddr);
// How many ids are held (for the tests of id release).
int trids_in_use();

// Reads exactly one BER message (by its length octets) into the response
// buffer: the open and control answers. The length, 0 when the peer closed,
// or a negative code.
int read_message(int sock);

}  // namespace qzc::pm
