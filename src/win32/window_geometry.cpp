/*
 * Computes positions from rectangles and sizes. CentreOverOwner centres the dialog over its
 * owner's window rectangle, or over the monitor's work area when there is no owner or the owner is
 * minimised, and keeps it inside that work area.
 */
#include "window_geometry.h"

#include <algorithm>

namespace nw::win32 {

POINT CentredIconOrigin(SIZE client, SIZE icon) {
  return {(client.cx - icon.cx + 1) / 2, (client.cy - icon.cy + 1) / 2};
}

POINT CentredOver(const RECT& over, SIZE size, const RECT& area) {
  LONG x = over.left + (over.right - over.left - size.cx) / 2;
  LONG y = over.top + (over.bottom - over.top - size.cy) / 2;
  // The right and bottom edges are clamped first and then the left and top, so a window larger
  // than the area lines up with the area's top-left corner.
  x = std::max(area.left, std::min(x, area.right - size.cx));
  y = std::max(area.top, std::min(y, area.bottom - size.cy));
  return {x, y};
}

void CentreOverOwner(HWND dialog) {
  HWND owner = GetWindow(dialog, GW_OWNER);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(owner != nullptr ? owner : dialog, MONITOR_DEFAULTTONEAREST),
                  &monitor);
  RECT over = monitor.rcWork;
  if (owner != nullptr && !IsIconic(owner)) GetWindowRect(owner, &over);
  RECT own;
  GetWindowRect(dialog, &own);
  const POINT at = CentredOver(over, {own.right - own.left, own.bottom - own.top}, monitor.rcWork);
  SetWindowPos(dialog, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace nw::win32
