// Draws SVG pictures into a C++ source of pixel arrays (drawn_pictures.h), as the icon engine of
// svg_picture.cpp would draw them: the picture fitted into the box, keeping its proportions, on a
// transparent ground.
//
//   gf_prerender OUTPUT.cpp SVG_FOLDER NAME:WIDTHxHEIGHT...
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  // Needs the output, the folder and at least one box; usage errors end with 2, unreadable
  // pictures and failed writes with 1.
  if (argc < 4) {
    std::fputs("usage: gf_prerender OUTPUT.cpp SVG_FOLDER NAME:WIDTHxHEIGHT...\n", stderr);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[2]);
  // A box names a lowercase SVG file and the largest size to draw it at, e.g. "go:24x16".
  const QRegularExpression box_pattern(QStringLiteral("^([a-z0-9_-]+):(\\d+)x(\\d+)$"));
  QByteArray arrays, table;
  int count = 0;
  for (int i = 3; i < argc; ++i) {
    const QRegularExpressionMatch box = box_pattern.match(QString::fromLocal8Bit(argv[i]));
    if (!box.hasMatch()) {
      std::fprintf(stderr, "gf_prerender: not NAME:WIDTHxHEIGHT: %s\n", argv[i]);
      return 2;
    }
    const QString name = box.captured(1);
    QSvgRenderer renderer(folder + "/" + name + ".svg");
    const QSize own = renderer.defaultSize();
    // A picture with no size of its own cannot be fitted.
    if (!renderer.isValid() || own.isEmpty()) {
      std::fprintf(stderr, "gf_prerender: cannot read %s.svg\n", qPrintable(name));
      return 1;
    }
    // Fitted keeping proportions: a 48x32 picture in a 16x16 box is drawn at 16x10.
    const QSize fitted =
        own.scaled(QSize(box.captured(2).toInt(), box.captured(3).toInt()), Qt::KeepAspectRatio);
    QImage image(fitted, QImage::Format_ARGB32_Premultiplied);
    // Premultiplied ARGB on a transparent ground, the format svg_picture.cpp reads the arrays back
    // as.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();

    // Arrays are numbered in argument order; each table row points back at the array of its
    // number.
    arrays += "const std::uint32_t picture_" + QByteArray::number(count) + "[] = {";
    for (int y = 0; y < image.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        // Eight pixels to a line, counted over the whole image rather than per row.
        arrays += (y * image.width() + x) % 8 == 0 ? "\n    " : " ";
        arrays += "0x" + QByteArray::number(line[x], 16).rightJustified(8, '0') + "u,";
      }
    }
    arrays += "\n};\n";
    // Fields: name, own size, drawn size, pixels; svg_picture.cpp matches on the name and the
    // drawn size.
    table += QStringLiteral("    {\"%1\", %2, %3, %4, %5, picture_%6},\n")
                 .arg(name)
                 .arg(own.width())
                 .arg(own.height())
                 .arg(fitted.width())
                 .arg(fitted.height())
                 .arg(count)
                 .toUtf8();
    ++count;
  }

  // The output replaces any earlier file only when commit succeeds.
  QSaveFile out(QString::fromLocal8Bit(argv[1]));
  if (!out.open(QIODevice::WriteOnly)) return 1;
  out.write(
      "// Made by gf_prerender when the program is built.\n"
      "#include \"glimmerfetch/ui/drawn_pictures.h\"\n\n"
      "namespace gf::ui {\nnamespace {\n\n");
  out.write(arrays);
  out.write("\n}  // namespace\n\nconst drawn_picture drawn_pictures[] = {\n");
  out.write(table);
  out.write("};\nconst std::size_t drawn_picture_count = " + QByteArray::number(count) +
            ";\n\n}  // namespace gf::ui\n");
  return out.commit() ? 0 : 1;
}
