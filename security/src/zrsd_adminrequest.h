// Who sent an administrator's request (the profile files, the settings), as
// the daemon verified it, and the request's bytes and answer in the form the
// channel allows: sealed on a channel with a security context, plain only
// from root on the local socket, who has none while security is off.
#pragma once

#include <string>

#include "zrsdaemon.h"

struct ZRSAdminRequester {
    ZRUser* session = nullptr;   // the channel's session, when it has one
    bool sealed = false;         // the channel holds a security context
    bool localRoot = false;      // root on the station's socket
    bool allowed = false;        // an administrator's session, or local root while security is off
    // A TCP peer without a context (zrsd_tcpPeerWithoutContext): refused
    // before its request is read.
    bool tcpStranger = false;
};

ZRSAdminRequester zrsd_adminRequester(_MsgChannel* ch);

// The request's bytes; false when there is nothing to serve (the channel is
// then shut down).
bool zrsd_adminReceive(_MsgChannel* ch, _APiMsg* msg, const ZRSAdminRequester& who, std::string& bytes);

// The refusal (36) of a TCP peer without a context: its request is dropped
// unread and nothing is audited.
int zrsd_adminRefuseStranger(_MsgChannel* ch, _APiMsg* msg, const ZRSAdminRequester& who);

// The status and, but on a plain channel to anybody other than local root,
// the payload after it.
int zrsd_adminAnswer(_MsgChannel* ch, int type, const ZRSAdminRequester& who, int status, const std::string& payload);

// The identity an audit record of the request names: the session's, or
// local root's ("root" on "localhost"), or nobody's ("-").
ZRSLogInfo zrsd_adminRecord(const ZRSAdminRequester& who);
