#pragma once
// One Outlook item (mail, contact, distribution list, appointment, task, or a message attached
// to another): its properties, recipients and bodies go to the engine; each attached file is
// written to a private file and dispatched as a member of the item; each attached message is
// read the same way one level deeper.
#include <QString>

#include "convert/libpff_calls.h"

#include "convert/reader.h"

// What all items of one Outlook data file share while it is read.
struct PstReading {
  JobContext &job;
  // The data file itself.
  const Item &file;
  // Private folder for attachment files; empty when none could be made (nothing is written).
  QString attachment_folder;
  // Items, attachments and values the library could not read.
  int damaged_parts = 0;
};

// Reads message, which the user knows by parent (the folder's logical path and "/", or the
// carrying message's logical path and "!/") and its own title. depth is the nesting of the
// containers around it: the data file's for a message in a folder, one more for each message it
// is attached to; its attachments are taken out only while depth is below the job's limit.
void read_pst_message(libpff_item_t *message, const QString &parent, int depth, PstReading &reading);
