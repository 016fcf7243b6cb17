#pragma once
// The output file: "Email" and one address per line, CR LF, UTF-8; 0 bytes when there are none.
#include <QFile>
#include <QString>
#include <QStringList>

#include "job/address_set.h"

// Opens file's path for a fresh output: a file or a link there is replaced (never written
// through), a device or pipe named as output (say /dev/stdout) is written through.
bool open_output_anew(QFile &file);
// Writes the kept addresses of set, flushes and closes file; false with the system's reason.
bool write_address_list(QFile &file, const AddressSet &set, QString *reason);

// Joins output files of jobs that each ran over part of the inputs, in the order given, into
// the output one job over all of them would write: each address once, where it first appears.
// Reads them all into merged; false with error set when an input is not such a file.
bool merge_output_files(const QStringList &inputs, AddressSet &merged, QString *error);
