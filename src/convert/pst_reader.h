#pragma once
// Outlook data files (.pst, .ost), read in process through libpff: every folder, every item in
// it, one at a time, each freed before the next.
#include "convert/reader.h"

ReadResult read_pst(Item &item, JobContext &job);
