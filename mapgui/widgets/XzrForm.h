// The form constraint widget of the window framework's layouts.
#pragma once

#include <X11/Intrinsic.h>

extern WidgetClass xzrFormWidgetClass;
