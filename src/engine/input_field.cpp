/*
 * Edits UTF-8 text by whole characters and tells listeners about it. Changes go through setText,
 * which cuts, compares and then reports; type and endEdit finish by reporting the end. The focus
 * is one raw pointer per device, shared by its fields, so beginEdit first ends the edit it
 * replaces and OnDestroy clears a pointer to the dying field.
 */
#include "engine/input_field.h"

#include "engine/device.h"
#include "engine/game_object.h"

namespace engine {
namespace {

// The device's keyboard focus, cleared when its field goes.
struct KeyboardFocus {
  InputField* field = nullptr;
};

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Cuts UTF-8 text after `limit` characters, never inside one.
void cutToCharacters(std::string& text, std::size_t limit) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isContinuationByte(text[i])) continue;
    // Tested at a character's first byte only. With limit 2, "aéb" (bytes 61 C3 A9 62) is cut at
    // index 3, after the whole é.
    if (characters == limit) {
      text.resize(i);
      return;
    }
    ++characters;
  }
}

}  // namespace

void InputField::setText(std::string text) {
  // Cutting comes before comparing, so typing into a full field reports no change.
  if (characterLimit > 0) cutToCharacters(text, characterLimit);
  if (text == text_) return;
  text_ = std::move(text);
  // A copy, since a listener may add another one and so reallocate the list.
  const auto listeners = changed_;
  for (const auto& l : listeners) l(text_);
}

bool InputField::type(std::string text) {
  if (!interactable || !gameObject().activeInHierarchy()) return false;
  setText(std::move(text));
  // Cleared here rather than through endEdit, which would report the end a second time.
  if (isEditing()) device().singleton<KeyboardFocus>().field = nullptr;
  reportEndEdit();
  return true;
}

bool InputField::beginEdit() {
  if (!interactable || !gameObject().activeInHierarchy()) return false;
  InputField* previous = editing(device());
  if (previous == this) return true;
  if (previous) previous->endEdit();
  device().singleton<KeyboardFocus>().field = this;
  return true;
}

bool InputField::isEditing() const { return editing(device()) == this; }

void InputField::insert(std::string_view typed) {
  if (!isEditing()) return;
  setText(text_ + std::string(typed));
}

void InputField::deleteBack() {
  if (!isEditing() || text_.empty()) return;
  std::size_t end = text_.size() - 1;
  while (end > 0 && isContinuationByte(text_[end])) --end;
  setText(text_.substr(0, end));
}

void InputField::endEdit() {
  if (!isEditing()) return;
  // The focus goes first, so a listener can focus the next field and keep it.
  device().singleton<KeyboardFocus>().field = nullptr;
  reportEndEdit();
}

InputField* InputField::editing(Device& device) { return device.singleton<KeyboardFocus>().field; }

void InputField::OnDestroy() {
  if (isEditing()) device().singleton<KeyboardFocus>().field = nullptr;
}

void InputField::reportEndEdit() {
  const auto listeners = endEdit_;
  for (const auto& l : listeners) l(text_);
}

std::string InputField::shownText() const {
  if (!masked) return text_;
  std::string mask;
  for (const char c : text_) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) mask += '*';
  }
  return mask;
}

}  // namespace engine
