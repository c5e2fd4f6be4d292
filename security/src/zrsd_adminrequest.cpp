/*
 * Works out once what the channel proves about the sender of an administration request, then lets
 * that one result steer how the request is read, answered and named in the audit. The requester
 * must be built first, since the other functions trust its flags and do not check the channel
 * again. A failed receive or send shuts the channel down here, so callers only need to stop.
 */
#include "zrsd_adminrequest.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "zrsprofiles.h"
#include "zrstransport.h"

ZRSAdminRequester zrsd_adminRequester(_MsgChannel* ch) {
    ZRSAdminRequester r;
    r.sealed = zrs_getClientHandle(ch) != GSS_C_NO_CONTEXT;
    r.session = zrsd_channelSession(ch);
    ZRSPeer peer;
    // The peer is read only after the lookup succeeded; a failed lookup counts as not root.
    r.localRoot = zrsd_peerOf(ch->id(), peer) && peer.local && peer.uid == 0;
    // Without settings the level counts as on, so local root alone is not allowed.
    const int level = sec_context ? sec_context->get_sec_level() : ZRS_SEC_ON;
    r.allowed = (r.sealed && zrsd_isAdminChannel(ch)) || (r.localRoot && level == ZRS_SEC_OFF);
    r.tcpStranger = zrsd_tcpPeerWithoutContext(ch);
    return r;
}

int zrsd_adminRefuseStranger(_MsgChannel* ch, _APiMsg* msg, const ZRSAdminRequester& who) {
    const int type = msg->id();
    msg->deleteParameters();
    return zrsd_adminAnswer(ch, type, who, 36, std::string());
}

bool zrsd_adminReceive(_MsgChannel* ch, _APiMsg* msg, const ZRSAdminRequester& who, std::string& bytes) {
    if (who.sealed) {
        std::vector<char> buf(ZRS_PROFILE_REPLY_MAX);
        int length = 0;
        const int rc = zrs_secRecvMsg(buf.data(), static_cast<int>(buf.size()), length, ch, msg);
        msg->deleteParameters();
        if (rc) {
            secLogMsg(4, 1, 0, "Error %d receiving an administration request.\n", rc);
            ch->shutdown();
            return false;
        }
        bytes.assign(buf.data(), static_cast<size_t>(length));
        explicit_bzero(buf.data(), buf.size());
        return true;
    }
    ZRSNetMsg net;
    memset(&net, 0, sizeof net);
    msg->rewindParameters();
    const bool ok = msg->getFirstParameter(net) >= 0 && net.type == token_kind &&
                    net.sec_data.token.token_length <= ZRS_PROFILE_REPLY_MAX;
    // An empty token is still a valid request: bytes stays as the caller passed it and the result
    // is true.
    if (ok && net.sec_data.token.token_length)
        bytes.assign(static_cast<const char*>(net.sec_data.token.token_value), net.sec_data.token.token_length);
    // This depends on the kind, not on ok, so a token refused for its length is released too.
    if (net.type == token_kind || net.type == message_kind) zrsd_freeNetMsg(net);
    msg->deleteParameters();
    if (!ok) {
        ch->shutdown();
        return false;
    }
    return true;
}

int zrsd_adminAnswer(_MsgChannel* ch, int type, const ZRSAdminRequester& who, int status, const std::string& payload) {
    // The status is decimal text closed by a null byte: 36 with no payload makes three bytes. The
    // plain path cuts after that first null.
    std::string reply = std::to_string(status);
    reply.push_back('\0');
    reply += payload;
    if (who.sealed) {
        const int rc = zrs_secSendMsg(reply.data(), static_cast<int>(reply.size()), ch, type, 1);
        // Wiped before rc is tested, so a failed send leaves no payload behind either.
        explicit_bzero(&reply[0], reply.size());
        if (rc) {
            secLogMsg(4, 1, 0, "Error %d sending an administration answer.\n", rc);
            ch->shutdown();
            return -1;
        }
        return 0;
    }
    // Nothing but a status goes unsealed to anybody but local root.
    if (!who.localRoot) reply.resize(reply.find('\0') + 1);
    _APiMsg out(type);
    ZRSNetMsg net;
    memset(&net, 0, sizeof net);
    net.type = token_kind;
    net.sec_data.token.token_length = static_cast<unsigned>(reply.size());
    // The token points into reply, which must stay unchanged until the send is done.
    net.sec_data.token.token_value = &reply[0];
    int rc = 0;
    if (out.setParameter(net, StaticParm) < 0 || out.send(ch) < 0) {
        ch->shutdown();
        rc = -1;
    }
    out.deleteParameters();
    return rc;
}

ZRSLogInfo zrsd_adminRecord(const ZRSAdminRequester& who) {
    ZRSLogInfo rec;
    memset(&rec, 0, sizeof rec);
    if (who.session) return zrsd_sessionRecord(who.session);
    snprintf(rec.client_id, sizeof rec.client_id, "%s", who.localRoot ? "root" : "-");
    snprintf(rec.client_host, sizeof rec.client_host, "%s", who.localRoot ? "localhost" : "-");
    return rec;
}
