// The rule node a new node of the graph gets, by its template's kind.
// Kept apart from the X headers: the engine's node headers use names the
// X headers define as macros.
#pragma once

class Dnode;

// A new rule node of the kind (1 to 21) as the engine makes it, null for
// any other number.
Dnode* newRuleNode(int kind);
