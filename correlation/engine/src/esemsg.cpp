// The engine catalogue: the base library's catalogue in the style that
// answers the default pointer while the catalogue is absent, with the
// messages locale taken from the environment before the first open.
#include "esemsg.h"

#include <cerrno>
#include <clocale>

#include "qzcat.h"

namespace {

QzMsgCatalog& catalogue() {
    static QzMsgCatalog c("ese.cat", QzMsgCatalog::Tools);
    return c;
}

}  // namespace

const char* _eseMsg(int setn, int n, const char* s) {
    static bool first = true;
    if (first) {
        first = false;
        int saved = errno;
        std::setlocale(LC_MESSAGES, "");
        errno = saved;
    }
    return catalogue().message(setn, n, s);
}

nl_catd _eseMsgDescriptor() { return catalogue().descriptor(); }

int _eseMsgSlots(int setn) { return catalogue().slotCount(setn); }
