// Programs that a web server starts as gateway programs (QUERY_STRING set)
// skip the user-rights check only when the server's account is one that root
// named: an environment variable alone is anybody's to set.
#pragma once

// The root-owned setting: account names, one per line ("#" starts a comment).
// Missing: no account is a gateway account.
#define ZRS_GATEWAY_ACCOUNTS "/usr/QZ/security/conf/gateway.accounts"

// 1 when QUERY_STRING is set and the process's real user is named in the
// setting (which must be root's, not writable by group or others, and
// not a link); 0 otherwise.
int zrs_isGatewayCaller(void);

// As above with the setting's path given (tests; settingPath null: the
// default path).
int zrs_isGatewayCallerAt(const char* settingPath);
