// Readers of the values typed on the command line. Plain functions: nothing, or the value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/codepage.h"
#include "protocol/packet.h"

namespace nw {

// Six two-digit hex numbers joined by ':' or by '-' (one kind throughout), any case.
std::optional<MacAddress> ParseMacArgument(std::string_view text);

// Dotted IPv4: four decimal numbers 0-255 of one to three digits. First octet in the top byte.
std::optional<std::uint32_t> ParseIpv4Argument(std::string_view text);
// Why a module cannot take this IP or gateway, for a message; empty when it can.
std::string UnusableAddressText(bool gateway, std::uint32_t address);

// A decimal port 0-65535 (one to five digits).
std::optional<std::uint16_t> ParsePortArgument(std::string_view text);

// A communication port: 1-65535; 0 and anything larger are refused, never taken modulo 65536.
std::optional<std::uint16_t> ParseCommPortArgument(std::string_view text);

// A decimal number within [low, high].
// A module code page by its Windows number ("1251"), when this program converts it.
std::optional<CodePage> ParseCodePageArgument(std::string_view text);

std::optional<std::uint32_t> ParseNumberArgument(std::string_view text, std::uint32_t low,
                                                 std::uint32_t high);

// TCP_Server, TCP_Client, UDP_Server, UDP_Client in any case, or the index 0-3.
std::optional<int> ParseWorkModeArgument(std::string_view text);

// A work-mode, address or port field's value from text, read by the field's kind (the readers
// above); and what such a text must be, for a message after the quoted text.
std::optional<std::uint32_t> ParseFieldNumber(FieldKind kind, std::string_view text);
const char* FieldNumberExpected(FieldKind kind);
// A work-mode index (its name; no selection shows as UDP_Client, as the module reads 0xFF), an
// address (dotted) or a port (decimal, its low 16 bits) as plans and documents write it.
std::string FieldNumberText(FieldKind kind, std::uint32_t value);

// A typed UTF-8 name as module bytes: nothing when a character has no place in the module code
// page or the bytes exceed the 21 the module keeps.
std::optional<std::string> ParseModuleNameArgument(std::string_view utf8, CodePage page);

// The 42 bytes of a parameter block as 84 hex digits, and back (either case); nothing for
// anything else.
std::string FormatBlockHex(const ParamsBlock& block);
std::optional<ParamsBlock> ParseBlockHex(std::string_view text);

// Why a name is refused, for the message: it is not UTF-8, the code page lacks a character, it is
// longer than 21 bytes, or it holds a NUL.
std::string ModuleNameProblem(std::string_view utf8, CodePage page);

}  // namespace nw
