// The one place where the core's texts (messages, busy texts, status and size texts, the progress line)
// meet the user's language. The core knows no Qt and writes English; the windows pass each of its texts
// through shown_text() on the way to the screen, never on the way to a file.
#pragma once

#include <QString>
#include <string>

namespace gf::ui {

// `core_text` in the user's language. A text built around values ("\"%1\" is being downloaded by another
// task.", "%1 of %2, %3/s, %4 left") is recognised by its fixed parts and translated with the values
// kept; a text of several lines is translated line by line. A text the core never writes (a video's
// title, "37 %") comes back as it is.
QString shown_text(const std::string& core_text);

}  // namespace gf::ui
