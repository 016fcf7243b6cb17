/*
 * Fills a table of functions with Qt's static dialog calls and hands out one shared table. Each of
 * these calls is modal and returns only once the user has answered.
 */
#include "user_prompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

UserPrompts toolkit_prompts() {
  UserPrompts prompts;
  prompts.information = [](QWidget *parent, const QString &title, const QString &text) {
    QMessageBox::information(parent, title, text);
  };
  prompts.warning = [](QWidget *parent, const QString &title, const QString &text) {
    QMessageBox::warning(parent, title, text);
  };
  prompts.open_file_names = [](QWidget *parent, const QString &caption) {
    return QFileDialog::getOpenFileNames(parent, caption);
  };
  prompts.existing_folder = [](QWidget *parent, const QString &caption, const QString &start_folder) {
    return QFileDialog::getExistingDirectory(parent, caption, start_folder, QFileDialog::ShowDirsOnly);
  };
  prompts.save_file_name = [](QWidget *parent, const QString &caption, const QString &start_folder,
                              const QString &filter) {
    return QFileDialog::getSaveFileName(parent, caption, start_folder, filter);
  };
  // getText gives an empty string both for Cancel and for OK on an empty line. The ok flag
  // separates them: Cancel becomes nullopt, the other an empty string.
  prompts.text = [](QWidget *parent, const QString &title, const QString &label) -> std::optional<QString> {
    bool ok = false;
    const QString typed = QInputDialog::getText(parent, title, label, QLineEdit::Normal, QString(), &ok);
    if (!ok) return std::nullopt;
    return typed;
  };
  return prompts;
}

// Built on the first call and returned by reference, so an entry replaced through it stays
// replaced for later callers.
UserPrompts &user_prompts() {
  static UserPrompts prompts = toolkit_prompts();
  return prompts;
}
