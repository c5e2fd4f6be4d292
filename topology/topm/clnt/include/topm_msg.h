// The topology daemon's messages: every request a client sends to qztopmd and
// every reply it gets, as classes that write themselves onto a line and read
// themselves back. Both ends use the same classes.
//
// On the line after the type word (written by _message): words are 32-bit
// integers in the host's byte order (the stations of one installation share
// one architecture); a text is a length word (-1 for none) and the bytes
// without terminator; a record is the length of its XDR encoding (-1: none)
// and those bytes; a node travels with its interface count 0, then "1 +
// interface record" per interface and a closing 0; a list is one "1 + record
// tree" per record and a closing 0.
//
// Untrusted input: a text or record length below -1 or above the length
// limit (topmMaxLength, default 1 MiB, settable with TOPM_MAX_LENGTH) is a
// read failure with nothing allocated, as are counted bytes above 30, a list
// word other than 0 or 1, and an interface entry that is no interface record.
//
// Ownership: what a sender hands in (texts, records, lists) is borrowed. What
// a receiver read belongs to the message until the caller takes it with a
// take...() call; whatever is not taken is freed with the message.
#pragma once

#include "topo_handle.h"
#include "topo_records.h"

#include <stdint.h>

#include <string>
#include <vector>

#include "qzwmsgchannel.h"

// ---- the two ends of a byte stream ------------------------------------------------------------

// Where a message writes. put: 0, or -1 on failure. end: the message is
// whole (a line flushes its frame); 0 or -1.
class TopmOut {
public:
    virtual ~TopmOut() = default;
    virtual int put(const void* bytes, int n) = 0;
    virtual int end() = 0;
};

// Where a message reads from. get: 0 with exactly n bytes, -1 otherwise.
class TopmIn {
public:
    virtual ~TopmIn() = default;
    virtual int get(void* bytes, int n) = 0;
};

class TopmLineOut : public TopmOut {
public:
    explicit TopmLineOut(_phoneline* l) : line(l) {}
    int put(const void* bytes, int n) override;
    int end() override;

private:
    _phoneline* line;
};

class TopmLineIn : public TopmIn {
public:
    explicit TopmLineIn(_phoneline* l) : line(l) {}
    int get(void* bytes, int n) override;

private:
    _phoneline* line;
};

// Collects the bytes of messages (the daemon's replies, goldens).
class TopmBufferOut : public TopmOut {
public:
    int put(const void* bytes, int n) override;
    int end() override {
        ++ends;
        return 0;
    }
    std::string bytes;
    int ends = 0;
};

// Reads from bytes already received. A read past the end fails and sets
// `exhausted`, so that a framing pass can tell "not yet whole" from "wrong".
class TopmBufferIn : public TopmIn {
public:
    TopmBufferIn(const char* b, size_t n) : data(b), size(n) {}
    int get(void* bytes, int n) override;
    size_t used() const { return pos; }
    bool exhausted = false;

private:
    const char* data;
    size_t size;
    size_t pos = 0;
};

// ---- limits ---------------------------------------------------------------------------------------

// The longest text or record a reader accepts (bytes).
int topmMaxLength();
void topmSetMaxLength(int bytes);

enum { TOPM_MAX_LLA = 30, TOPM_PROTOCOL_VERSION = 2 };

// ---- values on the line -----------------------------------------------------------------------------

int sendWord(TopmOut& out, int32_t w);
int receiveWord(TopmIn& in, int32_t* w);
int sendString(TopmOut& out, const char* text);
int receiveString(TopmIn& in, char** text);
int sendCountedBytes(TopmOut& out, const Octet* bytes, int length);
int receiveCountedBytes(TopmIn& in, Octet* buffer, int* length);
int sendClientId(TopmOut& out, const uint32_t id[2]);
int receiveClientId(TopmIn& in, uint32_t id[2]);
// 0; -2 when the record could not be encoded (length -1 went out); -1 on a
// line failure.
int sendRecord(TopmOut& out, Obj record);
// 0 with a record; -2 for an absent one (length -1); -1 on failure.
int receiveRecord(TopmIn& in, Obj* record);
// As sendRecord; `sent` (may be null) gets the interfaces that went out whole.
int sendRecordTree(TopmOut& out, Obj record, std::vector<IfInfo>* sent = nullptr);
int receiveRecordTree(TopmIn& in, Obj* record);
// A null record writes the ending 0.
int sendListEntry(TopmOut& out, Obj record);
// 1 for an entry (record null when it arrived absent), 0 at the end, -1.
int receiveListEntry(TopmIn& in, Obj* record);
int sendRecordList(TopmOut& out, Wrapper list);
int sendRecordTable(TopmOut& out, TopoObjList table);
int receiveRecordList(TopmIn& in, Wrapper* list);

