#pragma once
// What turning a document into text (PDF in the program, old Office formats by a helper
// program) came to.
#include <QString>

struct TextConversion {
  // A converter ran: its text, perhaps empty or cut short, is at the destination.
  bool ran = false;
  // Why the text was cut short ("time limit of 120 s reached"), for a status line; empty when
  // it was not, and when the job's stop request cut it (the job is ending anyway).
  QString cut_reason;
};
