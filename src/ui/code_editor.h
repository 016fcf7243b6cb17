#pragma once
// A plain-text editor with a gutter of line numbers, used by the result viewer.
#include <QPlainTextEdit>

class LineNumberArea;

class CodeEditor : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit CodeEditor(QWidget *parent = nullptr);
  ~CodeEditor() override;

  // Replaces the text by the file's content, read as UTF-8; a warning box when it cannot be opened.
  void load_file(const QString &path);
  // Room for the digits of the highest line number plus one, in average characters, times 1.4.
  int gutter_width();
  // Paints the numbers of the visible lines inside the event's rectangle of the gutter.
  void paint_gutter(QPaintEvent *event);

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private slots:
  void updateLineNumberAreaWidth(int newBlockCount);
  void highlightCurrentLine();
  void updateLineNumberArea(const QRect &rect, int dy);

 private:
  LineNumberArea *lineNumberArea;
};

// The gutter: asks its editor for its width and its painting.
class LineNumberArea : public QWidget {
 public:
  explicit LineNumberArea(CodeEditor *editor) : QWidget(editor), codeEditor(editor) {}
  ~LineNumberArea() override = default;
  QSize sizeHint() const override { return QSize(codeEditor->gutter_width(), 0); }

 protected:
  void paintEvent(QPaintEvent *event) override { codeEditor->paint_gutter(event); }

 private:
  CodeEditor *codeEditor;
};
