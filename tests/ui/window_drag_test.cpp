#include "ui/moving_windows.h"
#include "ui/window_drag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

TEST(WindowDrag, CursorPointRoundsHalvesAwayFromZero) {
  EXPECT_EQ(cursor_point(QPointF(1.5, -1.5)), QPoint(2, -2));
  EXPECT_EQ(cursor_point(QPointF(2.49, -2.49)), QPoint(2, -2));
  EXPECT_EQ(cursor_point(QPointF(-0.5, 0.5)), QPoint(-1, 1));
}

TEST(WindowDrag, ClampedToTheScreen) {
  // A 1920 x 1080 screen: last column x 1919, last row y 1079. The window is 608 x 416 at (100, 100).
  const QRect screen(0, 0, 1920, 1080);
  const QRect right_screen(1920, 0, 1280, 1024);
  const QSize window(608, 416);
  struct Case {
    const char *what;
    QPoint cursor;
    QRect screen;
    int screens;
    QPoint expected;
  };
  const QPoint last(500, 500);
  const Case cases[] = {
      {"free move", {520, 530}, screen, 1, {120, 130}},
      {"one screen: far left stops at 0", {-800, 500}, screen, 1, {0, 100}},
      {"one screen: far right keeps the right edge one pixel in", {4000, 500}, screen, 1, {1919 - 608, 100}},
      {"far down stops at the last row", {500, 3000}, screen, 1, {100, 1079 - 416}},
      {"far up stops at 0", {500, -900}, screen, 1, {100, 0}},
      {"two screens: x is free to the left", {-800, 500}, screen, 2, {-1200, 100}},
      {"two screens: across to the right screen", {2500, 500}, right_screen, 2, {2100, 100}},
      {"two screens: y limited by the screen under the cursor", {2500, 3000}, right_screen, 2, {2100, 1023 - 416}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(dragged_window_position(QPoint(100, 100), window, c.cursor, last, c.screen, c.screens), c.expected)
        << c.what;

  // A window taller than the screen ends with its top at 0: the upper limit wins.
  EXPECT_EQ(dragged_window_position({100, 100}, {608, 2000}, {500, 600}, last, screen, 1), QPoint(100, 0));
  // A screen that does not start at 0 still lets x go down to 0, as the left limit is fixed.
  EXPECT_EQ(dragged_window_position({300, 100}, window, {0, 500}, last, QRect(200, 0, 1000, 800), 1), QPoint(0, 100));
}

QMouseEvent mouse(QEvent::Type type, QPointF global, Qt::MouseButton button, Qt::MouseButtons held) {
  return QMouseEvent(type, QPointF(5, 5), QPointF(5, 5), global, button, held, Qt::NoModifier);
}

TEST(WindowDrag, PressMoveReleaseRules) {
  MovingWidget window;
  window.setGeometry(100, 100, 200, 150);
  window.show();
  const QPoint start = window.pos();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  ASSERT_GE(screen.width(), 400);

  auto send = [&](QMouseEvent event) { QApplication::sendEvent(&window, &event); };

  // The right button does not start a drag.
  send(mouse(QEvent::MouseButtonPress, {150, 150}, Qt::RightButton, Qt::RightButton));
  send(mouse(QEvent::MouseMove, {170, 160}, Qt::NoButton, Qt::RightButton));
  EXPECT_EQ(window.pos(), start);

  // The left button drags by the cursor's travel.
  send(mouse(QEvent::MouseButtonPress, {170, 160}, Qt::LeftButton, Qt::LeftButton));
  send(mouse(QEvent::MouseMove, {180, 175}, Qt::NoButton, Qt::LeftButton));
  EXPECT_EQ(window.pos(), start + QPoint(10, 15));

  // Releasing any button ends the drag; a later move only follows the cursor.
  send(mouse(QEvent::MouseButtonRelease, {180, 175}, Qt::RightButton, Qt::LeftButton));
  send(mouse(QEvent::MouseMove, {200, 200}, Qt::NoButton, Qt::LeftButton));
  EXPECT_EQ(window.pos(), start + QPoint(10, 15));

  // A new drag starts from where the cursor was pressed, not from older moves.
  send(mouse(QEvent::MouseButtonPress, {300, 300}, Qt::LeftButton, Qt::LeftButton));
  send(mouse(QEvent::MouseMove, {295, 301}, Qt::NoButton, Qt::LeftButton));
  EXPECT_EQ(window.pos(), start + QPoint(5, 16));

  // While dragging, a move without the left button held leaves the window where it is.
  send(mouse(QEvent::MouseMove, {250, 250}, Qt::NoButton, Qt::NoButton));
  EXPECT_EQ(window.pos(), start + QPoint(5, 16));
}

}  // namespace
