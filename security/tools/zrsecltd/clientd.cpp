// The client daemon's request handlers.
#include "clientd.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qzescape.h"
#include "zrsdaemon.h"

int initContextStatus = 0;
gss_cred_id_t clientd_cred_handle = GSS_C_NO_CREDENTIAL;

namespace {

int liveContexts = 0;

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

void dropContext(gss_ctx_id_t& handle) {
    if (handle == GSS_C_NO_CONTEXT) return;
    OM_uint32 minor = 0;
    gss_buffer_desc token = {0, nullptr};
    gss_delete_sec_context(&minor, &handle, &token);
    gss_release_buffer(&minor, &token);
    handle = GSS_C_NO_CONTEXT;
}

void countContexts(int change) {
    liveContexts += change;
    initContextStatus = liveContexts > 0 ? 1 : 0;
}

// Whether a request on this connection may be served: its own context is complete.
bool contextOn(_MsgChannel* ch, const ClientdSession& s) {
    return s.context != GSS_C_NO_CONTEXT && ch->id() >= 0;
}

// The request's sealed bytes, opened with the channel's context.
bool unseal(_APiMsg* msg, const ClientdSession& s, std::string& out) {
    ZRSNetMsg net;
    if (!takeToken(msg, net)) return false;
    gss_buffer_desc in = {net.sec_data.token.token_length, net.sec_data.token.token_value};
    gss_buffer_desc plain = {0, nullptr};
    OM_uint32 minor = 0;
    int conf = 0, qop = 0;
    const OM_uint32 major = in.length ? gss_unseal(&minor, s.context, &in, &plain, &conf, &qop) : GSS_S_DEFECTIVE_TOKEN;
    freeNetMsg(net);
    const bool ok = major == GSS_S_COMPLETE && minor == 0;
    if (ok) out.assign(static_cast<const char*>(plain.value), plain.length);
    OM_uint32 ignored = 0;
    gss_release_buffer(&ignored, &plain);
    return ok;
}

// Answers with one integer: sealed over the context when there is one (the
// daemon takes nothing else as an answer), plain otherwise.
int answer(_MsgChannel* ch, const ClientdSession& s, int type, int status) {
    secTraceMsg(1, 0, "zrsecltd: answering %d with %d\n", type, status);
    int rc = -1;
    if (contextOn(ch, s)) {
        char text[16];
        const int n = snprintf(text, sizeof text, "%d", status);
        gss_buffer_desc in = {static_cast<OM_uint32>(n + 1), text};
        gss_buffer_desc out = {0, nullptr};
        OM_uint32 minor = 0;
        int conf = 0;
        if (gss_seal(&minor, s.context, 1, 0, &in, &conf, &out) == GSS_S_COMPLETE) rc = sendToken(ch, type, out);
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

void clientd_deleteContext(ClientdSession& s) {
    if (s.context == GSS_C_NO_CONTEXT) return;
    dropContext(s.context);
    countContexts(-1);
}

void clientd_sessionClosed(ClientdSession& s) {
    clientd_deleteContext(s);
    dropContext(s.pending);
    s.exchanging = false;
}

int CB_iSecClientInitContext(_MsgChannel* ch, _APiMsg* msg, ClientdSession& s) {
    // The daemon's first 2307 starts an exchange; its later ones carry its
    // tokens. The exchange runs on `pending`: the connection's complete
    // context stays usable until the new one is complete.
    ZRSNetMsg held;
    memset(&held, 0, sizeof held);
    gss_buffer_desc in = {0, nullptr};
    if (s.exchanging) {
        if (!takeToken(msg, held) || held.sec_data.token.token_length == 0) {
            freeNetMsg(held);
            dropContext(s.pending);
            s.exchanging = false;
            ch->shutdown();
            secLogMsg(4, 5, 0, "Client _SecDispatcher(): could not establish gss_context with server. error %d\n ", 6);
            return -1;
        }
        in = gss_buffer_desc{held.sec_data.token.token_length, held.sec_data.token.token_value};
    } else {
        dropContext(s.pending);
    }
    OM_uint32 minor = 0;
    gss_name_t target = nullptr;
    gss_buffer_desc name = {6, const_cast<char*>("zrsecd")};
    OM_uint32 major = gss_import_name(&minor, &name, GSS_C_NO_OID, &target);
    int error = major == GSS_S_COMPLETE ? 0 : 19;
    if (!error) {
        gss_OID mech = nullptr;
        gss_buffer_desc out = {0, nullptr};
        int flags = 0;
        OM_uint32 life = 0;
        minor = 0;
        // Mutual authentication: the daemon proves that it is zrsecd before
        // the client daemon takes any request from it.
        major = gss_init_sec_context(&minor, clientd_cred_handle, &s.pending, target, GSS_C_NO_OID,
                                     GSS_C_MUTUAL_FLAG | GSS_C_CONF_FLAG, 0, GSS_C_NO_CHANNEL_BINDINGS,
                                     in.length ? &in : GSS_C_NO_BUFFER, &mech, &out, &flags, &life);
        OM_uint32 ignored = 0;
        if (out.length && sendToken(ch, ZRS_MSG_SEC_ACCEPT_CONTEXT, out) < 0) error = 6;
        gss_release_buffer(&ignored, &out);
        gss_release_name(&ignored, &target);
        if (!error && (major & ~GSS_S_CONTINUE_NEEDED) != 0) error = minor ? static_cast<int>(minor) : 19;
    }
    freeNetMsg(held);
    if (error) {
        dropContext(s.pending);
        s.exchanging = false;
        ch->shutdown();
        secLogMsg(4, 5, 0, "Client _SecDispatcher(): could not establish gss_context with server. error %d\n ", error);
        return -1;
    }
    if (major & GSS_S_CONTINUE_NEEDED) {
        s.exchanging = true;
        return 0;
    }
    // Complete: the new context takes the place of the connection's old one.
    s.exchanging = false;
    clientd_deleteContext(s);
    s.context = s.pending;
    s.pending = GSS_C_NO_CONTEXT;
    countContexts(+1);
    return 0;
}

int CB_iSecClientMessage(_MsgChannel* ch, _APiMsg* msg, ClientdSession& s) {
    if (msg->id() != ZRS_MSG_SEC_ADMIN_MESSAGE) {
        secLogMsg(4, 5, 0, "Invalid APiMsg from process id %d, channel shutdown\n", msg->senderPid());
        ch->shutdown();
        return -1;
    }
    std::string request;
    if (!contextOn(ch, s) || !unseal(msg, s, request)) return answer(ch, s, ZRS_MSG_SEC_ADMIN_MESSAGE, 19);
    std::string login, id, server, text;
    size_t at = 0;
    if (!takeText(request, at, login, 8) || !takeText(request, at, id, 8) || !takeText(request, at, server, 264) ||
        !takeText(request, at, text, 65535))
        return answer(ch, s, ZRS_MSG_SEC_ADMIN_MESSAGE, 3);
    ZRSAdminMsg window(login.c_str(), id.c_str(), server.c_str(), title(), text.c_str());
    return answer(ch, s, ZRS_MSG_SEC_ADMIN_MESSAGE, window.sendAdminMsg());
}

int CB_iSecClientForceUser(_MsgChannel* ch, _APiMsg* msg, ClientdSession& s) {
    if (msg->id() != ZRS_MSG_SEC_FORCE_USER) {
        secLogMsg(4, 5, 0, "Invalid APiMsg from process id %d, channel shutdown\n", msg->senderPid());
        ch->shutdown();
        return -1;
    }
    std::string request;
    if (!contextOn(ch, s) || !unseal(msg, s, request)) return answer(ch, s, ZRS_MSG_SEC_FORCE_USER, 19);
    std::string login, id, server, countText;
    size_t at = 0;
    if (!takeText(request, at, login, 8) || !takeText(request, at, id, 8) || !takeText(request, at, server, 264) ||
        !takeText(request, at, countText, 10))
        return answer(ch, s, ZRS_MSG_SEC_FORCE_USER, 3);
    char* end = nullptr;
    const long count = strtol(countText.c_str(), &end, 10);
    std::vector<ZRSProcEntry> procs;
    if (countText.empty() || *end || count < 0 || count > 100000 ||
        zrs_parseProcList(request.data() + at, static_cast<int>(request.size() - at), static_cast<int>(count),
                          procs) != 0)
        return answer(ch, s, ZRS_MSG_SEC_FORCE_USER, 3);
    // The names came from a user's log-on: their control characters never reach the trace as they are.
    secTraceMsg(1, 0, "-------->_MSG_SEC_FORCE_USER recvd for user: %s from host: %s\n",
                QZescapeText(login.c_str()).c_str(), QZescapeText(server.c_str()).c_str());
    ZRSLogInfo cached;
    memset(&cached, 0, sizeof cached);
    const int rc = zrs_retrieve_Cache(&cached, id.c_str(), server.c_str());
    if (rc) {
        secTraceMsg(1, 0, "zrsecltd: Force logout user cachefile not found: %d\n", rc);
        return answer(ch, s, ZRS_MSG_SEC_FORCE_USER, 35);
    }
    const int sent = answer(ch, s, ZRS_MSG_SEC_FORCE_USER, 0);
    ZRSAdminMsg(login.c_str(), id.c_str(), server.c_str(), title(),
                _zrsecMsg(1, 21, "QZ login session Forced Off"))
        .sendAdminMsg();
    int killed = 0;
    for (const ZRSProcEntry& p : procs) {
        // Only the user's own processes on this station are ended, each
        // checked here (owner and command name) just before its signal; an
        // empty name matches nothing, and neither the init process nor this
        // daemon is ever a user's process.
        if (p.pid <= 1 || p.pid == getpid() || p.name.empty()) continue;
        std::string name = p.name;
        const int result = zrs_ZRproccesskiller(&id[0], p.pid, &name[0]);
        secTraceMsg(1, 0, "Logout user %s kill process id: %d result=%d.\n", QZescapeText(id.c_str()).c_str(), p.pid,
                    result);
        if (result == 0) ++killed;
    }
    secTraceMsg(1, 0, "Force Logout killed %d QZ processes.\n", killed);
    zrs_delete_Cache(id.c_str(), server.c_str());
    return sent;
}

int SecDispatcher(_MsgChannel* ch, _APiMsg* msg, ClientdSession& s) {
    if (!ch || !msg) return -1;
    switch (msg->id()) {
        case ZRS_MSG_SEC_ACCEPT_CONTEXT:
            CB_iSecClientInitContext(ch, msg, s);
            break;
        case ZRS_MSG_SEC_FORCE_USER:
            CB_iSecClientForceUser(ch, msg, s);
            clientd_deleteContext(s);
            break;
        case ZRS_MSG_SEC_ADMIN_MESSAGE:
            CB_iSecClientMessage(ch, msg, s);
            clientd_deleteContext(s);
            break;
        default:
            secLogMsg(4, 5, 0, "Invalid APiMsg from process id %d, channel shutdown\n", msg->senderPid());
            ch->shutdown();
            break;
    }
    msg->deleteParameters();
    if (ch->id() < 0) {
        clientd_sessionClosed(s);
        return -1;
    }
    return 0;
}
