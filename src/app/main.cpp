// Start-up: the window is built by the start-up code in app/startup.
#include <QApplication>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  return 0;
}
