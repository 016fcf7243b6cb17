/*
 * Shows text with line numbers in a gutter and marks the cursor's line. Qt signals drive it: a new
 * block count resets the left margin, an update request scrolls or repaints the gutter, and a
 * cursor move redoes the highlight. The gutter lies in the margin kept free for it and hands its
 * painting back to paint_gutter; margin and gutter both take their width from gutter_width, so
 * they match.
 */
#include "code_editor.h"

#include <QFile>
#include <QPainter>
#include <QTextBlock>

#include "user_prompts.h"

CodeEditor::CodeEditor(QWidget *parent) : QPlainTextEdit(parent), lineNumberArea(new LineNumberArea(this)) {
  connect(this, &QPlainTextEdit::blockCountChanged, this, &CodeEditor::updateLineNumberAreaWidth);
  connect(this, &QPlainTextEdit::updateRequest, this, &CodeEditor::updateLineNumberArea);
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CodeEditor::highlightCurrentLine);
  // The signals fire only on a change, so a new editor needs its first margin and highlight set by
  // hand.
  updateLineNumberAreaWidth(0);
  highlightCurrentLine();
}

CodeEditor::~CodeEditor() = default;

int CodeEditor::gutter_width() {
  int lines = std::max(1, blockCount());
  int digits = 1;
  while (lines >= 10) {
    lines /= 10;
    ++digits;
  }
  const int average = fontMetrics().averageCharWidth();
  // With 120 lines and an average width of 8 pixels: 3 digits, 8 * 4 = 32, times 1.4 = 44.8, cut
  // to 44.
  return static_cast<int>(static_cast<double>(average * (digits + 1)) * 1.4);
}

void CodeEditor::updateLineNumberAreaWidth(int) { setViewportMargins(gutter_width(), 0, 0, 0); }

void CodeEditor::updateLineNumberArea(const QRect &rect, int dy) {
  if (dy != 0)
    lineNumberArea->scroll(0, dy);
  else
    lineNumberArea->update(0, rect.y(), lineNumberArea->width(), rect.height());
  if (rect.contains(viewport()->rect())) updateLineNumberAreaWidth(0);
}

void CodeEditor::resizeEvent(QResizeEvent *event) {
  QPlainTextEdit::resizeEvent(event);
  const QRect contents = contentsRect();
  lineNumberArea->setGeometry(QRect(contents.left(), contents.top(), gutter_width(), contents.height()));
}

void CodeEditor::highlightCurrentLine() {
  QList<QTextEdit::ExtraSelection> selections;
  if (!isReadOnly()) {
    QTextEdit::ExtraSelection selection;
    selection.format.setBackground(QColor(Qt::yellow).lighter(160));
    selection.format.setProperty(QTextFormat::FullWidthSelection, true);
    selection.cursor = textCursor();
    // With no text selected, the full-width format covers just the cursor's line.
    selection.cursor.clearSelection();
    selections.append(selection);
  }
  setExtraSelections(selections);
}

void CodeEditor::paint_gutter(QPaintEvent *event) {
  QPainter painter(lineNumberArea);
  painter.fillRect(event->rect(), Qt::lightGray);

  QTextBlock block = firstVisibleBlock();
  int number = block.blockNumber();
  int top = static_cast<int>(blockBoundingGeometry(block).translated(contentOffset()).top());
  int bottom = top + static_cast<int>(blockBoundingRect(block).height());
  const int line_height = fontMetrics().height();
  while (block.isValid() && top <= event->rect().bottom()) {
    // Hidden blocks are not drawn but still raise the number, so later lines keep their true
    // numbers.
    if (block.isVisible() && bottom >= event->rect().top()) {
      painter.setPen(Qt::black);
      painter.drawText(0, top, lineNumberArea->width(), line_height, Qt::AlignRight,
                       QString::number(number + 1));
    }
    block = block.next();
    top = bottom;
    bottom = top + static_cast<int>(blockBoundingRect(block).height());
    ++number;
  }
}

void CodeEditor::load_file(const QString &path) {
  // Clearing first means a failed open leaves an empty editor, not the previous file's text.
  clear();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    user_prompts().warning(this, QStringLiteral("Error Opening File"),
                           QStringLiteral("Could not open '%1'").arg(path));
    return;
  }
  const QByteArray bytes = file.readAll();
  file.close();
  setPlainText(QString::fromUtf8(bytes));
}
