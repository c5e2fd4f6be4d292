// The parse-time records of symbol registrations: a symbol class with the
// outline its icons are drawn with, and a symbol type with its bitmap sizes
// and line pattern. They are the model's symbol class and type with what the
// registry loader still needs to make the model's own records from them.
#pragma once

#include <X11/Xlib.h>

#include "model/SymbolClass.h"
#include "model/SymbolType.h"

struct SymtabEntry;

// Outline kinds.
enum { outlineArcs = 0, outlinePolyline = 1 };
// Declared varieties of a class.
enum { metaIconClass = 0, metaConnectionClass = 1 };

enum { metaArcStep = 10, metaMaxSizes = 30 };

class MetaSymbolClass : public SymbolClass {
public:
    MetaSymbolClass();
    ~MetaSymbolClass() override;

    // Appends the arc {origin, size, 64 * rotation} (rotation.x the start,
    // rotation.y the extent, in degrees); the outline becomes all arcs so far
    // at this scale.
    void addArc(XPoint origin, XPoint size, XPoint rotation, int scale);
    // The outline becomes the polyline of the points at this scale, replacing
    // any outline set before.
    void setSegments(const XPoint* points, int count, int scale);

    SymtabEntry* entry = nullptr;
    int shapeKind = outlinePolyline;
    int shapeScale = 0;
    int shapeCount = 0;          // arcs or points
    void* shapeData = nullptr;   // XArc* for arcs, XPoint* for a polyline
    XArc* arcs = nullptr;        // collected so far, grown by metaArcStep
    int arcCapacity = 0;
    int arcCount = 0;
    int defaultStatusSource = 1;  // 1 object, 2 compound, 3 symbol
    int declaredVariety = metaIconClass;
    int defaultLayout = -1;       // -1 not given; 0 none ... 5 ring
    int shapeStatements = 0;      // Arc and Segment statements taken

private:
    XPoint* polyline_ = nullptr;  // owned; the outline of the last Segment
};

// Keyed in the name table by "class:type". The inherited default status
// source and layout hold -1 when the registration gives none.
class MetaSymbolType : public SymbolType {
public:
    MetaSymbolType();
    ~MetaSymbolType() override;

    SymtabEntry* entry = nullptr;
    char* fileBase = nullptr;  // full path of the bitmap file base
    int sizeCount = 0;
    unsigned char sizes[metaMaxSizes] = {};  // ascending
    int cursorIndex = 0;                     // index of the cursor size, 0 when absent
    int lineStyle = 0;                       // 0 solid, 1 dash
    unsigned char* dashes = nullptr;
    int dashCount = 0;
};
