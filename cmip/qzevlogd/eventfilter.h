// Which logged events a get's filter lets through: equality, greater or
// equal, less or equal and presence on the event log's attributes, joined
// by and, or and not. An item on an attribute the event lacks, or of a kind
// the log cannot compare, lets nothing through.
#pragma once

#include "eventvalues.h"
#include "qzcerrors.h"

namespace qzevlog {

// Filters nest at most this deep; a deeper one lets nothing through.
constexpr int kMaxFilterDepth = 32;

// True when the event passes (a null filter passes everything).
bool passes(const QZcFilter* filter, const DecodedEvent& event);

}  // namespace qzevlog
