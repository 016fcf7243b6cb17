#pragma once
// The debug log ("-dbg") and the diagnostic log (off unless this machine is listed).
#include <QString>

// One time-stamped line appended to "debug.log" in the home folder.
void write_debug_log(const QString &text);
// Switches the diagnostic log on when the adapter text's digest is a listed machine's.
void debuglog_init(const char *tag, const char *adapter_address_text);
int debuglog_is_on();
// Off for the rest of the run.
void debuglog_off();
// printf-style line into the diagnostic log, echoed on standard error.
void debuglog(const char *format, ...) __attribute__((format(printf, 1, 2)));
void qt_debuglog(const QString &text);
