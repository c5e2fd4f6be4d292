// The daemon's connection table: one entry per client channel with the
// channel's security context, the user bound to it and the client process.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "zrsdaemon.h"

_Hash* connectxn_tab = nullptr;

namespace {

const void* keyOf(int sockId) { return reinterpret_cast<const void*>(static_cast<intptr_t>(sockId)); }

int channelId(_MsgChannel* ch) { return ch ? ch->id() : -1; }

bool sameSession(const ZRUser* user, const ZRSLogInfo& info) {
    return user && !strcmp(user->retrieveUserid(), info.zrlogin) &&
           !strcmp(user->retrieve_actual_client_id(), info.client_id) &&
           !strcmp(user->retrieve_actual_client_host(), info.client_host);
}

void removeEntry(ZRSConnectxn* c) {
    connectxn_tab->remove(keyOf(c->getnewsock_fd()));
    delete c;
}

void dropContext(ZRSConnectxn* c) {
    gss_ctx_id_t ctx = c->getcontext_handle();
    if (ctx != GSS_C_NO_CONTEXT) zrs_delete_Client_Context(&ctx);
    c->setcontext_handle(GSS_C_NO_CONTEXT);
}

// The entries as they are now: removing entries while walking the table
// itself would leave the walk on freed memory.
std::vector<ZRSConnectxn*> entries() {
    std::vector<ZRSConnectxn*> all;
    if (!connectxn_tab) return all;
    _HashIter it(connectxn_tab);
    for (_HashItem* item = it(); item; item = ++it) all.push_back(static_cast<ZRSConnectxn*>(item->data()));
    return all;
}

}  // namespace

ZRSConnectxn::ZRSConnectxn()
    : newsock_fd(0), initiator_context_handle(GSS_C_NO_CONTEXT), user_prof(nullptr), process_id(0),
      isQZwChild(0) {
    memset(process_name, 0, sizeof process_name);
    memset(peer_name, 0, sizeof peer_name);
}

ZRSConnectxn::~ZRSConnectxn() = default;

void ZRSConnectxn::setProcname(const char* name) {
    memset(process_name, 0, sizeof process_name);
    if (name) strncpy(process_name, name, sizeof process_name - 1);
}

void ZRSConnectxn::setPeerName(const char* name) {
    memset(peer_name, 0, sizeof peer_name);
    if (!name) return;
    // "user@REALM": the user part.
    size_t n = strcspn(name, "@");
    if (n >= sizeof peer_name) n = sizeof peer_name - 1;
    memcpy(peer_name, name, n);
}

int ZRSConnectxn::addConnectxn(_MsgChannel* ch, gss_ctx_id_t context) {
    initiator_context_handle = context;
    newsock_fd = channelId(ch);
    zrs_createConnectxnTable();
    if (connectxn_tab->find(keyOf(newsock_fd))) {
        secLogMsg(4, 1, 0, "A connection entry already exists for socket %d\n.", newsock_fd);
        return 66;
    }
    if (!connectxn_tab->insert(keyOf(newsock_fd), this)) return 3;
    secTraceMsg(1, 0, "Connection created for socket: %d\n", newsock_fd);
    return 0;
}

void ZRSConnectxn::dumpData(const char* prefix) const {
    const char* p = prefix ? prefix : "    ";
    secTraceMsg(1, 0, "%sconnection socket: %d process: %s (%d) map child: %d user: %s\n", p, newsock_fd,
                process_name, process_id, isQZwChild, user_prof ? user_prof->retrieveUserid() : "-");
}

void zrs_createConnectxnTable() {
    if (!connectxn_tab) connectxn_tab = new _Hash(50, 3, 3, 0.333f);
}

void zrs_destroyConnectxnTable() {
    if (!connectxn_tab) return;
    for (ZRSConnectxn* c : entries()) {
        dropContext(c);
        delete c;
    }
    delete connectxn_tab;
    connectxn_tab = nullptr;
}

ZRSConnectxn* zrs_findConnectxn(int sockId) {
    if (!connectxn_tab || sockId < 0) return nullptr;
    _HashItem* item = connectxn_tab->find(keyOf(sockId));
    return item ? static_cast<ZRSConnectxn*>(item->data()) : nullptr;
}

int zrs_setLoginZRUser(_MsgChannel* ch, ZRUser* user) {
    const int id = channelId(ch);
    if (ZRSConnectxn* c = zrs_findConnectxn(id)) c->setZRUser(user);
    secTraceMsg(1, 0, "zrs_setLoginZRUser(): login connectxn added for socket_id: %d\n", id);
    if (security_verbose) fprintf(stderr, "connection table:\n");
    return 0;
}

gss_ctx_id_t zrs_getClientHandle(_MsgChannel* ch) {
    ZRSConnectxn* c = zrs_findConnectxn(channelId(ch));
    return c ? c->getcontext_handle() : GSS_C_NO_CONTEXT;
}

void zrs_deleteConnectxns(int type, _MsgChannel* ch, const ZRSLogInfo* info, int sockId) {
    if (!connectxn_tab || connectxn_tab->size() == 0) return;
    if (ch) sockId = ch->id();
    if (type != SERVER_t && type != LOGOUT_t && type != FORCE_t && type != PROCESS_t &&
        type != PROCESS_KILLED_t) {
        printf("Invalid delete connectxn request\n.");
        return;
    }
    if ((type == LOGOUT_t || type == FORCE_t) && !info) return;
    for (ZRSConnectxn* c : entries()) {
        switch (type) {
            case SERVER_t:
                dropContext(c);
                break;
            case LOGOUT_t:
            case FORCE_t:
                if (!sameSession(c->getUserProfile(), *info)) break;
                if (type == LOGOUT_t && c->getnewsock_fd() == sockId) break;
                dropContext(c);
                removeEntry(c);
                break;
            case PROCESS_t:
            case PROCESS_KILLED_t:
                if (security_verbose)
                    printf("delete connection for connectxn socket_id: %d\n", c->getnewsock_fd());
                if (c->getnewsock_fd() != sockId) break;
                // After a delete-context request the client has ended the
                // context; the daemon's side of it is released all the same.
                dropContext(c);
                removeEntry(c);
                if (security_verbose) printf("connectxn_tab after delete\n.");
                break;
        }
    }
}

void zrs_replaceUserConnectxns(_MsgChannel*, ZRUser* oldUser, ZRUser* newUser) {
    for (ZRSConnectxn* c : entries())
        if (c->getUserProfile() == oldUser) c->setZRUser(newUser);
}

void zrs_generateProcList(const ZRSLogInfo& info, char* buf, int bufSize, int& count, int& used, bool verifiedOnly) {
    if (!buf || bufSize <= 0 || used < 0) return;
    for (ZRSConnectxn* c : entries()) {
        if (!sameSession(c->getUserProfile(), info)) continue;
        if (c->getisQZwProc() || !c->getProcessName()[0] || c->getProcId() == 0) continue;
        if (verifiedOnly && !c->getPidVerified()) continue;
        if (strstr(c->getProcessName(), "zrauth")) continue;
        // The same encoding the client's killer reads back; an entry that
        // does not fit is left out whole.
        if (zrs_addProcEntry(buf, bufSize, used, c->getProcId(), c->getProcessName())) ++count;
    }
}
