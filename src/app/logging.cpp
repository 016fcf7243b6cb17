#include "app/logging.h"

#include "app/logging_machines.h"
#include "util/file_io.h"
#include "util/text_format.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

std::atomic<int> active{0};
// The log turns on at most once per run; once switched off it stays off.
bool ever_on = false;
char tag[129];
char log_path[257];
// Lines come from the window thread and the job thread; one line at a time.
std::mutex line_lock;

std::vector<std::string> &machine_digests() {
  static std::vector<std::string> digests;  // shipped empty: the log stays off
  return digests;
}

QString home_file(const QString &name) {
  return QDir::toNativeSeparators(QDir::homePath()) + QDir::separator() + name;
}

QString stamped(const QString &text) {
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss: ")) + text;
}

// Appends one line through a text stream; a file that cannot be opened loses the line.
void append_line(const QString &path, const QString &line) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return;
  QTextStream out(&file);
  out << line << '\n';
}

}  // namespace

const std::vector<std::string> &debuglog_machine_digests() { return machine_digests(); }

void debuglog_reset_for_machines(std::vector<std::string> digests) {
  std::lock_guard<std::mutex> hold(line_lock);
  machine_digests() = std::move(digests);
  active.store(0);
  ever_on = false;
  tag[0] = '\0';
  log_path[0] = '\0';
}

void write_debug_log(const QString &text) {
  std::lock_guard<std::mutex> hold(line_lock);
  append_line(home_file(QStringLiteral("debug.log")), stamped(text));
}

void debuglog_init(const char *app_tag, const char *adapter_address_text) {
  if (!app_tag || !*app_tag) return;
  std::snprintf(tag, sizeof tag, "%s", app_tag);
  if (ever_on || !adapter_address_text || !*adapter_address_text) return;

  const QByteArray lowered = QByteArray(adapter_address_text).toLower();
  char digest[65];
  sha256_hex(lowered.constData(), digest);
  bool listed = false;
  for (const std::string &known : machine_digests()) listed = listed || known == digest;
  if (!listed) return;

  const QByteArray profile = QDir::toNativeSeparators(QDir::homePath()).toUtf8();
  const int needed = std::snprintf(log_path, sizeof log_path, "%s/c_api_%s.log", profile.constData(), tag);
  // A cut path would name some other file: keep the log off instead.
  if (needed < 0 || static_cast<size_t>(needed) >= sizeof log_path) {
    log_path[0] = '\0';
    return;
  }
  ever_on = true;
  active.store(1);
  debuglog("app=%s, eth=%s", tag, adapter_address_text);
}

int debuglog_is_on() { return active.load(); }

void debuglog_off() { active.store(0); }

void debuglog(const char *format, ...) {
  if (!active.load() || !format) return;
  std::lock_guard<std::mutex> hold(line_lock);
  if (!log_path[0]) return;
  FILE *file = fopen_utf8(log_path, "a");
  if (!file) return;

  char when[30];
  format_timestamp(when, sizeof when);
  const size_t length = std::strlen(format);
  const bool ends_line = length > 0 && (format[length - 1] == '\n' || format[length - 1] == '\r');

  va_list args;
  va_start(args, format);
  va_list echo;
  va_copy(echo, args);
  std::fprintf(file, "%s: ", when);
  std::vfprintf(file, format, args);
  if (!ends_line) std::fputc('\n', file);
  std::fclose(file);

  std::fprintf(stderr, "[%s] %s: ", "debuglog", when);
  std::vfprintf(stderr, format, echo);
  std::fputs("\n", stderr);
  std::fflush(stderr);
  va_end(echo);
  va_end(args);
}

void qt_debuglog(const QString &text) {
  if (!active.load()) return;
  std::lock_guard<std::mutex> hold(line_lock);
  const QString line = stamped(text);
  std::fprintf(stderr, "[%s] %s: \n", "qt_debuglog", line.toUtf8().constData());
  std::fflush(stderr);
  // Written in clear: the file is the developer's own.
  append_line(home_file(QStringLiteral("api_%1.xxx").arg(QString::fromUtf8(tag))), line.trimmed());
}
