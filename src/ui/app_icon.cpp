#include "app_icon.h"

// The resources live in a static library: register them before the first use.
static void InitResources() { Q_INIT_RESOURCE(nodewright); }

namespace nw {

QIcon AppIcon() {
  static const bool registered = (InitResources(), true);
  (void)registered;
  return QIcon(QStringLiteral(":/icons/nodewright.png"));
}

}  // namespace nw
