// The event names that the consoles' Trapd classes send to trapd, and the
// specific number each one becomes.
#pragma once

namespace servmon {

enum class SenderFamily { Sniffer, ServiceMonitor };

// The specific number of the event name for that family; 0 for a null name,
// a name outside the table, or a name the family does not send (the
// automatic-test events belong to the service monitor alone). Exact match.
int eventNumberFor(SenderFamily family, const char* eventName);

}  // namespace servmon
