// The catalogue accessor shared by every catalogue of the system, and the two
// catalogues that libqz itself carries.
#include "qzcat.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

namespace {

// Restores the caller's errno however the lookup ends: a catalogue lookup is
// often made while reporting a failure whose errno the caller still needs.
class ErrnoKeeper {
public:
    ErrnoKeeper() : saved_(errno) { errno = 0; }
    ~ErrnoKeeper() { errno = saved_; }
    ErrnoKeeper(const ErrnoKeeper&) = delete;
    ErrnoKeeper& operator=(const ErrnoKeeper&) = delete;

private:
    int saved_;
};

const nl_catd kClosed = reinterpret_cast<nl_catd>(-1);

}  // namespace

const char* QzMsgCatalog::message(int setn, int n, const char* s)
{
    ErrnoKeeper keepErrno;
    std::lock_guard<std::mutex> lock(mutex_);

    if (first_) {
        first_ = false;
        if (style_ == Program)
            std::setlocale(LC_MESSAGES, "");
        nl_catd cd = catopen(name_, 0);
        open_ = cd != kClosed;
        catd_ = open_ ? cd : nullptr;
        for (int i = 0; i <= kMaxSet; ++i) {
            setsN_[i] = 0;
            setsB_[i] = nullptr;
        }
    }

    if (n == 0)
        return s;
    if (style_ == Tools && !open_)
        return s;
    // Message numbers beyond X/Open's smallest NL_MSGMAX are never cached: a
    // table sized by such a number would overflow or take gigabytes.
    if (setn < 0 || setn > kMaxSet || n < 0 || n > kMaxMessage)
        return s;

    if (n >= setsN_[setn]) {
        // Grow to the next multiple of ten above n; the new slots start empty.
        int want = (n / 10) * 10 + 10;
        void* grown = std::realloc(setsB_[setn], sizeof(char*) * static_cast<size_t>(want));
        if (grown == nullptr)
            return s;  // the old table, and the texts already handed out, stay
        setsB_[setn] = static_cast<char**>(grown);
        for (int i = setsN_[setn]; i < want; ++i)
            setsB_[setn][i] = nullptr;
        setsN_[setn] = want;
    }

    char*& slot = setsB_[setn][n];
    if (slot == nullptr) {
        const char* text = catgets(open_ ? catd_ : kClosed, setn, n, s);
        if (text == nullptr)
            return s;  // a null default text: nothing to keep
        char* copy = strdup(text);
        if (copy == nullptr)
            return s;
        slot = copy;
    }
    return slot;
}

nl_catd QzMsgCatalog::descriptor() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return open_ ? catd_ : kClosed;
}

int QzMsgCatalog::slotCount(int setn) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (setn < 0 || setn > kMaxSet)
        return 0;
    return setsN_[setn];
}

QZ_DEFINE_MSG_CATALOG(_toolsLibMsg, "toolsLib", Tools)

QZ_DEFINE_MSG_CATALOG(widgetCatalogMessage, "QzWidget.cat", Program)
