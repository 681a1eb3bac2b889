// The application icon (IDR_MAINFRAME), from the program's resources.
#pragma once

#include <QIcon>

namespace nw {

QIcon AppIcon();

}  // namespace nw
