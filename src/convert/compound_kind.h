#pragma once
// Which program wrote a compound document, told by the streams of its root storage, for a
// file whose name says nothing: an Outlook message, an Excel workbook, a PowerPoint
// presentation or (otherwise) a Word document.
#include <QString>

// "msg", "xls", "ppt" or "doc".
QString compound_document_kind(const QString &path);
