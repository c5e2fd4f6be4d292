// The engine's messages on a message channel.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "esemessage.h"
#include "qzbytes.h"

int32_t _ESE_Error = 0;
int32_t _ESEMsg::_my_pid = 0;

namespace {
constexpr unsigned long kBaseChannelType = 0x37000;
constexpr unsigned long kMsgChannelType = 0x47000;

// Copies the integer's bytes as they lie in memory, unlike putNet32. The entry count and the
// trailer use this form, so both ends must share a byte order.
void putHost32(std::string& out, int32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

void putNet32(std::string& out, uint32_t v) {
    char b[4];
    QZputNet32(b, v);
    out.append(b, 4);
}

// The length counts the closing NUL, so "ab" goes out as 3 and three bytes. A null pointer is
// length 0 and an empty text length 1, which keeps the two apart for getString.
void putString(std::string& out, const char* text) {
    if (text == nullptr) {
        putNet32(out, 0);
        return;
    }
    size_t n = std::strlen(text) + 1;
    putNet32(out, uint32_t(n));
    out.append(text, n);
}

// Reads within [p, end) only.
bool getHost32(const char*& p, const char* end, int32_t& v) {
    if (end - p < 4) return false;
    std::memcpy(&v, p, 4);
    p += 4;
    return true;
}

bool getNet32(const char*& p, const char* end, uint32_t& v) {
    if (end - p < 4) return false;
    v = QZgetNet32(p);
    p += 4;
    return true;
}

// A text must hold its length in the body and end with its NUL, alone.
bool getString(const char*& p, const char* end, char*& out) {
    out = nullptr;
    uint32_t n;
    if (!getNet32(p, end, n)) return false;
    if (n == 0) return true;
    // n is at least 1 here, so p[n - 1] lies within the text. Finding the first NUL refuses a text
    // with another one in its middle. Memory is requested only after the length has been checked
    // against the body.
    if (uint32_t(end - p) < n || p[n - 1] != '\0' || std::memchr(p, '\0', n) != p + n - 1) return false;
    out = new (std::nothrow) char[n];
    if (out == nullptr) return false;
    std::memcpy(out, p, n);
    p += n;
    return true;
}

// The first null pointer ends the list, which is why parseBody allocates one slot more than the
// count and zeroes them all: a half-filled list is then freed correctly.
void freeList(char** list) {
    if (list == nullptr) return;
    for (char** t = list; *t; ++t) delete[] *t;
    delete[] list;
}
}  // namespace

ESEBaseMsg::ESEBaseMsg() { type(kBaseChannelType); }

ESEBaseMsg::~ESEBaseMsg() {
    release();
    if (entries_ != inline_) std::free(entries_);
}

// Owned objects are freed with delete[], so whatever is passed in as owned must come from new[],
// and a list must end with a null pointer. Pointers handed out by the getters for owned entries
// die here. The entry array is kept for reuse, and _ESE_Error survives the cleanup unchanged.
void ESEBaseMsg::release() {
    int32_t saved = _ESE_Error;
    for (int i = 0; i < count_; ++i) {
        Entry& e = entries_[i];
        if (!e.owned) continue;
        switch (e.type) {
        case ESE_STRING: delete[] reinterpret_cast<char*>(e.word1); break;
        case ESE_STRINGLIST: freeList(reinterpret_cast<char**>(e.word1)); break;
        case ESE_BLOCK: delete[] reinterpret_cast<char*>(e.word2); break;
        default: break;  // a received reference has no object
        }
    }
    count_ = 0;
    cursor_ = 0;
    _ESE_Error = saved;
}

int ESEBaseMsg::grow(int needed) {
    if (capacity_ >= needed) return 0;
    // Rounds up to a multiple of ten above the need: 1 gives 10, 10 gives 20. The inline array
    // serves only as the first storage; moving off it takes malloc and a copy, because realloc
    // accepts only heap blocks. If memory runs out, the old array and its entries remain in place.
    int cap = needed / 10 * 10 + 10;
    if (entries_ == nullptr && cap <= kInlineEntries) {
        entries_ = inline_;
        capacity_ = cap;
        return 0;
    }
    Entry* grown;
    if (entries_ == inline_) {
        grown = static_cast<Entry*>(std::malloc(size_t(cap) * sizeof(Entry)));
        if (grown != nullptr) std::memcpy(grown, inline_, size_t(count_) * sizeof(Entry));
    } else {
        grown = static_cast<Entry*>(std::realloc(entries_, size_t(cap) * sizeof(Entry)));
    }
    if (grown == nullptr) {
        status_ = -1;
        return -1;
    }
    entries_ = grown;
    capacity_ = cap;
    return 0;
}

// Records the two words as given, so texts, lists and block bytes are not copied and must live as
// long as the message uses them. On failure nothing is recorded, and an owned pointer stays with
// the caller.
int ESEBaseMsg::add(int32_t type, int owned, uintptr_t w1, uintptr_t w2) {
    if (grow(count_ + 1) < 0) return -1;
    entries_[count_++] = Entry{type, owned, w1, w2};
    status_ = 0;
    return 0;
}

// The cast through uint32_t keeps the sign from spreading into a wider word: -1 is stored as
// 0xFFFFFFFF, and getNextIntParameter turns it back into -1.
int ESEBaseMsg::setIntParameter(const int* v, int owned) { return add(ESE_INT, owned, uintptr_t(uint32_t(*v)), 0); }
int ESEBaseMsg::setULongParameter(const unsigned long* v, int owned) {
    return add(ESE_ULONG, owned, uintptr_t(uint32_t(*v)), 0);
}
int ESEBaseMsg::setStringParameter(char* const* t, int owned) {
    return add(ESE_STRING, owned, reinterpret_cast<uintptr_t>(*t), 0);
}
int ESEBaseMsg::setStringListParameter(char** const* l, int owned) {
    return add(ESE_STRINGLIST, owned, reinterpret_cast<uintptr_t>(*l), 0);
}
int ESEBaseMsg::setBlockParameter(const EseBlock* b, int owned) {
    return add(ESE_BLOCK, owned, uintptr_t(uint32_t(b->length)), reinterpret_cast<uintptr_t>(b->bytes));
}

// The cursor moves on even when the type does not fit, so the following call reads the entry after
// the mismatch. A mismatch sets status_ to -1, while running off the end leaves it alone.
ESEBaseMsg::Entry* ESEBaseMsg::next(int32_t type) {
    if (cursor_ >= count_) return nullptr;
    Entry* e = &entries_[cursor_++];
    if (e->type != type) {
        status_ = -1;
        return nullptr;
    }
    return e;
}

int ESEBaseMsg::getNextIntParameter(int* out) {
    Entry* e = next(ESE_INT);
    if (!e) return -1;
    *out = int(int32_t(uint32_t(e->word1)));
    return 0;
}
int ESEBaseMsg::getNextULongParameter(unsigned long* out) {
    Entry* e = next(ESE_ULONG);
    if (!e) return -1;
    *out = uint32_t(e->word1);
    return 0;
}
int ESEBaseMsg::getNextStringParameter(char** out) {
    Entry* e = next(ESE_STRING);
    if (!e) return -1;
    *out = reinterpret_cast<char*>(e->word1);
    return 0;
}
int ESEBaseMsg::getNextStringListParameter(char*** out) {
    Entry* e = next(ESE_STRINGLIST);
    if (!e) return -1;
    *out = reinterpret_cast<char**>(e->word1);
    return 0;
}
int ESEBaseMsg::getNextBlockParameter(EseBlock* out) {
    Entry* e = next(ESE_BLOCK);
    if (!e) return -1;
    out->length = int32_t(uint32_t(e->word1));
    out->bytes = reinterpret_cast<char*>(e->word2);
    return 0;
}
// Rewinds to entry 0, which must itself be an int; later entries are not searched for one. The
// other getFirst methods work the same way for their types.
int ESEBaseMsg::getFirstIntParameter(int* out) {
    cursor_ = 0;
    return getNextIntParameter(out);
}
int ESEBaseMsg::getFirstULongParameter(unsigned long* out) {
    cursor_ = 0;
    return getNextULongParameter(out);
}
int ESEBaseMsg::getFirstStringParameter(char** out) {
    cursor_ = 0;
    return getNextStringParameter(out);
}
int ESEBaseMsg::getFirstStringListParameter(char*** out) {
    cursor_ = 0;
    return getNextStringListParameter(out);
}
int ESEBaseMsg::getFirstBlockParameter(EseBlock* out) {
    cursor_ = 0;
    return getNextBlockParameter(out);
}

// Writes the count, then each entry as its type followed by its value, then the trailer; parseBody
// must mirror each step. A null list and an empty one both go out as count 0, and a block without
// bytes is sent with length 0, so that the length matches the bytes that follow.
std::string ESEBaseMsg::body() {
    std::string out;
    putHost32(out, count_);
    for (int i = 0; i < count_; ++i) {
        const Entry& e = entries_[i];
        putNet32(out, uint32_t(e.type));
        switch (e.type) {
        case ESE_REFERENCE:
            putNet32(out, uint32_t(e.word1));
            putNet32(out, e.word2 == 0 ? 1 : 0);
            break;
        case ESE_STRING: putString(out, reinterpret_cast<const char*>(e.word1)); break;
        case ESE_INT:
        case ESE_ULONG: putNet32(out, uint32_t(e.word1)); break;
        case ESE_STRINGLIST: {
            auto* list = reinterpret_cast<char**>(e.word1);
            uint32_t n = 0;
            while (list && list[n]) ++n;
            putNet32(out, n);
            for (uint32_t k = 0; k < n; ++k) putString(out, list[k]);
            break;
        }
        case ESE_BLOCK: {
            uint32_t n = e.word2 ? uint32_t(e.word1) : 0;
            putNet32(out, n);
            if (n) out.append(reinterpret_cast<const char*>(e.word2), n);
            break;
        }
        default: break;
        }
    }
    appendTrailer(out);
    return out;
}

std::string ESEBaseMsg::wire() {
    const std::string b = body();
    char h[QZW_MSG_HEADER_SIZE];
    packHeader(h, 0, uint32_t(b.size()));
    return std::string(h, sizeof h) + b;
}

// Cuts the wire form into pieces of at most 32764 bytes, each behind its own 4-byte length, so a
// full frame takes 32768. A message of 70000 bytes becomes frames of 32764, 32764 and 4472, or
// 70012 bytes in all.
std::string ESEBaseMsg::framed() {
    const std::string w = wire();
    constexpr size_t kFrame = 32764;
    std::string out;
    out.reserve(w.size() + (w.size() / kFrame + 1) * 4);
    for (size_t at = 0; at < w.size(); at += kFrame) {
        const size_t n = std::min(kFrame, w.size() - at);
        putNet32(out, uint32_t(n));
        out.append(w, at, n);
    }
    return out;
}

int ESEBaseMsg::send(_MsgChannel* ch) {
    if (ch == nullptr) return status_ = -1;
    // A reference to a live object cannot travel: its words go, the send fails.
    bool liveReference = false;
    for (int i = 0; i < count_; ++i) liveReference = liveReference || (entries_[i].type == ESE_REFERENCE && entries_[i].word2);
    // The body is built before the header is written, because the header carries its size. After a
    // failure r keeps the remaining steps from running.
    const std::string b = body();
    int r = writeHeader(ch, 0, uint32_t(b.size()));
    if (r == 0 && !b.empty() && ch->send(int(b.size()), b.data()) < 0) r = -1;
    if (r == 0 && ch->enddata() < 0) r = -1;
    if (r == 0 && liveReference) {
        ch->shutdown();
        r = -1;
    }
    return status_ = r;
}

bool ESEBaseMsg::readTrailer(const char*&, const char*) { return true; }

// Expects count_ to be 0, so both callers release first; the single grow(n) then covers every
// store below. Entries are marked owned as they are built, so release can free those stored before
// a failure.
bool ESEBaseMsg::parseBody(const char* p, const char* end) {
    int32_t n;
    if (!getHost32(p, end, n) || n < 0) return false;
    // Every entry takes at least 8 bytes of the body: no count beyond that.
    if (n > (end - p) / 8) return false;
    if (grow(n) < 0) return false;
    for (int i = 0; i < n; ++i) {
        uint32_t type, v;
        if (!getNet32(p, end, type)) return false;
        Entry e{int32_t(type), 1, 0, 0};
        switch (type) {
        case ESE_REFERENCE: {
            uint32_t isNull;
            // Only a null reference can be taken in, which matches send failing on a live one.
            if (!getNet32(p, end, v) || !getNet32(p, end, isNull) || isNull == 0) return false;
            e.word1 = v;
            break;
        }
        case ESE_STRING: {
            char* t;
            if (!getString(p, end, t)) return false;
            e.word1 = reinterpret_cast<uintptr_t>(t);
            break;
        }
        case ESE_INT:
        case ESE_ULONG:
            if (!getNet32(p, end, v)) return false;
            e.word1 = v;
            break;
        case ESE_STRINGLIST: {
            // Each text needs at least its 4-byte length, so with 40 bytes left a count above 10
            // is refused before anything is allocated.
            if (!getNet32(p, end, v) || v > uint32_t(end - p) / 4) return false;
            if (v == 0) break;
            auto** list = new (std::nothrow) char*[v + 1]();
            if (list == nullptr) return false;
            e.word1 = reinterpret_cast<uintptr_t>(list);
            entries_[count_++] = e;  // held now, so a failure below frees it
            for (uint32_t k = 0; k < v; ++k) {
                char* t;
                // A null text would end the list early for its readers and for freeList, so it is
                // refused here.
                if (!getString(p, end, t) || t == nullptr) {
                    delete[] t;
                    return false;
                }
                list[k] = t;
            }
            continue;
        }
        case ESE_BLOCK: {
            if (!getNet32(p, end, v)) return false;
            e.word1 = v;
            if (v == 0) break;
            if (uint32_t(end - p) < v) return false;
            char* bytes = new (std::nothrow) char[v];
            if (bytes == nullptr) return false;
            std::memcpy(bytes, p, v);
            p += v;
            e.word2 = reinterpret_cast<uintptr_t>(bytes);
            break;
        }
        default: return false;
        }
        entries_[count_++] = e;
    }
    // The trailer must end exactly at the end of the body; leftover bytes make the whole message
    // fail.
    return readTrailer(p, end) && p == end;
}

int ESEBaseMsg::receive(_MsgChannel* ch) {
    release();
    Header h;
    if (ch == nullptr || readHeader(ch, h) < 0) return status_ = -1;
    std::string b(h.bodyLength, '\0');
    if (h.bodyLength && ch->receive(int(h.bodyLength), &b[0]) < 0) return status_ = -1;
    if (!parseBody(b.data(), b.data() + b.size())) {
        // The stream can no longer be trusted to be in step.
        ch->shutdown();
        return status_ = -1;
    }
    channelType_ = h.channelType;
    senderPid_ = h.pid;
    return status_ = 0;
}

// The buffer must hold exactly one message. Its length is tested first, so that parseHeader has a
// whole header to read and the subtraction cannot wrap. There is no channel to shut down, so a
// failure only frees what was parsed.
int ESEBaseMsg::decode(const char* bytes, size_t length) {
    release();
    Header h;
    if (bytes == nullptr || length < size_t(QZW_MSG_HEADER_SIZE) || !parseHeader(bytes, h) ||
        h.bodyLength != length - size_t(QZW_MSG_HEADER_SIZE))
        return status_ = -1;
    const char* body = bytes + QZW_MSG_HEADER_SIZE;
    if (!parseBody(body, body + h.bodyLength)) {
        release();
        return status_ = -1;
    }
    channelType_ = h.channelType;
    senderPid_ = h.pid;
    return status_ = 0;
}

int ESEBaseMsg::waitAndReceive(_MsgChannel* ch, _Switchboard* board) {
    if (board) board->waitFor(kBaseChannelType, ch);
    return receive(ch);
}

// ---- _ESEMsg ---------------------------------------------------------------

_ESEMsg::_ESEMsg() : _ESEMsg(-1) {}

_ESEMsg::_ESEMsg(int msgId) : msgId_(msgId) {
    type(kMsgChannelType);
    // The id is shared by all messages of the process, and 0 means not yet determined. The
    // environment value goes before the real process id; text that atoi reads as 0 leads to
    // another lookup at the next construction.
    if (_my_pid == 0) {
        const char* v = std::getenv("_QZwAPiId");
        _my_pid = v ? std::atoi(v) : int32_t(getpid());
    }
}

// Adds 8 bytes, the message id and then the process id, in the order readTrailer takes them back.
void _ESEMsg::appendTrailer(std::string& out) {
    putHost32(out, msgId_);
    putHost32(out, _my_pid);
}

bool _ESEMsg::readTrailer(const char*& p, const char* end) {
    return getHost32(p, end, msgId_) && getHost32(p, end, senderPid_);
}

int _ESEMsg::waitAndReceive(_MsgChannel* ch, _Switchboard* board) {
    if (board) board->waitFor(kMsgChannelType, ch);
    return receive(ch);
}
