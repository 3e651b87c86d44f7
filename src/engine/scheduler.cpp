#include "engine/scheduler.h"

#include <algorithm>
#include <vector>

namespace engine {

Scheduler::Id Scheduler::schedule(const void* owner, std::string name, double delay,
                                  std::function<void()> fn) {
  const Id id = nextId_++;
  const double due = now_ + std::max(0.0, delay);
  entries_.emplace(Key{due, id}, Entry{owner, std::move(name), std::move(fn)});
  dueById_.emplace(id, due);
  ++live_;
  return id;
}

int Scheduler::cancel(const void* owner, std::string_view name) {
  int count = 0;
  for (auto& [key, entry] : entries_) {
    if (!entry.cancelled && entry.owner == owner && entry.name == name) {
      entry.cancelled = true;
      ++count;
    }
  }
  live_ -= count;
  return count;
}

int Scheduler::cancelAll(const void* owner) {
  int count = 0;
  for (auto& [key, entry] : entries_) {
    if (!entry.cancelled && entry.owner == owner) {
      entry.cancelled = true;
      ++count;
    }
  }
  live_ -= count;
  return count;
}

bool Scheduler::cancelId(Id id) {
  const auto due = dueById_.find(id);
  if (due == dueById_.end()) return false;
  auto it = entries_.find(Key{due->second, id});
  if (it == entries_.end() || it->second.cancelled) return false;
  it->second.cancelled = true;
  --live_;
  return true;
}

bool Scheduler::isPending(const void* owner, std::string_view name) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const auto& kv) {
    return !kv.second.cancelled && kv.second.owner == owner && kv.second.name == name;
  });
}

std::size_t Scheduler::runDue(double now) {
  now_ = std::max(now_, now);
  const Id firstOfThisPass = nextId_;
  std::vector<Key> due;
  for (const auto& [key, entry] : entries_) {
    if (key.first > now_) break;
    if (key.second < firstOfThisPass) due.push_back(key);
  }
  std::size_t ran = 0;
  for (const Key& key : due) {
    auto it = entries_.find(key);
    if (it == entries_.end()) continue;
    Entry entry = std::move(it->second);
    entries_.erase(it);
    dueById_.erase(key.second);
    if (entry.cancelled) continue;
    --live_;
    ++ran;
    entry.fn();
  }
  // Sweep cancelled entries that are not due yet, so they cost nothing later;
  // most frames cancelled nothing, and then there is nothing to walk.
  if (entries_.size() == live_) return ran;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.cancelled) {
      dueById_.erase(it->first.second);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  return ran;
}

std::optional<double> Scheduler::nextDue() const {
  for (const auto& [key, entry] : entries_) {
    if (!entry.cancelled) return key.first;
  }
  return std::nullopt;
}

}  // namespace engine
