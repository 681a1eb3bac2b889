// The Parameter form as the dialog holds it: the members of its data exchange and their rules.
// The four addresses live in their controls; the ports, the work mode and the name live here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/codepage.h"
#include "protocol/packet.h"

namespace nw {

class ParameterForm {
 public:
  // The members: the name's bytes, the work mode (-1: no entry selected), the ports; the
  // addresses as last set (their boxes hold the values the form reads).
  ModuleParams values;

  // The name's text a push shows, decoded from its bytes. Remembers how the name was shown, so
  // that an untouched name keeps its very bytes.
  std::string NameText(CodePage page);
  // The name bytes for what the box shows now: the same bytes when it is untouched, else the
  // typed text in the code page (the old bytes when it has no place there).
  std::string NameBytes(const std::string& shown, CodePage page) const;
  // The bytes of an edited name: what is left of the shown name keeps its very bytes (a byte the
  // code page does not decode included), what was typed is encoded. Nothing when a typed
  // character has no place in the code page.
  std::optional<std::string> EditedNameBytes(const std::string& shown, CodePage page) const;
  void NameRead(const std::string& shown, CodePage page);

  // Sets the members from a configuration (a read, the settings file): a mode outside 0-3 shows
  // no selection.
  void Assign(const ModuleParams& params);

 private:
  std::string nameShown_;
};

// A number box's text: an unsigned decimal number (blanks around it allowed), else nothing.
std::optional<std::uint32_t> ReadNumberBox(const std::string& text);
// A port box's text: a number box that holds at most 65535, else nothing. A typed number never
// turns into another one.
std::optional<std::uint16_t> ReadPortNumber(const std::string& text);
// A typed module name fits the packet's name field in the code page.
bool ModuleNameFits(const std::string& utf8, CodePage page);

// One shown character of a module name and the bytes it came from.
struct NameCharacter {
  std::string utf8;
  std::string bytes;
};
// The name's bytes cut into the characters the code page decodes them to, each undecodable byte
// a character (U+FFFD) of its own.
std::vector<NameCharacter> SplitModuleName(const std::string& bytes, CodePage page);

}  // namespace nw
