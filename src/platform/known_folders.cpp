#include "known_folders.h"

namespace {

std::function<QString()> &folder_override() {
  static std::function<QString()> folder;
  return folder;
}

}  // namespace

QString local_app_data_known_folder() {
  if (folder_override()) return folder_override()();
  return QString();  // no such known folder here
}

void set_local_app_data_known_folder(std::function<QString()> folder) { folder_override() = std::move(folder); }
