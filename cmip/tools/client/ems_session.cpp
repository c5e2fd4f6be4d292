// The session with the postmaster and the reading of one whole message.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "qzcsession.h"
#include "qzeclient.h"

namespace {
int report(int number, int kind, int status) {
    return ems_error(ems_state, 1, number, kind, status, ems_builtin_text(number));
}
}  // namespace

extern "C" int ems_open_connection(const char* application, const char* password, int32_t* bind_id,
                                   QZcRcvHandle* rcv) {
    char host[21] = {0};
    gethostname(host, 20);
    host[20] = '\0';
    *bind_id = QZcOpen(host, application, password, magnet_stack, rcv);
    return *bind_id < 0 ? report(QZE_MSG_OPEN, EMS_KIND_COMM, *bind_id) : 0;
}

extern "C" int ems_close_connection(int32_t bind_id) {
    int32_t r = QZcClose(bind_id);
    return r != 0 ? report(QZE_MSG_CLOSE, EMS_KIND_COMM, r) : 0;
}

extern "C" void ems_free(void* pointer_to_pointer) {
    void** p = static_cast<void**>(pointer_to_pointer);
    if (p && *p) {
        std::free(*p);
        *p = nullptr;
    }
}

extern "C" int ems_read_message(QZcRcvHandle rcv, QZcPDUCntl* cntl, unsigned char** buffer, int* size) {
    *buffer = nullptr;
    int32_t length = QZcReceive(rcv, 1, cntl, 0, nullptr);
    if (length < 0) {
        report(QZE_MSG_READ_LENGTH, EMS_KIND_COMM, length);
        length = 204800;
    }
    unsigned char* b = nullptr;
    if (length > 0) {
        b = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(length), 1));
        if (!b) {
            report(QZE_MSG_NO_MEMORY, EMS_KIND_NONE, 0);
            length = 0;
        }
    }
    int32_t r = QZcReceive(rcv, 0, cntl, length, b);
    if (r < 0) {
        std::free(b);
        report(QZE_MSG_READ, EMS_KIND_COMM, r);
        if (r >= -1999 && r <= -1001 && r != -1105) return report(QZE_MSG_TERMINATED, EMS_KIND_NONE, 0);
        return QZE_MSG_READ;
    }
    if (cntl->u.msg.error == 0) {
        *buffer = b;
        *size = r;
        return 0;
    }
    std::free(b);
    qzc_log_instance = cntl->u.msg.log_instance > 0 ? static_cast<uint16_t>(cntl->u.msg.log_instance) : 0;
    int rc = report(QZE_MSG_SUBSYSTEM, cntl->u.msg.subsysid, cntl->u.msg.error);
    qzc_log_instance = 0;
    return rc;
}
