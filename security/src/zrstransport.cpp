// The client's side of the channel to the security daemon: connecting and
// asking for the security level, setting up the process's security context,
// and sealed requests and answers over that context.
#include "zrstransport.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qzlookup.h"

secInfo* _sec = nullptr;
ZRSContext* sec_context = nullptr;
ZRSLogInfo* sec_loginfo = nullptr;
gss_ctx_id_t client_context_handle = GSS_C_NO_CONTEXT;
gss_cred_id_t client_cred_handle = GSS_C_NO_CREDENTIAL;
gss_name_t target_name = nullptr;
char* defhost = nullptr;
int connectedToQzw = 0;
int sock_pid = 0;

namespace {

int replyTimeout = ZRS_REPLY_TIMEOUT_DEFAULT;

// The request flags of the context. Confidentiality is asked for as well as
// mutual authentication: without it the engine only signs, and the requests
// that ask for encryption (login, shift-in, logout) would carry passkeys in
// the clear.
const int kContextFlags = GSS_C_MUTUAL_FLAG | GSS_C_CONF_FLAG;

void dropConnection() {
    _sec->isConnected = 0;
    _sec->ch.shutdown();
}

void destroySec() {
    if (!_sec) return;
    _sec->ch.shutdown();
    delete _sec;
    _sec = nullptr;
}

// An expired context is dropped before a new one is made; the engine's
// resources for it are released here rather than leaked.
void resetContext() {
    if (client_context_handle == GSS_C_NO_CONTEXT) return;
    OM_uint32 minor = 0;
    gss_buffer_desc token = {0, nullptr};
    gss_delete_sec_context(&minor, &client_context_handle, &token);
    gss_release_buffer(&minor, &token);
    client_context_handle = GSS_C_NO_CONTEXT;
}

// The name the daemon records for this process: the one the logout
// compares with before it stops the process.
std::string commandName() {
    char name[256];
    zrs_getprocmd(name, static_cast<int>(getpid()));
    return strcmp(name, ZRS_NO_PROGRAM_NAME) ? name : "";
}

// Takes the token of the message that has just been read; the bytes become
// the caller's (free them). -1 when the message carries none.
int takeToken(_APiMsg& msg, ZRSNetMsg& net) {
    memset(&net, 0, sizeof net);
    if (msg.getFirstParameter(net) < 0) return -1;
    if (net.type != token_kind) {
        free(net.sec_data.message.token_value);
        free(net.sec_data.message.message_value);
        memset(&net, 0, sizeof net);
        return -1;
    }
    return 0;
}

int sendToken(_APiMsg& msg, const gss_buffer_desc& token) {
    ZRSNetMsg net;
    memset(&net, 0, sizeof net);
    net.type = token_kind;
    net.sec_data.token.token_length = static_cast<unsigned>(token.length);
    net.sec_data.token.token_value = token.value;
    if (msg.setParameter(net, StaticParm) < 0) return 3;
    if (msg.send(&_sec->ch) < 0) {
        msg.deleteParameters();
        dropConnection();
        return 6;
    }
    msg.deleteParameters();
    return 0;
}

}  // namespace

secInfo::secInfo() : isConnected(0), ch(nullptr) {
    // Context tokens and sealed requests must never appear in a trace dump.
    ch.setTraceAllowed(0);
}

secInfo::~secInfo() = default;

void zrs_setReplyTimeout(int seconds) {
    replyTimeout = seconds > 0 ? seconds : ZRS_REPLY_TIMEOUT_DEFAULT;
}

int zrs_replyTimeout() { return replyTimeout; }

// ---- sealed requests and answers ---------------------------------------------------------

int zrs_secSendMsg(const char* msg_buf, int msg_buf_len, int msg_id, int conf_req_flag) {
    _APiMsg msg(msg_id);
    if (!_sec) return 5;
    if (!_sec->isConnected) return 6;
    if (msg_buf_len < 0 || (msg_buf_len > 0 && !msg_buf)) return 27;

    gss_buffer_desc in = {static_cast<OM_uint32>(msg_buf_len), const_cast<char*>(msg_buf)};
    gss_buffer_desc out = {0, nullptr};
    OM_uint32 minor = 0;
    int conf = 0;
    OM_uint32 major = gss_seal(&minor, client_context_handle, conf_req_flag, 0, &in, &conf, &out);
    if (major == GSS_S_CONTEXT_EXPIRED) {
        gss_release_buffer(&minor, &out);
        resetContext();
        if (zrs_initSecContext() != 0) {
            if (security_verbose)
                secLogMsg(4, 1, 0,
                          "zrs_secSendMsg() client: a timed-out context ticket could not be "
                          "re-established\n");
            return 27;
        }
        minor = 0;
        major = gss_seal(&minor, client_context_handle, conf_req_flag, 0, &in, &conf, &out);
    }
    if (major || minor) {
        secLogMsg(4, 1, 0, "zrs_secSendMsg() client: gss_seal has an error. Major = %lu Minor %lu.\n",
                  static_cast<unsigned long>(major), static_cast<unsigned long>(minor));
        zrs_showStatuses(major, minor);
        gss_release_buffer(&minor, &out);
        return 27;
    }
    int rc = sendToken(msg, out);
    gss_release_buffer(&minor, &out);
    if (rc) return rc;
    if (conf)
        secTraceMsg(1, 0, "<-------- Message: <%.*s...> was signed and encrypted and sent to zrsecd\n\n",
                    msg_buf_len, msg_buf);
    else
        secTraceMsg(1, 0, "<------- Message: <%.*s...> was signed and sent to zrsecd\n\n", msg_buf_len,
                    msg_buf);
    return 0;
}

