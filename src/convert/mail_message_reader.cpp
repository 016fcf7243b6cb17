// Internet mail messages (eml, emlx).
#include "convert/mail_decoder.h"
#include "convert/readers.h"

ReadResult read_mail_message(Item &item, JobContext &job) {
  extract_emails_from_eml(item.path, job.add, item.addresses);
  return ReadResult::done;
}
