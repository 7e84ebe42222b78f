/*
 * Defines curlLibrary() from the header's list of libcurl functions.
 */
#include "framework/net/CurlLibrary.h"

namespace fw {

VEDRA_LIBRARY_TABLE(CurlLibrary, curlLibrary, VEDRA_CURL_SONAME, "the HTTP library",
                    VEDRA_CURL_FUNCTIONS)

}  // namespace fw
