// The collection API: connection, requests, notifications and error texts.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qzcat.h"
#include "qzlookup.h"
#include "qzutil.h"
#include "qzwdb.h"
#include "zrcolcb.h"
#include "zrcollection.h"

QZ_DEFINE_MSG_CATALOG(_zrcoldMsg, "zrcold.cat", Program)

zrCollectionInfo* _zrcollinfo = nullptr;
extern "C" {
int _zrCollectionErrno = 0;
}
// One session for each event that has callbacks, holding its entries by collection name.
// zrCollectionOpen() makes the list; destroyState() leaves it alone, so it outlives a failed open
// until zrCollectionDone() or the next open releases it.
clientSessionList* csList = nullptr;

namespace {
// Shared by all callers of zrCollectionErrorMsg(): the returned text lasts until the next call and
// is not to be freed.
char msgbuf[8192];

struct nls_string {
    int msg_num;
    const char* string;
};
// Indexed by error code, while msg_num counts only the codes in use: code 10 is message 7. The {0,
// nullptr} entries keep the later codes at their index, so none may be dropped.
const nls_string __zrCollectionErrMsg[30] = {
    {1, "Success"},
    {2, "zrCollection API already initialized"},
    {3, "Out of memory"},
    {4, "Cannot connect to zrcold"},
    {5, "zrCollection API not initialized"},
    {6, "Connection to zrcold lost"},
    {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr},
    {7, "Illegal zrCollection event"},
    {8, "A Kohort dependency does not exist"},
    {9, "The Kohort does not exist"},
    {10, "The Kohort already exists"},
    {11, "A Kohort dependency exists"},
    {12, "A circular dependency exists"},
    {13, "Callback already registered"},
    {0, nullptr}, {0, nullptr},
    {14, "Internal parsing error"},
    {15, "Invalid syntax for rule or blank rule specified"},
    {16, "Rule exceeds maximum allowed length"},
    {17, "Kohort name exceeds maximum allowed length"},
    {18, "Kohort description exceeds maximum allowed length"},
    {19, "Field is not a valid QZw field"},
    {20, "Spaces not allowed in Kohort name"},
    {21, "QZw error - see QZwErrno"},
    {22, "app_context is NULL"},
    {0, nullptr}, {0, nullptr},
};

// Entries are taken out before they are deleted, because the key passed to DeleteElement() is read
// from the object itself; the removal also moves GetFirst() on to the next one.
void releaseClientSessions() {
    if (!csList) return;
    clientSession* cs = nullptr;
    while (csList->GetFirst(cs)) {
        cbInfo* cb = nullptr;
        while (cs->cbiList->GetFirst(cb)) {
            cs->cbiList->DeleteElement(cb->collectionName);
            delete cb;
        }
        delete cs->cbiList;
        csList->DeleteElement(cs->event_type);
        delete cs;
    }
    delete csList;
    csList = nullptr;
}

void destroyState() {
    if (_zrcollinfo && _zrcollinfo->zrDispatcher) {
        delete _zrcollinfo->zrDispatcher;
        _zrcollinfo->zrDispatcher = nullptr;
    }
    delete _zrcollinfo;
    _zrcollinfo = nullptr;
}

// Needs a non-null _zrcollinfo, which callers have from stateOk(). The state is kept, so later
// requests fail with ZRCOL_CONNECTION_LOST rather than ZRCOL_NOT_INIT until zrCollectionDone()
// clears it.
void markLost(bool both) {
    _zrCollectionErrno = ZRCOL_CONNECTION_LOST;
    _zrcollinfo->isConnected = 0;
    _zrcollinfo->chReq.shutdown();
    if (both) _zrcollinfo->chNot.shutdown();
}

bool stateOk() {
    if (!_zrcollinfo) return _zrCollectionErrno = ZRCOL_NOT_INIT, false;
    if (!_zrcollinfo->isConnected) return _zrCollectionErrno = ZRCOL_CONNECTION_LOST, false;
    return true;
}

// Sends the request and reads the reply's code. True when the daemon said 0;
// the reply is left in msg, its cursor after the code.
bool roundTrip(_APiMsg& msg, bool both = false) {
    // The both flag covers only failures to send or to receive; an unreadable code shuts the
    // request channel alone. A nonzero code from the daemon is an ordinary refusal and leaves the
    // connection up.
    if (msg.send(&_zrcollinfo->chReq) < 0) return markLost(both), false;
    if (msg.getResponse(&_zrcollinfo->chReq, &_zrcollinfo->sb) < 0) return markLost(both), false;
    int code = 0;
    if (msg.getFirstParameter(code) < 0) return markLost(false), false;
    _zrCollectionErrno = code;
    return code == 0;
}

template <class T>
bool put(_APiMsg& msg, T value) {
    if (msg.setParameter(value, dynamicParm) < 0) return _zrCollectionErrno = ZRCOL_NO_MEMORY, false;
    return true;
}

// With code 0 a list is expected, so a missing one is taken as a broken connection, unlike in
// listCall().
QZwObjectIdList* idListCall(_APiMsg& msg) {
    if (!roundTrip(msg)) return nullptr;
    QZwObjectIdList* list = nullptr;
    if (msg.getNextParameter(list) < 0 || !list) {
        markLost(false);
        return nullptr;
    }
    return list;
}

QZwObjectIdList* twoNames(int type, const char* a, const char* b) {
    if (!stateOk()) return nullptr;
    _APiMsg msg(type);
    if (!put(msg, a) || !put(msg, b)) return nullptr;
    return idListCall(msg);
}

QZwObjectIdList* nameAndList(int type, const char* a, const QZwObjectIdList* list) {
    if (!stateOk()) return nullptr;
    _APiMsg msg(type);
    if (!put(msg, a) || !put(msg, list)) return nullptr;
    return idListCall(msg);
}

// Null has two meanings here: with zrCollectionError() at 0 the reply carried no list, otherwise
// the request failed.
zrCollectionList* listCall(_APiMsg& msg) {
    if (!roundTrip(msg)) return nullptr;
    zrCollectionList* list = nullptr;
    if (msg.getNextParameter(list) < 0) return nullptr;   // absent: null with code 0
    return list;
}
}  // namespace

