// Which of a node's capability fields stand for services that are set on it.
#pragma once

#include <functional>
#include <vector>

#include "qzwdb.h"

namespace impact {

// The ids, in list order, of the bindings whose value is present, scalar,
// boolean and exactly 1, and which `monitored` accepts.
std::vector<QZwFieldId> impactedFields(const QZwFieldBindList* capabilities,
                                       const std::function<bool(QZwFieldId)>& monitored);

}  // namespace impact
