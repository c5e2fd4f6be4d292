// The Xt binding of the collection API: the notification descriptor as an
// Xt input source whose procedure reads and dispatches one notification.
#pragma once

#include <X11/Intrinsic.h>

#include "zrcollection.h"

int zrCollectionXOpen(XtAppContext a_c);
int zrCollectionXDone();
void _zrCollectionXRead(XtPointer client_data, int* sock_fd, XtInputId* id);
