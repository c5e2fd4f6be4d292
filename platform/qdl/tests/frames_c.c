/* A C caller of the interface, as the store and the tools are written:
   every call inside an exception frame, no C++ in sight. */
#include <string.h>

#include "qdl.h"

/* Deletes from a table that does not exist inside a frame and reports what
   the frame caught: 1 when a framework exception of type "Exception" was
   caught, with its type name and retcode copied out; 0 when none was raised. */
int qdlCFrameMissingTable(QDL_Instance inst, QDL_Connection conn, char* type, size_t typeSize, long* retcode,
                          int* depthAfter) {
    int caught = 0;
    int frame = eh_push_try();
    QDL_delete_rows(inst, conn, "no_such_table", NULL);
    if (eh_catch(frame, "Exception")) {
        const QDL_ExceptionRecord* rec = eh_current(frame);
        const char* t = eh_current_type();
        strncpy(type, t ? t : "", typeSize - 1);
        type[typeSize - 1] = '\0';
        *retcode = rec ? rec->retcode : -1;
        caught = 1;
    }
    eh_pop_try(frame);
    QDL_rollback(inst, conn); /* outside any frame: would throw, but it does not fail */
    *depthAfter = eh_push_try();
    eh_pop_try(*depthAfter);
    return caught;
}

/* A frame whose call succeeds holds nothing. */
int qdlCFrameQuiet(QDL_Instance inst, QDL_Connection conn) {
    int frame = eh_push_try();
    QDL_commit(inst, conn);
    int raised = eh_raised(frame);
    eh_pop_try(frame);
    return raised;
}
