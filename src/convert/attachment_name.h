#pragma once
// The name an attachment's bytes are saved under in a private folder: one plain file name that
// keeps the attachment's extension (so the dispatch reads it by kind) and can reach nowhere else.
#include <QString>

// The last part of name ('/' and '\' both end a part) with control characters and the characters
// Windows refuses in names turned into '_', leading dots and trailing dots and spaces dropped,
// cut to at most 120 characters with the extension kept; "attachment" when nothing is left.
QString safe_attachment_name(const QString &name);