// The same on a line.
int sendString(_phoneline* line, const char* text);
int receiveString(_phoneline* line, char** text);
int sendCountedBytes(_phoneline* line, const Octet* bytes, int length);
int receiveCountedBytes(_phoneline* line, Octet* buffer, int* length);
int sendClientId(_phoneline* line, const uint32_t id[2]);
int receiveClientId(_phoneline* line, uint32_t id[2]);
int sendRecord(_phoneline* line, Obj record);
int receiveRecord(_phoneline* line, Obj* record);
int sendRecordTree(_phoneline* line, Obj record);
int receiveRecordTree(_phoneline* line, Obj* record);
int sendListEntry(_phoneline* line, Obj record);
int receiveListEntry(_phoneline* line, Obj* record);
int sendRecordList(_phoneline* line, Wrapper list);
int sendRecordTable(_phoneline* line, TopoObjList table);
int receiveRecordList(_phoneline* line, Wrapper* list);

extern "C" int sendTopoObjListEntry(Obj record, void* line);

// ---- type numbers ------------------------------------------------------------------------------------

enum TopmMsgType {
    TOPM_NULL = 1,
    TOPM_RESP = 2,
    TOPM_OBJ_RESP = 3,
    TOPM_OBJLIST_RESP = 4,
    TOPM_OPEN_REQUEST = 5,
    TOPM_OPEN_RESP = 6,
    TOPM_CLOSE = 7,
    TOPM_GET_OBJ = 9,
    TOPM_UPDATE_OBJ = 14,
    TOPM_LIST_ALL_OBJS = 18,
    TOPM_LIST_CHANGED = 19,
    TOPM_GET_NET_BY_ADDR = 21,
    TOPM_GET_NODE_BY_ADDR = 22,
    TOPM_GET_NODE_BY_LLA = 23,
    TOPM_GET_NET_BY_ID = 24,
    TOPM_GET_SEG_BY_ID = 25,
    TOPM_GET_NEXT_SEG_ID = 27,
    TOPM_INT_RESP = 28,
    TOPM_GET_NODE_BY_ID = 29,
    TOPM_GET_NET_MASK = 32,
    TOPM_LIST_NODES_IN_NET = 35,
    TOPM_LIST_NODES_IN_SEG = 36,
    TOPM_LIST_SEGS_IN_NET = 37,
    TOPM_LIST_CHANGED_OBJS = 38,
    TOPM_GET_OBJECT_BY_ID = 39,
};

struct clntPriv_struct;

// ---- the classes ------------------------------------------------------------------------------------

// What every message of this protocol shares: the line operations go through
// the byte ends, so the daemon (which reads from a buffer) and the goldens use
// the very same code.
class topmMessage : public _message {
public:
    explicit topmMessage(int type) : _message(type) {}
    int send(_phoneline* line) override;
    int receive(_phoneline* line) override;
    // The whole message with its type word, as it travels; 0 or -1.
    int encode(TopmOut& out);
    // The fields after the type word (the caller has read the type).
    virtual int readFields(TopmIn& in) = 0;
    virtual int writeFields(TopmOut& out) = 0;

protected:
    // False when the message cannot be sent at all (nothing is written).
    virtual bool ready() { return true; }
};

class callMessage : public topmMessage {
public:
    explicit callMessage(int type, const clntPriv_struct* priv = nullptr);
    void setClientId(uint32_t a, uint32_t b) {
        clientId[0] = a;
        clientId[1] = b;
    }
    const uint32_t* getClientId() const { return clientId; }
    int readFields(TopmIn& in) override;
    int writeFields(TopmOut& out) override;

private:
    uint32_t clientId[2] = {0, 0};
};

