// Preloaded into iftypemigrate by its tests: object value writes fail after
// the number given in IFTYPE_FAIL_AFTER, as a database that breaks part way.
#include <dlfcn.h>

#include <cstdlib>

#include "qzwdb.h"

extern "C" int QZwDbSetFieldValue(QZwObjectId obj, QZwFieldId fid, const QZwFieldValue* value) {
    using Real = int (*)(QZwObjectId, QZwFieldId, const QZwFieldValue*);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "QZwDbSetFieldValue"));
    static int calls = 0;
    const char* limit = getenv("IFTYPE_FAIL_AFTER");
    if (limit && calls++ >= atoi(limit)) {
        _QZwError = QZW_ERR_STORAGE;
        return -1;
    }
    return real(obj, fid, value);
}
