#pragma once
// The message boxes and choosers the window's commands put in front of the user, behind
// replaceable functions so that tests can answer them without a person at the screen.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

struct UserPrompts {
  // An information box with one OK button.
  std::function<void(QWidget *parent, const QString &title, const QString &text)> information;
  // A warning box with one OK button.
  std::function<void(QWidget *parent, const QString &title, const QString &text)> warning;
  // Several existing files; empty when cancelled.
  std::function<QStringList(QWidget *parent, const QString &caption)> open_file_names;
  // One folder; empty when cancelled.
  std::function<QString(QWidget *parent, const QString &caption, const QString &start_folder)> existing_folder;
  // A file name to save to; empty when cancelled.
  std::function<QString(QWidget *parent, const QString &caption, const QString &start_folder,
                        const QString &filter)>
      save_file_name;
  // One line of text; nothing when cancelled.
  std::function<std::optional<QString>(QWidget *parent, const QString &title, const QString &label)> text;
};

// The prompts in use; the toolkit's own dialogs unless replaced.
UserPrompts &user_prompts();
// The toolkit's own dialogs.
UserPrompts toolkit_prompts();
