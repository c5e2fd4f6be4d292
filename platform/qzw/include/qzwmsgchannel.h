// Message channels: typed messages of typed parameters between the station's
// daemons and clients, over UNIX-domain or TCP stream sockets.
//
// Wire form. A channel always runs its line in buffered (framed) mode. Every
// message starts with a header of seven 32-bit words in network byte order:
//
//   magic 'QZWM' | channel-level type | kind | message type | sender pid |
//   parameter count | body length
//
// `kind` tells plain headers (0), requests and replies (1) and events (2)
// apart, because event kinds reuse request numbers. The body holds the
// parameters one after the other, each as type, length (both 32-bit network
// order) and that many bytes in XDR: ints as XDR int, longs as XDR hyper
// (64 bits whatever the sender's long), texts as an XDR bool "present" then
// an XDR string, records by the filters of qzwrecords.h.
//
// Untrusted input. A body is limited to QZW_MSG_MAX_BODY bytes. A header with
// a wrong magic, kind or size, a parameter whose length runs past the body, an
// unknown type, a count that does not match, a record that does not decode or
// a body with bytes left over makes `receive` fail: it returns -1 and the
// channel is shut down (the stream can no longer be trusted to be in step).
// Nothing is read or written outside what was received.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "qzwparm.h"
#include "qzwapirecords.h"
#include "qzwrecords.h"
#include "zrotphone.h"

enum {
    QZW_MSG_MAGIC = 0x515A574D,         // "QZWM"
    QZW_MSG_HEADER_SIZE = 28,
    QZW_MSG_MAX_BODY = 8 * 1024 * 1024  // bytes of parameters in one message
};

enum QZwMsgKind { QZW_KIND_PLAIN = 0, QZW_KIND_REQUEST = 1, QZW_KIND_EVENT = 2 };

// The channel-level type that the station's typed messages carry.
enum { QZW_CHANNEL_TYPE_APIMSG = 0x47000 };

// The port of a TCP service in network byte order: the services entry's port
// when the entry exists, else the built-in default (a plain number such as
// 1664) converted. Callers pass the result unchanged to call and advertise.
int QZwGetServicePort(const char* service, int defaultPort);

class _MsgChannel;
class _Switchboard;
class _APiMsg;

// ---- channels ------------------------------------------------------------------

class _MsgChannel {
public:
    // Takes the line over (may be null: an unconnected channel).
    explicit _MsgChannel(_phoneline* line = nullptr);
    virtual ~_MsgChannel();

    _MsgChannel(const _MsgChannel&) = delete;
    _MsgChannel& operator=(const _MsgChannel&) = delete;

    // Connecting. Ports are in network byte order; a null host is this host.
    // Non-zero on success, 0 on failure. A connected channel drops its old
    // connection first.
    int call(const char* host, int port);
    int call(int port);
    int call(const char* pathOrService);    // "/..." a UNIX path, else a TCP service
    int call(const char* host, const char* service);

    // Listening: the listening socket, or -1. Port 0 lets the system choose.
    int advertise(int port, int backlog);
    int advertise(const char* pathOrService, int backlog);
    // The phone's port in network byte order (0 for a UNIX-domain end); -1
    // when the channel has no phone.
    int port();
    // A new connected channel for one waiting caller; null when none waits.
    _MsgChannel* answer();

    // The line's descriptor, else the phone's, else -1 (-1 once shut down).
    int id();
    // Closes the connection and calls the shutdown hook; the object stays
    // usable for a later call or advertise.
    void shutdown();
    // Takes the other channel's connection over; the other is left unconnected.
    int switchover(_MsgChannel* other);
    int switchover(_MsgChannel& other) { return switchover(&other); }
    // Hook called each time the channel shuts a connection down (not when the
    // channel is destroyed).
    void onShutdown(void (*hook)(void*), void* data);

    // Raw bytes, through the framing. n on success; -1 on failure, after
    // which the channel is shut down.
    int send(int n, const void* bytes);
    int receive(int n, void* buffer);
    int peek(int n, void* buffer);
    // Ends one message: what was written leaves as framed. 0, or -1.
    int enddata();

    int isDataAvailable();
    int waitForData(int timeoutMs = -1);

    _phoneline* phoneLine() { return line; }
    _phone* phone() { return ph; }

    // Channels that carry credentials switch the ZR_BUFIO_TRACE dump off.
    void setTraceAllowed(int allow);

private:
    void adopt(_phone* phone, _phoneline* line);
    void closeQuietly();