class closeMessage : public callMessage {
public:
    closeMessage() : callMessage(TOPM_CLOSE) {}
    explicit closeMessage(const clntPriv_struct* p) : callMessage(TOPM_CLOSE, p) {}
};

class getNetMaskMessage : public callMessage {
public:
    getNetMaskMessage() : callMessage(TOPM_GET_NET_MASK) {}
    getNetMaskMessage(const clntPriv_struct* p, ipAddr_t a, uint32_t w)
        : callMessage(TOPM_GET_NET_MASK, p), addr(a), word(w) {}
    ipAddr_t getAddr() const { return addr; }
    uint32_t getWord() const { return word; }
    int readFields(TopmIn& in) override;
    int writeFields(TopmOut& out) override;

private:
    ipAddr_t addr = 0;
    uint32_t word = 0;
};

class objActionMessage : public callMessage {
public:
    objActionMessage(int type, const clntPriv_struct* p, const char* n, int k)
        : callMessage(type, p), name(n), kind(k) {}
    ~objActionMessage() override;
    void setName(const char* n) { name = n; }
    void setKind(int k) { kind = k; }
    const char* getName() const { return name; }
    int getKind() const { return kind; }
    int readFields(TopmIn& in) override;
    int writeFields(TopmOut& out) override;

private:
    const char* name;
    char* received = nullptr;
    int kind;
};

class getObjMessage : public objActionMessage {
public:
    getObjMessage() : objActionMessage(TOPM_GET_OBJ, nullptr, nullptr, 0) {}
    getObjMessage(const clntPriv_struct* p, const char* n, int k) : objActionMessage(TOPM_GET_OBJ, p, n, k) {}
};

class listAllObjsMessage : public objActionMessage {
public:
    listAllObjsMessage() : objActionMessage(TOPM_LIST_ALL_OBJS, nullptr, nullptr, 0) {}
    listAllObjsMessage(const clntPriv_struct* p, int k) : objActionMessage(TOPM_LIST_ALL_OBJS, p, nullptr, k) {}
};

// One word after the client identifier: the id of getListByIDMessage and
// getObjByIDMessage, the address of getObjByAddrMessage, the word of
// listChangedMessage, the network id of getNextSegIDMessage.
class oneWordMessage : public callMessage {
public:
    oneWordMessage(int type, const clntPriv_struct* p, uint32_t w) : callMessage(type, p), word(w) {}
    uint32_t getWord() const { return word; }
    void setWord(uint32_t w) { word = w; }
    int readFields(TopmIn& in) override;
    int writeFields(TopmOut& out) override;

private:
    uint32_t word;
};

class getListByIDMessage : public oneWordMessage {
public:
    using oneWordMessage::oneWordMessage;
    TopoObjectId getId() const { return getWord(); }
};
class listNodesInNetMessage : public getListByIDMessage {
public:
    listNodesInNetMessage(const clntPriv_struct* p = nullptr, TopoObjectId id = 0)
        : getListByIDMessage(TOPM_LIST_NODES_IN_NET, p, id) {}
};
class listNodesInSegMessage : public getListByIDMessage {
public:
    listNodesInSegMessage(const clntPriv_struct* p = nullptr, TopoObjectId id = 0)
        : getListByIDMessage(TOPM_LIST_NODES_IN_SEG, p, id) {}
};
class listSegsInNetMessage : public getListByIDMessage {
public:
    listSegsInNetMessage(const clntPriv_struct* p = nullptr, TopoObjectId id = 0)
        : getListByIDMessage(TOPM_LIST_SEGS_IN_NET, p, id) {}
};

class listChangedMessage : public oneWordMessage {
public:
    listChangedMessage(const clntPriv_struct* p = nullptr, uint32_t w = 0)
        : oneWordMessage(TOPM_LIST_CHANGED, p, w) {}
};

class listChangedObjsMessage : public callMessage {
public:
    listChangedObjsMessage(const clntPriv_struct* p = nullptr, uint32_t a = 0, uint32_t b = 0)
        : callMessage(TOPM_LIST_CHANGED_OBJS, p), word1(a), word2(b) {}
    uint32_t getWord1() const { return word1; }
    uint32_t getWord2() const { return word2; }
    int readFields(TopmIn& in) override;
    int writeFields(TopmOut& out) override;

private:
    uint32_t word1, word2;
};

