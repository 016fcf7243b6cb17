// Commands of the main window that are not built yet: for now they do nothing.
#include "main_window.h"

void MainWindow::browseClick() {}
void MainWindow::viewClick() {}
void MainWindow::addClick() {}
void MainWindow::addFolderClick() {}
void MainWindow::clipClick() {}
void MainWindow::rmClick() {}
void MainWindow::clearClick() {}
void MainWindow::startClick() {}
void MainWindow::stopClick() {}
void MainWindow::slot_status_update(QString) {}
void MainWindow::slot_my_thread_done() {}
void MainWindow::addAnyClick() {}
