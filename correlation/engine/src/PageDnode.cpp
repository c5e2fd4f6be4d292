// The page node.
#include "pagednode.h"

#include "objectsig.h"

// Every page node signs alike, whatever it pages.
int PageDnode::SetSig(ObjectSig& sig) {
    sig.add("PageDnode ");
    sig.add("");
    return 1;
}
