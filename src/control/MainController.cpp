/*
 * Random draws come from one generator per thread, so a seed set on one thread leaves the others'
 * draws alone.
 */
#include "control/MainController.h"

#include <random>
#include <utility>

namespace vedra {
namespace {

std::mt19937_64& engine() {
  thread_local std::mt19937_64 draws{std::random_device{}()};
  return draws;
}

}  // namespace

int64_t MainController::randomRange(int64_t lowest, int64_t highest) {
  // The distribution needs ordered bounds: (5, 2) draws from 2 to 5.
  if (highest < lowest) std::swap(lowest, highest);
  return std::uniform_int_distribution<int64_t>(lowest, highest)(engine());
}

void MainController::seedRandom(uint64_t seed) {
  engine().seed(seed);
}

}  // namespace vedra
