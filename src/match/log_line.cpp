#include "match/log_line.h"

#include <charconv>
#include <cstring>

namespace match {

LogLine& LogLine::operator<<(std::string_view text) {
  if (!onHeap_ && size_ + text.size() <= buffer_.size()) {
    std::memcpy(buffer_.data() + size_, text.data(), text.size());
    size_ += text.size();
    return *this;
  }
  if (!onHeap_) {
    long_.assign(buffer_.data(), size_);
    onHeap_ = true;
  }
  long_ += text;
  return *this;
}

LogLine& LogLine::operator<<(long long number) {
  std::array<char, 24> digits;
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
  return *this << std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

std::string_view LogLine::view() const {
  return onHeap_ ? std::string_view(long_) : std::string_view(buffer_.data(), size_);
}

}  // namespace match
