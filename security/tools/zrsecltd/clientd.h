// The security client daemon's side of the security daemon's calls: the
// security context that the daemon asks for on its connection (2307), and
// the administrator's message (2322) and forced log-off (2321) that come
// sealed over that context. A request is taken only on the channel on which
// the context was made; the context ends after each request.
#pragma once

#include "qzwmsgchannel.h"
#include "zrgss/zelta_gss.h"

// 1 while a context with the security daemon exists.
extern int initContextStatus;
// The credential of the client daemon's own principal ("zrsecltd").
extern gss_cred_id_t clientd_cred_handle;
// How long (seconds) the client daemon waits for each token of the exchange.
extern int clientd_exchangeTimeout;

int CB_iSecClientInitContext(_MsgChannel* ch, _APiMsg* msg);
int CB_iSecClientMessage(_MsgChannel* ch, _APiMsg* msg);
int CB_iSecClientForceUser(_MsgChannel* ch, _APiMsg* msg);
// Ends the context (nothing to do when there is none).
void clientd_deleteContext();
// The channel closes: a context made on it goes with it.
void clientd_channelClosed(_MsgChannel* ch);
// The dispatch procedure of an accepted connection: -1 once the channel was
// shut down, so that the connection goes; else 0.
int SecDispatcher(_MsgChannel* ch, _APiMsg* msg, void* data);
