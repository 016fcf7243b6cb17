#pragma once
#include <QString>

// Modules of the program's own (shared libraries it loads when first needed), found beside the
// executable, as in a build tree, or in the program's module folder of an installation. Never
// through the library search path: an environment variable cannot put another library in
// their place.

// The module, loaded on the first call and kept for the life of the process; null when it is
// not there or cannot be loaded.
void *open_program_module(const char *file_name);
// A symbol of a module open_program_module gave; null when it has none.
void *program_module_symbol(void *module, const char *name);

// A helper program of our own (name without extension), found where the modules are: its path,
// or empty when it is not there.
QString program_helper_path(const char *name);

// The table a module's entry function (a C function without arguments) gives, when the table's
// first member, its version, is the one this program was built with; null otherwise.
template <typename Table>
const Table *program_module_table(const char *file_name, const char *entry_name, int version) {
  const auto entry = reinterpret_cast<const Table *(*)()>(
      program_module_symbol(open_program_module(file_name), entry_name));
  const Table *table = entry ? entry() : nullptr;
  return table && table->version == version ? table : nullptr;
}
