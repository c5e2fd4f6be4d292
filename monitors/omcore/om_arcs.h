// The arc direction of the process's topology session and the order in
// which the graph API keeps an arc's ends under it. With the direction on,
// the API puts the ends of an arc it creates, changes or deletes in its
// canonical order; its object-id lookup and its handlers take the ends as
// given. So whoever names an arc to those orders the ends first, or names
// an arc that does not exist (and its details or fields land on no arc).
#pragma once

#include <string>

#include "vadoTypes.h"

// vadoInit with no host; its result. The first opening that reaches the
// daemon fixes the direction for the life of the process, as the API does.
int omVadoInit(int arcDirection, int checkOn);
bool omArcDirectionOn();

// The ends (and the binding, which says which end is a graph) in the
// API's canonical order: the greater name first; for equal names the
// greater protocol first, a graph end before a vertex end.
void omCanonicalArcEnds(int& binding, vadoProtocolType& a, std::string& aName, vadoProtocolType& z,
                        std::string& zName);
