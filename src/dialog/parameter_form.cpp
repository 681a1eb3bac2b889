/*
 * Keeps the module name's bytes and the form's number rules between the dialog's controls and its
 * members. NameText decodes the name and remembers the shown text. EditedNameBytes compares later
 * box text with it, so characters left as they were keep their original bytes and only the typed
 * ones are encoded in the code page. SplitModuleName and Utf8Characters cut the old bytes and the
 * new text into characters for that comparison.
 */
#include "parameter_form.h"

#include "protocol/decimal.h"

namespace nw {

// Every later name comparison is judged against nameShown_, so a push must set it before a read.
std::string ParameterForm::NameText(CodePage page) {
  nameShown_ = ModuleBytesToUtf8(values.name, page);
  return nameShown_;
}

std::string ParameterForm::NameBytes(const std::string& shown, CodePage page) const {
  // Untouched since it was set: the very bytes, even ones the code page cannot show.
  if (shown == nameShown_) return values.name;
  // When a typed character has no place in the code page, the old bytes stay.
  return EditedNameBytes(shown, page).value_or(values.name);
}

namespace {

// The UTF-8 text cut into its characters.
std::vector<std::string> Utf8Characters(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    // Bytes of the form 10xxxxxx continue the character, so "é" (C3 A9) stays one piece.
    std::size_t n = 1;
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

std::optional<std::string> ParameterForm::EditedNameBytes(const std::string& shown,
                                                          CodePage page) const {
  if (shown == nameShown_) return values.name;
  const std::vector<NameCharacter> before = SplitModuleName(values.name, page);
  std::string decoded;
  for (const NameCharacter& c : before) decoded += c.utf8;
  // When the split pieces do not rebuild the shown text, characters cannot be lined up, so the
  // whole box is encoded.
  if (decoded != nameShown_) return Utf8ToModuleBytes(shown, page);  // shown otherwise: retyped
  // The characters kept at the start and at the end keep their bytes; the middle was typed.
  const std::vector<std::string> now = Utf8Characters(shown);
  std::size_t head = 0;
  while (head < before.size() && head < now.size() && before[head].utf8 == now[head]) ++head;
  // Tail is bounded by size minus head on both sides, so no character counts twice: before A,B,C
  // and now A,X,Y,C give head 1, tail 1 and typed "XY".
  std::size_t tail = 0;
  while (tail < before.size() - head && tail < now.size() - head &&
         before[before.size() - 1 - tail].utf8 == now[now.size() - 1 - tail]) {
    ++tail;
  }
  std::string typed;
  for (std::size_t i = head; i < now.size() - tail; ++i) typed += now[i];
  const std::optional<std::string> typedBytes = Utf8ToModuleBytes(typed, page);
  if (!typedBytes) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < head; ++i) bytes += before[i].bytes;
  bytes += *typedBytes;
  for (std::size_t i = before.size() - tail; i < before.size(); ++i) bytes += before[i].bytes;
  return bytes;
}

void ParameterForm::NameRead(const std::string& shown, CodePage page) {
  values.name = NameBytes(shown, page);
  // The next read of this same text returns these bytes unchanged.
  nameShown_ = shown;
}

void ParameterForm::Assign(const ModuleParams& params) {
  values = params;
  if (!IsWorkModeIndex(values.mode)) values.mode = -1;
}

std::optional<std::uint32_t> ReadNumberBox(const std::string& text) {
  return ReadUnsignedDecimal(text, DecimalRule::kNumberBox);
}

std::optional<std::uint16_t> ReadPortNumber(const std::string& text) {
  const std::optional<std::uint32_t> number = ReadNumberBox(text);
  // A number above 65535 is refused rather than cut down to 16 bits.
  if (!number || *number > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(*number);
}

std::vector<NameCharacter> SplitModuleName(const std::string& bytes, CodePage page) {
  static const std::string kReplacement = "\xEF\xBF\xBD";
  std::vector<NameCharacter> out;
  for (std::size_t i = 0; i < bytes.size();) {
    // A byte that decodes alone, else a pair that decodes to one character (a GBK character),
    // else a byte that does not decode.
    std::size_t n = 1;
    std::string shown = ModuleBytesToUtf8(bytes.substr(i, 1), page);
    // A pair is tried only when the byte alone fails to decode and another byte follows.
    if (shown == kReplacement && i + 1 < bytes.size()) {
      const std::string pair = ModuleBytesToUtf8(bytes.substr(i, 2), page);
      if (pair.find(kReplacement) == std::string::npos && Utf8Characters(pair).size() == 1) {
        shown = pair;
        n = 2;
      }
    }
    out.push_back({shown, bytes.substr(i, n)});
    i += n;
  }
  return out;
}

bool ModuleNameFits(const std::string& utf8, CodePage page) {
  const std::optional<std::string> bytes = Utf8ToModuleBytes(utf8, page);
  return bytes && bytes->size() <= kNameSize;
}

}  // namespace nw
