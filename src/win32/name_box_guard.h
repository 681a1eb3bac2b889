// Keeps an edit box to the texts a predicate accepts: whatever the user types or pastes that the
// predicate refuses is taken back at once (EN_CHANGE), the caret where the input began. Texts the
// program sets itself are taken as they are.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace nw::win32 {

class NameBoxGuard {
 public:
  using Fits = std::function<bool(const std::string& utf8)>;

  void Attach(HWND box, Fits fits);
  // The program sets the text (not the user): accepted whatever it is.
  void SetText(const std::string& utf8);
  // EN_CHANGE of the box.
  void OnChange();

 private:
  HWND box_ = nullptr;
  Fits fits_;
  std::wstring accepted_;
  bool setting_ = false;
};

}  // namespace nw::win32