    _phone* ph;
    _phoneline* line;
    void (*hook)(void*);
    void* hookData;
    bool traceAllowed;
};

// ---- messages --------------------------------------------------------------------

// A message header alone. Derived engines write their own bytes after it with
// the channel's raw send and end with enddata.
class _Msg {
public:
    _Msg();
    explicit _Msg(int msgType);
    virtual ~_Msg();

    virtual int id();
    virtual int send(_MsgChannel* ch);
    virtual int receive(_MsgChannel* ch);
    int send(_MsgChannel& ch) { return send(&ch); }
    int receive(_MsgChannel& ch) { return receive(&ch); }

    void type(unsigned long channelType) { channelType_ = channelType; }
    unsigned long type() const { return channelType_; }
    int kind() const { return kind_; }
    int senderPid() const { return senderPid_; }

protected:
    struct Header {
        uint32_t channelType;
        uint32_t kind;
        int32_t msgType;
        int32_t pid;
        uint32_t count;
        uint32_t bodyLength;
    };
    void packHeader(char* out, uint32_t count, uint32_t bodyLength) const;
    static bool parseHeader(const char* in, Header& h);
    int writeHeader(_MsgChannel* ch, uint32_t count, uint32_t bodyLength);
    // Reads and checks a header; on a bad one shuts the channel down.
    int readHeader(_MsgChannel* ch, Header& h);

    unsigned long channelType_;
    int msgType_;
    int kind_;
    int senderPid_;
};

// A message with typed parameters.
//
// Reading hands the reader its own copy: texts are new[] arrays (release with
// delete[]); text vectors come as new[] arrays of such texts ending with a null
// pointer (release with freeTextVector); records and ZRSNetMsg buffers are
// malloc'd field by field (release with free, or the owning library's free
// call). A reader that only looks at a text reads it into a const char*: that
// one stays the message's and lives until deleteParameters or destruction.
// Every reader returns 0, or -1 when the parameter is missing or of another
// type; a failed read does not move the cursor.
class _BaseMsg : public _Msg {
public:
    _BaseMsg();
    explicit _BaseMsg(int msgType);
    ~_BaseMsg() override;

    int send(_MsgChannel* ch) override;
    int receive(_MsgChannel* ch) override;
    using _Msg::receive;
    using _Msg::send;

