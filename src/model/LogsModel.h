#pragma once
// Takes its turn in the start-up chain and nothing more: it reads the settings row through the
// database queue and announces INIT. The `logs` table stays empty.
#include "model/MainModel.h"

namespace vedra {

class LogsModel : public MainModel {
 public:
  explicit LogsModel(ModelHost& host);
};

}  // namespace vedra
