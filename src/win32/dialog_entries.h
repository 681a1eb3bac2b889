// The entries a dialog template gives its combo boxes (resource RT_DIALOG_ENTRIES under the
// dialog's identifier): a sequence of { WORD control; WORD message; DWORD length; BYTE text[length]
// (UTF-8 with its zero) }, ended by a zero WORD.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace nw::win32 {

struct DialogEntry {
  int control;
  unsigned message;
  std::string text;
};

// The entries of the resource bytes; reading stops at the end marker or at a record that does
// not fit in the bytes.
std::vector<DialogEntry> ParseDialogEntries(const unsigned char* bytes, std::size_t size);

// Sends every entry of the dialog's resource to its control (CB_ADDSTRING adds an entry).
void AddDialogEntries(HWND dialog, HINSTANCE instance, int dialogId);

}  // namespace nw::win32
