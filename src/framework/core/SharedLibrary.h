#pragma once

#include <string>

// A system library the game opens when it first needs it instead of at exec. The dynamic loader
// maps and relocates every library an executable names before `main` runs; the mixer, the HTTP
// library and the notification library bring about seventy more with them, none of which the
// first picture needs. Each wrapped library has a table of the functions the game calls
// (`curlLibrary()`, `mixerLibrary()`, ...), filled on its first use on whichever thread that is
// (others wait for it). The game's start first asks while the story's key is being derived, so
// the loader's work stays off the way to the first picture. (Not on a thread of its own: while
// the loader maps a library, no thread can start, and the key's thread would wait for it.)
//
// Where the build links those libraries directly (VEDRA_LAZY_LIBRARIES unset, as a phone build
// would), the tables hold the linked functions and nothing is opened.
namespace fw {

class SharedLibrary {
 public:
  // `soname` is the name the loader looks for ("libcurl.so.4"); `what` names it in errors.
  SharedLibrary(const std::string& soname, const std::string& what);
  // Never closed: its functions may be called until the process ends.
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The address of `name`, or nullptr with the reason in `error`.
  void* symbol(const char* name);

  std::string error;  // why the library or one of its functions is missing; empty while all is well

 private:
  std::string soname_;
  std::string what_;
  void* handle_ = nullptr;
};

}  // namespace fw

// One table entry per function the game calls, typed exactly as the library declares it.
#define VEDRA_LIBRARY_ENTRY(name) decltype(&::name) name = nullptr;

// Defines `const Table& getter()`: the table of FUNCTIONS (an X-list) from `soname`, filled
// once. Tables live until the process ends: threads may call through them during its exit.
#if VEDRA_LAZY_LIBRARIES
#define VEDRA_LIBRARY_BIND(name) \
  table->name = reinterpret_cast<decltype(&::name)>(library.symbol(#name));
#define VEDRA_LIBRARY_TABLE(Table, getter, soname, what, FUNCTIONS) \
  const Table& getter() {                                           \
    static const Table* const filled = [] {                         \
      ::fw::SharedLibrary library(soname, what);                    \
      auto* table = new Table;                                      \
      FUNCTIONS(VEDRA_LIBRARY_BIND)                                 \
      table->error = library.error;                                 \
      return table;                                                 \
    }();                                                            \
    return *filled;                                                 \
  }
#else
#define VEDRA_LIBRARY_BIND(name) table.name = &::name;
#define VEDRA_LIBRARY_TABLE(Table, getter, soname, what, FUNCTIONS) \
  const Table& getter() {                                           \
    static const Table filled = [] {                                \
      Table table;                                                  \
      FUNCTIONS(VEDRA_LIBRARY_BIND)                                 \
      return table;                                                 \
    }();                                                            \
    return filled;                                                  \
  }
#endif
