/*
 * Ties a model to its host and draws random numbers from one engine per thread.
 */
#include "model/MainModel.h"

#include <random>
#include <utility>

namespace vedra {

MainModel::MainModel(ModelHost& host) : app(host), con(host.network()) {}

int64_t MainModel::randomRange(int64_t lowest, int64_t highest) {
  // The distribution requires its bounds in ascending order.
  if (highest < lowest) std::swap(lowest, highest);
  thread_local std::mt19937_64 engine{std::random_device{}()};
  return std::uniform_int_distribution<int64_t>(lowest, highest)(engine);
}

}  // namespace vedra
