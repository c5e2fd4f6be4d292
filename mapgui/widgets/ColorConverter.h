// The String-to-Pixel converter that approximates colours a full colormap
// cannot give, and the Motif colour calculation installed with it.
#pragma once

#include <Xm/Xm.h>

// Registers the converter and the colour calculation in the context.
void zrInitColorConverter(XtAppContext appContext);
Boolean zrCvtStringToPixel(Display* display, XrmValuePtr args, Cardinal* numArgs, XrmValuePtr from, XrmValuePtr to,
                           XtPointer* closure);
void zrCvtFreePixel(XtAppContext appContext, XrmValuePtr to, XtPointer closure, XrmValuePtr args, Cardinal* numArgs);
void zrColorCalculationProc(XColor* background, XColor* foreground, XColor* select, XColor* topShadow,
                            XColor* bottomShadow);
// How many colours were approximated.
int zrGetApproxColorCount();
