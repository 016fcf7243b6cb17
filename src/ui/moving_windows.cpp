/*
 * Hands the mouse events of three window classes to the WindowDrag each one holds, so all three
 * follow the same press, move and release rules.
 */
#include "moving_windows.h"

// The events stop here: the base classes have nothing to add to a drag.

MovingWidget::MovingWidget(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}
void MovingWidget::mousePressEvent(QMouseEvent *event) { drag.press(event); }
// The event is not looked at, so releasing whichever button ends the drag.
void MovingWidget::mouseReleaseEvent(QMouseEvent *) { drag.release(); }
// The window passes itself along because WindowDrag keeps no pointer to what it moves.
void MovingWidget::mouseMoveEvent(QMouseEvent *event) { drag.move(this, event); }

MovingDialog::MovingDialog(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}
void MovingDialog::mousePressEvent(QMouseEvent *event) { drag.press(event); }
void MovingDialog::mouseReleaseEvent(QMouseEvent *) { drag.release(); }
void MovingDialog::mouseMoveEvent(QMouseEvent *event) { drag.move(this, event); }

MovingMainWindow::MovingMainWindow(QWidget *parent, Qt::WindowFlags flags) : QMainWindow(parent, flags) {}
void MovingMainWindow::mousePressEvent(QMouseEvent *event) { drag.press(event); }
void MovingMainWindow::mouseReleaseEvent(QMouseEvent *) { drag.release(); }
void MovingMainWindow::mouseMoveEvent(QMouseEvent *event) { drag.move(this, event); }
