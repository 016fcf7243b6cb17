#pragma once
// The result viewer: a pop-up panel over the main window showing the output file with line numbers.
// It never saves what is edited in it.
#include <QDialog>

class CodeEditor;
class QWidget;

class Dialog : public QDialog {
  Q_OBJECT
 public:
  // Builds the panel, hidden.
  explicit Dialog(QWidget *mainWindow);
  ~Dialog() override;

  CodeEditor *editor() const { return codeEditor; }

 private:
  QWidget *mainWindow;
  CodeEditor *codeEditor;
};
