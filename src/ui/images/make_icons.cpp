// Draws the window's icons as 48 x 48 PNG files into the folder given as the only argument
// (make_icons.sh beside this file), or, with --theme, the program's own icon at the given sizes
// as an icon-theme tree, OUTDIR/NxN/apps/NAME.png (the build does this for the installed icons).
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Every drawing uses coordinates in a square of this many units; save_icon scales them to the size
// wanted.
constexpr int side = 48;

const QColor outline(40, 40, 40, 200);

// Draws the body, then the flap as an open V whose tip lies at 58% of the height. For the
// rectangle (4, 11, 40, 27) the tip is at x = 24, y = 11 + 27 * 0.58 = 26.66. The painter keeps
// the flap's pen and no brush, so callers set their own before drawing more.
void envelope(QPainter &p, const QRectF &r, const QColor &body, const QColor &flap) {
  p.setPen(QPen(outline, 1.5));
  p.setBrush(body);
  p.drawRoundedRect(r, 3, 3);
  QPainterPath v;
  v.moveTo(r.topLeft() + QPointF(1, 1));
  v.lineTo(r.center().x(), r.top() + r.height() * 0.58);
  v.lineTo(r.topRight() + QPointF(-1, 1));
  // Qt fills even an open path as if it were closed, so without this the V would become a solid
  // triangle.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(flap, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(v);
}

// The gradient's centre (18, 16) lies up and left of the circle's centre (24, 24), which puts the
// light spot there.
void disc(QPainter &p, const QColor &fill) {
  QRadialGradient g(QPointF(18, 16), 30);
  g.setColorAt(0, fill.lighter(140));
  g.setColorAt(1, fill);
  p.setPen(QPen(fill.darker(150), 2));
  p.setBrush(g);
  p.drawEllipse(QRectF(4, 4, 40, 40));
}

// Leaves the painter with a white brush and no pen.
void bar(QPainter &p, const QRectF &r) {
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(r, 2, 2);
}

// Both bars are centred on 24: 12 + 24 / 2 across and 21 + 6 / 2 for the thickness.
void draw_add(QPainter &p) {
  disc(p, QColor(46, 160, 67));
  bar(p, QRectF(12, 21, 24, 6));
  bar(p, QRectF(21, 12, 6, 24));
}

void draw_remove(QPainter &p) {
  disc(p, QColor(207, 52, 52));
  bar(p, QRectF(12, 21, 24, 6));
}

// The back with its tab comes first, and the front then covers its lower part, so the order
// matters.
void draw_folder(QPainter &p) {
  p.setPen(QPen(QColor(150, 110, 20), 1.5));
  p.setBrush(QColor(222, 170, 50));
  QPainterPath back;
  back.moveTo(4, 12);
  back.lineTo(18, 12);
  back.lineTo(22, 16);
  back.lineTo(44, 16);
  back.lineTo(44, 40);
  back.lineTo(4, 40);
  back.closeSubpath();
  p.drawPath(back);
  // Gradient points are in drawing units, not relative to the shape, so they must follow the front
  // if it is moved.
  QLinearGradient g(0, 20, 0, 40);
  g.setColorAt(0, QColor(255, 214, 102));
  g.setColorAt(1, QColor(240, 184, 60));
  p.setBrush(g);
  QPainterPath front;
  front.moveTo(4, 40);
  front.lineTo(9, 21);
  front.lineTo(46, 21);
  front.lineTo(44, 40);
  front.closeSubpath();
  p.drawPath(front);
}

// Painted from back to front: board, sheet, text lines, and last the clip, which overlaps the
// board's top edge.
void draw_clipboard(QPainter &p) {
  p.setPen(QPen(QColor(110, 70, 30), 1.5));
  p.setBrush(QColor(176, 120, 60));
  p.drawRoundedRect(QRectF(8, 6, 32, 38), 3, 3);
  p.setBrush(Qt::white);
  p.setPen(QPen(outline, 1));
  p.drawRect(QRectF(12, 12, 24, 28));
  p.setPen(QPen(QColor(120, 120, 120), 2));
  // Gives four lines, at y = 19, 24, 29 and 34.
  for (int y = 19; y <= 34; y += 5) p.drawLine(QPointF(16, y), QPointF(32, y));
  p.setPen(QPen(QColor(90, 90, 90), 1.5));
  p.setBrush(QColor(190, 190, 200));
  p.drawRoundedRect(QRectF(17, 3, 14, 8), 2, 2);
}

