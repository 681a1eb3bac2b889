/*
 * Reads and writes one field's bytes in a parameter block at the offset and size its spec gives;
 * numbers are built or split byte by byte, with the shift chosen by the field's kind.
 */
#include "field_bytes.h"

#include <algorithm>

namespace nw {
namespace {

// Ports travel low byte first; every other number first byte most significant.
std::size_t ShiftOfByte(const FieldSpec& spec, std::size_t i) {
  // A port of 1124 (0x0464) travels as 0x64 then 0x04; an address's byte 0 takes shift 24.
  return spec.kind == FieldKind::kPort ? 8 * i : 8 * (spec.size - 1 - i);
}

}  // namespace

std::uint32_t ReadFieldNumber(const std::uint8_t* block, const FieldSpec& spec) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < spec.size; ++i) {
    value |= std::uint32_t{block[spec.at + i]} << ShiftOfByte(spec, i);
  }
  return value;
}

void WriteFieldNumber(std::uint8_t* block, const FieldSpec& spec, std::uint32_t value) {
  for (std::size_t i = 0; i < spec.size; ++i) {
    // The cast keeps only each byte's low bits, so bits above the field's size are dropped.
    block[spec.at + i] = static_cast<std::uint8_t>(value >> ShiftOfByte(spec, i));
  }
}

std::string ReadFieldText(const std::uint8_t* block, const FieldSpec& spec) {
  const std::uint8_t* first = block + spec.at;
  // With no NUL, all spec.size bytes are returned.
  return std::string(first, std::find(first, first + spec.size, 0));
}

void WriteFieldText(std::uint8_t* block, const FieldSpec& spec, const std::string& bytes) {
  // Zeroing first leaves no old bytes after a shorter text; a text of the full size keeps no NUL.
  std::fill_n(block + spec.at, spec.size, 0);
  std::copy_n(bytes.begin(), std::min(bytes.size(), spec.size), block + spec.at);
}

}  // namespace nw
