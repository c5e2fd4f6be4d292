// Kept apart from the X headers: the security records use a Boolean of
// their own.
#include "Unauthorized.h"

#include <stdlib.h>
#include <string.h>

#include "zrsec.h"

// Replaces the global table of unauthorised elements with two entries, "r" for the names that may
// not be read and "x" for those that may not be executed. Its parts come from malloc(), calloc()
// and strdup(), so clearUnauthorized() can release them with free().
extern ListPerm* listOfUnauthElements;

namespace {

StringList* makeList(const std::vector<std::string>& elements) {
    StringList* head = nullptr;
    // Goes backwards because each node is put in front: for {"a", "b"} the node for b is made
    // first, then a pointing to it, which keeps the given order.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        StringList* node = static_cast<StringList*>(malloc(sizeof(StringList)));
        node->element = strdup(it->c_str());
        node->next = head;
        head = node;
    }
    return head;
}

void freeList(StringList* list) {
    while (list != nullptr) {
        // Read before the node is freed.
        StringList* next = list->next;
        free(list->element);
        free(list);
        list = next;
    }
}

}  // namespace

void clearUnauthorized() {
    if (listOfUnauthElements == nullptr)
        return;
    // Relies on the two entries that setUnauthorized() allocates, as the loop looks for no end
    // marker.
    for (int i = 0; i < 2; ++i) {
        free(listOfUnauthElements[i].permission);
        freeList(listOfUnauthElements[i].ElmList);
    }
    free(listOfUnauthElements);
    // Makes a second clear do nothing.
    listOfUnauthElements = nullptr;
}

void setUnauthorized(const std::vector<std::string>& noRead, const std::vector<std::string>& noExecute) {
    clearUnauthorized();
    listOfUnauthElements = static_cast<ListPerm*>(calloc(2, sizeof(ListPerm)));
    listOfUnauthElements[0].permission = strdup("r");
    listOfUnauthElements[0].ElmList = makeList(noRead);
    listOfUnauthElements[1].permission = strdup("x");
    listOfUnauthElements[1].ElmList = makeList(noExecute);
}
