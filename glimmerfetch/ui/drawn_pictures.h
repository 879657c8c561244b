// Our SVG pictures drawn when the program is built, at the sizes the window shows as it starts, so
// that a start draws no SVG. Made by prerender/prerender.cpp into the build folder.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gf::ui {

struct drawn_picture {
  const char* name;                   // ":/glimmerfetch/icons/<name>.svg"
  int default_width, default_height;  // the SVG's own size
  int width, height;                  // the size drawn
  const std::uint32_t* pixels;        // width x height, premultiplied ARGB, row by row
};

extern const drawn_picture drawn_pictures[];
extern const std::size_t drawn_picture_count;

}  // namespace gf::ui
