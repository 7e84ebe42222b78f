/*
 * Collects errors and warnings in one list and prints them in the order they were reported, one
 * per line.
 */
#include "Diagnostics.h"

#include <ostream>

namespace vedra::story {

void Diagnostics::error(const SourcePos& pos, std::string message) {
  entries_.push_back({Severity::Error, pos, std::move(message)});
  // Keeps the count in step with the list, since warningCount() subtracts it from the list's size.
  ++errorCount_;
}

void Diagnostics::warning(const SourcePos& pos, std::string message) {
  entries_.push_back({Severity::Warning, pos, std::move(message)});
}

std::string Diagnostics::format(const Entry& entry) {
  std::string where = entry.pos.file;
  if (entry.pos.line > 0) {
    where += ":" + std::to_string(entry.pos.line);
    // A column is added only after a line: {a.yaml, 0, 5} prints as "a.yaml".
    if (entry.pos.column > 0) where += ":" + std::to_string(entry.pos.column);
  }
  const char* kind = entry.severity == Severity::Error ? "error" : "warning";
  return (where.empty() ? "" : where + ": ") + kind + ": " + entry.message;
}

void Diagnostics::print(std::ostream& out) const {
  for (const Entry& entry : entries_) out << format(entry) << '\n';
}

}  // namespace vedra::story