// ---- state ---------------------------------------------------------------------

zrCollectionInfo::zrCollectionInfo()
    : isConnected(0), chReq(nullptr), chNot(nullptr), sb(), zrDispatcher(nullptr), inputId(0) {}
zrCollectionInfo::~zrCollectionInfo() {}

_APiMsg* zrCollectionDispatcher::receiveMsg(_MsgChannel& ch) {
    _APiMsg* m = new _APiMsg;
    if (!m) return nullptr;
    if (m->receive(&ch) < 0) {
        delete m;
        return nullptr;
    }
    return m;
}

// Opens two connections to the daemon: requests go over chReq, notifications come in over chNot.
// The first handshake yields a channel number, which the second connection sends in its own
// opening message, so the order is fixed. Returns the same value as zrCollectionGetFd(), or -1.
int zrCollectionOpen() {
    _APiMsg open(ZRCOL_MSG_OPEN);
    _APiMsg notify(ZRCOL_MSG_NOTIFY_OPEN);
    _zrCollectionErrno = 0;
    // Only the pointer is tested: after a lost connection the state is still there, so
    // zrCollectionDone() has to come before a new open.
    if (_zrcollinfo) return _zrCollectionErrno = ZRCOL_ALREADY_INIT, -1;
    _zrcollinfo = new zrCollectionInfo;
    if (!_zrcollinfo) return _zrCollectionErrno = ZRCOL_NO_MEMORY, -1;
    releaseClientSessions();
    csList = new clientSessionList;

    int port = QZwGetServicePort("zrcold", 1664);
    // This string may serve as target, so it has to outlive the second call(); each return from
    // here on frees it.
    char* host = _QZDefaultServerName();
    // On the server itself the daemon is reached over loopback, where it
    // always listens; its other addresses serve listed client stations only.
    const char* target = host && !_ZRisClient() ? "127.0.0.1" : host;
    if (!_zrcollinfo->chReq.call(target, port)) {
        free(host);
        destroyState();
        return _zrCollectionErrno = ZRCOL_CANNOT_CONNECT, -1;
    }
    if (open.setParameter(0, dynamicParm) < 0) {
        free(host);
        return _zrCollectionErrno = ZRCOL_NO_MEMORY, -1;
    }
    int code = 0, connected = 0, channel = 0;
    // The channels are members of _zrcollinfo, so they are shut down before destroyState() deletes
    // it. Yields -1 so that a failed step can return it directly.
    auto teardown = [&](bool both) {
        _zrCollectionErrno = ZRCOL_CONNECTION_LOST;
        _zrcollinfo->chReq.shutdown();
        if (both) _zrcollinfo->chNot.shutdown();
        destroyState();
        free(host);
        return -1;
    };
    if (open.send(&_zrcollinfo->chReq) < 0 || open.getResponse(&_zrcollinfo->chReq, &_zrcollinfo->sb) < 0 ||
        open.getFirstParameter(code) < 0)
        return teardown(false);
    if (code != 0) {
        free(host);
        return _zrCollectionErrno = code, -1;
    }
    if (open.getNextParameter(connected) < 0 || connected == 0) return teardown(false);
    _zrcollinfo->isConnected = connected;
    if (open.getNextParameter(channel) < 0) return teardown(false);

    if (!_zrcollinfo->chNot.call(target, port)) {
        free(host);
        destroyState();
        return _zrCollectionErrno = ZRCOL_CANNOT_CONNECT, -1;
    }
    notify.deleteParameters();
    if (notify.setParameter(channel, dynamicParm) < 0) {
        free(host);
        return _zrCollectionErrno = ZRCOL_NO_MEMORY, -1;
    }
    if (notify.send(&_zrcollinfo->chNot) < 0) return teardown(true);
    notify.deleteParameters();
    if (notify.getResponse(&_zrcollinfo->chNot, &_zrcollinfo->sb) < 0 || notify.getFirstParameter(code) < 0)
        return teardown(true);
    if (code != 0) {
        free(host);
        return _zrCollectionErrno = code, -1;
    }
    free(host);
    return _zrcollinfo->chNot.id();
}

