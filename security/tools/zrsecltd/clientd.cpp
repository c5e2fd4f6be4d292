// The client daemon's request handlers.
#include "clientd.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "zrsdaemon.h"

int initContextStatus = 0;
gss_cred_id_t clientd_cred_handle = GSS_C_NO_CREDENTIAL;
int clientd_exchangeTimeout = 30;

namespace {

gss_ctx_id_t context = GSS_C_NO_CONTEXT;
_MsgChannel* contextChannel = nullptr;

void freeNetMsg(ZRSNetMsg& net) {
    if (net.type == message_kind) {
        free(net.sec_data.message.token_value);
        free(net.sec_data.message.message_value);
    } else {
        free(net.sec_data.token.token_value);
    }
    memset(&net, 0, sizeof net);
}

// The token of a message; the bytes become the caller's. False when there is none.
bool takeToken(_APiMsg* msg, ZRSNetMsg& net) {
    memset(&net, 0, sizeof net);
    msg->rewindParameters();
    if (msg->getFirstParameter(net) < 0) return false;
    if (net.type != token_kind) {
        freeNetMsg(net);
        return false;
    }
    return true;
}

int sendToken(_MsgChannel* ch, int type, const gss_buffer_desc& token) {
    _APiMsg msg(type);
    ZRSNetMsg net;
    memset(&net, 0, sizeof net);
    net.type = token_kind;
    net.sec_data.token.token_length = static_cast<unsigned>(token.length);
    net.sec_data.token.token_value = token.value;
    if (msg.setParameter(net, StaticParm) < 0 || msg.send(ch) < 0) return -1;
    return 0;
}

// Whether a request on this channel may be served: the context exists and
// was made on this very channel.
bool contextOn(_MsgChannel* ch) {
    return initContextStatus && context != GSS_C_NO_CONTEXT && contextChannel == ch && ch->id() >= 0;
}

// The request's sealed bytes, opened with the channel's context.
bool unseal(_APiMsg* msg, std::string& out) {
    ZRSNetMsg net;
    if (!takeToken(msg, net)) return false;
    gss_buffer_desc in = {net.sec_data.token.token_length, net.sec_data.token.token_value};
    gss_buffer_desc plain = {0, nullptr};
    OM_uint32 minor = 0;
    int conf = 0, qop = 0;
    const OM_uint32 major = in.length ? gss_unseal(&minor, context, &in, &plain, &conf, &qop) : GSS_S_DEFECTIVE_TOKEN;
    freeNetMsg(net);
    const bool ok = major == GSS_S_COMPLETE && minor == 0;
    if (ok) out.assign(static_cast<const char*>(plain.value), plain.length);
    OM_uint32 ignored = 0;
    gss_release_buffer(&ignored, &plain);
    return ok;
}

// Answers with one integer: sealed over the context when there is one (the
// daemon takes nothing else as an answer), plain otherwise.
int answer(_MsgChannel* ch, int type, int status) {
    secTraceMsg(1, 0, "zrsecltd: answering %d with %d\n", type, status);
    int rc = -1;
    if (contextOn(ch)) {
        char text[16];
        const int n = snprintf(text, sizeof text, "%d", status);
        gss_buffer_desc in = {static_cast<OM_uint32>(n + 1), text};
        gss_buffer_desc out = {0, nullptr};
        OM_uint32 minor = 0;
        int conf = 0;
        if (gss_seal(&minor, context, 1, 0, &in, &conf, &out) == GSS_S_COMPLETE) rc = sendToken(ch, type, out);
        OM_uint32 ignored = 0;
        gss_release_buffer(&ignored, &out);
    } else {
        _APiMsg msg(type);
        if (msg.setParameter(status) >= 0 && msg.send(ch) >= 0) rc = 0;
    }
    if (rc < 0) ch->shutdown();
    return rc;
}

bool takeText(const std::string& buf, size_t& at, std::string& out, size_t max) {
    if (at >= buf.size()) return false;
    const size_t end = buf.find('\0', at);
    if (end == std::string::npos || end - at > max) return false;
    out = buf.substr(at, end - at);
    at = end + 1;
    return true;
}

const char* title() { return _zrsecMsg(1, 20, "Message from Zavarov_Oriroro_v Security Administrator"); }

}  // namespace

