#pragma once
// PDF to text, ZIP-family extraction, gzip decompression.
#include <QString>

bool pdf_to_text(const QString &source, const QString &destination);
bool unzip_folder(const QString &source, const QString &folder);
// 1 when both files could be opened (the destination has then been written), else 0.
int gunzip_file(const char *source, const char *destination);
