// The parse-time symbol class (with its outline) and symbol type.
#include "registration/MetaSymbols.h"

#include <stdlib.h>
#include <string.h>

MetaSymbolClass::MetaSymbolClass() {}

// The outline's shapeData only points at one of these two buffers, so it must not be freed as
// well.
MetaSymbolClass::~MetaSymbolClass() {
    free(arcs);
    free(polyline_);
}

void MetaSymbolClass::addArc(XPoint origin, XPoint size, XPoint rotation, int scale) {
    if (arcCount >= arcCapacity) {
        int capacity = arcCapacity + metaArcStep;
        // The result goes into a separate pointer, so a failed realloc leaves the existing arcs
        // intact and only the new one is dropped.
        void* grown = realloc(arcs, sizeof(XArc) * static_cast<size_t>(capacity));
        if (grown == nullptr) return;
        arcs = static_cast<XArc*>(grown);
        arcCapacity = capacity;
    }
    XArc& a = arcs[arcCount++];
    a.x = origin.x;
    a.y = origin.y;
    a.width = static_cast<unsigned short>(size.x);
    a.height = static_cast<unsigned short>(size.y);
    // X counts arc angles in 64ths of a degree: 90 becomes 5760. The product has to fit a short,
    // which holds for up to 511 degrees either way.
    a.angle1 = static_cast<short>(64 * rotation.x);
    a.angle2 = static_cast<short>(64 * rotation.y);
    shapeKind = outlineArcs;
    shapeScale = scale;
    shapeCount = arcCount;
    // Set again after each arc, because realloc may have moved the array.
    shapeData = arcs;
}

void MetaSymbolClass::setSegments(const XPoint* points, int count, int scale) {
    // The extra element keeps the size above zero, so a null result means failure even for an
    // empty outline.
    XPoint* copy = static_cast<XPoint*>(malloc(sizeof(XPoint) * (static_cast<size_t>(count) + 1)));
    if (copy == nullptr) return;
    if (count > 0) memcpy(copy, points, sizeof(XPoint) * static_cast<size_t>(count));
    free(polyline_);
    polyline_ = copy;
    shapeKind = outlinePolyline;
    shapeScale = scale;
    shapeCount = count;
    shapeData = polyline_;
}

MetaSymbolType::MetaSymbolType() : SymbolType(nullptr, nullptr, 0, 0) {
    defaultStatusSource_ = -1;
    defaultLayout_ = -1;
}

MetaSymbolType::~MetaSymbolType() {
    free(fileBase);
    free(dashes);
}
