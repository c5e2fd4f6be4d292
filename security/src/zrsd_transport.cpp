// Sealed requests and answers on a client's channel, over the security
// context that the connection table holds for that channel.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zrsdaemon.h"
#include "zrstransport.h"

// Seals outgoing data with the channel's GSS context and sends it as one token parameter, and on
// the way in takes such a token from a message and unseals it. The two directions mirror each
// other, and both look the context up through zrs_getClientHandle at each call. A failed send or a
// parameter of the wrong kind shuts the channel down, while a sealing error only returns a code.
void zrsd_freeNetMsg(ZRSNetMsg& net) {
    if (net.type == message_kind) {
        free(net.sec_data.message.token_value);
        free(net.sec_data.message.message_value);
    } else {
        free(net.sec_data.token.token_value);
    }
    memset(&net, 0, sizeof net);
}

int zrs_secSendMsg(const char* msg_buf, int msg_buf_len, _MsgChannel* ch, int msg_id, int conf_req_flag) {
    _APiMsg msg(msg_id);
    // Empty data may come with a null buffer; a length above zero may not.
    if (!ch || msg_buf_len < 0 || (msg_buf_len > 0 && !msg_buf)) return 3;
    gss_ctx_id_t context = zrs_getClientHandle(ch);
    gss_buffer_desc in = {static_cast<OM_uint32>(msg_buf_len), const_cast<char*>(msg_buf)};
    gss_buffer_desc out = {0, nullptr};
    OM_uint32 minor = 0;
    int conf = 0;
    // A missing context becomes an ordinary GSS error here, so it is logged and returned as 27
    // like a failed gss_seal.
    OM_uint32 major = context == GSS_C_NO_CONTEXT
                          ? GSS_S_NO_CONTEXT
                          : gss_seal(&minor, context, conf_req_flag, 0, &in, &conf, &out);
    if (major || minor) {
        secLogMsg(4, 1, 0, "zrs_secSendMsg() server: gss_seal has an error. Major = %lu Minor %lu.\n",
                  static_cast<unsigned long>(major), static_cast<unsigned long>(minor));
        zrs_showStatuses(major, minor);
        gss_release_buffer(&minor, &out);
        return 27;
    }
    ZRSNetMsg net;
    memset(&net, 0, sizeof net);
    net.type = token_kind;
    net.sec_data.token.token_length = out.length;
    // net only borrows the sealed bytes. They belong to out and are released once, by
    // gss_release_buffer after the send, so net must not go to zrsd_freeNetMsg.
    net.sec_data.token.token_value = out.value;
    int rc = 0;
    if (msg.setParameter(net, StaticParm) < 0 || msg.send(ch) < 0) {
        ch->shutdown();
        rc = 3;
    } else if (conf) {
        // conf is what gss_seal really did, which can differ from the conf_req_flag asked for.
        secTraceMsg(1, 0, "<--------Message: <%.*s...> was signed and encrypted and sent to client\n\n",
                    msg_buf_len, msg_buf);
    } else {
        secTraceMsg(1, 0, "<--------Message: <%.*s...> was signed and sent to client\n\n", msg_buf_len, msg_buf);
    }
    msg.deleteParameters();
    gss_release_buffer(&minor, &out);
    return rc;
}

int zrs_secRecvMsg(char* msg_buf, int buf_len, int& data_length, _MsgChannel* ch, _APiMsg* msg) {
    if (!ch || !msg) return 6;
    ZRSNetMsg net;
    memset(&net, 0, sizeof net);
    msg->rewindParameters();
    if (msg->getFirstParameter(net) < 0 || net.type != token_kind) {
        // A parameter of the other kind brings two buffers of its own, which are freed before the
        // message is refused.
        if (net.type == message_kind) zrsd_freeNetMsg(net);
        ch->shutdown();
        msg->deleteParameters();
        return 6;
    }
    msg->deleteParameters();
    gss_ctx_id_t context = zrs_getClientHandle(ch);
    gss_buffer_desc in = {net.sec_data.token.token_length, net.sec_data.token.token_value};
    gss_buffer_desc out = {0, nullptr};
    OM_uint32 minor = 0;
    int conf = 0, qop = 0;
    // A request on a channel without a context cannot be opened: unsealed
    // (plain) bytes are never taken as a request.
    OM_uint32 major = context == GSS_C_NO_CONTEXT || in.length == 0
                          ? GSS_S_NO_CONTEXT
                          : gss_unseal(&minor, context, &in, &out, &conf, &qop);
    // in points into net, so the token can be freed only after gss_unseal has read it; out is a
    // separate buffer.
    zrsd_freeNetMsg(net);
    // Errors are not sorted out here: major and minor go on together with out, and the return
    // value is whatever zrs_takeUnsealed makes of them.
    return zrs_takeUnsealed(major, minor, out, conf, msg_buf, buf_len, data_length, false);
}
