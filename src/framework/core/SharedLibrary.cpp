#include "framework/core/SharedLibrary.h"

#if VEDRA_LAZY_LIBRARIES
#include <dlfcn.h>
#endif

namespace fw {

SharedLibrary::SharedLibrary(const std::string& soname, const std::string& what)
    : soname_(soname), what_(what) {
#if VEDRA_LAZY_LIBRARIES
  // Local: the game reaches these functions through its table only, so none of them can stand
  // in for a function of the same name elsewhere.
  handle_ = ::dlopen(soname_.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!handle_) {
    const char* why = ::dlerror();
    error = what_ + " (" + soname_ + ") cannot be loaded: " + (why ? why : "unknown error");
  }
#endif
}

void* SharedLibrary::symbol(const char* name) {
#if VEDRA_LAZY_LIBRARIES
  if (!handle_) return nullptr;
  void* address = ::dlsym(handle_, name);
  if (!address && error.empty()) error = what_ + " (" + soname_ + ") has no " + name;
  return address;
#else
  static_cast<void>(name);
  return nullptr;
#endif
}

}  // namespace fw
