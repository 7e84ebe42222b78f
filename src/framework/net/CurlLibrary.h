#pragma once

#include <curl/curl.h>

#include <string>

#include "framework/core/SharedLibrary.h"

// libcurl's functions the HTTP client calls, opened when first needed (see SharedLibrary).
// clang-format off
#define VEDRA_CURL_FUNCTIONS(X) \
  X(curl_global_init) \
  X(curl_free) \
  X(curl_easy_init) \
  X(curl_easy_cleanup) \
  X(curl_easy_setopt) \
  X(curl_easy_getinfo) \
  X(curl_easy_strerror) \
  X(curl_multi_init) \
  X(curl_multi_cleanup) \
  X(curl_multi_add_handle) \
  X(curl_multi_remove_handle) \
  X(curl_multi_perform) \
  X(curl_multi_poll) \
  X(curl_multi_wakeup) \
  X(curl_multi_info_read) \
  X(curl_multi_strerror) \
  X(curl_slist_append) \
  X(curl_slist_free_all) \
  X(curl_url) \
  X(curl_url_set) \
  X(curl_url_get) \
  X(curl_url_cleanup)
// clang-format on

namespace fw {

struct CurlLibrary {
  VEDRA_CURL_FUNCTIONS(VEDRA_LIBRARY_ENTRY)
  std::string error;  // empty when every function is there
};

const CurlLibrary& curlLibrary();

}  // namespace fw
