#include "StoryFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace vedra::story::test {

StoryFixture::StoryFixture() {
  std::string pattern = (fs::temp_directory_path() / "vedra-story-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  storyDir_ = root_ + "/story";
  fs::create_directories(storyDir_);
}

StoryFixture::~StoryFixture() {
  std::error_code ec;
  fs::remove_all(root_, ec);
}

std::string StoryFixture::fixturePath(const std::string& relative) {
  return std::string(VEDRA_TEST_SOURCE_DIR) + "/tests/fixtures/story/" + relative;
}

void StoryFixture::copy(const std::string& name) {
  const fs::path from = fixturePath(name);
  if (fs::is_directory(from)) {
    for (const auto& entry : fs::directory_iterator(from))
      fs::copy_file(entry.path(), fs::path(storyDir_) / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
  } else {
    fs::copy_file(from, fs::path(storyDir_) / from.filename(),
                  fs::copy_options::overwrite_existing);
  }
}

void StoryFixture::write(const std::string& file, const std::string& content) {
  std::ofstream(fs::path(storyDir_) / file) << content;
}

StoryFixture::Database::Database(const std::string& path, const std::string& key) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    throw std::runtime_error("cannot open " + path);
  sqlite3_key(db_, key.data(), static_cast<int>(key.size()));
}

StoryFixture::Database::~Database() {
  sqlite3_close(db_);
}

std::vector<StoryFixture::Row> StoryFixture::Database::query(const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(db_));
  std::vector<Row> rows;
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    Row row = Row::object();
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      const std::string name = sqlite3_column_name(stmt, i);
      switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
          row[name] = sqlite3_column_int64(stmt, i);
          break;
        case SQLITE_FLOAT:
          row[name] = sqlite3_column_double(stmt, i);
          break;
        case SQLITE_NULL:
          row[name] = nullptr;
          break;
        default:
          row[name] = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      }
    }
    rows.push_back(std::move(row));
  }
  const std::string message = sqlite3_errmsg(db_);
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) throw std::runtime_error(message);
  return rows;
}

}  // namespace vedra::story::test
