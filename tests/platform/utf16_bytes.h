#pragma once
// Registry values as Windows stores string data: UTF-16 little-endian bytes.
#include <QByteArray>
#include <QString>

inline QByteArray utf16le(const QString &text) {
  QByteArray bytes;
  for (QChar c : text) {
    bytes.append(char(c.unicode() & 0xFF));
    bytes.append(char(c.unicode() >> 8));
  }
  return bytes;
}
