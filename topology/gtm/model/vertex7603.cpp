// The vertex model object.
#include "gtmmodel.h"

Vertex7603::~Vertex7603() {
    removeFromSimpleConnPartners();
    removeMemberFromGraphs(*this, "Vertex7603: destructor");
}
