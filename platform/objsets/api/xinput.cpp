// The Xt binding: the notification descriptor as an input source.
#include "zrcollectionx.h"

void _zrCollectionXRead(XtPointer client_data, int*, XtInputId*) {
    zrCollectionRead(static_cast<int>(reinterpret_cast<long>(client_data)));
    // A read that met a broken notification channel has closed its
    // descriptor. Xt would go on watching that number (spinning on it, or
    // reading whatever opens under it next) and never call again, so the
    // input goes now and the program hears of the break (event 64) at once.
    if (_zrcollinfo && _zrcollinfo->inputId && _zrcollinfo->chNot.id() < 0) {
        XtRemoveInput(_zrcollinfo->inputId);
        _zrcollinfo->inputId = 0;
        zrCollectionRead(static_cast<int>(reinterpret_cast<long>(client_data)));
    }
}

int zrCollectionXOpen(XtAppContext a_c) {
    int fd = zrCollectionOpen();
    if (fd == -1) return -1;
    if (!a_c) return fd;
    _zrcollinfo->inputId = XtAppAddInput(a_c, fd, reinterpret_cast<XtPointer>(XtInputReadMask | XtInputExceptMask),
                                         _zrCollectionXRead, nullptr);
    return fd;
}

int zrCollectionXDone() {
    if (_zrcollinfo && _zrcollinfo->inputId) {
        XtRemoveInput(_zrcollinfo->inputId);
        _zrcollinfo->inputId = 0;
    }
    return zrCollectionDone();
}
