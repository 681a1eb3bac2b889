// A field's bytes within a 42-byte parameter block, by the field's kind: the name NUL-padded, the
// work-mode byte as it is, an address first octet first, a port low byte first.
#pragma once

#include <cstdint>
#include <string>

#include "module_fields.h"

namespace nw {

// The number a work-mode, address or port field holds (the mode byte as it is).
std::uint32_t ReadFieldNumber(const std::uint8_t* block, const FieldSpec& spec);
void WriteFieldNumber(std::uint8_t* block, const FieldSpec& spec, std::uint32_t value);

// A text field's bytes up to its first NUL.
std::string ReadFieldText(const std::uint8_t* block, const FieldSpec& spec);
// The text's bytes, cut to the field's size, the rest of the field zeros.
void WriteFieldText(std::uint8_t* block, const FieldSpec& spec, const std::string& bytes);

}  // namespace nw
