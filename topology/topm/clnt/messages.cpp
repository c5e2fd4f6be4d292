// The message classes of the topology daemon: each writes its fields after
// its base's and reads them back in the same order.
#include "topm_msg.h"

#include "topm_clnt.h"
#include "topo_lists.h"
#include "topo_log.h"

#include <arpa/inet.h>
#include <stdlib.h>
#include <string.h>

// ---- the shared part -------------------------------------------------------------------------------

int topmMessage::send(_phoneline* line) {
    if (!ready()) return -1;
    if (_message::send(line) < 0) return -1;
    TopmLineOut out(line);
    if (writeFields(out) < 0) return -1;
    return out.end();
}

int topmMessage::receive(_phoneline* line) {
    if (_message::receive(line) < 0) return -1;
    TopmLineIn in(line);
    return readFields(in) < 0 ? -1 : 0;
}

int topmMessage::encode(TopmOut& out) {
    if (!ready()) return -1;
    uint32_t type = htonl(static_cast<uint32_t>(getMessageType()));
    if (out.put(&type, 4) < 0 || writeFields(out) < 0) return -1;
    return out.end();
}

// ---- requests --------------------------------------------------------------------------------------

callMessage::callMessage(int type, const clntPriv_struct* priv) : topmMessage(type) {
    if (priv) {
        clientId[0] = priv->clientId[0];
        clientId[1] = priv->clientId[1];
    }
}

int callMessage::readFields(TopmIn& in) { return receiveClientId(in, clientId); }
int callMessage::writeFields(TopmOut& out) { return sendClientId(out, clientId); }

int getNetMaskMessage::readFields(TopmIn& in) {
    int32_t a = 0, w = 0;
    if (callMessage::readFields(in) < 0 || receiveWord(in, &a) < 0 || receiveWord(in, &w) < 0) return -1;
    addr = static_cast<ipAddr_t>(a);
    word = static_cast<uint32_t>(w);
    return 0;
}

int getNetMaskMessage::writeFields(TopmOut& out) {
    if (callMessage::writeFields(out) < 0) return -1;
    return sendWord(out, static_cast<int32_t>(addr)) < 0 ? -1 : sendWord(out, static_cast<int32_t>(word));
}

objActionMessage::~objActionMessage() { free(received); }

int objActionMessage::readFields(TopmIn& in) {
    free(received);
    received = nullptr;
    name = nullptr;
    int32_t k = 0;
    if (callMessage::readFields(in) < 0 || receiveString(in, &received) < 0) return -1;
    name = received;
    if (receiveWord(in, &k) < 0) return -1;
    kind = k;
    return 0;
}

int objActionMessage::writeFields(TopmOut& out) {
    if (callMessage::writeFields(out) < 0 || sendString(out, name) < 0) return -1;
    return sendWord(out, kind);
}

int oneWordMessage::readFields(TopmIn& in) {
    int32_t w = 0;
    if (callMessage::readFields(in) < 0 || receiveWord(in, &w) < 0) return -1;
    word = static_cast<uint32_t>(w);
    return 0;
}

int oneWordMessage::writeFields(TopmOut& out) {
    return callMessage::writeFields(out) < 0 ? -1 : sendWord(out, static_cast<int32_t>(word));
}

int listChangedObjsMessage::readFields(TopmIn& in) {
    int32_t a = 0, b = 0;
    if (callMessage::readFields(in) < 0 || receiveWord(in, &a) < 0 || receiveWord(in, &b) < 0) return -1;
    word1 = static_cast<uint32_t>(a);
    word2 = static_cast<uint32_t>(b);
    return 0;
}

int listChangedObjsMessage::writeFields(TopmOut& out) {
    if (callMessage::writeFields(out) < 0) return -1;
    return sendWord(out, static_cast<int32_t>(word1)) < 0 ? -1 : sendWord(out, static_cast<int32_t>(word2));
}

int getNodeByIDMessage::readFields(TopmIn& in) {
    int32_t b = 0;
    if (getObjByIDMessage::readFields(in) < 0 || receiveWord(in, &b) < 0) return -1;
    byInterface = b;
    return 0;
}

int getNodeByIDMessage::writeFields(TopmOut& out) {
    return getObjByIDMessage::writeFields(out) < 0 ? -1 : sendWord(out, byInterface);
}

void getNodeByLLAMessage::setLLA(const Octet* lla, int len) {
    if (len < 0 || !lla) len = 0;
    if (len > TOPM_MAX_LLA) len = TOPM_MAX_LLA;
    if (len > 0) memcpy(bytes, lla, static_cast<size_t>(len));
    length = len;
}

int getNodeByLLAMessage::getLLA(Octet* out) const {
    if (out && length > 0) memcpy(out, bytes, static_cast<size_t>(length));
    return length;
}

