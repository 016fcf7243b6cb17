#pragma once
// Moving a window by dragging its own surface with the left mouse button.
#include <QPoint>
#include <QRect>
#include <QSize>

class QMouseEvent;
class QWidget;

// Global cursor position as an integer point, halves rounded away from zero.
QPoint cursor_point(const QPointF &global_position);

// Where a window at window_pos goes when the cursor moves from last to cursor, kept on screen.
// With one screen x stays within [0, screen.right() - width]; with more, x is free so the window
// can cross to another screen. y always stays within [0, screen.bottom() - height], the top winning.
QPoint dragged_window_position(QPoint window_pos, QSize window_size, QPoint cursor, QPoint last,
                               const QRect &screen, int screen_count);

// One move step of a drag: moves the window after the cursor and updates last.
void drag_window(QWidget *window, QMouseEvent *event, QPoint &last);

// The press / move / release rules shared by the movable window classes.
struct WindowDrag {
  bool dragging = false;
  QPoint last;

  void press(QMouseEvent *event);
  void move(QWidget *window, QMouseEvent *event);
  void release();
};
