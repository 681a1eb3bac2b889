// Where the window puts things: the icon in the minimised window, a dialog centred over another.
#pragma once

#include <windows.h>

namespace nw::win32 {

// The icon centred in the client area: (client - icon + 1) / 2 on each axis, signed and rounded
// toward zero (an empty client area and a 32-pixel icon give -15).
POINT CentredIconOrigin(SIZE client, SIZE icon);

// The top-left corner that centres a window of `size` over `over`, moved into `area` (the work
// area of the monitor) where it would stick out, and never above or left of it.
POINT CentredOver(const RECT& over, SIZE size, const RECT& area);

// Moves the dialog to the centre of its owner's window (of the work area when it has none).
void CentreOverOwner(HWND dialog);

}  // namespace nw::win32
