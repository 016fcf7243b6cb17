/*
 * Joins the product constants and a system name picked at compile time into the title; systems
 * other than Windows and macOS read as Linux.
 */
#include "window_title.h"

#include "product_info.h"

QString platform_name() {
#if defined(Q_OS_WIN)
  return QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
  return QStringLiteral("macOS");
#else
  return QStringLiteral("Linux");
#endif
}

QString main_window_title() {
  return QStringLiteral("%1 %2").arg(QLatin1String(product_name), QLatin1String(product_version)) +
         QLatin1Char(' ') + QStringLiteral("for %1").arg(platform_name());
}
