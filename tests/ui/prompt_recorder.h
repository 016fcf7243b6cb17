#pragma once
// Answers the window's boxes and choosers in place of a person, and records what was asked.
// The toolkit's own prompts come back on destruction.
#include "ui/user_prompts.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

class PromptRecorder {
 public:
  struct Box {
    QWidget *parent;
    QString title;
    QString text;
  };

  PromptRecorder() {
    UserPrompts &p = user_prompts();
    p.information = [this](QWidget *parent, const QString &title, const QString &text) {
      boxes.append({parent, title, text});
    };
    p.warning = [this](QWidget *parent, const QString &title, const QString &text) {
      warnings.append({parent, title, text});
    };
    p.open_file_names = [this](QWidget *parent, const QString &caption) {
      asked.append({parent, caption, {}});
      return files;
    };
    p.existing_folder = [this](QWidget *parent, const QString &caption, const QString &start) {
      asked.append({parent, caption, start});
      return folder;
    };
    p.save_file_name = [this](QWidget *parent, const QString &caption, const QString &start, const QString &filter) {
      asked.append({parent, caption, start + '|' + filter});
      return save_name;
    };
    p.text = [this](QWidget *parent, const QString &title, const QString &label) {
      asked.append({parent, title, label});
      return typed;
    };
  }
  ~PromptRecorder() { user_prompts() = toolkit_prompts(); }
  PromptRecorder(const PromptRecorder &) = delete;
  PromptRecorder &operator=(const PromptRecorder &) = delete;

  // What the choosers answer (empty / nothing: cancelled).
  QStringList files;
  QString folder;
  QString save_name;
  std::optional<QString> typed;

  QList<Box> boxes;     // information boxes shown
  QList<Box> warnings;  // warning boxes shown
  QList<Box> asked;     // choosers opened: parent, caption, and the start folder or label
};
