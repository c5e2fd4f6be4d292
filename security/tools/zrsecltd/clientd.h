// The security client daemon's side of the security daemon's calls: the
// security context that the daemon asks for on its connection (2307), and
// the administrator's message (2322) and forced log-off (2321) that come
// sealed over that context. Each connection keeps its own context: a request
// is served only over the context made on the connection it came on, and the
// context ends after each request.
//
// Nothing here waits for a peer: a context exchange advances one token per
// message, and a new exchange is set up aside, so whatever a stranger sends
// on its own connection never touches a context another connection made.
#pragma once

#include "qzwmsgchannel.h"
#include "zrgss/zelta_gss.h"

// 1 while some connection holds a context with the security daemon.
extern int initContextStatus;
// The credential of the client daemon's own principal ("zrsecltd").
extern gss_cred_id_t clientd_cred_handle;

// One connection's security state.
struct ClientdSession {
    gss_ctx_id_t context = GSS_C_NO_CONTEXT;   // complete: requests are served over it
    gss_ctx_id_t pending = GSS_C_NO_CONTEXT;   // being set up; replaces `context` once complete
    bool exchanging = false;                   // a token from the daemon is awaited
};

int CB_iSecClientInitContext(_MsgChannel* ch, _APiMsg* msg, ClientdSession& s);
int CB_iSecClientMessage(_MsgChannel* ch, _APiMsg* msg, ClientdSession& s);
int CB_iSecClientForceUser(_MsgChannel* ch, _APiMsg* msg, ClientdSession& s);
// Ends the session's complete context (nothing to do when there is none).
void clientd_deleteContext(ClientdSession& s);
// The connection goes: both of its contexts go with it.
void clientd_sessionClosed(ClientdSession& s);
// Handles one whole message of a connection: -1 once the channel was shut
// down, so that the connection goes; else 0.
int SecDispatcher(_MsgChannel* ch, _APiMsg* msg, ClientdSession& s);
