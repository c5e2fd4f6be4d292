// The framework's catalogue "eui.cat", on the base library's catalogue cache:
// sets 0 to 50, each text asked once and kept for the life of the process,
// errno left as the caller had it.
#include "classes/Catalog.h"

#include "qzcat.h"

namespace {

QzMsgCatalog& euiCatalog() {
    static QzMsgCatalog catalogue("eui.cat", QzMsgCatalog::Program);
    return catalogue;
}

}  // namespace

char* catalogMessage(int set, int number, const char* defaultText) {
    return const_cast<char*>(euiCatalog().message(set, number, defaultText));
}

nl_catd catalogHandle() { return euiCatalog().descriptor(); }
