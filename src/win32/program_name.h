// The program's name (its executable's file name without the extension) and the plain message
// box that carries it as title.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace nw::win32 {

std::wstring ProgramName();

// Shows a message to the user; tests put a recorder in its place.
using MessageBoxFunction = std::function<void(HWND owner, const std::string& text)>;

// The platform's message box: one OK button, the program's name as title, the text as it stands.
void ShowPlainMessageBox(HWND owner, const std::string& text);

}  // namespace nw::win32