    int setParameter(int value, ParmMemType mem = StaticParm);
    int setParameter(unsigned int value, ParmMemType mem = StaticParm);
    int setParameter(long value, ParmMemType mem = StaticParm);
    int setParameter(unsigned long value, ParmMemType mem = StaticParm);
    int setParameter(const char* text, ParmMemType mem = StaticParm);
    int setParameter(const char* const* textVector, ParmMemType mem = StaticParm);
    int setParameter(const ZRSNetMsg& netMsg, ParmMemType mem = StaticParm);
    int setParameter(const QZwObjectIdList* list, ParmMemType mem = StaticParm);
    int setParameter(const zrCollectionDefn* defn, ParmMemType mem = StaticParm);
    int setParameter(const zrCollectionList* list, ParmMemType mem = StaticParm);
    int setParameter(const zrCollectionChangeList* change, ParmMemType mem = StaticParm);
    int setParameter(const zrCollectionNameList* names, ParmMemType mem = StaticParm);
    // Map API records (parameter types 7 to 36 of qzwparm.h).
    int setParameter(const QZwMapInfo* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwAppRegInfo* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwActionRegInfo* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwMenuItemRegInfo* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwToolPalRegInfo* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwObjectInfo* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwObjectList* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwObjectStatusList* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwSymbolIdList* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwSymbolInfo* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwSymbolList* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwSymbolPosition* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwSymbolCreateList* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwSymbolStatusList* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwSymbolVerifyList* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwSymbolTypeList* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwSubmapInfo* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwSubmapList* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwSubmapCreateList* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwFieldBindList* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwErrorList* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwFieldInfo* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwFieldValue* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwEnumConstants* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwSymbolCreateInfo* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwFieldIdList* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwObjectStatus* record, ParmMemType mem = StaticParm);
    int setParameter(const QZwSymbolStatus* record, ParmMemType mem = StaticParm);

#define QZW_PARAMETER_READERS(T)          \
    int getFirstParameter(T& out);        \
    int getNextParameter(T& out);
    QZW_PARAMETER_READERS(int)
    QZW_PARAMETER_READERS(unsigned int)
    QZW_PARAMETER_READERS(long)
    QZW_PARAMETER_READERS(unsigned long)
    QZW_PARAMETER_READERS(char*)
    QZW_PARAMETER_READERS(const char*)
    QZW_PARAMETER_READERS(char**)
    QZW_PARAMETER_READERS(ZRSNetMsg)
    QZW_PARAMETER_READERS(QZwObjectIdList*)
    QZW_PARAMETER_READERS(zrCollectionDefn*)
    QZW_PARAMETER_READERS(zrCollectionList*)
    QZW_PARAMETER_READERS(zrCollectionChangeList*)
    QZW_PARAMETER_READERS(zrCollectionNameList*)
    QZW_PARAMETER_READERS(QZwMapInfo*)
    QZW_PARAMETER_READERS(QZwAppRegInfo*)
    QZW_PARAMETER_READERS(QZwActionRegInfo*)
    QZW_PARAMETER_READERS(QZwMenuItemRegInfo*)
    QZW_PARAMETER_READERS(QZwToolPalRegInfo*)
    QZW_PARAMETER_READERS(QZwObjectInfo*)
    QZW_PARAMETER_READERS(QZwObjectList*)
    QZW_PARAMETER_READERS(QZwObjectStatusList*)
    QZW_PARAMETER_READERS(QZwSymbolIdList*)
    QZW_PARAMETER_READERS(QZwSymbolInfo*)
    QZW_PARAMETER_READERS(QZwSymbolList*)
    QZW_PARAMETER_READERS(QZwSymbolPosition*)
    QZW_PARAMETER_READERS(QZwSymbolCreateList*)
    QZW_PARAMETER_READERS(QZwSymbolStatusList*)
    QZW_PARAMETER_READERS(QZwSymbolVerifyList*)
    QZW_PARAMETER_READERS(QZwSymbolTypeList*)
    QZW_PARAMETER_READERS(QZwSubmapInfo*)
    QZW_PARAMETER_READERS(QZwSubmapList*)
    QZW_PARAMETER_READERS(QZwSubmapCreateList*)
    QZW_PARAMETER_READERS(QZwFieldBindList*)
    QZW_PARAMETER_READERS(QZwErrorList*)
    QZW_PARAMETER_READERS(QZwFieldInfo*)
    QZW_PARAMETER_READERS(QZwFieldValue*)
    QZW_PARAMETER_READERS(QZwEnumConstants*)
    QZW_PARAMETER_READERS(QZwSymbolCreateInfo*)
    QZW_PARAMETER_READERS(QZwFieldIdList*)
    QZW_PARAMETER_READERS(QZwObjectStatus*)
    QZW_PARAMETER_READERS(QZwSymbolStatus*)
#undef QZW_PARAMETER_READERS

    int parmCount() const { return static_cast<int>(slots.size()); }
    int parameterCount() const { return parmCount(); }
    // The type of parameter i, or -1 when there is none.
    int parameterType(int i) const;
    // Puts the read cursor back on the first parameter.
    void rewindParameters() { cursor = 0; }
    void deleteParameters();

    // Releases a text vector handed out by a reader.
    static void freeTextVector(char** texts);

    // The message as it travels (header and body), and the reverse with every
    // check that receive makes: 0, or -1 when malformed. For tests, the corpus
    // and the fuzz target.
    int encodeWire(std::vector<char>& out);
    int decodeWire(const char* wire, size_t length);

private:
    struct Slot {
        Parameter parm;
        uint32_t offset;   // of the value bytes in body
        uint32_t length;
        char* view;        // text kept for const char* readers
    };
    int append(ParameterType type, ParmMemType mem, const void* staticValue, xdrproc_t proc,
               void* obj);
    char* reserve(ParameterType type, ParmMemType mem, uint32_t n);
    int decodeBody(const char* data, uint32_t length, uint32_t count);
    const Slot* next(ParameterType type, bool first);
    template <class R>
    int decodeRecord(ParameterType type, xdrproc_t proc, R*& out, bool first);
    int readText(char*& out, bool first);
    int readView(const char*& out, bool first);

    // Grown without zero-filling: every byte is written or received before
    // it is read, and a large body is not paid for twice.
    template <class T>
    struct Uninitialized : std::allocator<T> {
        template <class U>
        struct rebind {
            using other = Uninitialized<U>;
        };
        Uninitialized() = default;
        template <class U>
        Uninitialized(const Uninitialized<U>&) {}
        template <class U>
        void construct(U* p) {
            ::new (static_cast<void*>(p)) U;
        }
        template <class U, class... A>
        void construct(U* p, A&&... a) {
            ::new (static_cast<void*>(p)) U(static_cast<A&&>(a)...);
        }
    };
    std::vector<char, Uninitialized<char>> body;
    std::vector<Slot> slots;
    size_t cursor;
};

