// Message catalogues: user-visible texts by set and number, each lookup
// carrying the caller's built-in default text.
//
// Every catalogue of the system is reached through one accessor function of
// the form
//     const char* _someMsg(int setn, int n, const char* s);
// that opens its catalogue on the first call, asks the catalogue at most once
// per message and keeps the text for the life of the process. The result is
// never to be freed or changed by the caller; it may be kept. When the
// catalogue or the message is missing the default text is the answer.
//
// A program or library defines its own accessor in one line:
//     QZ_DEFINE_MSG_CATALOG(_zrdbtoolsMsg, "zrdbtools.cat", Program)
// which also defines the descriptor query ___zrdbtoolsMsg_fd__(). Declare it
// for other files with QZ_DECLARE_MSG_CATALOG(_zrdbtoolsMsg).
#pragma once

#include <nl_types.h>

#include <cstdint>
#include <ctime>
#include <mutex>

// One catalogue and its per-set cache of texts.
//
// Objects are meant to be static: the constructor is constexpr, so an object
// at namespace or function scope is ready before any constructor of the
// program runs, and the object has nothing to tear down (the kept texts are
// handed out to callers and must outlive every static destructor).
class QzMsgCatalog {
public:
    // How the accessor behaves; the two families of the system differ.
    enum Style {
        // Library catalogues: no locale is set before opening; while the
        // catalogue is not open the caller's own default pointer is returned
        // and nothing is kept.
        Tools,
        // Program catalogues: the messages locale is taken from the
        // environment before opening; the catalogue is asked even when it is
        // not open, and its answer (then the default text) is kept like any
        // other.
        Program
    };

    // Highest set number that is cached; set numbers run from 0 to kMaxSet.
    static constexpr int kMaxSet = 50;
    // Highest message number that is cached and asked; larger ones answer
    // the default text.
    static constexpr int kMaxMessage = 32767;

    // name: the name given to catopen (a name looked up through NLSPATH, or a
    // path). It must stay valid for the object's life (a literal).
    constexpr QzMsgCatalog(const char* name, Style style) noexcept
        : name_(name), style_(style) {}

    QzMsgCatalog(const QzMsgCatalog&) = delete;
    QzMsgCatalog& operator=(const QzMsgCatalog&) = delete;

    // The text of message n of set setn, or the default text s. Message
    // number 0, numbers above kMaxMessage and sets outside the cached range
    // answer s (after the catalogue has been opened on the first call).
    // errno is unchanged.
    const char* message(int setn, int n, const char* s);

    // The catalogue's descriptor; (nl_catd)-1 before the first lookup and
    // when the catalogue could not be opened.
    nl_catd descriptor() const;

    // Number of cache slots of the set (0 for a set never asked, or outside
    // the range). Tables grow in steps of ten slots.
    int slotCount(int setn) const;

    const char* name() const { return name_; }

private:
    const char* name_;
    Style style_;
    mutable std::mutex mutex_;
    bool first_ = true;
    bool open_ = false;
    nl_catd catd_ = nullptr;
    int setsN_[kMaxSet + 1] = {};
    char** setsB_[kMaxSet + 1] = {};
};

// Declares an accessor fn and its descriptor query ___fn_fd__ (for fn named
// with a leading underscore, as the system's accessors are).
#define QZ_DECLARE_MSG_CATALOG(fn)                    \
    const char* fn(int setn, int n, const char* s);   \
    nl_catd __##fn##_fd__()

// Defines an accessor fn on the catalogue catname with the given style
// (Tools or Program).
#define QZ_DEFINE_MSG_CATALOG(fn, catname, style)                               \
    static QzMsgCatalog& fn##Catalogue_()                                       \
    {                                                                           \
        static QzMsgCatalog catalogue(catname, QzMsgCatalog::style);            \
        return catalogue;                                                       \
    }                                                                           \
    const char* fn(int setn, int n, const char* s)                              \
    {                                                                           \
        return fn##Catalogue_().message(setn, n, s);                            \
    }                                                                           \
    nl_catd __##fn##_fd__() { return fn##Catalogue_().descriptor(); }

// libqz: the base libraries' own catalogue "toolsLib".
QZ_DECLARE_MSG_CATALOG(_toolsLibMsg);

// libhostutil: the map program's catalogue "qzw.cat", used by the map program
// and its tools.
QZ_DECLARE_MSG_CATALOG(_qzwMsg);

// libqz: the map widget's own catalogue "QzWidget.cat". It lives in libqz
// because the programs that carry the widget code do not all link
// libhostutil.
QZ_DECLARE_MSG_CATALOG(widgetCatalogMessage);

// ---- national-language helpers ---------------------------------------------

// Formats the local time *timer with the strftime format into a process-wide
// 50-byte buffer that the next call overwrites, and returns the buffer. A null
// timer means the current time; a null format, a time that cannot be
// converted or a result longer than 49 bytes give the empty text.
char* nl_cxtime(const time_t* timer, const char* format);

// Kept for callers that still name a language at start-up; does nothing and
// returns null.
char* nl_init(const char* langname);

// ---- catalogue file records -------------------------------------------------
//
// The message-catalogue file layout. Every word of a record is 32 bits on
// file; the fields that hold a file offset on disk and a pointer once loaded
// are unions, and their byte-order conversion turns the 32-bit offset view.
// The conversions work in place.

#define MCMagicLen 8

union MCOffsetT {
    int32_t off;  // file offset
    char* str;    // text, once loaded
    void* ptr;
};

struct MCHeaderT {
    char magic[MCMagicLen];
    int32_t majorVer;
    int32_t minorVer;
    int32_t flags;
    int32_t numSets;
    int32_t firstSet;  // offset of the first set record
};

struct MCMsgT {
    int32_t msgId;
    MCOffsetT msg;
    int32_t invalid;
};

struct MCSetT {
    int32_t setId;
    int32_t nextSet;  // offset of the next set record
    union {
        int32_t firstMsg;  // offset of the first message record
        MCMsgT* msgs;      // the messages, once loaded
    } u;
    MCOffsetT data;
    int32_t dataLen;
    int32_t numMsgs;
    int32_t invalid;
};

struct MCCatT {
    int32_t loadType;
    int32_t fd;
    int32_t numSets;
    union {
        int32_t off;
        MCSetT* ptr;
    } sets;
    int32_t firstSet;
};

void hton_MCHeaderT(MCHeaderT* hdr);
void ntoh_MCHeaderT(MCHeaderT* hdr);
void hton_MCCatT(MCCatT* cat);
void ntoh_MCCatT(MCCatT* cat);
void hton_MCSetT(MCSetT* set);
void ntoh_MCSetT(MCSetT* set);
void hton_MCMsgT(MCMsgT* msg);
void ntoh_MCMsgT(MCMsgT* msg);
