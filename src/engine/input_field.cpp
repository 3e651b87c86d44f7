#include "engine/input_field.h"

#include "engine/game_object.h"

namespace engine {

void InputField::setText(std::string text) {
  if (characterLimit > 0 && text.size() > characterLimit) text.resize(characterLimit);
  if (text == text_) return;
  text_ = std::move(text);
  const auto listeners = changed_;
  for (const auto& l : listeners) l(text_);
}

bool InputField::type(std::string text) {
  if (!interactable || !gameObject().activeInHierarchy()) return false;
  setText(std::move(text));
  const auto listeners = endEdit_;
  for (const auto& l : listeners) l(text_);
  return true;
}

}  // namespace engine