// A request (or the reply sent in the same object).
class _APiMsg : public _BaseMsg {
public:
    _APiMsg();
    explicit _APiMsg(int msgType);

    // Waits for the next message on the channel and makes this object that
    // message (type and parameters). Negative on failure or end of connection.
    int getResponse(_MsgChannel* ch, _Switchboard* sb);
    int getResponse(_MsgChannel& ch, _Switchboard& sb) { return getResponse(&ch, &sb); }
    int peerpid() const { return senderPid(); }
};

// An event, carrying its kind as message type.
class _QZwMsg : public _BaseMsg {
public:
    explicit _QZwMsg(int eventKind);
};

// The topology daemon's base message: a type number that travels first (four
// bytes, network order), written and read on a line; subclasses add their own
// bytes and end with the line's enddata.
class _message {
public:
    explicit _message(int msgType = 0);
    virtual ~_message();
    virtual int send(_phoneline* line);
    virtual int receive(_phoneline* line);
    int getMessageType() const { return msgType; }
    void setMessageType(int t) { msgType = t; }

private:
    int msgType;
};

// The type number of the next message waiting on the line, without consuming
// it; 0 when none can be read.
int _getNextMessageType(_phoneline* line);

// ---- dispatch ----------------------------------------------------------------------

typedef int (*_DispatchProc)(_MsgChannel* ch, _APiMsg* msg, void* data);

class _Dispatcher {
public:
    // Serves a channel: each dispatch receives one message and hands it to proc.
    _Dispatcher(unsigned long type, _MsgChannel* ch, _DispatchProc proc, void* data);
    // Serves a bare descriptor (a listening socket): proc gets (null, null, data).
    _Dispatcher(int fd, _DispatchProc proc, void* data);
    virtual ~_Dispatcher();

    _Dispatcher(const _Dispatcher&) = delete;
    _Dispatcher& operator=(const _Dispatcher&) = delete;

    void activate() { active = true; }
    void deactivate() { active = false; }
    int isActive() const { return active ? 1 : 0; }
    int id();
    _MsgChannel* channel() const { return ch; }
    unsigned long type() const { return msgType; }

    // Reads one message and calls the procedure; the message is the
    // dispatcher's and is deleted afterwards. Negative when the receive failed
    // (the channel is then shut down) or the procedure returned negative.
    int dispatchMessage();

    // The message factory. Derived dispatchers override either: receiveMsg
    // by default calls receiveMessage, which makes an _APiMsg and lets it
    // receive itself; both return null (and delete the message) on failure.
    virtual _APiMsg* receiveMsg(_MsgChannel& ch);
    virtual _APiMsg* receiveMessage(_MsgChannel& ch);

private:
    friend class _Switchboard;
    unsigned long msgType;
    _MsgChannel* ch;
    int fd;
    _DispatchProc proc;
    void* data;
    bool active;
    _Switchboard* board;
};

// A set of inputs and dispatchers waited on together. Time-outs are in
// seconds; a negative time-out waits without limit.
class _Switchboard {
public:
    _Switchboard();
    virtual ~_Switchboard();

    _Switchboard(const _Switchboard&) = delete;
    _Switchboard& operator=(const _Switchboard&) = delete;

    void addInput(int id);      // adding an id twice is harmless
    void removeInput(int id);
    // Waits for input on the added ids and the active dispatchers: the ready
    // descriptor (0 or more), or -1 on time-out or failure.
    int messagePending(int timeoutSeconds);
    // Waits until a message of the channel-level type can be read from ch;
    // 0, or -1 when the channel fails or the next message has another type.
    int waitFor(unsigned long channelType, _MsgChannel* ch);

    void addDispatcher(_Dispatcher* d);
    // Forgets d; derived boards may also delete it and its channel.
    virtual void removeDispatcher(_Dispatcher* d);
    // Waits for one active dispatcher to have input: its descriptor, or -1.
    int waitForMessages(int timeoutSeconds = -1);
    // Dispatches the dispatcher found by waitForMessages. A channel dispatcher
    // whose dispatch fails is removed (removeDispatcher).
    int dispatchPendingMessage();

private:
    friend class _Dispatcher;
    void forget(_Dispatcher* d);
    int pollSet(int timeoutSeconds, bool withInputs, _Dispatcher** ready);

    std::vector<int> inputs;
    std::vector<_Dispatcher*> dispatchers;
    _Dispatcher* pending;
    size_t nextStart;
};
