#include "ui_resources.h"

#include <QtGlobal>
#include <mutex>

// The icons live in a static library, whose resources are only linked in when asked for by name.
static void register_images() { Q_INIT_RESOURCE(images); }

void init_ui_resources() {
  static std::once_flag once;
  std::call_once(once, register_images);
}
