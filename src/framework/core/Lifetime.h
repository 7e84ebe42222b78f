#pragma once
// A weak guard for asynchronous callbacks. An object owns a Lifetime; callbacks wrapped with it
// do nothing once the object (and so the Lifetime) is gone or reset() was called.
#include <memory>
#include <utility>

namespace fw {

class Lifetime {
 public:
  Lifetime() = default;
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;

  // Every callback wrapped so far stops working; later wraps work again.
  void reset() { token_ = std::make_shared<char>(0); }
  std::weak_ptr<char> token() const { return token_; }

  template <typename F>
  auto wrap(F fn) const {
    return [weak = std::weak_ptr<char>(token_), fn = std::move(fn)](auto&&... args) mutable {
      if (weak.expired()) return;
      fn(std::forward<decltype(args)>(args)...);
    };
  }

 private:
  std::shared_ptr<char> token_ = std::make_shared<char>(0);
};

}  // namespace fw