class getObjByAddrMessage : public oneWordMessage {
public:
    using oneWordMessage::oneWordMessage;
    ipAddr_t getAddr() const { return getWord(); }
    void setAddr(ipAddr_t a) { setWord(a); }
};
class getNetByAddrMessage : public getObjByAddrMessage {
public:
    getNetByAddrMessage(const clntPriv_struct* p = nullptr, ipAddr_t a = 0)
        : getObjByAddrMessage(TOPM_GET_NET_BY_ADDR, p, a) {}
};
class getNodeByAddrMessage : public getObjByAddrMessage {
public:
    getNodeByAddrMessage(const clntPriv_struct* p = nullptr, ipAddr_t a = 0)
        : getObjByAddrMessage(TOPM_GET_NODE_BY_ADDR, p, a) {}
};

class getObjByIDMessage : public oneWordMessage {
public:
    using oneWordMessage::oneWordMessage;
    TopoObjectId getId() const { return getWord(); }
};
class getNetByIDMessage : public getObjByIDMessage {
public:
    getNetByIDMessage(const clntPriv_struct* p = nullptr, TopoObjectId id = 0)
        : getObjByIDMessage(TOPM_GET_NET_BY_ID, p, id) {}
};
class getSegByIDMessage : public getObjByIDMessage {
public:
    getSegByIDMessage(const clntPriv_struct* p = nullptr, TopoObjectId id = 0)
        : getObjByIDMessage(TOPM_GET_SEG_BY_ID, p, id) {}
};
class getNodeByIDMessage : public getObjByIDMessage {
public:
    getNodeByIDMessage(const clntPriv_struct* p = nullptr, TopoObjectId id = 0, int byIf = 0)
        : getObjByIDMessage(TOPM_GET_NODE_BY_ID, p, id), byInterface(byIf) {}
    int getByInterface() const { return byInterface; }
    int readFields(TopmIn& in) override;
    int writeFields(TopmOut& out) override;

private:
    int byInterface;
};

class getNextSegIDMessage : public oneWordMessage {
public:
    getNextSegIDMessage(const clntPriv_struct* p = nullptr, TopoObjectId netId = 0)
        : oneWordMessage(TOPM_GET_NEXT_SEG_ID, p, netId) {}
    TopoObjectId getNetId() const { return getWord(); }
    void setNetId(TopoObjectId id) { setWord(id); }
};

class getNodeByLLAMessage : public callMessage {
public:
    getNodeByLLAMessage() : callMessage(TOPM_GET_NODE_BY_LLA) {}
    getNodeByLLAMessage(const clntPriv_struct* p, const Octet* lla, int len) : callMessage(TOPM_GET_NODE_BY_LLA, p) {
        setLLA(lla, len);
    }
    // At most 30 bytes are kept.
    void setLLA(const Octet* lla, int len);
    // Copies the bytes out; their length.
    int getLLA(Octet* out) const;
    int readFields(TopmIn& in) override;
    int writeFields(TopmOut& out) override;

private:
    Octet bytes[TOPM_MAX_LLA] = {};
    int length = 0;
};

class getObjectByIDMessage : public callMessage {
public:
    getObjectByIDMessage() : callMessage(TOPM_GET_OBJECT_BY_ID), id(0), kind(TOPO_ANY) {}
    getObjectByIDMessage(const clntPriv_struct* p, TopoObjectId i, int k)
        : callMessage(TOPM_GET_OBJECT_BY_ID, p), id(i), kind(k) {}
    TopoObjectId getId() const { return id; }
    int getKind() const { return kind; }
    int readFields(TopmIn& in) override;
    int writeFields(TopmOut& out) override;

private:
    TopoObjectId id;
    int kind;
};

class objSendMessage : public callMessage {
public:
    objSendMessage(int type, const clntPriv_struct* p, Obj r) : callMessage(type, p), record(r) {}
    ~objSendMessage() override;
    void setRecord(Obj r) { record = r; }
    Obj getRecord() const { return record; }
    Obj takeRecord();
    int getSendStatus() const { return sendStatus; }
    int readFields(TopmIn& in) override;
    int writeFields(TopmOut& out) override;

protected:
    bool ready() override;
    Obj record;
    Obj received = nullptr;
    int sendStatus = 0;
    std::vector<IfInfo> sentIfs;   // interfaces that went out whole
};

