// The object registration client's lookups as the CMIP library uses them:
// QZsInitRegistrar once before the first open, QZsGetOMInfo to find the
// object manager registered under a key. The answers come from the live
// entries of the registration file (qzors.h), held in the process's
// registration cache (orsc.h): read again whenever the file changed, or a
// flush of the cache anywhere (qzors -f) wrote its stamp.
#pragma once

#include "qzcrecords.h"

#ifdef __cplusplus
extern "C" {
#endif

// The room of the name and password results, terminator included; longer
// texts are cut.
#define QZS_OM_NAME_MAX 256
#define QZS_OM_PASSWD_MAX 256

// Stack and quality-of-service keywords of an entry, as numbers.
enum { QZS_STACK_UNKNOWN = 0, QZS_STACK_ACMOT = 1, QZS_STACK_ACMIP = 2 };
enum { QZS_QOS_UNKNOWN = 0, QZS_QOS_CMOT_TCP = 1, QZS_QOS_CMIP_EXP = 2 };

// Prepares the lookups; 0. The file need not exist yet.
int QZsInitRegistrar(void);

// Tests and tools point the registrar at another file (null: the default);
// the text is copied.
void QZsSetRegistrarFile(const char* path);

// Looks up the object manager registered under key. The only kind is
// "AETITLE": the first live entry whose object instance is key. Gives its
// agent name (omName, QZS_OM_NAME_MAX octets), the IPv4 address of its
// target host (addr, t QZC_NETADDR_IP), its stack and quality of service
// (QZS_STACK_*, QZS_QOS_*), its operations as flags (bit i set for a 'Y' at
// position i) and its password (QZS_OM_PASSWD_MAX octets); any result place
// may be null. 0 when found; -1 for no such entry (or no file), -2 for
// another kind or a null key, -3 when the target host has no IPv4 address.
// The first four arguments are those of the registration service's own
// lookups and are not used here.
int QZsGetOMInfo(int session, int wanted, int flags, const char* node, const char* kind, const char* key,
                 char* omName, QZcNetworkAddress* addr, int* stack, int* qos, int* opFlags, char* passwd);

#ifdef __cplusplus
}
#endif
