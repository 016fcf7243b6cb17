#include "job/output_file.h"

#include <sys/stat.h>

#include <QFileInfo>

namespace {

// Something at the output path that a fresh file may replace: a file, a link, or nothing.
bool output_may_be_replaced(const QString &path) {
  struct stat st {};
  const QByteArray native = QFile::encodeName(path);
  if (lstat(native.constData(), &st) != 0) return true;
  if (S_ISREG(st.st_mode)) return true;
  if (!S_ISLNK(st.st_mode)) return false;
  return stat(native.constData(), &st) != 0 || S_ISREG(st.st_mode);
}

bool write_all(QFile &file, const QByteArray &bytes) { return file.write(bytes) == bytes.size(); }

constexpr char header_line[] = "Email\r\n";

}  // namespace

bool open_output_anew(QFile &file) {
  if (output_may_be_replaced(file.fileName())) {
    if (QFileInfo(file.fileName()).isSymLink() || QFileInfo::exists(file.fileName())) file.remove();
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
  }
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

bool write_address_list(QFile &out, const AddressSet &set, QString *reason) {
  bool ok = true;
  bool any = false;
  QByteArray chunk;
  for (const AddressSet::Entry entry : set) {
    if (!entry.keep) continue;
    if (!any) chunk = header_line;
    any = true;
    chunk.append(entry.key.data(), qsizetype(entry.key.size()));
    chunk += "\r\n";
    if (chunk.size() >= (1 << 16)) {
      ok = ok && write_all(out, chunk);
      chunk.clear();
    }
  }
  ok = ok && write_all(out, chunk) && out.flush();
  QString why = out.errorString();
  out.close();
  if (ok && out.error() != QFileDevice::NoError) {
    ok = false;
    why = out.errorString();
  }
  if (reason) *reason = why;
  return ok;
}

bool merge_output_files(const QStringList &inputs, AddressSet &all, QString *error) {
  for (const QString &input : inputs) {
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly)) {
      if (error) *error = QStringLiteral("%1: %2").arg(input, file.errorString());
      return false;
    }
    QByteArray line = file.readLine();
    if (line.isEmpty() && file.atEnd()) continue;  // a job that found nothing writes 0 bytes
    if (line != header_line) {
      if (error) *error = QStringLiteral("%1 is not an output file (it does not begin with \"Email\")").arg(input);
      return false;
    }
    while (!(line = file.readLine()).isEmpty()) {
      if (line.endsWith("\r\n")) line.chop(2);
      else if (line.endsWith('\n')) line.chop(1);
      if (!line.isEmpty()) all.add(std::string_view(line.constData(), size_t(line.size())));
    }
  }
  return true;
}
