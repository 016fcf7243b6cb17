#include "platform/program_module.h"

#include <QByteArray>
#include <QFile>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "util/qt_files.h"

#ifndef CORVANE_MODULE_FOLDER_FROM_PROGRAM
#define CORVANE_MODULE_FOLDER_FROM_PROGRAM "../lib/corvane"
#endif

namespace {

// Beside the program, as in a build tree, then the module folder of an installation.
std::array<QByteArray, 2> module_folders() {
  const QByteArray program = QFile::encodeName(program_folder());
  return {program, program + "/" CORVANE_MODULE_FOLDER_FROM_PROGRAM};
}

}  // namespace

void *open_program_module(const char *file_name) {
  if (!file_name || !*file_name) return nullptr;
  for (const QByteArray &folder : module_folders()) {
    const QByteArray path = folder + '/' + file_name;
    // Loaded once and never let go: what the module made may outlive any one caller.
    if (void *module = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL)) return module;
  }
  return nullptr;
}

QString program_helper_path(const char *name) {
  if (!name || !*name) return {};
  for (const QByteArray &folder : module_folders()) {
    const QByteArray path = folder + '/' + name;
    struct stat info {};
    if (stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) && access(path.constData(), X_OK) == 0)
      return QFile::decodeName(path);
  }
  return {};
}

void *program_module_symbol(void *module, const char *name) {
  return module && name ? dlsym(module, name) : nullptr;
}
