/*
 * Hands the core's trace text to Qt logging.
 */
#include "trace_log.h"

#include "protocol/debug_trace.h"

namespace nw {

Q_LOGGING_CATEGORY(lcTrace, "nodewright.trace", QtInfoMsg)

void InstallTraceSink() {
  SetTraceSink([](const std::string& text) {
    QString line = QString::fromStdString(text);
    // qCDebug ends its own line, so one trailing newline goes; noquote leaves the text unquoted.
    if (line.endsWith(QLatin1Char('\n'))) line.chop(1);
    qCDebug(lcTrace).noquote() << line;
  });
}

}  // namespace nw
