/*
 * Reads a dialog's combo entries from a custom resource and sends each to its control.
 * ParseDialogEntries walks the packed records; AddDialogEntries finds the resource and sends one
 * message per entry.
 */
#include "dialog_entries.h"

#include <cstring>

#include "resource_types.h"
#include "wide_text.h"

namespace nw::win32 {
namespace {

template <typename T>
T ReadLittleEndian(const unsigned char* at) {
  T value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(at[i]) << (8 * i);
  return value;
}

}  // namespace

std::vector<DialogEntry> ParseDialogEntries(const unsigned char* bytes, std::size_t size) {
  std::vector<DialogEntry> entries;
  constexpr std::size_t kHeader = 2 + 2 + 4;
  std::size_t at = 0;
  while (at + 2 <= size) {
    const auto control = ReadLittleEndian<std::uint16_t>(bytes + at);
    if (control == 0 || at + kHeader > size) break;
    const auto message = ReadLittleEndian<std::uint16_t>(bytes + at + 2);
    const auto length = ReadLittleEndian<std::uint32_t>(bytes + at + 4);
    at += kHeader;
    // Compared with the bytes left rather than at + length, which could wrap.
    if (length > size - at) break;
    const char* text = reinterpret_cast<const char*>(bytes + at);
    // strnlen drops the stored zero; text without one keeps all length bytes.
    entries.push_back({control, message, std::string(text, strnlen(text, length))});
    at += length;
  }
  return entries;
}

void AddDialogEntries(HWND dialog, HINSTANCE instance, int dialogId) {
  HRSRC found =
      FindResourceW(instance, MAKEINTRESOURCEW(dialogId), MAKEINTRESOURCEW(RT_DIALOG_ENTRIES));
  if (found == nullptr) return;
  HGLOBAL loaded = LoadResource(instance, found);
  const auto* bytes = static_cast<const unsigned char*>(LockResource(loaded));
  if (bytes == nullptr) return;
  for (const DialogEntry& e : ParseDialogEntries(bytes, SizeofResource(instance, found))) {
    const std::wstring text = Widen(e.text);
    // text outlives the call, as SendDlgItemMessageW returns only after the control has handled
    // it.
    SendDlgItemMessageW(dialog, e.control, e.message, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
}

}  // namespace nw::win32
