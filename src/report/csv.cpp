/*
 * Reads and writes comma-separated text. CsvReader walks the text with one cursor: ReadAll
 * collects records, ReadRecord splits a record at commas and consumes its line end, and ReadCell
 * reads an unquoted cell up to its delimiter or hands a quoted one to ReadQuoted, counting lines
 * for messages. CsvCell quotes a cell on writing, and SpreadsheetSafe and ReadSpreadsheetSafe add
 * and remove one apostrophe in front of formula-like text.
 */
#include "csv.h"

#include "visible_text.h"

namespace nw {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Reads records one cell at a time.
class CsvReader {
 public:
  explicit CsvReader(std::string_view text) : text_(text) {
    // The byte-order mark is dropped before anything else so it does not stick to the first header
    // cell.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
  }

  std::optional<std::vector<CsvRecord>> ReadAll(CsvError& error) {
    std::vector<CsvRecord> records;
    while (at_ < text_.size()) {
      CsvRecord record;
      record.line = line_;
      if (!ReadRecord(record.cells, error)) return std::nullopt;
      // A line with nothing on it reads as one empty unquoted cell and is skipped, while "" alone
      // is a real record with one empty cell.
      const bool blank = record.cells.size() == 1 && record.cells[0].empty() && !lastQuoted_;
      if (!blank) records.push_back(std::move(record));
    }
    return records;
  }

 private:
  bool ReadRecord(std::vector<std::string>& cells, CsvError& error) {
    for (;;) {
      std::string cell;
      if (!ReadCell(cell, error)) return false;
      cells.push_back(std::move(cell));
      // Text that ends without a line end still closes the last record.
      if (at_ >= text_.size()) return true;
      const char c = text_[at_++];
      if (c == ',') continue;
      // CRLF counts as one line end; a lone CR or LF also ends the record.
      if (c == '\r' && at_ < text_.size() && text_[at_] == '\n') ++at_;
      ++line_;
      return true;
    }
  }

  // Up to the next comma or line end, which stays unread.
  bool ReadCell(std::string& cell, CsvError& error) {
    // start stays before any leading blanks, so the quote check and the trim see the whole cell.
    const std::size_t start = at_;
    while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
    lastQuoted_ = at_ < text_.size() && text_[at_] == '"';
    if (!lastQuoted_) {
      const std::size_t end = text_.find_first_of(",\r\n", start);
      const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
      // For example, a"b is refused: a quote is only allowed as the first non-blank character of a
      // cell.
      if (text_.substr(start, stop - start).find('"') != std::string_view::npos) {
        error = {line_, "a quote inside an unquoted cell (quote the whole cell and double it)"};
        return false;
      }
      cell = Trim(text_.substr(start, stop - start));
      at_ = stop;
      return true;
    }
    return ReadQuoted(cell, error);
  }

  bool ReadQuoted(std::string& cell, CsvError& error) {
    // A quoted cell may span lines, so a missing closing quote is reported at the line where the
    // cell opened.
    const int opened = line_;
    ++at_;  // the opening quote
    for (;;) {
      if (at_ >= text_.size()) {
        error = {opened, "a quoted cell is never closed"};
        return false;
      }
      const char c = text_[at_++];
      // A doubled quote stands for one quote character, so "say ""hi""" reads as say "hi".
      if (c == '"' && at_ < text_.size() && text_[at_] == '"') {
        cell += '"';
        ++at_;
      } else if (c == '"') {
        break;
      } else {
        // Line ends inside quotes stay in the cell; only LF advances the count, so a CRLF counts
        // once.
        if (c == '\n') ++line_;
        cell += c;
      }
    }
    while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
    // Blanks after the closing quote are allowed; anything else before the comma or line end is
    // refused.
    if (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '\r' && text_[at_] != '\n') {
      error = {line_, "text after a closing quote"};
      return false;
    }
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  int line_ = 1;
  bool lastQuoted_ = false;
};

// Apostrophes, then a character a spreadsheet starts a formula with: a leading apostrophe makes
// the cell text in a spreadsheet, and one more apostrophe keeps the rule reversible.
bool LooksLikeFormula(std::string_view text) {
  const std::size_t first = text.find_first_not_of('\'');
  // A text made only of apostrophes is plain text.
  if (first == std::string_view::npos) return false;
  const char c = text[first];
  return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

}  // namespace

std::string SpreadsheetSafe(std::string_view text) {
  std::string safe = VisibleText(text);
  return LooksLikeFormula(safe) ? "'" + safe : safe;
}

std::string ReadSpreadsheetSafe(std::string_view cell) {
  // Removes an apostrophe only where SpreadsheetSafe would have added one, so ''=1 reads back as
  // '=1 while 'abc stays as it is.
  if (!cell.empty() && cell.front() == '\'' && LooksLikeFormula(cell)) cell.remove_prefix(1);
  return ReadVisibleText(cell);
}

std::optional<std::vector<CsvRecord>> ReadCsv(std::string_view text, CsvError& error) {
  return CsvReader(text).ReadAll(error);
}

std::string CsvCell(std::string_view value) {
  // Blanks at either end force quotes because the reader trims unquoted cells.
  const bool quote = value.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back())));
  if (!quote) return std::string(value);
  std::string out = "\"";
  for (char c : value) {
    // Each quote is doubled inside the quotes.
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace nw
