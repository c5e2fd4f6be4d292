// The "copy" and "paste" actions of multi-line text widgets, through X cut
// buffer 0; X resources may bind them in a text's translations.
#pragma once

#include <X11/Intrinsic.h>

// Registers both with the application context of toplevel, once however
// often it is called.
void addcopypasteactions(Widget toplevel);
