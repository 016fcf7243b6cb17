#pragma once
// Addresses taken from clipboard text are kept in a private temporary file that joins the input list.
#include <QString>

#include "job/job_context.h"

// The addresses in the text up to its first U+0000; count = how many were new to the set.
AddressSet clip_addresses(const QString &text, int *count);

// Name of the next clip file: "<temp>/Clip_<hhmmsszzz>_<n>.txt", n counting up from 1 in this process.
QString next_clip_file_name();

// Writes one address per line (CR LF, UTF-8) into a new file only this user can read; false when the
// file cannot be created (something else at that name is removed first, never followed).
bool write_clip_file(const QString &path, const AddressSet &addresses);