void clientd_deleteContext() {
    if (context != GSS_C_NO_CONTEXT) {
        OM_uint32 minor = 0;
        gss_buffer_desc token = {0, nullptr};
        gss_delete_sec_context(&minor, &context, &token);
        gss_release_buffer(&minor, &token);
    }
    context = GSS_C_NO_CONTEXT;
    contextChannel = nullptr;
    initContextStatus = 0;
}

void clientd_channelClosed(_MsgChannel* ch) {
    if (ch && ch == contextChannel) clientd_deleteContext();
}

int CB_iSecClientInitContext(_MsgChannel* ch, _APiMsg*) {
    // One context at a time: a new request replaces the previous one.
    clientd_deleteContext();
    OM_uint32 minor = 0;
    gss_name_t target = nullptr;
    gss_buffer_desc name = {6, const_cast<char*>("zrsecd")};
    if (gss_import_name(&minor, &name, GSS_C_NO_OID, &target) != GSS_S_COMPLETE) {
        ch->shutdown();
        return -1;
    }
    gss_ctx_id_t made = GSS_C_NO_CONTEXT;
    gss_buffer_desc in = {0, nullptr};
    ZRSNetMsg held;
    memset(&held, 0, sizeof held);
    OM_uint32 major = 0;
    int error = 0;
    for (;;) {
        gss_OID mech = nullptr;
        gss_buffer_desc out = {0, nullptr};
        int flags = 0;
        OM_uint32 life = 0;
        minor = 0;
        // Mutual authentication: the daemon proves that it is zrsecd before
        // the client daemon takes any request from it.
        major = gss_init_sec_context(&minor, clientd_cred_handle, &made, target, GSS_C_NO_OID,
                                     GSS_C_MUTUAL_FLAG | GSS_C_CONF_FLAG, 0, GSS_C_NO_CHANNEL_BINDINGS,
                                     in.length ? &in : GSS_C_NO_BUFFER, &mech, &out, &flags, &life);
        freeNetMsg(held);
        in = gss_buffer_desc{0, nullptr};
        OM_uint32 ignored = 0;
        if (out.length && sendToken(ch, ZRS_MSG_SEC_ACCEPT_CONTEXT, out) < 0) error = 6;
        gss_release_buffer(&ignored, &out);
        if (error || !(major & GSS_S_CONTINUE_NEEDED)) break;
        _APiMsg reply;
        if (ch->waitForData(clientd_exchangeTimeout * 1000) <= 0 || reply.receive(ch) < 0 ||
            reply.id() != ZRS_MSG_SEC_ACCEPT_CONTEXT || !takeToken(&reply, held)) {
            error = 6;
            break;
        }
        in = gss_buffer_desc{held.sec_data.token.token_length, held.sec_data.token.token_value};
    }
    OM_uint32 ignored = 0;
    gss_release_name(&ignored, &target);
    if (!error && major != GSS_S_COMPLETE) error = minor ? static_cast<int>(minor) : 19;
    if (error) {
        if (made != GSS_C_NO_CONTEXT) {
            gss_buffer_desc token = {0, nullptr};
            gss_delete_sec_context(&ignored, &made, &token);
            gss_release_buffer(&ignored, &token);
        }
        ch->shutdown();
        secLogMsg(4, 5, 0, "Client _SecDispatcher(): could not establish gss_context with server. error %d\n ", error);
        return -1;
    }
    context = made;
    contextChannel = ch;
    initContextStatus = 1;
    return 0;
}

int CB_iSecClientMessage(_MsgChannel* ch, _APiMsg* msg) {
    if (msg->id() != ZRS_MSG_SEC_ADMIN_MESSAGE) {
        secLogMsg(4, 5, 0, "Invalid APiMsg from process id %d, channel shutdown\n", msg->senderPid());
        ch->shutdown();
        return -1;
    }
    std::string request;
    if (!contextOn(ch) || !unseal(msg, request)) return answer(ch, ZRS_MSG_SEC_ADMIN_MESSAGE, 19);
    std::string login, id, server, text;
    size_t at = 0;
    if (!takeText(request, at, login, 8) || !takeText(request, at, id, 8) || !takeText(request, at, server, 264) ||
        !takeText(request, at, text, 65535))
        return answer(ch, ZRS_MSG_SEC_ADMIN_MESSAGE, 3);
    ZRSAdminMsg window(login.c_str(), id.c_str(), server.c_str(), title(), text.c_str());
    return answer(ch, ZRS_MSG_SEC_ADMIN_MESSAGE, window.sendAdminMsg());
}

