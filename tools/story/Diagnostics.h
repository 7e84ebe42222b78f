#pragma once
// Problems found in a story, each with the file and line it comes from. Errors stop a build;
// warnings are printed and the build goes on.
#include <iosfwd>
#include <string>
#include <vector>

namespace vedra::story {

struct SourcePos {
  std::string file;
  int line = 0;    // 1-based; 0 when the problem belongs to no line
  int column = 0;  // 1-based
};

class Diagnostics {
 public:
  enum class Severity { Error, Warning };
  struct Entry {
    Severity severity = Severity::Error;
    SourcePos pos;
    std::string message;
  };

  void error(const SourcePos& pos, std::string message);
  void warning(const SourcePos& pos, std::string message);

  bool hasErrors() const { return errorCount_ > 0; }
  int errorCount() const { return errorCount_; }
  int warningCount() const { return static_cast<int>(entries_.size()) - errorCount_; }
  const std::vector<Entry>& entries() const { return entries_; }

  // "file:line:column: error: message", the form editors and CI logs link to.
  static std::string format(const Entry& entry);
  void print(std::ostream& out) const;

 private:
  std::vector<Entry> entries_;
  int errorCount_ = 0;
};

}  // namespace vedra::story
