#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"

namespace engine {

// A text entry. Typing replaces the text (cut to characterLimit when set) and
// reports the change; ending the edit reports the final text.
class InputField : public Component {
 public:
  bool interactable = true;
  std::size_t characterLimit = 0;  // 0 = no limit
  std::string placeholder;

  const std::string& text() const { return text_; }
  void setText(std::string text);
  // A player's typing followed by the end of the edit; false when not editable.
  bool type(std::string text);
  void addValueChangedListener(std::function<void(const std::string&)> l) { changed_.push_back(std::move(l)); }
  void addEndEditListener(std::function<void(const std::string&)> l) { endEdit_.push_back(std::move(l)); }

 private:
  std::string text_;
  std::vector<std::function<void(const std::string&)>> changed_;
  std::vector<std::function<void(const std::string&)>> endEdit_;
};

}  // namespace engine
