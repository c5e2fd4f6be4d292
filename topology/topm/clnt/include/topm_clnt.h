// The topology daemon client store: a handle whose every store operation is
// one request to qztopmd and its reply. The engine opens it for the store
// kind TOPO_DB_CLNT (openTopologyClnt, declared with the engine's neighbours
// in topo_events.h, as are clnt_switch and pingTopologyServer).
#pragma once

#include "topo_events.h"
#include "topo_handle.h"

#include <stdint.h>

class _phone;
class _phoneline;
class _message;

typedef int (*ClntErrorHandler)(TopoHandle th, void* user);

// The client store's part of a handle (TopoHandle::priv).
struct clntPriv_struct {
    uint32_t clientId[2];      // handed out by the daemon's open reply
    _phone* phone;             // owned
    _phoneline* line;          // owned; null while not connected
    ClntErrorHandler handler;  // called on a communication failure
    void* handlerData;
    int opening;               // an open in progress: a close keeps the handle itself
};

extern "C" {

extern const char* topm_sockpath;

int setClntErrorHandler(TopoHandle th, ClntErrorHandler handler, void* user);
void clntError(TopoHandle th, int status);
// The daemon's host (a new text, or null for this host) and TCP port.
char* getTopmServer(const char* dbname);
int getTopmPort(const char* dbname);
double getServiceVersion(void);
// Forgets the kept version so that the file is read again (tests).
void resetServiceVersion(void);
// The service version file ("/usr/QZ/service/version").
extern const char* topm_service_version_file;

}  // extern "C"

// The exchange of every operation: 0; 1 when the request cannot be sent; 2
// when another type of message comes back (it is not read); 3 when no reply
// can be read. The reply is filled in place.
int clntCall(TopoHandle th, _message& request, _message& reply);