int getNodeByLLAMessage::readFields(TopmIn& in) {
    if (callMessage::readFields(in) < 0) return -1;
    return receiveCountedBytes(in, bytes, &length);
}

int getNodeByLLAMessage::writeFields(TopmOut& out) {
    return callMessage::writeFields(out) < 0 ? -1 : sendCountedBytes(out, bytes, length);
}

int getObjectByIDMessage::readFields(TopmIn& in) {
    int32_t i = 0, k = 0;
    if (callMessage::readFields(in) < 0 || receiveWord(in, &i) < 0 || receiveWord(in, &k) < 0) return -1;
    id = static_cast<TopoObjectId>(i);
    kind = k;
    return 0;
}

int getObjectByIDMessage::writeFields(TopmOut& out) {
    if (callMessage::writeFields(out) < 0) return -1;
    return sendWord(out, static_cast<int32_t>(id)) < 0 ? -1 : sendWord(out, kind);
}

// ---- records sent by the client -------------------------------------------------------------------------

objSendMessage::~objSendMessage() {
    if (received) freeObject(received);
}

Obj objSendMessage::takeRecord() {
    Obj r = received;
    received = nullptr;
    if (record == r) record = nullptr;
    return r;
}

bool objSendMessage::ready() {
    if (record) return true;
    topoSetError(nullptr, TOPO_E_NULLPTR, 0);
    return false;
}

int objSendMessage::writeFields(TopmOut& out) {
    sentIfs.clear();
    if (callMessage::writeFields(out) < 0) return -1;
    int r = sendRecordTree(out, record, &sentIfs);
    if (r == -1) return -1;
    sendStatus = r == -2 ? TOPO_E_XDR : 0;
    return 0;
}

int objSendMessage::readFields(TopmIn& in) {
    if (received) freeObject(received);
    received = nullptr;
    record = nullptr;
    if (callMessage::readFields(in) < 0) return -1;
    int r = receiveRecordTree(in, &received);
    if (r == -1) return -1;
    sendStatus = r == -2 ? TOPO_E_XDR : 0;
    record = received;
    return 0;
}

int updateObjMessage::writeFields(TopmOut& out) {
    if (objSendMessage::writeFields(out) < 0) return -1;
    if (sendStatus != 0) return 0;
    if (sendWord(out, static_cast<int32_t>(record->obj_mflags)) < 0 ||
        sendWord(out, static_cast<int32_t>(record->obj_mflags2)) < 0)
        return -1;
    for (IfInfo p : sentIfs)
        if (sendWord(out, static_cast<int32_t>(p->if_obj.obj_mflags)) < 0 ||
            sendWord(out, static_cast<int32_t>(p->if_obj.obj_mflags2)) < 0)
            return -1;
    return 0;
}

int updateObjMessage::readFields(TopmIn& in) {
    if (objSendMessage::readFields(in) < 0) return -1;
    if (sendStatus != 0) return 0;
    auto pair = [&in](Obj o) {
        int32_t a = 0, b = 0;
        if (receiveWord(in, &a) < 0 || receiveWord(in, &b) < 0) return false;
        o->obj_mflags = static_cast<flag_t>(a);
        o->obj_mflags2 = static_cast<flag_t>(b);
        return true;
    };
    if (!pair(received)) return -1;
    if (received->obj_ttype == TOPO_NODE)
        for (IfInfo p = reinterpret_cast<NodeInfo>(received)->node_ifs; p; p = p->if_next)
            if (!pair(&p->if_obj)) return -1;
    return 0;
}

// ---- replies ------------------------------------------------------------------------------------------------

int respMessage::readFields(TopmIn& in) {
    return receiveWord(in, &errStat) < 0 || receiveWord(in, &errNo) < 0 ? -1 : 0;
}

int respMessage::writeFields(TopmOut& out) {
    return sendWord(out, errStat) < 0 || sendWord(out, errNo) < 0 ? -1 : 0;
}

int intRespMessage::readFields(TopmIn& in) {
    if (respMessage::readFields(in) < 0) return -1;
    return errStat != 0 ? 0 : receiveWord(in, &value);
}

int intRespMessage::writeFields(TopmOut& out) {
    if (respMessage::writeFields(out) < 0) return -1;
    return errStat != 0 ? 0 : sendWord(out, value);
}

objRespMessage::~objRespMessage() {
    if (received) freeObject(received);
}

Obj objRespMessage::takeRecord() {
    Obj r = received;
    received = nullptr;
    return r;
}

bool objRespMessage::ready() {
    if (errStat != 0 || record) return true;
    topoSetError(nullptr, TOPO_E_NULLPTR, 0);
    return false;
}

int objRespMessage::writeFields(TopmOut& out) {
    if (respMessage::writeFields(out) < 0) return -1;
    if (errStat != 0) return 0;
    int r = sendRecordTree(out, record);
    if (r == -1) return -1;
    if (r == -2) setErrStat(TOPO_E_XDR, 0);
    return 0;
}

