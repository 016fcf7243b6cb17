#pragma once
// The libpff calls the Outlook data file reader makes, reached through a module of ours
// (libcorvane_pff.so) that is loaded on the first such file instead of at every start: libpff and
// libbfio bring thousands of symbols the dynamic loader would bind at each start, about a
// millisecond that a job without Outlook data files never needs. The module links libpff, so the
// package's dependencies stay as for any program linked to it.
#include <libpff.h>

struct LibPffCalls {
  int version;
  decltype(&::libpff_file_initialize) file_initialize;
  decltype(&::libpff_file_free) file_free;
  decltype(&::libpff_file_open) file_open;
  decltype(&::libpff_file_close) file_close;
  decltype(&::libpff_file_get_root_folder) file_get_root_folder;
  decltype(&::libpff_file_get_message_store) file_get_message_store;
  decltype(&::libpff_item_free) item_free;
  decltype(&::libpff_item_get_identifier) item_get_identifier;
  decltype(&::libpff_item_get_number_of_record_sets) item_get_number_of_record_sets;
  decltype(&::libpff_item_get_record_set_by_index) item_get_record_set_by_index;
  decltype(&::libpff_record_set_get_number_of_entries) record_set_get_number_of_entries;
  decltype(&::libpff_record_set_get_entry_by_index) record_set_get_entry_by_index;
  decltype(&::libpff_record_set_get_entry_by_type) record_set_get_entry_by_type;
  decltype(&::libpff_record_entry_get_entry_type) record_entry_get_entry_type;
  decltype(&::libpff_record_entry_get_value_type) record_entry_get_value_type;
  decltype(&::libpff_record_entry_get_data_size) record_entry_get_data_size;
  decltype(&::libpff_record_entry_get_data) record_entry_get_data;
  decltype(&::libpff_record_entry_get_data_as_32bit_integer) record_entry_get_data_as_32bit_integer;
  decltype(&::libpff_record_entry_seek_offset) record_entry_seek_offset;
  decltype(&::libpff_record_entry_read_buffer) record_entry_read_buffer;
  decltype(&::libpff_record_entry_get_name_to_id_map_entry) record_entry_get_name_to_id_map_entry;
  decltype(&::libpff_name_to_id_map_entry_get_type) name_to_id_map_entry_get_type;
  decltype(&::libpff_name_to_id_map_entry_get_number) name_to_id_map_entry_get_number;
  decltype(&::libpff_name_to_id_map_entry_get_guid) name_to_id_map_entry_get_guid;
  decltype(&::libpff_folder_get_number_of_sub_folders) folder_get_number_of_sub_folders;
  decltype(&::libpff_folder_get_sub_folder) folder_get_sub_folder;
  decltype(&::libpff_folder_get_number_of_sub_messages) folder_get_number_of_sub_messages;
  decltype(&::libpff_folder_get_sub_message) folder_get_sub_message;
  decltype(&::libpff_message_get_rtf_body_size) message_get_rtf_body_size;
  decltype(&::libpff_message_get_rtf_body) message_get_rtf_body;
  decltype(&::libpff_message_get_recipients) message_get_recipients;
  decltype(&::libpff_message_get_number_of_attachments) message_get_number_of_attachments;
  decltype(&::libpff_message_get_attachments) message_get_attachments;
  decltype(&::libpff_message_get_attachment) message_get_attachment;
  decltype(&::libpff_attachment_get_type) attachment_get_type;
  decltype(&::libpff_attachment_get_item) attachment_get_item;
  decltype(&::libpff_attachment_get_data_size) attachment_get_data_size;
  decltype(&::libpff_attachment_data_seek_offset) attachment_data_seek_offset;
  decltype(&::libpff_attachment_data_read_buffer) attachment_data_read_buffer;
};

// Bumped whenever the table changes; a module of another version is not used.
inline constexpr int kLibPffCallsVersion = 1;
inline constexpr const char *kLibPffModule = "libcorvane_pff.so";

// The calls, loaded with the module on first use; null when the module cannot be loaded (then no
// Outlook data file can be opened).
const LibPffCalls *libpff_calls();
// The calls once libpff_calls() has been seen to give them: every libpff object a reader holds
// was made through them.
inline const LibPffCalls &pff() { return *libpff_calls(); }
