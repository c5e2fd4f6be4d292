// The engine's messages: a typed parameter list, a message id and the
// sender's process id written behind the channel's message header.
//
// Body, after the header: the parameter count (host order), then each
// parameter as its type code and its value (network order), then, for
// _ESEMsg, the id and the sender pid (host order). Values: Reference the
// number and a word 1 when the object is null; String a length counting the
// NUL (0 for none) and the bytes; Int and ULong 4 bytes; StringList a count
// and that many Strings; Block a length and the bytes.
//
// The header carries the body's length, and a receive reads no further: a
// count, length or type the body cannot hold, or a text without its NUL,
// fails the receive and shuts the channel down.
#pragma once

#include <cstdint>
#include <string>

#include "qzwmsgchannel.h"

enum EseParmType { ESE_REFERENCE = 0, ESE_STRING = 1, ESE_INT = 2, ESE_ULONG = 3, ESE_STRINGLIST = 4, ESE_BLOCK = 5 };

struct EseBlock {
    int32_t length;
    char* bytes;
};

class ESEBaseMsg : public _Msg {
public:
    ESEBaseMsg();
    ~ESEBaseMsg() override;
    ESEBaseMsg(const ESEBaseMsg&) = delete;
    ESEBaseMsg& operator=(const ESEBaseMsg&) = delete;

    int send(_MsgChannel* ch) override;
    int receive(_MsgChannel* ch) override;
    virtual int waitAndReceive(_MsgChannel* ch, _Switchboard* board);
    // A whole message (header and body) handed over by a daemon's loop;
    // 0, or -1 as a receive would fail.
    int decode(const char* bytes, size_t length);

    // Each appends one entry; the owned flag hands the value over (texts and
    // blocks are released with delete[]). 0, or -1 when the array cannot grow.
    int setIntParameter(const int* value, int owned);
    int setULongParameter(const unsigned long* value, int owned);
    int setStringParameter(char* const* text, int owned);
    int setStringListParameter(char** const* list, int owned);
    int setBlockParameter(const EseBlock* block, int owned);

    // The entry at the cursor, which moves on; -1 for another type (status
    // -1) or past the last entry.
    int getNextIntParameter(int* out);
    int getNextULongParameter(unsigned long* out);
    int getNextStringParameter(char** out);
    int getNextStringListParameter(char*** out);
    int getNextBlockParameter(EseBlock* out);
    int getFirstIntParameter(int* out);
    int getFirstULongParameter(unsigned long* out);
    int getFirstStringParameter(char** out);
    int getFirstStringListParameter(char*** out);
    int getFirstBlockParameter(EseBlock* out);

    int parameterCount() const { return count_; }
    // The type code of entry i, or -1 past the last.
    int parameterType(int i) const { return i >= 0 && i < count_ ? entries_[i].type : -1; }
    void rewind() { cursor_ = 0; }
    int status() const { return status_; }
    void setStatus(int s) { status_ = s; }
    int capacity() const { return capacity_; }

    // The body as send writes it.
    std::string body();
    // The channel header and the body: the message as a daemon queues it.
    std::string wire();
    // The message in the line frames of a channel (a 4-byte length in
    // network order before each piece of at most 32764 bytes): what a peer's
    // channel reads, written without a channel of one's own.
    std::string framed();

protected:
    struct Entry {
        int32_t type;
        int32_t owned;
        uintptr_t word1;
        uintptr_t word2;
    };
    int grow(int needed);
    int add(int32_t type, int owned, uintptr_t w1, uintptr_t w2);
    Entry* next(int32_t type);
    void release();
    virtual void appendTrailer(std::string&) {}
    // Reads the trailer from the body; false when it does not fit.
    virtual bool readTrailer(const char*& p, const char* end);
    bool parseBody(const char* p, const char* end);

    int count_ = 0;
    int status_ = 0;
    int capacity_ = 0;
    Entry* entries_ = nullptr;
    int cursor_ = 0;
    // The first ten entries' room, so that a message of the usual size (a
    // forward has eight) takes no allocation of its own for them.
    static constexpr int kInlineEntries = 10;
    Entry inline_[kInlineEntries];
};

class _ESEMsg : public ESEBaseMsg {
public:
    _ESEMsg();
    explicit _ESEMsg(int msgId);
    int id() override { return msgId_; }
    int senderPid() const { return senderPid_; }
    static int myPid() { return _my_pid; }
    int waitAndReceive(_MsgChannel* ch, _Switchboard* board) override;

    static int32_t _my_pid;

protected:
    void appendTrailer(std::string& out) override;
    bool readTrailer(const char*& p, const char* end) override;

private:
    int32_t msgId_ = -1;
    int32_t senderPid_ = 0;
};

extern int32_t _ESE_Error;
