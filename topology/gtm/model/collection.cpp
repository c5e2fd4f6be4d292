// The members of a collection, held on its side only.
#include "gtmmodel.h"
#include "modelutil.h"

using namespace gtmmodel;

// Applies one operation to the member list and then recounts it, so numberOfMembers follows each
// change made through handleCollection. INITIALIZE and a real LOCAL_REPLACE take over the
// argument's cells, and the count itself can only be read.
handlerReturnCode Collection::handleCollection(operationType op, ObjectLstSet& value) {
    switch (op) {
        case GET: value.viewHeader(collection); return HANDLER_DONE;
        case INITIALIZE:
            collection.clearList();
            collection.takeHeader(value);
            break;
        case LOCAL_ADD: collection.merge(value); break;
        case LOCAL_REMOVE: collection.difference(value); break;
        case LOCAL_REPLACE:
            // An equal list changes nothing: the argument is emptied, since its cells are not
            // taken over, and the count stands.
            if (collection.compare(value) == 0) {
                value.clearList();
                return HANDLER_DONE;
            }
            collection.clearList();
            collection.takeHeader(value);
            break;
        case LOCAL_REPL_DEF: collection.clearList(); break;
        default: return refuse("Collection: handleCollection");
    }
    numberOfMembers = collection.length();
    return HANDLER_DONE;
}

handlerReturnCode Collection::handleNumberOfMembers(operationType op, int& value) {
    if (op != GET) return refuse("Collection: handleNumberOfMembers");
    value = numberOfMembers;
    return HANDLER_DONE;
}
