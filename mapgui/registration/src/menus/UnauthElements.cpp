// The user's elements without read or execute permission. Kept apart from
// the X headers: the security records use a Boolean of their own.
#include "qzutil.h"
#include "zrsec.h"

extern ListPerm* listOfUnauthElements;

int isUnauthorizedElement(const char* path, int permission);

int isUnauthorizedElement(const char* path, int permission) {
    if (listOfUnauthElements == nullptr || path == nullptr || permission < 0 || permission > 1)
        return 0;
    for (StringList* e = listOfUnauthElements[permission].ElmList; e != nullptr; e = e->next)
        if (e->element != nullptr && strcmp_new(e->element, path) == 0)
            return 1;
    return 0;
}
