#pragma once

#include <array>
#include <cstddef>

namespace rules {

// One pawn of one seat.
// Plain aggregates without default values: lists of them are not zeroed
// when made, which resolving a throw would otherwise pay for every time.
struct PawnId {
  int seat;
  int pawn;  // 0..3 within its seat
  friend bool operator==(PawnId, PawnId) = default;
};

// A move as it is thrown and sent: the pawn chosen and the full die value,
// also for a joint (the board halves it).
struct Move {
  int seat;
  int pawn;
  int value;
  friend bool operator==(Move, Move) = default;
};

// A short list of fixed capacity, so that resolving a throw never allocates;
// entries beyond its size are never read.
template <typename T, std::size_t Capacity>
class SmallList {
 public:
  void push_back(T value) { items_[size_++] = value; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](std::size_t i) const { return items_[i]; }
  const T& back() const { return items_[size_ - 1]; }
  const T* begin() const { return items_.data(); }
  const T* end() const { return items_.data() + size_; }
  const T& front() const { return items_[0]; }
  // Removes the first occurrence of `value`, keeping the order of the rest.
  void erase(T value) {
    for (std::size_t i = 0; i < size_; ++i) {
      if (!(items_[i] == value)) continue;
      for (std::size_t j = i + 1; j < size_; ++j) items_[j - 1] = items_[j];
      --size_;
      return;
    }
  }
  friend bool operator==(const SmallList& a, const SmallList& b) {
    if (a.size_ != b.size_) return false;
    for (std::size_t i = 0; i < a.size_; ++i) {
      if (!(a.items_[i] == b.items_[i])) return false;
    }
    return true;
  }

 private:
  std::size_t size_ = 0;  // first: a short list is read from one cache line
  std::array<T, Capacity> items_;
};

inline constexpr int kPawnsPerSeat = 4;
inline constexpr int kMaxSeats = 4;

// The legal moves of one seat for one throw, in pawn index order.
using MoveList = SmallList<Move, kPawnsPerSeat>;
// Pawns on one square, or sent home by one arrival: at most all of them.
using PawnList = SmallList<PawnId, kPawnsPerSeat * kMaxSeats>;

}  // namespace rules
