// What the core asks of the desktop. The window layer implements it; tests fake it.
#pragma once

#include <string>

namespace gf {

enum class message_icon { none, error };

class desktop {
 public:
  virtual ~desktop() = default;
  // A modal message box with a single OK button; returns once the user has closed it.
  virtual void show_message(const std::string& text, const std::string& caption, message_icon icon) = 0;
};

}  // namespace gf
