// The selection rule derived from a record's name fields: a field test per
// binding whose field the atlas knows, joined by "or", shared through the
// application manager's rule table.
#pragma once

#include "qzwtypes.h"

class Rule;

// Null without a list. With comparisonValues an application's tests compare
// with the binding's value when it has one; an action's tests only ask for a
// value to be set. A list that names no known field gives a rule without an
// expression, which holds for no selection.
Rule* makeNameFieldRule(QZwFieldBindList* bindings, bool comparisonValues);