int objRespMessage::readFields(TopmIn& in) {
    if (received) freeObject(received);
    received = nullptr;
    if (respMessage::readFields(in) < 0) return -1;
    if (errStat != 0) return 0;
    int r = receiveRecordTree(in, &received);
    if (r == -1) return -1;
    if (r == -2) setErrStat(TOPO_E_XDR, 0);
    return 0;
}

objListRespMessage::~objListRespMessage() {
    if (received) wrapperListFreeAll(received);
}

Wrapper objListRespMessage::takeList() {
    Wrapper l = received;
    received = nullptr;
    return l;
}

int objListRespMessage::writeFields(TopmOut& out) {
    if (respMessage::writeFields(out) < 0) return -1;
    if (errStat != 0) return 0;
    if (list || !table) return sendRecordList(out, list);
    return sendRecordTable(out, table);
}

int objListRespMessage::readFields(TopmIn& in) {
    if (received) wrapperListFreeAll(received);
    received = nullptr;
    if (respMessage::readFields(in) < 0) return -1;
    if (errStat != 0) return 0;
    return receiveRecordList(in, &received);
}

openRespMessage::~openRespMessage() { free(received); }

int openRespMessage::readFields(TopmIn& in) {
    free(received);
    received = nullptr;
    if (respMessage::readFields(in) < 0) return -1;
    if (errStat != 0) return 0;
    if (receiveClientId(in, clientId) < 0) return -1;
    return receiveString(in, &received);
}

int openRespMessage::writeFields(TopmOut& out) {
    if (respMessage::writeFields(out) < 0) return -1;
    if (errStat != 0) return 0;
    return sendClientId(out, clientId) < 0 ? -1 : sendString(out, dbname);
}

openRequestMessage::openRequestMessage(const char* name, int v) : topmMessage(TOPM_OPEN_REQUEST), version(v) {
    if (name) {
        dbname = strdup(name);
        if (!dbname) topmOutOfMemory(nullptr);
    }
}

openRequestMessage::~openRequestMessage() { free(dbname); }

int openRequestMessage::readFields(TopmIn& in) {
    free(dbname);
    dbname = nullptr;
    int32_t v = 0;
    if (receiveString(in, &dbname) < 0 || receiveWord(in, &v) < 0) return -1;
    version = v;
    return 0;
}

int openRequestMessage::writeFields(TopmOut& out) {
    return sendString(out, dbname) < 0 ? -1 : sendWord(out, version);
}

// ---- the daemon's reading end ------------------------------------------------------------------------------

topmMessage* topmNewRequest(int type) {
    switch (type) {
    case TOPM_NULL: return new nullMessage();
    case TOPM_OPEN_REQUEST: return new openRequestMessage();
    case TOPM_CLOSE: return new closeMessage();
    case TOPM_GET_OBJ: return new getObjMessage();
    case TOPM_UPDATE_OBJ: return new updateObjMessage();
    case TOPM_LIST_ALL_OBJS: return new listAllObjsMessage();
    case TOPM_LIST_CHANGED: return new listChangedMessage();
    case TOPM_GET_NET_BY_ADDR: return new getNetByAddrMessage();
    case TOPM_GET_NODE_BY_ADDR: return new getNodeByAddrMessage();
    case TOPM_GET_NODE_BY_LLA: return new getNodeByLLAMessage();
    case TOPM_GET_NET_BY_ID: return new getNetByIDMessage();
    case TOPM_GET_SEG_BY_ID: return new getSegByIDMessage();
    case TOPM_GET_NEXT_SEG_ID: return new getNextSegIDMessage();
    case TOPM_GET_NODE_BY_ID: return new getNodeByIDMessage();
    case TOPM_GET_NET_MASK: return new getNetMaskMessage();
    case TOPM_LIST_NODES_IN_NET: return new listNodesInNetMessage();
    case TOPM_LIST_NODES_IN_SEG: return new listNodesInSegMessage();
    case TOPM_LIST_SEGS_IN_NET: return new listSegsInNetMessage();
    case TOPM_LIST_CHANGED_OBJS: return new listChangedObjsMessage();
    case TOPM_GET_OBJECT_BY_ID: return new getObjectByIDMessage();
    default: return nullptr;
    }
}

int topmReadRequest(const char* bytes, size_t n, topmMessage** msg, size_t* used) {
    *msg = nullptr;
    *used = 0;
    if (n < 4) return 0;
    uint32_t type = 0;
    memcpy(&type, bytes, 4);
    topmMessage* m = topmNewRequest(static_cast<int>(ntohl(type)));
    if (!m) return -1;
    TopmBufferIn in(bytes + 4, n - 4);
    if (m->readFields(in) < 0) {
        delete m;
        return in.exhausted ? 0 : -1;
    }
    *msg = m;
    *used = in.used() + 4;
    return 1;
}
