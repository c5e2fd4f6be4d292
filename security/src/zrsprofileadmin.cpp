// The administrator's calls on the profile files (2334 to 2338) and the
// security settings (2339, 2340): sealed with
// confidentiality on the process's connection when it holds a context;
// without one (security off) on a connection of the call's own, which the
// daemon serves only to local root.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qzlookup.h"
#include "zrsdaemon.h"
#include "zrstransport.h"

namespace {

// Leaves no copy of a password or a profile's text behind.
void wipe(std::string& s) {
    if (!s.empty()) explicit_bzero(&s[0], s.size());
    s.clear();
}

bool connectOwn(secInfo& own) {
    if (!defhost) defhost = QZDefaultServerName();
    if (!ZRisClient()) return own.ch.call(ZRS_SEC_SOCKET) != 0;
    const int port = QZwGetServicePort(ZRS_SEC_SERVICE, ZRS_SEC_PORT_DEFAULT);
    return defhost && *defhost ? own.ch.call(defhost, port) != 0 : own.ch.call(port) != 0;
}

}  // namespace

int zrs_plainProfileExchange(secInfo& own, int type, const std::string& request, std::string& reply) {
    _APiMsg msg(type);
    ZRSNetMsg net;
    memset(&net, 0, sizeof net);
    net.type = token_kind;
    net.sec_data.token.token_length = static_cast<unsigned>(request.size());
    net.sec_data.token.token_value = const_cast<char*>(request.data());
    if (msg.setParameter(net, StaticParm) < 0 || msg.send(&own.ch) < 0) {
        own.ch.shutdown();
        return 6;
    }
    msg.deleteParameters();
    own.sb.addInput(own.ch.id());
    ZRSNetMsg answer;
    memset(&answer, 0, sizeof answer);
    if (own.sb.messagePending(zrs_replyTimeout()) < 0 || msg.getResponse(&own.ch, &own.sb) < 0 ||
        msg.getFirstParameter(answer) < 0 || answer.type != token_kind) {
        if (answer.type == message_kind) {
            free(answer.sec_data.message.token_value);
            free(answer.sec_data.message.message_value);
        }
        own.ch.shutdown();
        return 6;
    }
    msg.deleteParameters();
    reply.assign(static_cast<const char*>(answer.sec_data.token.token_value), answer.sec_data.token.token_length);
    free(answer.sec_data.token.token_value);
    return 0;
}

namespace {

// The plain exchange on a connection of its own.
int plainExchange(int type, const std::string& request, std::string& reply) {
    secInfo own;
    if (!connectOwn(own)) return 4;
    const int rc = zrs_plainProfileExchange(own, type, request, reply);
    own.ch.shutdown();
    return rc;
}

// The request and the daemon's status; payload gets what follows it.
int exchange(int type, std::string request, std::string* payload) {
    std::string reply;
    int rc = 0;
    if (_sec && _sec->isConnected && client_context_handle != GSS_C_NO_CONTEXT) {
        rc = zrs_secSendMsg(request.data(), static_cast<int>(request.size()), type, 1);
        wipe(request);
        if (rc) return rc;
        std::vector<char> buf(ZRS_PROFILE_REPLY_MAX);
        int length = 0;
        rc = zrs_secRecvMsg(buf.data(), static_cast<int>(buf.size()), length, type);
        if (rc) return rc;
        reply.assign(buf.data(), static_cast<size_t>(length));
        explicit_bzero(buf.data(), buf.size());
    } else {
        rc = plainExchange(type, request, reply);
        wipe(request);
        if (rc) return rc;
    }
    const size_t nul = reply.find('\0');
    if (nul == std::string::npos || nul == 0 || nul > 6 ||
        reply.find_first_not_of("0123456789") < nul) {
        wipe(reply);
        return 33;
    }
    const int status = atoi(reply.c_str());
    if (payload) payload->assign(reply, nul + 1, std::string::npos);
    wipe(reply);
    return status;
}

ZRSProfileRequest named(int kind, const char* name, const char* domain) {
    ZRSProfileRequest r;
    r.kind = kind;
    r.name = name ? name : "";
    r.domain = domain ? domain : "";
    return r;
}

}  // namespace

std::string zrs_packProfileRequest(const ZRSProfileRequest& r, bool write) {
    std::string out = std::to_string(r.kind);
    out.push_back('\0');
    out.append(r.name).push_back('\0');
    out.append(r.domain).push_back('\0');
    if (!write) return out;
    out.append(r.password).push_back('\0');
    out.append(r.from).push_back('\0');
    out += r.text;
    return out;
}

int zrs_adminListProfiles(int kind, const char* group, std::vector<std::string>& names) {
    names.clear();
    std::string payload;
    const int status = exchange(ZRS_MSG_SEC_LIST_PROFILES, zrs_packProfileRequest(named(kind, group, nullptr), false),
                                &payload);
    if (status) return status;
    const size_t nul = payload.find('\0');
    if (nul == std::string::npos) return 33;
    const long count = strtol(payload.c_str(), nullptr, 10);
    for (size_t at = nul + 1; at < payload.size();) {
        const size_t end = payload.find('\0', at);
        if (end == std::string::npos) return 33;
        names.push_back(payload.substr(at, end - at));
        at = end + 1;
    }
    return static_cast<long>(names.size()) == count ? 0 : 33;
}

int zrs_adminReadProfile(int kind, const char* name, const char* domain, std::string& text) {
    text.clear();
    return exchange(ZRS_MSG_SEC_READ_PROFILE, zrs_packProfileRequest(named(kind, name, domain), false), &text);
}

int zrs_adminWriteProfile(int kind, const char* name, const char* domain, const std::string& text,
                          const char* password, const char* keptFrom) {
    ZRSProfileRequest r = named(kind, name, domain);
    r.password = password ? password : "";
    r.from = keptFrom ? keptFrom : "";
    r.text = text;
    std::string request = zrs_packProfileRequest(r, true);
    wipe(r.password);
    return exchange(ZRS_MSG_SEC_WRITE_PROFILE, std::move(request), nullptr);
}

int zrs_adminDeleteProfile(int kind, const char* name, const char* domain) {
    return exchange(ZRS_MSG_SEC_DELETE_PROFILE, zrs_packProfileRequest(named(kind, name, domain), false), nullptr);
}

int zrs_adminMayAdminister() { return exchange(ZRS_MSG_SEC_MAY_ADMINISTER, std::string(1, '\0'), nullptr); }

int zrs_adminReadSettings(std::string& text) {
    text.clear();
    return exchange(ZRS_MSG_SEC_READ_SETTINGS, std::string(1, '\0'), &text);
}

int zrs_adminWriteSettings(const std::string& text, std::string* refused) {
    std::string payload;
    const int status = exchange(ZRS_MSG_SEC_WRITE_SETTINGS, text, &payload);
    if (refused) {
        refused->clear();
        for (size_t at = 0; status == ZRS_STATUS_SETTING_RANGE && at < payload.size();) {
            const size_t end = payload.find('\0', at);
            if (end == std::string::npos) break;
            refused->append(refused->empty() ? "" : ", ").append(payload, at, end - at);
            at = end + 1;
        }
    }
    return status;
}