// Callbacks go before the state is tested, so a list left by a failed open is released even when
// the call answers ZRCOL_NOT_INIT.
int zrCollectionDone() {
    releaseClientSessions();
    _zrCollectionErrno = 0;
    if (!_zrcollinfo) return _zrCollectionErrno = ZRCOL_NOT_INIT, -1;
    // A request channel that was shut down after a loss still closes here:
    // the state goes in any case, so the program can open again.
    destroyState();
    return 0;
}

// Stays 1 after the connection is lost, since the state remains until zrCollectionDone().
int zrCollectionIsOpened() { return _zrcollinfo ? 1 : 0; }
int zrCollectionGetFd() { return _zrcollinfo ? _zrcollinfo->chNot.id() : -1; }
int zrCollectionError() { return _zrCollectionErrno; }

// A code out of range or without a text, such as 30 or 6, gives the unknown-error message with its
// number; 12 takes entry 12, which is message 9, "The Kohort does not exist".
char* zrCollectionErrorMsg(int error) {
    if (error < 0 || error > 29 || !__zrCollectionErrMsg[error].string) {
        snprintf(msgbuf, sizeof msgbuf, _zrcoldMsg(2, 24, "Unknown zrCollection error %d"), error);
    } else {
        const nls_string& e = __zrCollectionErrMsg[error];
        const char* text = _zrcoldMsg(2, e.msg_num, e.string);
        strncpy_new(msgbuf, text, sizeof msgbuf - 1);
        msgbuf[sizeof msgbuf - 1] = 0;
    }
    return msgbuf;
}

// Returns 0 or an error code and leaves _zrCollectionErrno to the caller. The order of the tests
// decides the code: an overlong name with a space is ZRCOL_BAD_NAME, one with a slash but no space
// ZRCOL_NAME_TOO_LONG.
int _zrCollectionCheckName(const char* name) {
    size_t n = strlen_new(name);
    if (n == 0) return ZRCOL_BAD_NAME;
    if (strchr(name, ' ')) return ZRCOL_BAD_NAME;
    if (n > ZRCOL_MAX_NAME) return ZRCOL_NAME_TOO_LONG;
    for (const char* p = name; *p; ++p)
        if (!isalnum(static_cast<unsigned char>(*p)) && *p != '_' && *p != '.' && *p != '-') return ZRCOL_BAD_NAME;
    return 0;
}

// ---- requests --------------------------------------------------------------------

int zrCollectionAdd(const char* name, const char* desc, const char* rule, int force) {
    if (!stateOk()) return -1;
    size_t rl = strlen_new(rule);
    // The limits are checked before a message is built, and the first that fails sets the code: a
    // rule too long wins over a bad name. A length equal to the limit passes.
    if (rl > ZRCOL_MAX_RULE) return _zrCollectionErrno = ZRCOL_RULE_TOO_LONG, -1;
    if (rl == 0) return _zrCollectionErrno = ZRCOL_BAD_RULE, -1;
    if (int c = _zrCollectionCheckName(name)) return _zrCollectionErrno = c, -1;
    if (strlen_new(desc) > ZRCOL_MAX_DESC) return _zrCollectionErrno = ZRCOL_DESC_TOO_LONG, -1;
    _APiMsg msg(ZRCOL_MSG_ADD);
    if (!put(msg, name) || !put(msg, desc) || !put(msg, rule) || !put(msg, force)) return -1;
    // The one request that passes true: if sending or receiving fails, the notification channel is
    // shut down as well.
    return roundTrip(msg, true) ? 0 : -1;
}

