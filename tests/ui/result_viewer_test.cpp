/*
 * Checks the text editor alone first: gutter width, current-line highlight and file loading. After
 * that it checks the pop-up in which the main window shows an output file. The pop-up tests go
 * through the window's own file field and button, so they cover the path from typed text to loaded
 * panel. A PromptRecorder stands in wherever a warning may come up, so that the test can read it
 * and no box waits for an answer.
 */
#include "fake_system.h"
#include "prompt_recorder.h"
#include "support/test_support.h"
#include "ui/code_editor.h"
#include "ui/main_window.h"
#include "ui/result_viewer.h"

#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <gtest/gtest.h>

using test_support::write_file;

namespace {

// There is no newline after the last number, so the editor's line count equals count: 3 gives
// "1\n2\n3", three lines.
QString numbered_lines(int count) {
  QStringList lines;
  for (int i = 1; i <= count; ++i) lines.append(QString::number(i));
  return lines.join('\n');
}

// The margin the gutter reserves is protected; the tests read it here.
class OpenEditor : public CodeEditor {
 public:
  int left_margin() const { return viewportMargins().left(); }
};

TEST(CodeEditor, GutterHasRoomForOneDigitMoreThanTheLineCount) {
  OpenEditor editor;
  const int average = editor.fontMetrics().averageCharWidth();
  ASSERT_GT(average, 0);
  struct Case {
    int lines;
    int digits;
  };
  // The counts sit on both sides of each step, such as 9 and 10 or 99 and 100, where an off-by-one
  // in counting digits would show.
  for (const Case c : {Case{1, 1}, Case{9, 1}, Case{10, 2}, Case{99, 2}, Case{100, 3}, Case{1000, 4}}) {
    editor.setPlainText(numbered_lines(c.lines));
    // The cast cuts the fraction off after the whole product is formed. With an average width of 7
    // and two digits, 7 * 3 * 1.4 is 29.4 and the gutter is 29 wide.
    const int expected = static_cast<int>(average * (c.digits + 1) * 1.4);
    EXPECT_EQ(editor.gutter_width(), expected) << c.lines;
    EXPECT_EQ(editor.left_margin(), expected) << c.lines;
  }
}

TEST(CodeEditor, GutterWidensAsSoonAsTheHundredthLineIsTyped) {
  OpenEditor editor;
  editor.setPlainText(numbered_lines(99));
  const int narrow = editor.left_margin();
  // appendPlainText starts a new line by itself, so 99 lines become 100. The margin is read
  // straight afterwards, with no event loop in between, so it must be updated during the change
  // and not at the next repaint.
  editor.appendPlainText("100");
  EXPECT_GT(editor.left_margin(), narrow);
  EXPECT_EQ(editor.left_margin(), editor.gutter_width());
}

TEST(CodeEditor, GutterSitsLeftOfTheTextAndIsPaintedGrey) {
  CodeEditor editor;
  editor.resize(300, 200);
  editor.setPlainText(numbered_lines(3));
  editor.show();
  QWidget *gutter = nullptr;
  // The gutter is recognised by its size hint, the reserved width with a height of 0, among the
  // editor's direct children.
  for (QWidget *w : editor.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
    if (w->sizeHint() == QSize(editor.gutter_width(), 0)) gutter = w;
  ASSERT_TRUE(gutter);
  const QRect contents = editor.contentsRect();
  EXPECT_EQ(gutter->geometry(), QRect(contents.topLeft(), QSize(editor.gutter_width(), contents.height())));
  const QImage image = gutter->grab().toImage();
  // The sampled pixel is near the bottom left corner, far below the three short lines, so it shows
  // background and no part of a number.
  EXPECT_EQ(image.pixelColor(1, image.height() - 2), QColor(Qt::lightGray));
}

TEST(CodeEditor, CurrentLineIsHighlightedLightYellowOverTheWholeWidth) {
  CodeEditor editor;
  editor.setPlainText("one\ntwo");
  const QList<QTextEdit::ExtraSelection> selections = editor.extraSelections();
  // Nothing has moved the cursor yet, so the highlight has to be there from the start. Its own
  // cursor selects no text; the full-width property is what stretches the colour across the line.
  ASSERT_EQ(selections.size(), 1);
  EXPECT_EQ(selections[0].format.background().color(), QColor(Qt::yellow).lighter(160));
  EXPECT_TRUE(selections[0].format.property(QTextFormat::FullWidthSelection).toBool());
  EXPECT_FALSE(selections[0].cursor.hasSelection());
  EXPECT_FALSE(editor.isReadOnly());
}

TEST(CodeEditor, LoadFileReadsUtf8AndWarnsWhenItCannotOpen) {
  PromptRecorder prompts;
  QTemporaryDir dir;
  CodeEditor editor;
  struct Case {
    const char *name;
    QByteArray bytes;
    QString text;
    int blocks;
  };
  // A "\r\n" pair counts as one line break, and a break at the end leaves an empty last line,
  // hence 3 blocks for two lines of text. The byte 0xFF cannot occur in UTF-8 and becomes one
  // replacement character. Its literal is split so that the "b" is not read as part of the hex
  // escape.
  const Case cases[] = {
      {"empty.txt", "", "", 1},
      {"addresses.txt", "Email\r\nzoë@harbourview.org\r\n", QString::fromUtf8("Email\r\nzoë@harbourview.org\r\n"), 3},
      {"broken.txt", "a\xff" "b", QString("a") + QChar(QChar::ReplacementCharacter) + "b", 1},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(write_file(dir.filePath(c.name), c.bytes));
    editor.load_file(dir.filePath(c.name));
    EXPECT_EQ(editor.toPlainText(), QString(c.text).replace("\r\n", "\n")) << c.name;
    EXPECT_EQ(editor.blockCount(), c.blocks) << c.name;
  }
  EXPECT_TRUE(prompts.warnings.isEmpty());

  for (const QString &unopenable : {dir.path(), dir.filePath("missing.txt")}) {
    // Old text is put in first to show that a failed load empties the editor and does not leave
    // the previous file on view.
    editor.setPlainText("left over");
    editor.load_file(unopenable);
    EXPECT_TRUE(editor.toPlainText().isEmpty());
    ASSERT_FALSE(prompts.warnings.isEmpty());
    EXPECT_EQ(prompts.warnings.last().parent, &editor);
    EXPECT_EQ(prompts.warnings.last().title, "Error Opening File");
    EXPECT_EQ(prompts.warnings.last().text, "Could not open '" + unopenable + "'");
  }
}

// The order of the members matters: the recorder is installed before the window is built, and the
// window is destroyed before the recorder puts the toolkit's prompts back.
class ViewTest : public testing::Test {
 protected:
  QList<Dialog *> viewers() { return window.findChildren<Dialog *>(); }
  void view(const QString &field) {
    window.findChild<QLineEdit *>("fileEdit")->setText(field);
    window.findChild<QPushButton *>("viewBtn")->click();
  }

  FakeSystem sys;
  PromptRecorder prompts;
  MainWindow window;
};

TEST_F(ViewTest, OpensAPopUpCentredOverTheWindow) {
  const QString output = sys.path("out.txt");
  ASSERT_TRUE(write_file(output, "Email\r\nanna.keller@harbourview.org\r\n"));
  window.move(100, 50);
  window.show();
  // The blanks and the tab around the path must be trimmed before the file is looked up.
  view("  " + output + "\t");
  ASSERT_EQ(viewers().size(), 1);
  Dialog *dialog = viewers()[0];
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowFlags() & Qt::WindowType_Mask, Qt::Popup);
  EXPECT_EQ(dialog->windowTitle(), "Email Addresses");
  // Level with the window's frame, centred on its client width, as high as its client area.
  const QRect frame = window.frameGeometry();
  // The side margin is (608 - 400) / 2 = 104, so a frame at x 100 puts the panel at x 204.
  EXPECT_EQ(dialog->geometry(), QRect(frame.x() + (608 - 400) / 2, frame.y(), 400, 416));
  EXPECT_EQ(dialog->editor()->toPlainText(), "Email\nanna.keller@harbourview.org\n");

  // Again: the first panel goes, a fresh one shows the file as it is now.
  ASSERT_TRUE(write_file(output, "Email\r\nbruno.lind@harbourview.org\r\n"));
  QPointer<Dialog> first = dialog;
  view(output);
  // The pointer is checked right after the click, so the old panel must be gone by then, not
  // merely hidden or due for deletion.
  EXPECT_TRUE(first.isNull());
  ASSERT_EQ(viewers().size(), 1);
  EXPECT_EQ(viewers()[0]->editor()->toPlainText(), "Email\nbruno.lind@harbourview.org\n");
  EXPECT_TRUE(prompts.warnings.isEmpty());
}

TEST_F(ViewTest, NothingToViewAndAFolderNamedAsOutput) {
  view(sys.path("missing.txt"));
  view("");
  EXPECT_TRUE(viewers().isEmpty());
  EXPECT_TRUE(prompts.warnings.isEmpty());

  // A folder does exist, so the panel opens, but loading it fails: the result is an empty panel
  // and one warning.
  const QString folder = sys.make_folder("folder.txt");
  view(folder);
  ASSERT_EQ(viewers().size(), 1);
  EXPECT_TRUE(viewers()[0]->isVisible());
  EXPECT_TRUE(viewers()[0]->editor()->toPlainText().isEmpty());
  ASSERT_EQ(prompts.warnings.size(), 1);
  EXPECT_EQ(prompts.warnings[0].text, "Could not open '" + folder + "'");
}

}  // namespace
