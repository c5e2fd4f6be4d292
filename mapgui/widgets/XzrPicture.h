// The picture widget: a picture or bitmap file drawn in a widget.
#pragma once

#include <X11/Intrinsic.h>

extern WidgetClass xzrPicwidWidgetClass;
