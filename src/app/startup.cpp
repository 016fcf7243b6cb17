/*
 * Brings the program up in a fixed order: DPI setting, application object, diagnostic log,
 * identity, fonts, switches, window and event loop. The command line is read twice, once for the
 * switches and once for the paths, and both readings use read_start_switches so that they agree on
 * whether the first argument is a switch. The demo and debug flags are stored before the window is
 * built.
 */
#include "startup.h"

#include "app/logging.h"
#include "app/run_flags.h"
#include "platform/dpi_awareness.h"
#include "platform/network_adapters.h"
#include "ui/main_window.h"
#include "util/qt_files.h"
#include "util/text_format.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QIcon>
#include <QScreen>
#include <cstring>
#include <string>

StartSwitches read_start_switches(int argc, const char *const *argv) {
  StartSwitches switches;
  if (argc < 2 || !argv[1]) return switches;
  if (std::strcmp(argv[1], "-demo") == 0) switches.demo = true;
  if (std::strcmp(argv[1], "-dbg") == 0) switches.dbg = true;
  return switches;
}

QStringList read_start_paths(int argc, const char *const *argv) {
  const StartSwitches switches = read_start_switches(argc, argv);
  const QDir current = QDir::current();
  QStringList paths;
  // With "-dbg a.txt" the loop starts at 2 and yields only a.txt. With "a.txt -dbg" it starts at
  // 1, and "-dbg" becomes a path like the other.
  for (int i = switches.demo || switches.dbg ? 2 : 1; i < argc; ++i) {
    if (!argv[i] || !*argv[i]) continue;
    // From /home/u, "docs/../a.txt" becomes "/home/u/a.txt"; a path that is already absolute
    // ignores the current folder.
    paths << QDir::cleanPath(current.absoluteFilePath(QString::fromLocal8Bit(argv[i])));
  }
  return paths;
}

void set_application_identity() {
  QCoreApplication::setOrganizationName(QString::fromLatin1(organisation_name));
  QCoreApplication::setOrganizationDomain(QString::fromLatin1(organisation_name));
  QCoreApplication::setApplicationName(QString::fromLatin1(application_name));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(desktop_application_id));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/corvane.png")));
}

void set_application_fonts() {
  // Text that asks for Tahoma falls back to Segoe UI where Tahoma is not installed.
  QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("Segoe UI"));
  QApplication::setFont(QFont(QStringLiteral("Segoe UI"), 9));
}

void write_startup_report() {
  if (!debuglog_is_on()) return;
  debuglog("Built @ %s, %s, %lu-bit, Qt %d.%d.%d", __TIME__, __DATE__, (unsigned long)(sizeof(void *) * 8),
           QT_VERSION_MAJOR, QT_VERSION_MINOR, QT_VERSION_PATCH);
  char vendor[64];
  char brand[64];
  cpu_vendor_string(vendor, sizeof vendor);
  cpu_brand_string(brand, sizeof brand);
  debuglog("CPU: %s, %s", vendor, brand);
  const QScreen *screen = QGuiApplication::primaryScreen();
  // Without a screen the empty rectangle makes the report say 0 x 0.
  const QRect work_area = screen ? screen->availableGeometry() : QRect();
  debuglog("[Work Area] = %d x %d\n", work_area.width(), work_area.height());
  debuglog("QDir::homePath() = %s", QDir::homePath().toUtf8().constData());
  debuglog("QDir::tempPath() = %s", QDir::tempPath().toUtf8().constData());
  debuglog("GetWinTempDir()  = %s", system_temp_folder().toUtf8().constData());
}

int run_corvane(int argc, char **argv) {
  declare_process_dpi_aware();
  qputenv("QT_DEVICE_PIXEL_RATIO", "auto");
  // Qt 6 always scales for the screen; its high-DPI application attributes are deprecated
  // no-ops there and are left out.
  QApplication app(argc, argv);
  const std::string adapter = adapter_address_text();
  debuglog_init("jyq", adapter.c_str());
  set_application_identity();
  write_startup_report();
  set_application_fonts();

  const StartSwitches switches = read_start_switches(argc, argv);
  demo_mode = switches.demo;
  dbg_mode = switches.dbg;
  // Comes after write_startup_report, so a demo run on a listed machine still logs the report and
  // then goes quiet.
  if (demo_mode) debuglog_off();

  main_window = new MainWindow;
  main_window->addPaths(read_start_paths(argc, argv));
  main_window->show();
  const int code = app.exec();
  // Widgets must be destroyed while the QApplication exists, and app is destroyed when this
  // function returns.
  delete main_window;
  main_window = nullptr;
  return code;
}
