/*
 * Keeps the box's last accepted text, and on each change either accepts the new text or writes the
 * accepted one back. The flag setting_ marks the guard's own writes, so the EN_CHANGE they raise
 * is ignored.
 */
#include "name_box_guard.h"

#include <algorithm>

#include "wide_text.h"

namespace nw::win32 {

void NameBoxGuard::Attach(HWND box, Fits fits) {
  box_ = box;
  fits_ = std::move(fits);
  accepted_ = WindowText(box_);
}

void NameBoxGuard::SetText(const std::string& utf8) {
  setting_ = true;
  accepted_ = Widen(utf8);
  SetWindowTextW(box_, accepted_.c_str());
  setting_ = false;
}

void NameBoxGuard::OnChange() {
  if (setting_ || box_ == nullptr) return;
  const std::wstring typed = WindowText(box_);
  if (!fits_ || fits_(Narrow(typed))) {
    accepted_ = typed;
    return;
  }
  DWORD caret = 0;
  SendMessageW(box_, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&caret));
  // The caret moves back by the characters added: with 5 accepted, 8 typed and the caret at 8, it
  // returns to 5, clamped to the accepted text's length.
  const long added = static_cast<long>(typed.size()) - static_cast<long>(accepted_.size());
  const long restored = std::clamp<long>(static_cast<long>(caret) - std::max(added, 0L), 0,
                                         static_cast<long>(accepted_.size()));
  setting_ = true;
  SetWindowTextW(box_, accepted_.c_str());
  setting_ = false;
  SendMessageW(box_, EM_SETSEL, static_cast<WPARAM>(restored), restored);
  MessageBeep(MB_OK);
}

}  // namespace nw::win32
