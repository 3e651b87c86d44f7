#include "engine/scheduler.h"

#include <algorithm>
#include <utility>

namespace engine {

Scheduler::Id Scheduler::schedule(const void* owner, std::string_view name, double delay,
                                  std::function<void()> fn) {
  const Id id = nextId_++;
  std::uint32_t slot;
  if (freeSlots_.empty()) {
    slot = static_cast<std::uint32_t>(calls_.size());
    calls_.emplace_back();
  } else {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  }
  Call& call = calls_[slot];
  call.owner = owner;
  call.name.assign(name);
  call.fn = std::move(fn);
  call.id = id;
  call.cancelled = false;
  queue_.push_back(Due{now_ + std::max(0.0, delay), id, slot});
  std::push_heap(queue_.begin(), queue_.end(), later);
  ++live_;
  return id;
}

int Scheduler::cancel(const void* owner, std::string_view name) {
  int count = 0;
  for (Call& call : calls_) {
    if (call.owner == owner && waiting(call) && call.name == name) {
      call.cancelled = true;
      ++count;
    }
  }
  live_ -= count;
  return count;
}

int Scheduler::cancelAll(const void* owner) {
  int count = 0;
  for (Call& call : calls_) {
    if (call.owner == owner && waiting(call)) {
      call.cancelled = true;
      ++count;
    }
  }
  live_ -= count;
  return count;
}

bool Scheduler::cancelId(Id id) {
  if (id == 0) return false;  // no call has it: it marks free slots
  for (Call& call : calls_) {
    if (call.id != id) continue;
    if (call.cancelled) return false;
    call.cancelled = true;
    --live_;
    return true;
  }
  return false;
}

bool Scheduler::isPending(const void* owner, std::string_view name) const {
  return std::any_of(calls_.begin(), calls_.end(), [&](const Call& call) {
    return call.owner == owner && waiting(call) && call.name == name;
  });
}

// Frees a slot and hands back its callback, which the caller destroys once
// the queue is consistent again (a capture's destructor may schedule).
std::function<void()> Scheduler::release(std::uint32_t slot) {
  Call& call = calls_[slot];
  call.id = 0;
  call.owner = nullptr;
  freeSlots_.push_back(slot);
  return std::move(call.fn);
}

// A call scheduled during the pass is due at the pass's moment at the
// earliest and comes after every older call due by then, so the first one
// reached ends the pass.
std::size_t Scheduler::runDue(double now) {
  now_ = std::max(now_, now);
  const double until = now_;
  const Id firstOfThisPass = nextId_;
  std::size_t ran = 0;
  while (!queue_.empty()) {
    const Due top = queue_.front();
    if (top.at > until || top.id >= firstOfThisPass) break;
    std::pop_heap(queue_.begin(), queue_.end(), later);
    queue_.pop_back();
    const bool cancelled = calls_[top.slot].cancelled;
    std::function<void()> fn = release(top.slot);
    if (cancelled) continue;
    --live_;
    ++ran;
    fn();
  }
  sweepCancelled();
  return ran;
}

// Drops cancelled calls that are not due yet, so they cost nothing later;
// most frames cancelled nothing, and then there is nothing to walk. Their
// callbacks are destroyed once the queue is whole again, since a capture's
// destructor may schedule or cancel.
void Scheduler::sweepCancelled() {
  if (queue_.size() == live_) return;
  std::erase_if(queue_, [&](const Due& due) {
    if (!calls_[due.slot].cancelled) return false;
    dropped_.push_back(release(due.slot));
    return true;
  });
  std::make_heap(queue_.begin(), queue_.end(), later);
  dropped_.clear();
}

// The heap's top is the earliest call unless it was cancelled since the last
// pass; then the rest is looked through.
std::optional<double> Scheduler::nextDue() const {
  if (queue_.empty()) return std::nullopt;
  if (!calls_[queue_.front().slot].cancelled) return queue_.front().at;
  std::optional<double> earliest;
  for (const Due& due : queue_) {
    if (!calls_[due.slot].cancelled && (!earliest || due.at < *earliest)) earliest = due.at;
  }
  return earliest;
}

}  // namespace engine
