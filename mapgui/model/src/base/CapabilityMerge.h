// Merging capability values of symbol classes and types.
#pragma once

class FieldBindList;
struct QZwFieldBindList;

// Merges a copy of the bindings into the collection; the bindings' values
// replace those already held and end marked as changed.
void mergeCapabilities(FieldBindList* into, const QZwFieldBindList* bindings);
