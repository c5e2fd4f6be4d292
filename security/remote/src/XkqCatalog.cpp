// The launcher's catalogue: opened once, each text copied on first use and
// the same pointer answered afterwards.
#include <nl_types.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "ErrDiag.h"

namespace {

struct Catalog {
    nl_catd fd = reinterpret_cast<nl_catd>(-1);
    std::map<std::pair<int, int>, std::string> texts;
};

// Made on the first call and never deleted, so the texts handed out stay valid until the process
// ends.
Catalog& catalog() {
    static Catalog* c = [] {
        auto* made = new Catalog;
        std::setlocale(LC_MESSAGES, "");
        made->fd = catopen("xkq_lib.cat", NL_CAT_LOCALE);
        return made;
    }();
    return *c;
}

}  // namespace

const char* _xkq_libMsg(int setn, int n, const char* s) {
    const int saved = errno;
    Catalog& c = catalog();
    // Here the caller's own default goes back and nothing is kept.
    if (n == 0 || setn < 0 || setn > 50) {
        errno = saved;
        return s;
    }
    auto key = std::make_pair(setn, n);
    auto it = c.texts.find(key);
    if (it == c.texts.end()) {
        // A default is kept like a found text: a later call with the same numbers and another
        // default still gets the first one. Map entries do not move, so their pointers hold.
        const char* found = c.fd == reinterpret_cast<nl_catd>(-1) ? s : catgets(c.fd, setn, n, s);
        it = c.texts.emplace(key, found ? found : "").first;
    }
    errno = saved;
    return it->second.c_str();
}