int zrCollectionDelete(const char* name, int force) {
    if (!stateOk()) return -1;
    _APiMsg msg(ZRCOL_MSG_DELETE);
    if (!put(msg, name) || !put(msg, force)) return -1;
    return roundTrip(msg) ? 0 : -1;
}

int zrCollectionModify(const char* name, const char* desc, const char* rule) {
    if (!stateOk()) return -1;
    // Only the rule's length is checked here; an empty rule, the name and the description are left
    // to the daemon.
    if (strlen_new(rule) > ZRCOL_MAX_RULE) return _zrCollectionErrno = ZRCOL_RULE_TOO_LONG, -1;
    _APiMsg msg(ZRCOL_MSG_MODIFY);
    if (!put(msg, name) || !put(msg, desc) || !put(msg, rule)) return -1;
    return roundTrip(msg) ? 0 : -1;
}

QZwObjectIdList* zrCollectionResolve(const char* name) {
    if (!stateOk()) return nullptr;
    _APiMsg msg(ZRCOL_MSG_RESOLVE);
    if (!put(msg, name)) return nullptr;
    return idListCall(msg);
}

int zrCollectionGetInfo(const char* name, char** desc, char** rule) {
    if (!stateOk()) return -1;
    _APiMsg msg(ZRCOL_MSG_GETINFO);
    if (!put(msg, name)) return -1;
    if (!roundTrip(msg)) return -1;
    char* d = nullptr;
    char* r = nullptr;
    // Both texts are read before either output is set, so on failure *desc and *rule keep what
    // they held.
    if (msg.getNextParameter(d) < 0 || msg.getNextParameter(r) < 0) {
        delete[] d;
        markLost(false);
        return -1;
    }
    *desc = strdup_new(d);
    *rule = strdup_new(r);
    delete[] d;
    delete[] r;
    return 0;
}

zrCollectionList* zrCollectionListCollections() {
    if (!stateOk()) return nullptr;
    _APiMsg msg(ZRCOL_MSG_LIST);
    return listCall(msg);
}

zrCollectionList* zrCollectionGetAllForObject(QZwObjectId objectId) {
    if (!stateOk()) return nullptr;
    _APiMsg msg(ZRCOL_MSG_GETALLFOROBJECT);
    if (!put(msg, static_cast<unsigned int>(objectId))) return nullptr;
    return listCall(msg);
}

QZwObjectIdList* zrCollectionEvaluate(const char* rule) {
    if (!stateOk()) return nullptr;
    _APiMsg msg(ZRCOL_MSG_EVALUATE);
    if (!put(msg, rule)) return nullptr;
    return idListCall(msg);
}

QZwObjectIdList* zrCollectionUnion(const char* a, const char* b) { return twoNames(ZRCOL_MSG_UNION, a, b); }
QZwObjectIdList* zrCollectionIntersect(const char* a, const char* b) {
    return twoNames(ZRCOL_MSG_INTERSECT, a, b);
}
QZwObjectIdList* zrCollectionListUnion(const char* a, const QZwObjectIdList* l) {
    return nameAndList(ZRCOL_MSG_LISTUNION, a, l);
}
QZwObjectIdList* zrCollectionListIntersect(const char* a, const QZwObjectIdList* l) {
    return nameAndList(ZRCOL_MSG_LISTINTERSECT, a, l);
}

QZwObjectIdList* zrCollectionTestObjects(const char* rule, const QZwObjectIdList* list) {
    if (!stateOk()) return nullptr;
    _APiMsg msg(ZRCOL_MSG_TESTOBJECTS);
    if (!put(msg, rule) || !put(msg, list)) return nullptr;
    return idListCall(msg);
}

long zrCollectionGetTimestamp(const char* name) {
    if (!stateOk()) return -1;
    _APiMsg msg(ZRCOL_MSG_TIMESTAMP);
    if (!put(msg, name)) return -1;
    if (!roundTrip(msg)) return -1;
    long t = 0;
    if (msg.getNextParameter(t) != 0) return markLost(false), -1;
    return t;
}

