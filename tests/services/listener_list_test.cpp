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

}  // namespace
}  // namespace services
