#pragma once
// Internet mail messages (eml, emlx): header lines, quoted-printable body, base64 text parts.
#include <QByteArray>
#include <QString>

#include "engine/engine_callbacks.h"

void extract_emails_from_eml(const QString &path, email_callback callback, void *context);
QString decode_if_quoted_printable(const QString &text);
QByteArray decode_quoted_printable(const QByteArray &bytes);
void extract_emails_from_base64_parts(const QString &text, email_callback callback, void *context);