// ---- callbacks -------------------------------------------------------------------

namespace {
// Runs once the daemon has agreed to the event, and records who is to be called. Each name gets
// its own entry in the event's session, with the same callback and data; zrCollectionRead() looks
// them up there.
int registerCallback(zrCollectionEvent event, const char* const* names, int count, zrCollectionCallback cb,
                     void* data) {
    clientSession* cs = nullptr;
    bool fresh = !csList->GetElement(event, cs);
    if (fresh) {
        cs = new clientSession{event, new cbInfoList};
    }
    int rc = 0;
    for (int i = 0; i < count; ++i) {
        cbInfo* info = new cbInfo{mystring(names[i]), cb, data};
        if (!cs->cbiList->AddElement(info)) {
            // An entry the list refuses still belongs to this function, so it is deleted here. The
            // list's status then tells a name already registered, which leaves the connection up,
            // from other failures.
            delete info;
            if (cs->cbiList->GetStatus() == BBlCol::StatusElementExist()) {
                _zrCollectionErrno = ZRCOL_CB_REGISTERED;
            } else {
                markLost(false);
                // Set after markLost(), which stores ZRCOL_CONNECTION_LOST itself.
                _zrCollectionErrno = ZRCOL_NO_MEMORY;
            }
            rc = -1;
            break;
        }
    }
    // A new session enters csList only with all its names in it. If one is refused, the session
    // and the entries already made go, so with the names A, B, A nothing stays registered.
    if (fresh) {
        if (rc == 0 && csList->AddElement(cs)) return 0;
        cbInfo* cb2 = nullptr;
        while (cs->cbiList->GetFirst(cb2)) {
            cs->cbiList->DeleteElement(cb2->collectionName);
            delete cb2;
        }
        delete cs->cbiList;
        delete cs;
        if (rc == 0) _zrCollectionErrno = ZRCOL_NO_MEMORY;
        return -1;
    }
    return rc;
}

// Matches the exact collection name. Null means no entry of its own, and zrCollectionRead() then
// falls back to the ZRCOL_ALL_COLLECTIONS entry.
cbInfo* findCb(const clientSession* cs, const char* name) {
    cbInfo* cb = nullptr;
    if (cs->cbiList->GetElement(mystring(name), cb)) return cb;
    return nullptr;
}
}  // namespace

int zrCollectionAddCallback(zrCollectionEvent event, zrCollectionCallback callback, void* data) {
    if (!stateOk()) return -1;
    // Events are single bits, one for each call: 4 is taken, 6 is not. The test comes before the
    // request, so a bad event is not sent.
    if (event != 1 && event != 2 && event != 4 && event != 8 && event != 16 && event != 32 && event != 64)
        return _zrCollectionErrno = ZRCOL_BAD_EVENT, -1;
    _APiMsg msg(ZRCOL_MSG_ADDCALLBACK);
    if (!put(msg, static_cast<int>(event))) return -1;
    if (!roundTrip(msg)) return -1;
    const char* all = ZRCOL_ALL_COLLECTIONS;
    return registerCallback(event, &all, 1, callback, data);
}

int zrCollectionAddCollCallback(zrCollectionEvent event, const zrCollectionNameList* names,
                                zrCollectionCallback callback, void* data) {
    if (!stateOk()) return -1;
    if (!names) return _zrCollectionErrno = ZRCOL_BAD_NAME, -1;
    // Events 1 and 64 are left to zrCollectionAddCallback(); zrCollectionRead() looks for event 64
    // under ZRCOL_ALL_COLLECTIONS alone.
    if (event != 2 && event != 4 && event != 8 && event != 16 && event != 32)
        return _zrCollectionErrno = ZRCOL_BAD_EVENT, -1;
    _APiMsg msg(ZRCOL_MSG_ADDCOLLCALLBACK);
    if (!put(msg, static_cast<int>(event)) || !put(msg, names)) return -1;
    if (!roundTrip(msg)) return -1;
    return registerCallback(event, names->names, names->count, callback, data);
}

