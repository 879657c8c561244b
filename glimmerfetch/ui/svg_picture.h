// Our SVG pictures as icons that are read and drawn only when first painted. A QIcon made from an SVG
// file loads Qt's SVG icon plugin and parses the file at once, for every icon, although most of ours
// (the menus') are not drawn until a menu opens. The sizes a start shows come drawn already
// (drawn_pictures.h).
#pragma once

#include <QIcon>

namespace gf::ui {

// The picture ":/glimmerfetch/icons/<name>.svg" as an icon.
QIcon svg_picture(const QString& name);

}  // namespace gf::ui
