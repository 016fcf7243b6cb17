/*
 * Gives a plain widget, a dialog and a main window the same dragging by overriding their three
 * mouse handlers. The classes share no state: each object carries its own drag record, which its
 * handlers update from press to release.
 */
#pragma once
// Windows that the user moves by dragging their own surface (where no child takes the mouse).
#include "window_drag.h"

#include <QDialog>
#include <QMainWindow>
#include <QWidget>

class MovingWidget : public QWidget {
  Q_OBJECT
 public:
  explicit MovingWidget(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  // Without mouse tracking, Qt delivers moves only while a button is held.
  void mouseMoveEvent(QMouseEvent *event) override;

 private:
  // Held by value, it starts out as not dragging.
  WindowDrag drag;
};

class MovingDialog : public QDialog {
  Q_OBJECT
 public:
  explicit MovingDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;

 private:
  WindowDrag drag;
};

class MovingMainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MovingMainWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;

 private:
  WindowDrag drag;
};
