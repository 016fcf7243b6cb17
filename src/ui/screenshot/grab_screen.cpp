// Saves what the X display shows, cut to the area that is not the empty (black) background.
// Usage: grab_screen OUT.png   (run against the display of the window to picture)
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    fprintf(stderr, "usage: grab_screen OUT.png\n");
    return 2;
  }
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  QRect used;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if ((shot.pixel(x, y) & 0xFFFFFF) != 0) used |= QRect(x, y, 1, 1);
  if (used.isEmpty()) {
    fprintf(stderr, "the screen is empty\n");
    return 1;
  }
  return shot.copy(used).save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
