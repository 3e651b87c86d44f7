#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace match {

// A log line of texts and numbers, built on the stack. Every match event
// reaches three handlers and each logs it; a line built as a std::string
// cost each of them an allocation. A line longer than the buffer moves to
// the heap whole. The common case is inline: it runs for every event.
class LogLine {
 public:
  static constexpr std::size_t kBufferSize = 64;

  explicit LogLine(std::string_view text) { *this << text; }

  LogLine& operator<<(std::string_view text) {
    if (onHeap_ || text.size() > buffer_.size() - size_) return spill(text);
    std::memcpy(buffer_.data() + size_, text.data(), text.size());
    size_ += text.size();
    return *this;
  }

  LogLine& operator<<(long long number) {
    std::array<char, kLongestNumber> digits;
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    return *this << std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data()));
  }

  std::string_view view() const {
    return onHeap_ ? std::string_view(long_) : std::string_view(buffer_.data(), size_);
  }

 private:
  static constexpr std::size_t kLongestNumber = 20;  // "-9223372036854775808"

  LogLine& spill(std::string_view text);

  std::array<char, kBufferSize> buffer_;
  std::size_t size_ = 0;
  std::string long_;  // the whole line once it outgrew the buffer
  bool onHeap_ = false;
};

}  // namespace match
