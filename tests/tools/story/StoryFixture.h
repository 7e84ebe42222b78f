#pragma once
// A story folder in a fresh temporary directory, filled from tests/fixtures/story, and a way to
// read the database a build wrote. Removed with everything in it when the fixture goes.
#include <sqlcipher/sqlite3.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vedra::story::test {

class StoryFixture {
 public:
  StoryFixture();
  ~StoryFixture();
  StoryFixture(const StoryFixture&) = delete;
  StoryFixture& operator=(const StoryFixture&) = delete;

  static std::string fixturePath(const std::string& relative);

  // Copies every file of tests/fixtures/story/<name>/ (or the one file <name>) into the story.
  void copy(const std::string& name);
  void write(const std::string& file, const std::string& content);

  const std::string& root() const { return root_; }
  const std::string& storyDir() const { return storyDir_; }
  std::string output() const { return root_ + "/out/TorviaDB.db"; }

  using Row = nlohmann::json;
  // The built file opened read-only with a key; the key derivation runs once per open.
  class Database {
   public:
    Database(const std::string& path, const std::string& key);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    // Throws with the engine's message on failure (a wrong key fails here).
    std::vector<Row> query(const std::string& sql);

   private:
    sqlite3* db_ = nullptr;
  };
  static std::vector<Row> query(const std::string& path, const std::string& key,
                                const std::string& sql) {
    return Database(path, key).query(sql);
  }

 private:
  std::string root_;
  std::string storyDir_;
};

}  // namespace vedra::story::test