void draw_save(QPainter &p) {
  p.setPen(QPen(QColor(20, 50, 110), 1.5));
  p.setBrush(QColor(45, 100, 190));
  QPainterPath body;
  body.moveTo(6, 6);
  body.lineTo(36, 6);
  body.lineTo(42, 12);
  body.lineTo(42, 42);
  body.lineTo(6, 42);
  body.closeSubpath();
  p.drawPath(body);
  p.setBrush(QColor(220, 225, 235));
  p.drawRect(QRectF(13, 6, 20, 12));
  // The slot has the body's colour, so it looks like an opening in the light plate under it;
  // change both colours together.
  p.setBrush(QColor(45, 100, 190));
  p.drawRect(QRectF(26, 8, 4, 8));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(11, 25, 26, 17));
}

// The handle ends at y = 10, where the lid begins, and the can narrows from 26 units at the top to
// 20 at the bottom.
void draw_clear(QPainter &p) {
  p.setPen(QPen(QColor(70, 70, 80), 1.5));
  p.setBrush(QColor(150, 155, 165));
  p.drawRoundedRect(QRectF(8, 10, 32, 5), 1.5, 1.5);
  p.drawRect(QRectF(19, 6, 10, 4));
  QLinearGradient g(12, 0, 36, 0);
  g.setColorAt(0, QColor(180, 185, 195));
  g.setColorAt(1, QColor(130, 135, 145));
  p.setBrush(g);
  QPainterPath can;
  can.moveTo(11, 16);
  can.lineTo(37, 16);
  can.lineTo(34, 44);
  can.lineTo(14, 44);
  can.closeSubpath();
  p.drawPath(can);
  p.setPen(QPen(QColor(80, 85, 95), 2));
  for (int x : {18, 24, 30}) p.drawLine(QPointF(x, 20), QPointF(x, 40));
}

// Painted from back to front: white of the eye, iris, pupil, and a small highlight off the centre.
void draw_view(QPainter &p) {
  p.setPen(QPen(QColor(40, 60, 90), 2));
  p.setBrush(Qt::white);
  QPainterPath eye;
  eye.moveTo(3, 24);
  // A quadratic curve reaches only halfway to its control point: at the middle y = (24 + 2 * 4 +
  // 24) / 4 = 14, and 34 for the lower lid. The iris of radius 9 spans 15 to 33 and so just fits
  // between them.
  eye.quadTo(24, 4, 45, 24);
  eye.quadTo(24, 44, 3, 24);
  p.drawPath(eye);
  QRadialGradient g(QPointF(22, 21), 10);
  g.setColorAt(0, QColor(90, 160, 230));
  g.setColorAt(1, QColor(30, 90, 170));
  p.setBrush(g);
  p.drawEllipse(QPointF(24, 24), 9, 9);
  p.setBrush(QColor(20, 20, 30));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(24, 24), 4, 4);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(21, 21), 1.8, 1.8);
}

