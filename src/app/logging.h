#pragma once
// The debug log ("-dbg") and the diagnostic log (off unless this machine is listed).
#include <QString>

void write_debug_log(const QString &text);
void debuglog_init(const char *tag, const char *adapter_address_text);
int debuglog_is_on();
void debuglog_off();
void debuglog(const char *format, ...) __attribute__((format(printf, 1, 2)));
void qt_debuglog(const QString &text);