// Handles one notification and runs its callbacks before returning. Events 1, 2, 4 and 8 carry a
// collection list, 16 and 32 a change list, and 64 stands for a lost connection.
void zrCollectionRead(int) {
    if (!_zrcollinfo || !csList) {
        _zrCollectionErrno = ZRCOL_NOT_INIT;
        return;
    }
    _APiMsg msg;
    int event = -1;
    auto lost = [&]() {
        _zrCollectionErrno = ZRCOL_CONNECTION_LOST;
        _zrcollinfo->isConnected = 0;
        _zrcollinfo->chNot.shutdown();
        event = 64;
    };
    if (_zrcollinfo->chNot.port() < 0) {
        event = 64;
    } else {
        int code = 0;
        if (msg.getResponse(&_zrcollinfo->chNot, &_zrcollinfo->sb) < 0) lost();
        if (msg.getFirstParameter(code) < 0) {
            lost();
            code = _zrCollectionErrno;
        }
        _zrCollectionErrno = code;
        if (code != 0) return;
        // lost() sets event to 64, so an unreadable event goes on to the lookup as a lost
        // connection.
        if (msg.getNextParameter(event) < 0) lost();
    }
    clientSession* cs = nullptr;
    if (!csList->GetElement(event, cs)) return;
    cbInfo* all = findCb(cs, ZRCOL_ALL_COLLECTIONS);
    if (event == 1 || event == 2 || event == 4 || event == 8) {
        zrCollectionList* list = nullptr;
        if (msg.getNextParameter(list) < 0) list = nullptr;
        if (!list) {
            if (all) all->callback(all->callback_data, event, nullptr);
            return;
        }
        // One call for each collection, each with the whole list. For A, B and C with a callback
        // on B and a general one, the calls are general, B, general. cs and all are used again
        // after each call, so a callback must not call zrCollectionDone().
        for (int i = 0; i < list->count; ++i) {
            cbInfo* cb = findCb(cs, list->collections[i].name);
            if (!cb) cb = all;
            if (cb) cb->callback(cb->callback_data, event, list);
        }
        // The list is read by the callbacks during their calls only.
        zrCollectionFreeList(list);
    } else if (event == 16 || event == 32) {
        zrCollectionChangeList* change = nullptr;
        if (msg.getNextParameter(change) < 0) change = nullptr;
        if (!change) {
            if (all) all->callback(all->callback_data, event, nullptr);
            return;
        }
        cbInfo* cb = findCb(cs, change->collection);
        if (!cb) cb = all;
        // The change list goes to its one callback, which releases it.
        if (cb)
            cb->callback(cb->callback_data, event, change);
        else
            zrCollectionFreeChangeList(change);
    } else if (event == 64) {
        // The data argument carries the error code itself, not an address: the callback casts it
        // back to a number and must neither follow nor free it.
        if (all) all->callback(all->callback_data, event, reinterpret_cast<void*>(static_cast<long>(_zrCollectionErrno)));
    }
}

// ---- free calls ------------------------------------------------------------------

void zrCollectionFreeDefn(zrCollectionDefn& d) {
    // The reference forms free what the struct holds but not the struct, so they also serve array
    // elements, as in zrCollectionFreeList(). The pointers are not reset, so each struct goes
    // through once.
    free(d.name);
    free(d.desc);
    free(d.rule);
}
void zrCollectionFreeDefn(zrCollectionDefn* d) {
    // The pointer forms accept null, free the struct too and set the error code to 0 in either
    // case, so read zrCollectionError() first.
    _zrCollectionErrno = 0;
    if (!d) return;
    zrCollectionFreeDefn(*d);
    free(d);
}
void zrCollectionFreeList(zrCollectionList& l) {
    if (l.count > 0 && l.collections)
        for (int i = 0; i < l.count; ++i) zrCollectionFreeDefn(l.collections[i]);
    free(l.collections);
}
void zrCollectionFreeList(zrCollectionList* l) {
    _zrCollectionErrno = 0;
    if (!l) return;
    zrCollectionFreeList(*l);
    free(l);
}
void zrCollectionFreeChangeList(zrCollectionChangeList& c) {
    free(c.collection);
    QZwDbFreeObjectIdList(c.list);
}
void zrCollectionFreeChangeList(zrCollectionChangeList* c) {
    _zrCollectionErrno = 0;
    if (!c) return;
    zrCollectionFreeChangeList(*c);
    free(c);
}
// The array may be null whatever the count; the names and the array must come from malloc(), since
// free() releases them.
void zrCollectionFreeNameList(zrCollectionNameList& n) {
    if (n.names)
        for (int i = 0; i < n.count; ++i) free(n.names[i]);
    free(n.names);
}
void zrCollectionFreeNameList(zrCollectionNameList* n) {
    _zrCollectionErrno = 0;
    if (!n) return;
    zrCollectionFreeNameList(*n);
    free(n);
}