// The shape is symmetric about y = 24: the shaft runs from 17 to 31 and the head from 7 to 41.
void draw_arrow(QPainter &p) {
  QLinearGradient g(0, 8, 0, 40);
  g.setColorAt(0, QColor(100, 200, 90));
  g.setColorAt(1, QColor(40, 140, 50));
  p.setPen(QPen(QColor(30, 100, 40), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(g);
  QPainterPath a;
  a.moveTo(5, 17);
  a.lineTo(24, 17);
  a.lineTo(24, 7);
  a.lineTo(44, 24);
  a.lineTo(24, 41);
  a.lineTo(24, 31);
  a.lineTo(5, 31);
  a.closeSubpath();
  p.drawPath(a);
}

void draw_stop(QPainter &p) {
  QPolygonF octagon;
  for (int i = 0; i < 8; ++i) {
    // Starting at 22.5 degrees puts flat sides at the top, bottom, left and right. The first
    // corner is (24 + 18.48, 24 + 7.65) = (42.48, 31.65).
    const double angle = (22.5 + 45.0 * i) * M_PI / 180.0;
    octagon << QPointF(24 + 20 * std::cos(angle), 24 + 20 * std::sin(angle));
  }
  p.setPen(QPen(QColor(130, 20, 20), 2));
  p.setBrush(QColor(210, 40, 40));
  p.drawPolygon(octagon);
  bar(p, QRectF(12, 20, 24, 8));
}

// The tile is painted after the envelope and hides its left part, from x = 16 to 27.
void draw_outlook(QPainter &p) {
  envelope(p, QRectF(16, 14, 29, 22), QColor(225, 238, 252), QColor(0, 100, 190));
  p.setPen(QPen(QColor(0, 70, 140), 1.5));
  p.setBrush(QColor(0, 114, 198));
  p.drawRoundedRect(QRectF(3, 8, 24, 32), 3, 3);
  p.setPen(QPen(Qt::white, 4));
  // Without a brush the ellipse is only a ring, and the tile shows through its middle.
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(8.5, 15.5, 13, 17));
}

void draw_live(QPainter &p) { envelope(p, QRectF(4, 11, 40, 27), QColor(255, 226, 140), QColor(0, 110, 200)); }

void draw_winmail(QPainter &p) { envelope(p, QRectF(4, 11, 40, 27), QColor(215, 240, 215), QColor(40, 140, 60)); }

// The small stamp spans x = 33 to 41 and stays inside the envelope, whose right edge is at 44.
void draw_macmail(QPainter &p) {
  envelope(p, QRectF(4, 11, 40, 27), QColor(235, 240, 250), QColor(70, 110, 170));
  p.setPen(QPen(QColor(60, 90, 140), 1));
  p.setBrush(QColor(90, 150, 220));
  p.drawRect(QRectF(33, 14, 8, 9));
}

// The envelope is smaller and further left than in the other mail icons, leaving room for the
// warning triangle over its lower right corner.
void draw_applemail(QPainter &p) {
  envelope(p, QRectF(2, 13, 34, 24), QColor(235, 240, 250), QColor(70, 110, 170));
  QPainterPath triangle;
  triangle.moveTo(35, 18);
  triangle.lineTo(46, 40);
  triangle.lineTo(24, 40);
  triangle.closeSubpath();
  p.setPen(QPen(QColor(150, 100, 0), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(250, 195, 30));
  p.drawPath(triangle);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 30, 0));
  // Bar and dot of the exclamation mark share the triangle's axis: 33.5 + 3 / 2 = 35.
  p.drawRoundedRect(QRectF(33.5, 25, 3, 8), 1, 1);
  p.drawEllipse(QPointF(35, 36.5), 1.7, 1.7);
}

void draw_web(QPainter &p) {
  QRadialGradient g(QPointF(18, 16), 30);
  g.setColorAt(0, QColor(120, 190, 250));
  g.setColorAt(1, QColor(30, 110, 200));
  p.setPen(QPen(QColor(20, 70, 140), 2));
  p.setBrush(g);
  const QRectF globe(4, 4, 40, 40);
  p.drawEllipse(globe);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(235, 245, 255), 1.6));
  // Half as wide as the globe and equally high, so it reads as a pair of meridians.
  p.drawEllipse(QRectF(14, 4, 20, 40));
  p.drawLine(QPointF(24, 4), QPointF(24, 44));
  p.drawLine(QPointF(4, 24), QPointF(44, 24));
  // Ten units off the centre the globe is sqrt(20 * 20 - 10 * 10) = 17.3 units wide on each side,
  // so lines from 8 to 40 stay inside the rim.
  p.drawLine(QPointF(8, 14), QPointF(40, 14));
  p.drawLine(QPointF(8, 34), QPointF(40, 34));
}

void draw_email(QPainter &p) {
  envelope(p, QRectF(4, 11, 40, 27), QColor(250, 250, 250), QColor(90, 90, 100));
  QFont f(QStringLiteral("DejaVu Sans"));
  // A size in pixels follows the painter's scale and not the screen's resolution. Qt puts in
  // another font when this one is not installed, so the glyph can differ between machines.
  f.setPixelSize(20);
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(0, 110, 200));
  p.drawText(QRectF(12, 18, 24, 22), Qt::AlignCenter, QStringLiteral("@"));
}

void draw_about(QPainter &p) {
  disc(p, QColor(40, 110, 200));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(24, 14.5), 3.5, 3.5);
  // The stem is centred under the dot: 20.5 + 7 / 2 = 24.
  p.drawRoundedRect(QRectF(20.5, 21, 7, 16), 2, 2);
}

