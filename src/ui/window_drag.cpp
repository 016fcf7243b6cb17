/*
 * Turns mouse events into window moves. A left press records the cursor, and each move shifts the
 * window by the distance from the last recorded point, then records the new one.
 */
#include "window_drag.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

namespace {

// The cast cuts toward zero, so the half is added away from it: 2.5 becomes 3 and -2.5 becomes -3.
int round_half_away(double value) { return value >= 0 ? int(value + 0.5) : int(value - 0.5); }

}  // namespace

QPoint cursor_point(const QPointF &global_position) {
  return QPoint(round_half_away(global_position.x()), round_half_away(global_position.y()));
}

QPoint dragged_window_position(QPoint window_pos, QSize window_size, QPoint cursor, QPoint last,
                               const QRect &screen, int screen_count) {
  int x = window_pos.x() + (cursor.x() - last.x());
  int y = window_pos.y() + (cursor.y() - last.y());
  if (screen_count < 2) {
    if (x < 0) x = 0;
    if (x + window_size.width() > screen.right()) x = screen.right() - window_size.width();
  }
  if (y + window_size.height() > screen.bottom()) y = screen.bottom() - window_size.height();
  // Must follow the bottom check: with bottom 1079, a window 1100 high gets y = -21 there and 0
  // here.
  if (y < 0) y = 0;
  return QPoint(x, y);
}

void drag_window(QWidget *window, QMouseEvent *event, QPoint &last) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QPoint cursor = cursor_point(event->globalPosition());
  const QScreen *screen = QGuiApplication::screenAt(cursor);
  if (!screen) return;
  const QPoint to = dragged_window_position(window->pos(), window->geometry().size(), cursor, last,
                                            screen->geometry(), int(QGuiApplication::screens().size()));
  window->move(to);
  last = cursor;
}

void WindowDrag::press(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) return;
  last = cursor_point(event->globalPosition());
  dragging = true;
}

void WindowDrag::move(QWidget *window, QMouseEvent *event) {
  if (dragging) drag_window(window, event, last);
  // Recorded even when drag_window returned early, so the next step does not jump by the skipped
  // distance.
  last = cursor_point(event->globalPosition());
}

void WindowDrag::release() { dragging = false; }
