/*
 * Opens the root storage and probes it for marker streams in a fixed order, the first hit
 * deciding; a file that cannot be opened as a compound document also comes out as "doc".
 */
#include "convert/compound_kind.h"

#include <QFile>

#include "platform/compound_document.h"

QString compound_document_kind(const QString &path) {
  const std::unique_ptr<compound::Storage> root = compound::Storage::open_root(QFile::encodeName(path).constData());
  if (!root) return QStringLiteral("doc");
  const auto has_stream = [&root](const char *name) { return root->open_stream(name) != nullptr; };
  if (has_stream("__properties_version1.0")) return QStringLiteral("msg");
  if (has_stream("Workbook") || has_stream("Book")) return QStringLiteral("xls");
  if (has_stream("PowerPoint Document")) return QStringLiteral("ppt");
  return QStringLiteral("doc");
}
