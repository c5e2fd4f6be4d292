// The vertex model object.
#include "gtmmodel.h"

Vertex7603::~Vertex7603() { removeMemberFromGraphs(*this, "Vertex7603: destructor"); }
