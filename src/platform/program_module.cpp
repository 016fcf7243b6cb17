#include "platform/program_module.h"

#include <QByteArray>
#include <QFile>

#include <dlfcn.h>

#include "util/qt_files.h"

#ifndef CORVANE_MODULE_FOLDER_FROM_PROGRAM
#define CORVANE_MODULE_FOLDER_FROM_PROGRAM "../lib/corvane"
#endif

void *open_program_module(const char *file_name) {
  if (!file_name || !*file_name) return nullptr;
  const QByteArray program = QFile::encodeName(program_folder());
  for (const QByteArray &folder : {program, program + "/" CORVANE_MODULE_FOLDER_FROM_PROGRAM}) {
    const QByteArray path = folder + '/' + file_name;
    // Loaded once and never let go: what the module made may outlive any one caller.
    if (void *module = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL)) return module;
  }
  return nullptr;
}

void *program_module_symbol(void *module, const char *name) {
  return module && name ? dlsym(module, name) : nullptr;
}
