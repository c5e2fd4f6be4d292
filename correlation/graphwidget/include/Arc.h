// XmArc: one connection between two node widgets of an XmGraph. The graph
// keeps it unmapped and draws it into its own window.
#pragma once

#include <Xm/Xm.h>

extern WidgetClass xmArcWidgetClass;

typedef struct _XmArcClassRec* XmArcWidgetClass;
typedef struct _XmArcRec* XmArcWidget;

#define XmIsArc(w) XtIsSubclass((w), xmArcWidgetClass)

#ifndef XmNto
#define XmNto "to"
#endif
#ifndef XmCTo
#define XmCTo "To"
#endif
#ifndef XmNfrom
#define XmNfrom "from"
#endif
#ifndef XmCFrom
#define XmCFrom "From"
#endif
#ifndef XmNarcDirection
#define XmNarcDirection "arcDirection"
#endif
#ifndef XmNhighlight
#define XmNhighlight "highlight"
#endif
#ifndef XmNdelta
#define XmNdelta "delta"
#endif
#ifndef XmNmapLabel
#define XmNmapLabel "mapLabel"
#endif
#ifndef XmNarcWidth
#define XmNarcWidth "arcWidth"
#endif
#ifndef XmNstyle
#define XmNstyle "style"
#endif
#ifndef XmNcapStyle
#define XmNcapStyle "capStyle"
#endif
#ifndef XmNdashes
#define XmNdashes "dashes"
#endif
#ifndef XmNdashOffset
#define XmNdashOffset "dashOffset"
#endif
#ifndef XmNarcEditedCallback
#define XmNarcEditedCallback "arcEditedCallback"
#endif

// arcDirection values.
#define XmBIDIRECTED 0
#define XmDIRECTED 1
#define XmUNDIRECTED 2

// Input dispatch flags the graph passes to an arc.
#define XmARC_ENTER 0x01
#define XmARC_LEAVE 0x02
#define XmARC_ARM 0x20
#define XmARC_ACTIVATE 0x40
