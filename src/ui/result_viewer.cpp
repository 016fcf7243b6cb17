#include "result_viewer.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QVBoxLayout>

#include "code_editor.h"
#include "main_window.h"
#include "main_window_ui.h"

namespace {
const int viewer_width = 400;
}

Dialog::Dialog(QWidget *main_window) : QDialog(main_window), mainWindow(main_window), codeEditor(new CodeEditor) {
  auto *layout = new QVBoxLayout;
  layout->addWidget(codeEditor);
  setLayout(layout);
  setWindowTitle(QStringLiteral("Email Addresses"));
  // Frameless, and closed by a click outside it.
  setWindowFlags(Qt::Popup);
  hide();
}

Dialog::~Dialog() = default;

void MainWindow::viewClick() {
  const QString path = ui->fileEdit->text().trimmed();
  if (!QFileInfo::exists(path)) return;

  delete viewer;
  viewer = new Dialog(this);
  viewer->setWindowTitle(QStringLiteral("Email Addresses"));
  // Centred on the window, as high as its client area, level with its frame's top.
  viewer->setGeometry(x() + (width() - viewer_width) / 2, y(), viewer_width, height());
  viewer->editor()->load_file(path);
  viewer->show();
}
