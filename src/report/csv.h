// Comma-separated text: records with quoted cells ("" for a quote inside), line ends LF or CRLF,
// a quoted cell may hold commas and line ends.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nw {

struct CsvRecord {
  int line = 0;  // where the record starts (1-based)
  std::vector<std::string> cells;
};

struct CsvError {
  int line = 0;
  std::string message;
};

// Every record; blank lines are skipped, a leading UTF-8 byte-order mark is dropped, and blanks
// around an unquoted cell are trimmed (quote a cell to keep them). Nothing, with `error` set, for a
// quote that is never closed or text after a closing quote.
std::optional<std::vector<CsvRecord>> ReadCsv(std::string_view text, CsvError& error);

// The cell as it must be written to read back the same: quoted when it holds a comma, a quote, a
// line end, or blanks at either end.
std::string CsvCell(std::string_view value);

// Text from a module in a cell a spreadsheet may open: control characters escaped as on a
// terminal (VisibleText), and a value a spreadsheet would take for a formula (starting with =, +,
// -, @, a tab or a carriage return, after any number of apostrophes) given one more apostrophe
// in front. Not yet quoted: CsvCell does that.
std::string SpreadsheetSafe(std::string_view text);
// The text SpreadsheetSafe was given.
std::string ReadSpreadsheetSafe(std::string_view cell);

}  // namespace nw
