#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace match {

// A log line of texts and numbers, built on the stack. Every match event
// reaches three handlers and each logs it; a line built as a std::string
// cost each of them an allocation. A line longer than the buffer moves to
// the heap whole.
class LogLine {
 public:
  static constexpr std::size_t kBufferSize = 64;

  explicit LogLine(std::string_view text) { *this << text; }
  LogLine& operator<<(std::string_view text);
  LogLine& operator<<(long long number);

  std::string_view view() const;

 private:
  std::array<char, kBufferSize> buffer_;
  std::size_t size_ = 0;
  std::string long_;  // the whole line once it outgrew the buffer
  bool onHeap_ = false;
};

}  // namespace match
