/*
 * Feeds the values of one record set that may name an address to a TextFeed, and sums up what the
 * message reader must act on afterwards. A first pass gives each readable entry a key, either its
 * plain property number or a set marker joined to a named property's number. The address types are
 * collected next, and a second pass looks up each key in kRules and reads the value as its rule
 * says. Binary values without a rule are tried as one-off entry identifiers. A failed read marks
 * the summary damaged, and the pass goes on.
 */
#include "convert/pst_properties.h"

#include <cstdlib>
#include <cstring>
#include <span>
#include <strings.h>
#include <vector>

#include "convert/mapi_values.h"
#include "convert/pff_values.h"
#include "convert/text_feed.h"
#include "engine/file_entry.h"

namespace {

// Named properties are told apart by their property set and number; plain ones by number alone.
constexpr uint32_t kAddressSet = 1u << 16;      // contacts and distribution lists
// The set marker lies above the 16-bit number, so kAddressSet | 0x8083 is 0x18083 and cannot meet
// a plain property, whose key is below 0x8000.
constexpr uint32_t kAppointmentSet = 2u << 16;  // calendar items
constexpr uint32_t kTaskSet = 3u << 16;

// text and body are read alike; compressed_rtf is only measured here, and the message reader
// unpacks it.
enum class Use : uint8_t { text, typed_address, headers, body, compressed_rtf };

struct Rule {
  uint32_t key;
  Use use;
  uint32_t type_key = 0;  // typed_address: the property that names the address's type
};

// Each key has one row, so the order of rows does not matter. The properties that name an address
// type have no row of their own: they are consulted, but their text is not fed.
constexpr Rule kRules[] = {
    {0x0037, Use::text},  // subject
    // Names of sender, recipients and representatives; they sometimes are the address itself.
    {0x0042, Use::text},
    {0x0C1A, Use::text},
    {0x0040, Use::text},
    {0x0044, Use::text},
    {0x005A, Use::text},
    {0x005D, Use::text},
    {0x0050, Use::text},
    {0x0E02, Use::text},
    {0x0E03, Use::text},
    {0x0E04, Use::text},
    {0x3001, Use::text},
    {0x3A20, Use::text},
    {0x39FF, Use::text},
    {0x5FF6, Use::text},
    // SMTP addresses kept as such.
    {0x39FE, Use::text},
    {0x5D01, Use::text},
    {0x5D02, Use::text},
    {0x5D07, Use::text},
    {0x5D08, Use::text},
    {0x5D0A, Use::text},
    {0x5D0B, Use::text},
    // Addresses of any kind, each beside the property naming its kind.
    {0x0C1F, Use::typed_address, 0x0C1E},
    {0x0065, Use::typed_address, 0x0064},
    {0x0076, Use::typed_address, 0x0075},
    {0x0078, Use::typed_address, 0x0077},
    {0x0067, Use::typed_address, 0x0066},
    {0x0069, Use::typed_address, 0x0068},
    {0x3003, Use::typed_address, 0x3002},
    {0x007D, Use::headers},
    {0x1000, Use::body},
    {0x1013, Use::body},
    {0x1009, Use::compressed_rtf},
    // A contact's three e-mail entries: shown name, original shown name, address and its type;
    // and the instant-messaging address.
    {kAddressSet | 0x8080, Use::text},
    {kAddressSet | 0x8084, Use::text},
    {kAddressSet | 0x8083, Use::typed_address, kAddressSet | 0x8082},
    {kAddressSet | 0x8090, Use::text},
    {kAddressSet | 0x8094, Use::text},
    {kAddressSet | 0x8093, Use::typed_address, kAddressSet | 0x8092},
    {kAddressSet | 0x80A0, Use::text},
    {kAddressSet | 0x80A4, Use::text},
    {kAddressSet | 0x80A3, Use::typed_address, kAddressSet | 0x80A2},
    {kAddressSet | 0x8062, Use::text},
    // Attendees of a meeting, and the people a task passed through.
    {kAppointmentSet | 0x8238, Use::text},
    {kAppointmentSet | 0x823B, Use::text},
    {kAppointmentSet | 0x823C, Use::text},
    {kTaskSet | 0x811F, Use::text},
    {kTaskSet | 0x8121, Use::text},
    {kTaskSet | 0x8122, Use::text},
    {kTaskSet | 0x8125, Use::text},
};

constexpr size_t kLargestShortValue = 64 * 1024;  // names, address types, entry identifiers
constexpr size_t kLargestHeader = 256 * 1024;     // the header-line rule keeps 10 KiB of it at most
constexpr size_t kOneOffSmallest = 24;

const Rule *rule_for(uint32_t key) {
  for (const Rule &rule : kRules)
    if (rule.key == key) return &rule;
  return nullptr;
}

// Must not be asked about key 0: rules without a type property hold 0 in type_key, so 0 would
// match them.
bool is_type_key(uint32_t key) {
  for (const Rule &rule : kRules)
    if (rule.type_key == key) return true;
  return false;
}

// The named property sets looked at: {data1, set}; all share the same last eight GUID bytes.
constexpr struct {
  uint32_t data1;
  uint32_t set;
} kNamedSets[] = {{0x00062004, kAddressSet}, {0x00062002, kAppointmentSet}, {0x00062003, kTaskSet}};
constexpr uint8_t kNamedSetTail[12] = {0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Numbers from 0x8000 up are assigned separately in each file, so such an entry is identified by
// its property set and the number in the name map. Returns 0 when that lookup fails, the name is a
// string, or the set is not one of kNamedSets.
uint32_t key_of(libpff_record_entry_t *entry, uint32_t entry_type) {
  if (entry_type < 0x8000) return entry_type;
  libpff_name_to_id_map_entry_t *name = nullptr;
  uint8_t kind = 0;
  uint32_t number = 0;
  uint8_t guid[16] = {};
  // The limit of 0xFFFF keeps a number from spilling into the bits of the set marker.
  if (pff().record_entry_get_name_to_id_map_entry(entry, &name, nullptr) != 1 || !name ||
      pff().name_to_id_map_entry_get_type(name, &kind, nullptr) != 1 ||
      kind != LIBPFF_NAME_TO_ID_MAP_ENTRY_TYPE_NUMERIC ||
      pff().name_to_id_map_entry_get_number(name, &number, nullptr) != 1 || number > 0xFFFF ||
      pff().name_to_id_map_entry_get_guid(name, guid, sizeof guid, nullptr) != 1 ||
      std::memcmp(guid + 4, kNamedSetTail, sizeof kNamedSetTail) != 0)
    return 0;
  // The first GUID field is stored low byte first: 04 20 06 00 becomes 0x00062004, the contacts
  // set.
  const uint32_t data1 = uint32_t(guid[0]) | uint32_t(guid[1]) << 8 | uint32_t(guid[2]) << 16 | uint32_t(guid[3]) << 24;
  for (const auto &known : kNamedSets)
    if (known.data1 == data1) return known.set | number;
  return 0;
}

// The entry pointer is borrowed from the record set, so a Seen must not outlive the item that owns
// the set.
struct Seen {
  libpff_record_entry_t *entry;
  uint32_t key;
  uint32_t value_type;
};

bool is_smtp(const std::string &type) { return strcasecmp(type.c_str(), "SMTP") == 0; }

// The name is fed whatever the address type, since it may itself hold an address; the address is
// fed only for SMTP. Bytes that do not parse are passed over without counting as damage.
void feed_one_off(std::span<const uint8_t> value, TextFeed &feed) {
  const std::optional<OneOffAddress> one = parse_one_off_entry_id(value);
  if (!one) return;
  feed.add(one->name);
  feed.end_field();
  if (is_smtp(one->type)) {
    feed.add(one->address);
    feed.end_field();
  }
}

// A binary value that may be a one-off entry identifier, or a list of them.
bool feed_entry_identifiers(const Seen &seen, TextFeed &feed) {
  size_t size = 0;
  if (pff().record_entry_get_data_size(seen.entry, &size, nullptr) != 1) return false;
  // A size outside these bounds means the value is not tried as an identifier, which is no read
  // failure, so the result is true.
  if (size < kOneOffSmallest || size > kLargestShortValue) return true;
  const std::optional<std::string> bytes = entry_bytes(seen.entry, kLargestShortValue);
  if (!bytes) return false;
  const std::span<const uint8_t> data(reinterpret_cast<const uint8_t *>(bytes->data()), bytes->size());
  if (seen.value_type == kValueBinary) {
    feed_one_off(data, feed);
  } else {
    for (std::span<const uint8_t> value : split_multi_value(data)) feed_one_off(value, feed);
  }
  return true;
}

// Headers over 256 KiB are cut rather than refused, so their beginning is still searched. For
// UTF-16 that limit is 128 Ki code units.
bool feed_headers(const Seen &seen, TextFeed &feed) {
  const std::optional<std::string> bytes = entry_bytes(seen.entry, kLargestHeader);
  if (!bytes) return false;
  const std::string text =
      seen.value_type == kValueUnicode
          ? utf16le_to_utf8({reinterpret_cast<const uint8_t *>(bytes->data()), bytes->size()})
          : *bytes;
  // The returned lines are a C allocation owned by this function, hence std::free once they are
  // fed; null means there is nothing to feed.
  if (char *lines = get_mail_header_lines_from_text(text.data(), text.size())) {
    feed.add(lines);
    feed.end_field();
    std::free(lines);
  }
  return true;
}

}  // namespace

PropertySummary feed_property_set(libpff_record_set_t *set, TextFeed &feed, const std::atomic<int> *stop) {
  PropertySummary summary;
  int count = 0;
  if (pff().record_set_get_number_of_entries(set, &count, nullptr) != 1) {
    summary.damaged = true;
    return summary;
  }
  // First every entry's identity, so an address can be judged by its type wherever that stands.
  std::vector<Seen> entries;
  // A negative count turned into size_t would ask for an enormous reservation.
  entries.reserve(size_t(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) {
    libpff_record_entry_t *entry = nullptr;
    uint32_t entry_type = 0, value_type = 0;
    if (pff().record_set_get_entry_by_index(set, i, &entry, nullptr) != 1 || !entry ||
        pff().record_entry_get_entry_type(entry, &entry_type, nullptr) != 1 ||
        pff().record_entry_get_value_type(entry, &value_type, nullptr) != 1) {
      // One unreadable entry is noted and skipped, so the others are still read.
      summary.damaged = true;
      continue;
    }
    entries.push_back({entry, key_of(entry, entry_type), value_type});
  }
  std::vector<std::pair<uint32_t, std::string>> types;
  // An entry with key 0 is left out here but stays in entries, where a binary value can still be
  // tried as an identifier. A type longer than 256 bytes becomes empty text and so never counts as
  // SMTP.
  for (const Seen &seen : entries)
    if (seen.key && is_type_key(seen.key)) types.emplace_back(seen.key, entry_text(seen.entry, seen.value_type, 256));
  // Gives the first match if a type occurs twice. The pointer reaches into types, which must not
  // grow from here on.
  auto type_of = [&](uint32_t key) -> const std::string * {
    for (const auto &[type_key, text] : types)
      if (type_key == key) return &text;
    return nullptr;
  };

  for (const Seen &seen : entries) {
    // After a stop the summary covers only the entries handled so far, so compressed RTF further
    // on goes unreported.
    if (stop && stop->load(std::memory_order_relaxed)) break;
    bool read = true;
    const Rule *rule = seen.key ? rule_for(seen.key) : nullptr;
    if (!rule) {
      if (seen.value_type == kValueBinary || seen.value_type == kValueMultiBinary)
        read = feed_entry_identifiers(seen, feed);
    } else {
      switch (rule->use) {
        case Use::text:
        case Use::body:
          read = feed_entry(seen.entry, seen.value_type, feed, stop);
          break;
        case Use::typed_address:
          // With its type missing or not SMTP, the address is skipped and read stays true: a
          // directory name is not damage.
          if (const std::string *type = type_of(rule->type_key); type && is_smtp(*type))
            read = feed_entry(seen.entry, seen.value_type, feed, stop);
          break;
        case Use::headers:
          read = feed_headers(seen, feed);
          break;
        case Use::compressed_rtf: {
          size_t size = 0;
          // Only the first 16 bytes are fetched, however large the body is; its stored size is
          // asked for separately so that compressed_rtf_size can weigh the stated size against it.
          const std::optional<std::string> head = entry_bytes(seen.entry, 16);
          if (!head || pff().record_entry_get_data_size(seen.entry, &size, nullptr) != 1) {
            read = false;
            break;
          }
          // Set only once both reads succeeded. With the flag set but no rtf_size, the message
          // reader reports the body as not read; without the flag it passes over RTF silently.
          summary.has_compressed_rtf = true;
          summary.rtf_size = compressed_rtf_size({reinterpret_cast<const uint8_t *>(head->data()), head->size()}, size);
          break;
        }
      }
    }
    if (!read) summary.damaged = true;
  }
  return summary;
}
