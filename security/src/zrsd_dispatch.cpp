// The daemon's table of request handlers by message type, and its list of
// logged-on users.
#include <string.h>

#include <map>

#include "zrsdaemon.h"

// Routes a request to the function registered for its message type, and finds or describes the
// sessions of logged-on users. The handler table is filled by registration calls before
// zrsd_dispatch can find anything in it, and a type without an entry ends as an invalid request.
// The user list starts as a null pointer, which the search treats as nobody being logged on.
TemplateList<ZRUser>* zruser_list = nullptr;

namespace {

ZRSTimerHook timerHook = nullptr;

// The table is constructed on the first call, so even a registration made during static
// initialisation finds it ready.
std::map<int, ZRSHandler>& handlers() {
    static std::map<int, ZRSHandler> table;
    return table;
}

// The debug requests are never answered; their dump is the debug log's.
int ignoreRequest(_MsgChannel*, _APiMsg* msg) {
    // The parameters are still given up although no reply is sent.
    msg->deleteParameters();
    return 0;
}

}  // namespace

ZRUser* zrs_isUserOn(const ZRSLogInfo& info) {
    if (!zruser_list) return nullptr;
    TemplateListIt<ZRUser> it(*zruser_list);
    for (ZRUser* u; (u = it++) != nullptr;) {
        // User id, client id and client host must all match; one user on two hosts has two
        // separate sessions.
        if (!strcmp(u->retrieveUserid(), info.zrlogin) && !strcmp(u->retrieve_actual_client_id(), info.client_id) &&
            !strcmp(u->retrieve_actual_client_host(), info.client_host))
            return u;
    }
    return nullptr;
}

namespace {

// A session's texts can be longer than a log-in record's fields (a host of
// 264 characters against 255): the record keeps what fits.
void copyBounded(char* to, size_t size, const char* from) {
    if (!from) from = "";
    // One byte is kept for the NUL: with a size of 256, a text of 264 characters is cut to 255.
    const size_t n = strnlen(from, size - 1);
    memcpy(to, from, n);
    to[n] = '\0';
}

}  // namespace

ZRSLogInfo zrsd_sessionRecord(const ZRUser* user) {
    ZRSLogInfo info;
    memset(&info, 0, sizeof info);
    copyBounded(info.zrlogin, sizeof info.zrlogin, user->GetUserId());
    copyBounded(info.zrgroup, sizeof info.zrgroup, user->retrieve_actual_group_id());
    copyBounded(info.client_id, sizeof info.client_id, user->retrieve_actual_client_id());
    copyBounded(info.client_host, sizeof info.client_host, user->retrieve_actual_client_host());
    return info;
}

int zrsd_registerHandler(int type, ZRSHandler handler) {
    if (type <= 0) return -1;
    // A second registration replaces the first, and a null handler removes the entry.
    if (handler)
        handlers()[type] = handler;
    else
        handlers().erase(type);
    return 0;
}

ZRSHandler zrsd_findHandler(int type) {
    // find() is used because indexing the map would insert an empty entry for an unknown type.
    auto it = handlers().find(type);
    return it == handlers().end() ? nullptr : it->second;
}

void zrsd_registerCoreHandlers() {
    zrsd_registerHandler(ZRS_MSG_SEC_ON, CB_iSecOn);
    zrsd_registerHandler(ZRS_MSG_SEC_ACCEPT_CONTEXT, CB_iSecAcceptContext);
    zrsd_registerHandler(ZRS_MSG_SEC_DELETE_CONTEXT, CB_iSecProcessContext);
    zrsd_registerHandler(ZRS_MSG_SEC_PROCESS_CONNECT, CB_iSecProcessConnect);
    zrsd_registerHandler(ZRS_MSG_SEC_REFRESH_CONTEXT, CB_iSecRefreshContext);
    zrsd_registerHandler(ZRS_MSG_SEC_DUMP_DATA, ignoreRequest);
    zrsd_registerHandler(ZRS_MSG_SEC_DUMP_DATA_2, ignoreRequest);
    zrsd_registerLoginHandlers();
    zrsd_registerQueryHandlers();
    zrsd_registerAuditHandlers();
    zrsd_registerAdminHandlers();
    zrsd_registerDistributionHandlers();
    zrsd_registerRestrictedHandlers();
    zrsd_registerProfileHandlers();
    zrsd_registerSettingsHandlers();
}

int zrsd_dispatch(_MsgChannel* ch, _APiMsg* msg) {
    if (!ch || !msg) return -1;
    ZRSHandler h = zrsd_findHandler(msg->id());
    if (!h) return zrsd_invalidRequest(ch, msg, "Invalid APiMsg from process id %d, channel shutdown\n");
    return h(ch, msg);
}

void zrsd_setTimerHook(ZRSTimerHook hook) { timerHook = hook; }

void zrsd_runTimerHook(time_t now) {
    // Does nothing until a hook is set; setting a null hook turns it off again.
    if (timerHook) timerHook(now);
}