int CB_iSecClientForceUser(_MsgChannel* ch, _APiMsg* msg) {
    if (msg->id() != ZRS_MSG_SEC_FORCE_USER) {
        secLogMsg(4, 5, 0, "Invalid APiMsg from process id %d, channel shutdown\n", msg->senderPid());
        ch->shutdown();
        return -1;
    }
    std::string request;
    if (!contextOn(ch) || !unseal(msg, request)) return answer(ch, ZRS_MSG_SEC_FORCE_USER, 19);
    std::string login, id, server, countText;
    size_t at = 0;
    if (!takeText(request, at, login, 8) || !takeText(request, at, id, 8) || !takeText(request, at, server, 264) ||
        !takeText(request, at, countText, 10))
        return answer(ch, ZRS_MSG_SEC_FORCE_USER, 3);
    char* end = nullptr;
    const long count = strtol(countText.c_str(), &end, 10);
    std::vector<ZRSProcEntry> procs;
    if (countText.empty() || *end || count < 0 || count > 100000 ||
        zrs_parseProcList(request.data() + at, static_cast<int>(request.size() - at), static_cast<int>(count),
                          procs) != 0)
        return answer(ch, ZRS_MSG_SEC_FORCE_USER, 3);
    secTraceMsg(1, 0, "-------->_MSG_SEC_FORCE_USER recvd for user: %s from host: %s\n", login.c_str(),
                server.c_str());
    ZRSLogInfo cached;
    memset(&cached, 0, sizeof cached);
    const int rc = zrs_retrieve_Cache(&cached, id.c_str(), server.c_str());
    if (rc) {
        secTraceMsg(1, 0, "zrsecltd: Force logout user cachefile not found: %d\n", rc);
        return answer(ch, ZRS_MSG_SEC_FORCE_USER, 35);
    }
    const int sent = answer(ch, ZRS_MSG_SEC_FORCE_USER, 0);
    ZRSAdminMsg(login.c_str(), id.c_str(), server.c_str(), title(),
                _zrsecMsg(1, 21, "Zoradod_Ivirivo_z login session Forced Off"))
        .sendAdminMsg();
    int killed = 0;
    for (const ZRSProcEntry& p : procs) {
        // An empty name matches no process.
        if (p.pid <= 0 || p.name.empty()) continue;
        std::string name = p.name;
        const int result = zrs_ZRproccesskiller(&id[0], p.pid, &name[0]);
        secTraceMsg(1, 0, "Logout user %s kill process id: %d result=%d.\n", id.c_str(), p.pid, result);
        if (result == 0) ++killed;
    }
    secTraceMsg(1, 0, "Force Logout killed %d Zorvane processes.\n", killed);
    zrs_delete_Cache(id.c_str(), server.c_str());
    return sent;
}

int SecDispatcher(_MsgChannel* ch, _APiMsg* msg, void*) {
    if (!ch || !msg) return -1;
    switch (msg->id()) {
        case ZRS_MSG_SEC_ACCEPT_CONTEXT:
            CB_iSecClientInitContext(ch, msg);
            break;
        case ZRS_MSG_SEC_FORCE_USER:
            CB_iSecClientForceUser(ch, msg);
            clientd_deleteContext();
            break;
        case ZRS_MSG_SEC_ADMIN_MESSAGE:
            CB_iSecClientMessage(ch, msg);
            clientd_deleteContext();
            break;
        default:
            secLogMsg(4, 5, 0, "Invalid APiMsg from process id %d, channel shutdown\n", msg->senderPid());
            ch->shutdown();
            break;
    }
    msg->deleteParameters();
    if (ch->id() < 0) {
        clientd_channelClosed(ch);
        return -1;
    }
    return 0;
}
