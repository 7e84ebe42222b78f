/*
 * Defines notifyLibrary() by expanding the header's function list through one macro.
 */
#include "framework/services/NotifyLibrary.h"

namespace fw {

VEDRA_LIBRARY_TABLE(NotifyLibrary, notifyLibrary, VEDRA_NOTIFY_SONAME,
                    "the desktop notification library", VEDRA_NOTIFY_FUNCTIONS)

}  // namespace fw
