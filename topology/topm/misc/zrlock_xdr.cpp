// The lock daemon's message in its XDR form, shared by the client and zrlockd.
#include <cstdlib>
#include <cstring>

#include "zrlock.h"

bool_t xdr_lockMsg(XDR* xdrs, LockMsg* msg) {
    char* copy = nullptr;
    if (xdrs->x_op == XDR_ENCODE) {
        copy = strdup(msg->name != nullptr ? msg->name : "");
        if (copy == nullptr) return FALSE;
    }
    if (!xdr_string(xdrs, &copy, ZRLOCK_MAX_NAME)) {
        free(copy);
        return FALSE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        msg->name = copy;
        copy = nullptr;
    }
    bool_t ok = xdr_int(xdrs, &msg->command) && xdr_int(xdrs, &msg->sock) && xdr_int(xdrs, &msg->id);
    free(copy);
    return ok;
}

void freeLockMsgName(char** name) {
    if (name == nullptr) return;
    free(*name);
    *name = nullptr;
}

int zrLockEncode(const LockMsg* msg, char block[ZRLOCK_MSG_SIZE]) {
    memset(block, 0, ZRLOCK_MSG_SIZE);
    XDR x;
    xdrmem_create(&x, block, ZRLOCK_MSG_SIZE, XDR_ENCODE);
    LockMsg m = *msg;
    int ok = xdr_lockMsg(&x, &m) ? 1 : 0;
    xdr_destroy(&x);
    return ok;
}

int zrLockDecode(const char block[ZRLOCK_MSG_SIZE], LockMsg* msg) {
    // xdr works on a writable buffer; the block is not changed.
    char copy[ZRLOCK_MSG_SIZE];
    memcpy(copy, block, ZRLOCK_MSG_SIZE);
    XDR x;
    xdrmem_create(&x, copy, ZRLOCK_MSG_SIZE, XDR_DECODE);
    msg->name = nullptr;
    int ok = xdr_lockMsg(&x, msg) ? 1 : 0;
    xdr_destroy(&x);
    if (!ok) freeLockMsgName(&msg->name);
    return ok;
}
