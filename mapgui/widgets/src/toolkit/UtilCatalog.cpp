// The GUI library's own message catalogue "util_lib.cat", on the base
// library's catalogue cache: sets 0 to 50, each text asked once and kept for
// the life of the process, errno left as the caller had it.
#include "qzcat.h"
#include "widgets/Dialogs.h"

namespace {

QzMsgCatalog& utilCatalog() {
    static QzMsgCatalog catalogue("util_lib.cat", QzMsgCatalog::Program);
    return catalogue;
}

}  // namespace

char* _util_libMsg(int set, int number, const char* defaultText) {
    return const_cast<char*>(utilCatalog().message(set, number, defaultText));
}

nl_catd GetUtilCatalog() { return utilCatalog().descriptor(); }