class updateObjMessage : public objSendMessage {
public:
    updateObjMessage() : objSendMessage(TOPM_UPDATE_OBJ, nullptr, nullptr) {}
    updateObjMessage(const clntPriv_struct* p, Obj r) : objSendMessage(TOPM_UPDATE_OBJ, p, r) {}
    int readFields(TopmIn& in) override;
    int writeFields(TopmOut& out) override;
};

class respMessage : public topmMessage {
public:
    respMessage() : topmMessage(TOPM_RESP) {}
    explicit respMessage(int type) : topmMessage(type) {}
    void setErrStat(int32_t stat, int32_t err) {
        errStat = stat;
        errNo = err;
    }
    int32_t getErrStat() const { return errStat; }
    int32_t getErrno() const { return errNo; }
    int readFields(TopmIn& in) override;
    int writeFields(TopmOut& out) override;

protected:
    int32_t errStat = 0;
    int32_t errNo = 0;
};

class intRespMessage : public respMessage {
public:
    intRespMessage() : respMessage(TOPM_INT_RESP) {}
    void setValue(int32_t v) { value = v; }
    int32_t getValue() const { return value; }
    int readFields(TopmIn& in) override;
    int writeFields(TopmOut& out) override;

private:
    int32_t value = 0;
};

class objRespMessage : public respMessage {
public:
    objRespMessage() : respMessage(TOPM_OBJ_RESP) {}
    ~objRespMessage() override;
    void setRecord(Obj r) { record = r; }
    Obj getRecord() const { return received ? received : record; }
    Obj takeRecord();
    int readFields(TopmIn& in) override;
    int writeFields(TopmOut& out) override;

protected:
    bool ready() override;

private:
    Obj record = nullptr;
    Obj received = nullptr;
};

class objListRespMessage : public respMessage {
public:
    objListRespMessage() : respMessage(TOPM_OBJLIST_RESP) {}
    ~objListRespMessage() override;
    void setList(Wrapper l) { list = l; }
    void setTable(TopoObjList t) { table = t; }
    Wrapper getList() const { return received ? received : list; }
    Wrapper takeList();
    int readFields(TopmIn& in) override;
    int writeFields(TopmOut& out) override;

private:
    Wrapper list = nullptr;
    TopoObjList table = nullptr;
    Wrapper received = nullptr;
};

class openRespMessage : public respMessage {
public:
    openRespMessage() : respMessage(TOPM_OPEN_RESP) {}
    ~openRespMessage() override;
    void setClientId(uint32_t a, uint32_t b) {
        clientId[0] = a;
        clientId[1] = b;
    }
    const uint32_t* getClientId() const { return clientId; }
    void setDbName(const char* n) { dbname = n; }
    const char* getDbName() const { return received ? received : dbname; }
    int readFields(TopmIn& in) override;
    int writeFields(TopmOut& out) override;

private:
    uint32_t clientId[2] = {0, 0};
    const char* dbname = nullptr;
    char* received = nullptr;
};

class nullMessage : public topmMessage {
public:
    nullMessage() : topmMessage(TOPM_NULL) {}
    int readFields(TopmIn&) override { return 0; }
    int writeFields(TopmOut&) override { return 0; }
};

class openRequestMessage : public topmMessage {
public:
    openRequestMessage() : topmMessage(TOPM_OPEN_REQUEST) {}
    // Keeps a copy of the name (none for null).
    explicit openRequestMessage(const char* name, int version = TOPM_PROTOCOL_VERSION);
    ~openRequestMessage() override;
    const char* getDbName() const { return dbname; }
    int getVersion() const { return version; }
    int readFields(TopmIn& in) override;
    int writeFields(TopmOut& out) override;

private:
    char* dbname = nullptr;
    int version = 0;
};

// An empty request of a type the daemon reads (its constructor for the
// receiving end), or null for a type no client sends.
topmMessage* topmNewRequest(int type);

// Reads one whole request from bytes received: 1 with the message (type
// word included) and the bytes it took, 0 when the bytes end before the
// message does, -1 when they are no request (unknown type, bad length, a
// record that does not decode).
int topmReadRequest(const char* bytes, size_t n, topmMessage** msg, size_t* used);
