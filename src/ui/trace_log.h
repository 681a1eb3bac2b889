// Debug traces of the core go to the logging category "nodewright.trace", silent unless switched
// on, e.g. QT_LOGGING_RULES="nodewright.trace.debug=true".
#pragma once

#include <QLoggingCategory>

namespace nw {

Q_DECLARE_LOGGING_CATEGORY(lcTrace)

void InstallTraceSink();

}  // namespace nw
