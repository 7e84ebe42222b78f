#pragma once

#include <gio/gio.h>
#include <libnotify/notify.h>

#include <string>

#include "framework/core/SharedLibrary.h"

// libnotify's functions (and the GLib ones it needs) the desktop notifications call, opened
// when first needed (see SharedLibrary).
// clang-format off
#define VEDRA_NOTIFY_FUNCTIONS(X) \
  X(notify_init) \
  X(notify_uninit) \
  X(notify_notification_new) \
  X(notify_notification_set_app_name) \
  X(notify_notification_show) \
  X(g_bus_get_sync) \
  X(g_dbus_connection_set_exit_on_close) \
  X(g_main_context_iteration) \
  X(g_object_unref) \
  X(g_error_free)
// clang-format on

namespace fw {

struct NotifyLibrary {
  VEDRA_NOTIFY_FUNCTIONS(VEDRA_LIBRARY_ENTRY)
  std::string error;  // empty when every function is there
};

const NotifyLibrary& notifyLibrary();

}  // namespace fw
