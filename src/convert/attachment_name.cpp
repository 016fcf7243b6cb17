/*
 * Reduces a name to its last path part, replaces refused characters, trims the ends and only then
 * measures the length, so dropped characters never count towards the limit.
 */
#include "convert/attachment_name.h"

namespace {

constexpr qsizetype kLongestName = 120;
constexpr qsizetype kLongestExtension = 16;

bool refused(QChar c) {
  return c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("<>:\"|?*").contains(c);
}

}  // namespace

QString safe_attachment_name(const QString &name) {
  // Without a separator both searches give -1, so the part starts at 0.
  QString last = name.mid(qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
  for (QChar &c : last)
    if (refused(c)) c = QLatin1Char('_');
  while (last.startsWith(QLatin1Char('.'))) last.remove(0, 1);
  while (last.endsWith(QLatin1Char('.')) || last.endsWith(QLatin1Char(' '))) last.chop(1);
  if (last.isEmpty()) return QStringLiteral("attachment");
  if (last.size() > kLongestName) {
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 && last.size() - dot <= kLongestExtension ? last.mid(dot) : QString();
    // The limit covers both parts: 200 characters ending in ".pdf" keep 116 + 4. At least 104
    // remain, so back() has one to read.
    QString stem = last.left(kLongestName - extension.size());
    // A surrogate pair cut in two would make an invalid file name.
    if (stem.back().isHighSurrogate()) stem.chop(1);
    last = stem + extension;
  }
  return last;
}
