// Listeners that register and unregister while a notification runs.
#include "services/listener_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace services {
namespace {

struct Probe {
  std::string name;
  std::vector<std::string>* heard;
  std::function<void()> onCall;
  void call() {
    heard->push_back(name);
    if (onCall) onCall();
  }
};

TEST(ListenerList, AddingTwiceRegistersOnceAndUnknownRemovalIsHarmless) {
  std::vector<std::string> heard;
  Probe a{"a", &heard, {}};
  Probe b{"b", &heard, {}};
  ListenerList<Probe> list;
  list.add(a);
  list.add(a);
  list.remove(b);
  list.notify([](Probe& p) { p.call(); });
  EXPECT_EQ(heard, (std::vector<std::string>{"a"}));
}

TEST(ListenerList, ChangesDuringANotificationTakeEffectSafely) {
  struct Case {
    const char* what;
    // What the first listener does to the list while it is called.
    std::function<void(ListenerList<Probe>&, Probe& a, Probe& b, Probe& c)> change;
    std::vector<std::string> first;   // who hears the notification in which the change happens
    std::vector<std::string> second;  // who hears the next one
  };
  const std::vector<Case> cases = {
      {"removes a later listener", [](auto& l, auto&, auto& b, auto&) { l.remove(b); }, {"a"}, {"a"}},
      {"removes itself", [](auto& l, auto& a, auto&, auto&) { l.remove(a); }, {"a", "b"}, {"b"}},
      {"adds a listener", [](auto& l, auto&, auto&, auto& c) { l.add(c); }, {"a", "b"}, {"a", "b", "c"}},
      {"removes a later listener and adds it back",
       [](auto& l, auto&, auto& b, auto&) {
         l.remove(b);
         l.add(b);
       },
       {"a", "b"},
       {"a", "b"}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    std::vector<std::string> heard;
    ListenerList<Probe> list;
    Probe a{"a", &heard, {}}, b{"b", &heard, {}}, c{"c", &heard, {}};
    bool changed = false;
    a.onCall = [&] {
      if (!changed) tc.change(list, a, b, c);
      changed = true;
    };
    list.add(a);
    list.add(b);
    list.notify([](Probe& p) { p.call(); });
    EXPECT_EQ(heard, tc.first);
    heard.clear();
    list.notify([](Probe& p) { p.call(); });
    EXPECT_EQ(heard, tc.second);
  }
}

// Past a handful of listeners the snapshot of a notification no longer fits on the stack; the rules
// stay the same.
TEST(ListenerList, ManyListenersFollowTheSameRulesAsAFew) {
  for (const int count : {2, 8, 9, 20}) {
    SCOPED_TRACE(count);
    std::vector<std::string> heard;
    std::vector<Probe> probes;
    for (int i = 0; i <= count; ++i) probes.push_back({std::to_string(i), &heard, {}});
    ListenerList<Probe> list;
    for (int i = 0; i < count; ++i) list.add(probes[i]);
    Probe& last = probes[count - 1];
    Probe& extra = probes[count];
    probes[0].onCall = [&] {
      list.remove(last);
      list.add(extra);
    };
    list.notify([](Probe& p) { p.call(); });
    ASSERT_EQ(heard.size(), static_cast<std::size_t>(count - 1));
    EXPECT_EQ(heard.back(), count > 2 ? probes[count - 2].name : "0");
    heard.clear();
    probes[0].onCall = {};
    list.notify([](Probe& p) { p.call(); });
    ASSERT_EQ(heard.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(heard.back(), extra.name);
  }
}

}  // namespace
}  // namespace services