int zrs_secRecvMsg(char* msg_buf, int buf_len, int& data_length, int msg_id) {
    _APiMsg msg(msg_id);
    if (!_sec) return 5;
    if (!_sec->isConnected) return 6;
    _sec->sb.addInput(_sec->ch.id());
    if (_sec->sb.messagePending(replyTimeout) < 0) {
        destroySec();
        secLogMsg(4, 1, 0, " Operation terminated socket message timeout.\n");
        return 75;
    }
    ZRSNetMsg net;
    if (msg.getResponse(&_sec->ch, &_sec->sb) < 0 || takeToken(msg, net) < 0) {
        dropConnection();
        return 6;
    }
    msg.deleteParameters();
    void* received = net.sec_data.token.token_value;
    gss_buffer_desc in = {net.sec_data.token.token_length, received};
    gss_buffer_desc out = {0, nullptr};
    OM_uint32 minor = 0;
    int conf = 0, qop = 0;
    OM_uint32 major = gss_unseal(&minor, client_context_handle, &in, &out, &conf, &qop);
    if (major == GSS_S_CONTEXT_EXPIRED) {
        gss_release_buffer(&minor, &out);
        resetContext();
        if (zrs_initSecContext() != 0) {
            secLogMsg(4, 1, 0,
                      "zrs_secRecvMsg() client: a timed-out context ticket could not be "
                      "re-established\n");
            free(received);
            return 31;
        }
        minor = 0;
        major = gss_unseal(&minor, client_context_handle, &in, &out, &conf, &qop);
    }
    free(received);
    return zrs_takeUnsealed(major, minor, out, conf, msg_buf, buf_len, data_length, true);
}

int zrs_takeUnsealed(OM_uint32 major, OM_uint32 minor, gss_buffer_desc& out, int conf, char* msg_buf, int buf_len,
                     int& data_length, bool fromDaemon) {
    if (major || minor) {
        secLogMsg(4, 1, 0, "zrs_secRecvMsg() %s: gss_unseal has an error. Major = %lu Minor %lu.\n",
                  fromDaemon ? "client" : "server", static_cast<unsigned long>(major),
                  static_cast<unsigned long>(minor));
        zrs_showStatuses(major, minor);
        gss_release_buffer(&minor, &out);
        return 31;
    }
    if (buf_len < 0 || static_cast<size_t>(buf_len) < out.length) {
        printf("input buffer length is less than return buffer length\n");
        gss_release_buffer(&minor, &out);
        return 33;
    }
    if (out.length) memcpy(msg_buf, out.value, out.length);
    data_length = static_cast<int>(out.length);
    const char* arrow = fromDaemon ? "-------> Message" : "-------->Message";
    const char* from = fromDaemon ? "zrsecd" : "client";
    if (conf)
        secTraceMsg(1, 0, "%s: <%.*s...> was signed and encrypted and recvd from %s\n\n", arrow, data_length,
                    msg_buf, from);
    else
        secTraceMsg(1, 0, "%s: <%.*s...> was signed and recvd from %s\n\n", arrow, data_length, msg_buf, from);
    gss_release_buffer(&minor, &out);
    return 0;
}

// ---- the security context ------------------------------------------------------------------

