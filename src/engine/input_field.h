#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"

namespace engine {

// A text entry. Typing replaces the text (cut to characterLimit characters
// when set) and reports the change; ending the edit reports the final text.
// A keyboard edits one field of a device at a time: beginEdit focuses it,
// insert/deleteBack change its text, endEdit (or focusing another field)
// reports the end of the edit.
class InputField : public Component {
 public:
  bool interactable = true;
  std::size_t characterLimit = 0;  // characters (not bytes) of UTF-8 text; 0 = no limit
  std::string placeholder;
  // A password: shown (drawn, and read by automation) as one "*" per character.
  bool masked = false;

  const std::string& text() const { return text_; }
  // The text as the player sees it: the text, or its mask.
  std::string shownText() const;
  void setText(std::string text);
  // A player's typing followed by the end of the edit; false when not editable.
  bool type(std::string text);
  void addValueChangedListener(std::function<void(const std::string&)> l) { changed_.push_back(std::move(l)); }
  void addEndEditListener(std::function<void(const std::string&)> l) { endEdit_.push_back(std::move(l)); }

  // Keyboard editing
  // Focuses this field, ending another field's edit; false when not editable.
  bool beginEdit();
  bool isEditing() const;
  // Appends typed or pasted text at the end; ignored unless editing.
  void insert(std::string_view typed);
  // Removes the last character; ignored unless editing.
  void deleteBack();
  // Reports the end of the edit and drops the focus; ignored unless editing.
  void endEdit();
  // The field a keyboard edits on `device` now, or nullptr.
  static InputField* editing(Device& device);

  void OnDestroy() override;

 private:
  void reportEndEdit();

  std::string text_;
  std::vector<std::function<void(const std::string&)>> changed_;
  std::vector<std::function<void(const std::string&)>> endEdit_;
};

}  // namespace engine