// The program's icon: an envelope under a magnifying glass on a blue tile. Drawn in the same
// 48-unit square as the others and scaled, so every size comes from one drawing without text.
void draw_app(QPainter &p) {
  QLinearGradient tile(0, 2, 0, 46);
  tile.setColorAt(0, QColor(38, 132, 214));
  tile.setColorAt(1, QColor(16, 78, 158));
  p.setPen(QPen(QColor(12, 58, 120), 1.5));
  p.setBrush(tile);
  p.drawRoundedRect(QRectF(2, 2, 44, 44), 9, 9);
  envelope(p, QRectF(7, 11, 28, 20), QColor(250, 250, 250), QColor(16, 78, 158));
  // The glass: a thick handle first, then the rim over its end.
  p.setPen(QPen(QColor(60, 40, 20), 6, Qt::SolidLine, Qt::RoundCap));
  // The dark line is 6 wide and the yellow one over it 4.5, which leaves a dark edge of 0.75 on
  // each side.
  p.drawLine(QPointF(36.5, 36.5), QPointF(42, 42));
  p.setPen(QPen(QColor(250, 180, 40), 4.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(36.5, 36.5), QPointF(41.5, 41.5));
  p.setPen(QPen(QColor(250, 180, 40), 3.5));
  // The partly transparent fill lets the envelope show through the glass.
  p.setBrush(QColor(210, 235, 255, 170));
  p.drawEllipse(QPointF(29, 29), 8.5, 8.5);
}

bool save_icon(const std::function<void(QPainter &)> &draw, int size, const QString &path) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, so it must be cleared before anything is drawn.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // Size 24 gives a scale of 0.5. The conversion to double is needed: as integers 24 / 48 would be
  // 0.
  painter.scale(size / double(side), size / double(side));
  draw(painter);
  // The painter must let go of the image before it is saved.
  painter.end();
  if (image.save(path, "PNG")) return true;
  fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

// Stops at the first failure with exit code 1; icons of earlier sizes stay on disk.
int write_theme_icons(const QDir &out, const QString &name, const QList<int> &sizes) {
  for (int size : sizes) {
    // One argument fills both places: 64 gives "64x64/apps". mkpath also succeeds when the folder
    // is already there.
    const QString folder = QStringLiteral("%1x%1/apps").arg(size);
    if (!out.mkpath(folder)) {
      fprintf(stderr, "cannot make %s\n", qPrintable(out.filePath(folder)));
      return 1;
    }
    if (!save_icon(draw_app, size, out.filePath(folder + QLatin1Char('/') + name + QStringLiteral(".png")))) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  // Must exist before any icon is drawn, because Qt needs the application object for fonts.
  QGuiApplication app(argc, argv);
  // Five arguments are the program, --theme, the folder, the name and at least one size. With
  // three or four the call falls through to the usage message.
  if (argc >= 5 && QByteArrayView(argv[1]) == "--theme") {
    QList<int> sizes;
    for (int i = 4; i < argc; ++i) {
      bool ok = false;
      sizes << QByteArray(argv[i]).toInt(&ok);
      // Every size is checked before the first file is written, so a bad one leaves no partial
      // tree. Wrong arguments exit with 2, failed writes with 1.
      if (!ok || sizes.last() < 1 || sizes.last() > 1024) {
        fprintf(stderr, "make_icons: bad size %s\n", argv[i]);
        return 2;
      }
    }
    return write_theme_icons(QDir(QString::fromLocal8Bit(argv[2])), QString::fromLocal8Bit(argv[3]), sizes);
  }
  if (argc != 2) {
    fprintf(stderr, "usage: make_icons OUTDIR | make_icons --theme OUTDIR NAME SIZE...\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  // Each name becomes the file's name, so "add" is written as add.png; renaming an entry renames
  // the output.
  const std::pair<const char *, std::function<void(QPainter &)>> icons[] = {
      {"add", draw_add},         {"remove", draw_remove},   {"folder", draw_folder},       {"clipboard", draw_clipboard},
      {"save", draw_save},       {"clear", draw_clear},     {"view", draw_view},           {"arrow", draw_arrow},
      {"stop", draw_stop},       {"outlook", draw_outlook}, {"live", draw_live},           {"winmail", draw_winmail},
      {"macmail", draw_macmail}, {"applemail", draw_applemail}, {"web", draw_web},         {"email", draw_email},
      {"about", draw_about},     {"corvane", draw_app},
  };
  for (const auto &[name, draw] : icons) {
    // The output folder must already exist: unlike the theme branch, this one creates none, and
    // the first failed save ends the run.
    if (!save_icon(draw, side, out.filePath(QString::fromLatin1(name) + QStringLiteral(".png")))) return 1;
  }
  return 0;
}
