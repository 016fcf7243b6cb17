#pragma once
#include <QString>

// Walks a folder depth first, files before subfolders; folder is rewritten to native form.
void walkFolder(QString &folder, void *context, bool inside_archive);
