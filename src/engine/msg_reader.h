#pragma once
// Outlook message files (.msg): compound documents whose small streams are tested as whole
// addresses and whose Unicode body is scanned.
#include "engine/engine_callbacks.h"
#include "platform/compound_document.h"

// Tests every stream of 11..511 bytes in the storage and its sub-storages as an address.
int scan_msg_storage(const compound::Storage &storage, email_callback callback, void *context);
// Scans the storage's body stream "__substg1.0_1000001F" (UTF-16) when it is 11..10,485,759 bytes.
int scan_msg_body(const compound::Storage &storage, email_callback callback, void *context);
