// The Outlook data file module: libpff's calls in the table of libpff_calls.h.
#include "convert/libpff_calls.h"

namespace {

// Binds libpff's functions into one constant table, so a caller holding it reaches the library
// through pointers. Entries meet the fields of LibPffCalls by position alone, so both must keep
// the same order: the calls for an entry's type and its value type take the same arguments, and
// swapping them would still compile.
constexpr LibPffCalls kCalls{
    kLibPffCallsVersion,
    libpff_file_initialize,
    libpff_file_free,
    libpff_file_open,
    libpff_file_close,
    libpff_file_get_root_folder,
    libpff_file_get_message_store,
    libpff_item_free,
    libpff_item_get_identifier,
    libpff_item_get_number_of_record_sets,
    libpff_item_get_record_set_by_index,
    libpff_record_set_get_number_of_entries,
    libpff_record_set_get_entry_by_index,
    libpff_record_set_get_entry_by_type,
    libpff_record_entry_get_entry_type,
    libpff_record_entry_get_value_type,
    libpff_record_entry_get_data_size,
    libpff_record_entry_get_data,
    libpff_record_entry_get_data_as_32bit_integer,
    libpff_record_entry_seek_offset,
    libpff_record_entry_read_buffer,
    libpff_record_entry_get_name_to_id_map_entry,
    libpff_name_to_id_map_entry_get_type,
    libpff_name_to_id_map_entry_get_number,
    libpff_name_to_id_map_entry_get_guid,
    libpff_folder_get_number_of_sub_folders,
    libpff_folder_get_sub_folder,
    libpff_folder_get_number_of_sub_messages,
    libpff_folder_get_sub_message,
    libpff_message_get_rtf_body_size,
    libpff_message_get_rtf_body,
    libpff_message_get_recipients,
    libpff_message_get_number_of_attachments,
    libpff_message_get_attachments,
    libpff_message_get_attachment,
    libpff_attachment_get_type,
    libpff_attachment_get_item,
    libpff_attachment_get_data_size,
    libpff_attachment_data_seek_offset,
    libpff_attachment_data_read_buffer,
};

}  // namespace

// extern "C" keeps the name unmangled and the attribute exports it even under hidden visibility,
// so it can be looked up by name. The table is static: callers must not free it.
extern "C" __attribute__((visibility("default"))) const LibPffCalls *corvane_libpff_calls(void) { return &kCalls; }
