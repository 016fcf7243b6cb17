#pragma once
// Mailboxes (mbox): read message by message as they stream past, each message read like an
// .eml file and known to the user as <mailbox>!/<n>, n counting from 1 in the file's order.
// Memory holds one message at most, never more than its bound.
#include <cstddef>

#include "convert/mbox_splitter.h"
#include "convert/reader.h"

// The row's entry (readers.h), read_mbox, takes a file named .mbox or .mbx, one whose first line
// begins "From ", or one its store calls a mailbox (kind hint "mbox").

// The same with the message bound given (for tests); a message longer than it is cut there with
// a status line. The stop request is looked at between messages.
void read_mailbox(const Item &box, JobContext &job, size_t largest_message = MboxSplitter::kLargestMessage);
