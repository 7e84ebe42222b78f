#pragma once
// One row of `variables`. `value` keeps the kind it last received: text as loaded or typed, the
// number or text a decision gave it (see VariableRules).
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace vedra {

struct Variable {
  static constexpr const char* INPUT = "input";  // quoted in texts as %name%

  int64_t id = 0;
  std::string type;
  std::string name;
  nlohmann::json value = "";
};

using VariablePtr = std::shared_ptr<Variable>;

}  // namespace vedra
