// A text that most of its holders leave empty.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace gf {

// Eight bytes until it is set, where a std::string takes 32: thousands of list entries are loaded at
// start-up, and most of their texts only ever belong to a download of the current run.
class sparse_text {
 public:
  sparse_text() = default;
  sparse_text(const sparse_text& other)
      : text_(other.text_ ? std::make_unique<std::string>(*other.text_) : nullptr) {}
  sparse_text(sparse_text&&) noexcept = default;
  sparse_text& operator=(const sparse_text& other) {
    if (this != &other) *this = other.str();
    return *this;
  }
  sparse_text& operator=(sparse_text&&) noexcept = default;
  ~sparse_text() = default;

  sparse_text& operator=(std::string text) {
    if (text.empty())
      text_.reset();
    else if (text_)
      *text_ = std::move(text);
    else
      text_ = std::make_unique<std::string>(std::move(text));
    return *this;
  }

  const std::string& str() const { return text_ ? *text_ : none(); }
  operator const std::string&() const { return str(); }
  bool empty() const { return text_ == nullptr; }
  std::size_t size() const { return text_ ? text_->size() : 0; }

  friend bool operator==(const sparse_text& a, const sparse_text& b) { return a.str() == b.str(); }
  friend bool operator==(const sparse_text& a, std::string_view b) { return a.str() == b; }
  friend std::ostream& operator<<(std::ostream& out, const sparse_text& t) { return out << t.str(); }

 private:
  static const std::string& none() {
    static const std::string empty_text;
    return empty_text;
  }
  std::unique_ptr<std::string> text_;
};

}  // namespace gf
