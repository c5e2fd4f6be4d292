/*
 * Keeps two static permission lists and points the program's global listOfUnauthElements at them,
 * so code that reads the global sees the restrictions a test has set. A null global means no
 * security check, while empty lists mean a check that restricts nothing.
 */
#include "Unauthorized.h"

#include <cstdlib>
#include <cstring>

#include "zrsec.h"

extern ListPerm* listOfUnauthElements;

namespace {

// Indexed by permission: 0 holds the unreadable elements, 1 those that may not be run.
ListPerm lists[2];

void freeList(ListPerm& l) {
    for (StringList* s = l.ElmList; s != nullptr;) {
        StringList* next = s->next;
        free(s->element);
        free(s);
        s = next;
    }
    free(l.permission);
    l = ListPerm{};
}

void fill(ListPerm& l, const char* permission, const std::vector<std::string>& elements) {
    l.permission = strdup(permission);
    for (const std::string& e : elements) {
        auto* s = static_cast<StringList*>(calloc(1, sizeof(StringList)));
        s->element = strdup(e.c_str());
        if (l.TailList != nullptr)
            l.TailList->next = s;
        else
            l.ElmList = s;
        l.TailList = s;
    }
}

}  // namespace

void setUnauthorizedElements(const std::vector<std::string>& noRead, const std::vector<std::string>& noExecute) {
    clearUnauthorizedElements();
    fill(lists[0], "r", noRead);
    fill(lists[1], "x", noExecute);
    listOfUnauthElements = lists;
}

void clearUnauthorizedElements() {
    // The global is reset before the strings are freed, so it never points at released entries.
    listOfUnauthElements = nullptr;
    freeList(lists[0]);
    freeList(lists[1]);
}

bool inUnauthorizedList(const char* path, int permission) {
    if (listOfUnauthElements == nullptr || path == nullptr || permission < 0 || permission > 1)
        return false;
    for (StringList* s = listOfUnauthElements[permission].ElmList; s != nullptr; s = s->next)
        if (s->element != nullptr && strcmp(s->element, path) == 0)
            return true;
    return false;
}
