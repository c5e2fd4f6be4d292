// The product information window (the logo, closed by itself after a while)
// and the colours reserved at start-up.
#pragma once

#include <X11/Intrinsic.h>

// The logo and the hidden second picture (None when making them failed).
extern Pixmap dvexLogo;
extern Pixmap teamPixmap;
// The automatic close pending (0 when none) and the shell it will close.
extern XtIntervalId timerId;
extern Widget widgetThatOwnsTimer;

// The form it created. With a name the parent is a shell of its own (title,
// size, close protocol); `label` receives the logo label when not null.
Widget createProductInfoWindow(Widget parentShell, const char* name, Widget* label);
// The logo pixmap (also makes the second picture); its size in the outs.
Pixmap loadLogoPixmaps(Widget widget, Dimension* width, Dimension* height);
// Allocates the colours listed in "/usr/QZ/tmp/colors".
void reserveColors(Widget widget);
// Event handler of the logo label.
void hiddenZRPopupHandler(Widget widget, XtPointer clientData, XEvent* event, Boolean* continueToDispatch);