int zrs_do_gss_init() {
    _APiMsg msg(ZRS_MSG_SEC_ACCEPT_CONTEXT);
    if (!_sec) return 5;
    if (!_sec->isConnected) return 6;

    OM_uint32 major = 0, minor = 0;
    gss_release_name(&minor, &target_name);
    gss_buffer_desc name = {6, const_cast<char*>("zrsecd")};
    major = gss_import_name(&minor, &name, GSS_C_NO_OID, &target_name);
    if (major) {
        secLogMsg(4, 1, 0, "gss_import_name error major status: %lu minor status: %lu \n",
                  static_cast<unsigned long>(major), static_cast<unsigned long>(minor));
        zrs_showStatuses(major, minor);
        return 18;
    }

    void* received = nullptr;
    gss_buffer_desc in = {0, nullptr};
    for (;;) {
        if (major & GSS_S_CONTINUE_NEEDED)
            secTraceMsg(1, 0, "--------> _MSG_SEC_ACCEPT_CONTEXT token received by %d from zrsecd\n",
                        static_cast<int>(getpid()));
        gss_OID mech = nullptr;
        gss_buffer_desc out = {0, nullptr};
        int flags = 0;
        OM_uint32 life = 0;
        minor = 0;
        major = gss_init_sec_context(&minor, client_cred_handle, &client_context_handle, target_name,
                                     GSS_C_NO_OID, kContextFlags, 0, GSS_C_NO_CHANNEL_BINDINGS,
                                     in.length ? &in : GSS_C_NO_BUFFER, &mech, &out, &flags, &life);
        free(received);
        received = nullptr;
        in = gss_buffer_desc{0, nullptr};
        if (out.length) {
            secTraceMsg(1, 0,
                        "<-------- _MSG_SEC_ACCEPT_CONTEXT token sent from process: %d, user %s, "
                        "host: %s \n",
                        static_cast<int>(getpid()), sec_loginfo ? sec_loginfo->client_id : "no_user_id",
                        sec_loginfo ? sec_loginfo->client_host : "no_host_name");
            OM_uint32 ignored = 0;
            int rc = sendToken(msg, out);
            gss_release_buffer(&ignored, &out);
            if (rc) return rc;
        } else {
            OM_uint32 ignored = 0;
            gss_release_buffer(&ignored, &out);
        }
        if (!(major & GSS_S_CONTINUE_NEEDED)) break;
        ZRSNetMsg net;
        if (msg.getResponse(&_sec->ch, &_sec->sb) < 0 || takeToken(msg, net) < 0) {
            dropConnection();
            return 6;
        }
        msg.deleteParameters();
        received = net.sec_data.token.token_value;
        in = gss_buffer_desc{net.sec_data.token.token_length, received};
    }
    if (major) {
        secLogMsg(4, 1, 0,
                  "gss_init_sec_context() error Major= %lu minor= %lu.\nUnable to established "
                  "Security context!",
                  static_cast<unsigned long>(major), static_cast<unsigned long>(minor));
        zrs_showStatuses(major, minor);
        // The responder's words: a ticket not sealed with the user's key
        // is a wrong password; no key at all, a user it does not know.
        return minor == 492 ? 39 : minor == 201 ? 30 : 19;
    }
    return 0;
}

namespace {

// Announces the process to the daemon with its login record: 0 once the
// daemon has answered, with the daemon's word in *bound (0 when it bound
// the connection to the record's session, 36 when it knows no such session
// of this process's user and principal).
int announce(int* bound) {
    *bound = 36;
    if (!sec_loginfo) return 36;
    std::string text;
    for (const char* field : {sec_loginfo->zrlogin, sec_loginfo->client_id, sec_loginfo->client_host}) {
        text += field;
        text += '\0';
    }
    text += commandName();
    text += '\0';
    text += std::to_string(connectedToQzw);
    text += '\0';
    int rc = zrs_secSendMsg(text.data(), static_cast<int>(text.size()), ZRS_MSG_SEC_PROCESS_CONNECT, 0);
    if (rc) {
        secLogMsg(4, 1, 0, "Error %d sending APiMsg.\n", rc);
        return rc;
    }
    secTraceMsg(1, 0, "<------- _MSG_SEC_PROCESS_CONNECT request sent to server %s\n",
                defhost ? defhost : "");
    char answer[1024];
    int length = 0;
    rc = zrs_secRecvMsg(answer, sizeof answer, length, ZRS_MSG_SEC_PROCESS_CONNECT);
    if (rc) {
        secLogMsg(4, 1, 0, "Error %d receiving APiMsg.\n", rc);
        return rc;
    }
    // The daemon's status as text; anything else binds nothing.
    const std::string said(answer, static_cast<size_t>(length > 0 ? length : 0));
    char* end = nullptr;
    const long status = strtol(said.c_str(), &end, 10);
    *bound = end != said.c_str() && *end == '\0' && status >= 0 && status < 0x10000 ? static_cast<int>(status) : 36;
    return 0;
}

}  // namespace

int zrs_processConnect() {
    int bound = 0;
    return announce(&bound);
}

int zrs_joinSession() {
    int rc = zrs_do_gss_init();
    if (rc) return rc;
    int bound = 36;
    rc = announce(&bound);
    return rc ? rc : bound;
}

int zrs_initSecContext() {
    int rc = zrs_do_gss_init();
    if (rc) return rc;
    // A failed announcement is the caller's to see: the daemon does not know
    // this process, and its later requests would be refused for that reason.
    return zrs_processConnect();
}
