/*
 * Moves a line that outgrows its buffer, and later appends, to the heap.
 */
#include "match/log_line.h"

namespace match {

LogLine& LogLine::spill(std::string_view text) {
  if (!onHeap_) {
    long_.assign(buffer_.data(), size_);
    onHeap_ = true;
  }
  long_ += text;
  return *this;
}

}  // namespace match
