// One indexed reference and the service type the owner callbacks are told.
#include "gtmlists.h"

int _choiceService = 0;

IndexElement& IndexElement::operator=(const IndexElement& other) {
    if (this == &other) return *this;
    indexId = other.indexId;
    flags = other.flags;
    type = other.type;
    dn = other.dn;
    kind = other.kind;
    nextSerialIndexId = other.nextSerialIndexId;
    nextSerialDn = other.nextSerialDn;
    label = other.label;
    icon = other.icon;
    serviceType = other.serviceType;
    xCoordinate = other.xCoordinate;
    yCoordinate = other.yCoordinate;
    xGrid = other.xGrid;
    yGrid = other.yGrid;
    return *this;
}
