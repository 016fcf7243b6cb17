#pragma once
// Compound documents (.doc, .xls, .ppt) cut short, as a broken download or copy leaves them.
#include <QString>

#include <cstdint>

// The length the file had by its own allocation table, when the file is shorter but that table
// is all there: catdoc and its kin go round a loop for ever over the missing sectors, yet read
// the file padded with zeros to this length and give the text of what is left. 0 when the file
// is whole, no compound document, its table is cut too, or the table names more than a
// padding of up to 64 MiB would give.
int64_t cut_compound_document_length(const QString &path);

// Copies source into a private file made anew at copy_path (whatever was there replaced, a link
// not followed), padded with zeros to length bytes; false (and nothing left there) when it cannot.
bool write_padded_copy(const QString &source, const QString &copy_path, int64_t length);
