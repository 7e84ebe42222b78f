#include "IdLock.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <vector>

#include "framework/core/Files.h"

namespace vedra::story {
namespace {

struct Section {
  IdLock::Table table;
  const char* name;
};

constexpr Section SECTIONS[] = {
    {IdLock::Table::Nodes, "nodes"},
    {IdLock::Table::Variables, "variables"},
    {IdLock::Table::Achievements, "achievements"},
    {IdLock::Table::Rewards, "rewards"},
    {IdLock::Table::ChatTypes, "chat_types"},
};

std::optional<int64_t> positiveId(const YAML::Node& value) {
  if (!value.IsScalar()) return std::nullopt;
  try {
    const int64_t id = value.as<int64_t>();
    if (id > 0) return id;
  } catch (const YAML::Exception&) {
  }
  return std::nullopt;
}

SourcePos at(const std::string& path, const YAML::Node& node) {
  return {path, node.Mark().line + 1, node.Mark().column + 1};
}

}  // namespace

bool IdLock::load(const std::string& path, Diagnostics& diagnostics) {
  if (!fw::files::exists(path)) return true;
  std::string error;
  auto content = fw::files::readText(path, &error);
  if (!content) {
    diagnostics.error({path, 0, 0}, "cannot read the lock file: " + error);
    return false;
  }
  return parse(path, *content, diagnostics);
}

bool IdLock::parse(const std::string& path, const std::string& content, Diagnostics& diagnostics) {
  YAML::Node root;
  try {
    root = YAML::Load(content);
  } catch (const YAML::ParserException& e) {
    diagnostics.error({path, e.mark.line + 1, e.mark.column + 1}, "YAML syntax: " + e.msg);
    return false;
  }
  if (root.IsNull()) return true;
  if (!root.IsMap()) {
    diagnostics.error({path, 1, 1}, "the lock file is a mapping of sections");
    return false;
  }
  bool ok = true;
  auto bad = [&](const YAML::Node& node, const std::string& message) {
    diagnostics.error(at(path, node), message);
    ok = false;
  };
  for (const Section& section : SECTIONS) {
    const YAML::Node map = root[section.name];
    if (!map) continue;
    if (!map.IsMap()) {
      bad(map, std::string("`") + section.name + "` maps labels to ids");
      continue;
    }
    std::map<int64_t, std::string> holders;
    for (auto it = map.begin(); it != map.end(); ++it) {
      auto id = positiveId(it->second);
      if (!id) {
        bad(it->second, "`" + it->first.Scalar() + "` has no usable id");
      } else if (auto [held, fresh] = holders.emplace(*id, it->first.Scalar()); !fresh) {
        bad(it->second, "id " + std::to_string(*id) + " is given to both `" + held->second +
                            "` and `" + it->first.Scalar() + "`");
      } else {
        rows_[section.table][it->first.Scalar()] = *id;
      }
    }
  }
  if (const YAML::Node texts = root["texts"]) {
    std::map<int64_t, std::string> holders;
    for (auto it = texts.begin(); texts.IsMap() && it != texts.end(); ++it) {
      for (auto lang = it->second.begin(); it->second.IsMap() && lang != it->second.end(); ++lang) {
        const std::string name = it->first.Scalar() + " (" + lang->first.Scalar() + ")";
        auto id = positiveId(lang->second);
        if (!id) {
          bad(lang->second, "text `" + name + "` has no usable id");
        } else if (auto [held, fresh] = holders.emplace(*id, name); !fresh) {
          bad(lang->second, "text id " + std::to_string(*id) + " is given to both `" +
                                held->second + "` and `" + name + "`");
        } else {
          texts_[it->first.Scalar()][lang->first.Scalar()] = *id;
        }
      }
    }
  }
  return ok;
}

std::string IdLock::serialize() const {
  YAML::Emitter out;
  out << YAML::Comment(
      "Ids of the story's rows, kept by vedra-story build. Commit this file with the story.\n"
      "Content updates address nodes and texts by id: an id stays with its label for good and\n"
      "is never given to another, also after its label left the story. Do not edit by hand.");
  out << YAML::BeginMap;
  // Sorted by id, so new entries arrive at the end of each section and diffs stay small.
  auto byId = [](const std::map<std::string, int64_t>& map) {
    std::vector<std::pair<std::string, int64_t>> list(map.begin(), map.end());
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    return list;
  };
  for (const Section& section : SECTIONS) {
    auto found = rows_.find(section.table);
    if (found == rows_.end() || found->second.empty()) continue;
    out << YAML::Key << section.name << YAML::Value << YAML::BeginMap;
    for (const auto& [label, id] : byId(found->second))
      out << YAML::Key << label << YAML::Value << id;
    out << YAML::EndMap;
  }
  if (!texts_.empty()) {
    std::vector<std::pair<std::string, int64_t>> order;
    for (const auto& [identifier, languages] : texts_) {
      int64_t lowest = INT64_MAX;
      for (const auto& entry : languages) lowest = std::min(lowest, entry.second);
      order.emplace_back(identifier, lowest);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    out << YAML::Key << "texts" << YAML::Value << YAML::BeginMap;
    for (const auto& entry : order) {
      out << YAML::Key << entry.first << YAML::Value << YAML::Flow << YAML::BeginMap;
      for (const auto& [language, id] : texts_.at(entry.first))
        out << YAML::Key << language << YAML::Value << id;
      out << YAML::EndMap;
    }
    out << YAML::EndMap;
  }
  out << YAML::EndMap;
  return std::string(out.c_str()) + "\n";
}

std::optional<int64_t> IdLock::id(Table table, const std::string& label) const {
  auto section = rows_.find(table);
  if (section == rows_.end()) return std::nullopt;
  auto found = section->second.find(label);
  if (found == section->second.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> IdLock::owner(Table table, int64_t id) const {
  auto section = rows_.find(table);
  if (section == rows_.end()) return std::nullopt;
  for (const auto& [label, given] : section->second) {
    if (given == id) return label;
  }
  return std::nullopt;
}

void IdLock::set(Table table, const std::string& label, int64_t id) {
  auto& slot = rows_[table][label];
  if (slot != id) changed_ = true;
  slot = id;
}

void IdLock::remove(Table table, const std::string& label) {
  if (rows_[table].erase(label)) changed_ = true;
}

int64_t IdLock::highest(Table table) const {
  int64_t top = 0;
  auto section = rows_.find(table);
  if (section == rows_.end()) return 0;
  for (const auto& entry : section->second) top = std::max(top, entry.second);
  return top;
}

std::optional<int64_t> IdLock::textId(const std::string& identifier,
                                      const std::string& language) const {
  auto found = texts_.find(identifier);
  if (found == texts_.end()) return std::nullopt;
  auto lang = found->second.find(language);
  if (lang == found->second.end()) return std::nullopt;
  return lang->second;
}

std::optional<std::pair<std::string, std::string>> IdLock::textOwner(int64_t id) const {
  for (const auto& [identifier, languages] : texts_) {
    for (const auto& [language, given] : languages) {
      if (given == id) return std::make_pair(identifier, language);
    }
  }
  return std::nullopt;
}

void IdLock::removeText(const std::string& identifier, const std::string& language) {
  auto found = texts_.find(identifier);
  if (found == texts_.end() || !found->second.erase(language)) return;
  if (found->second.empty()) texts_.erase(found);
  changed_ = true;
}

void IdLock::setText(const std::string& identifier, const std::string& language, int64_t id) {
  auto& slot = texts_[identifier][language];
  if (slot != id) changed_ = true;
  slot = id;
}

int64_t IdLock::highestText() const {
  int64_t top = 0;
  for (const auto& entry : texts_) {
    for (const auto& lang : entry.second) top = std::max(top, lang.second);
  }
  return top;
}

}  // namespace vedra::story
