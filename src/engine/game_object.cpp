/*
 * Keeps a scene tree consistent while its parts are added, shown, hidden and removed. Visibility
 * is cached per node: a flag change first updates the cache in the whole affected subtree and only
 * then calls OnEnable on its components. Removal takes two steps: destroy marks a subtree, which
 * drops it from lookups by name at once, and sweepDestroyed later erases the marked nodes, whose
 * destructors run tearDown.
 */
#include "engine/game_object.h"

#include <algorithm>

#include "engine/device.h"

namespace engine {

// A new object is shown when its parent is: it starts active.
GameObject::GameObject(Device& device, std::string name, GameObject* parent)
    : device_(device), name_(std::move(name)), parent_(parent), shown_(!parent || parent->shown_) {}

// A child torn down through its parent gets here with both lists already empty, so the second
// tearDown does nothing.
GameObject::~GameObject() { tearDown(); }

GameObject& GameObject::addChild(std::string name) {
  children_.push_back(std::make_unique<GameObject>(device_, std::move(name), this));
  return *children_.back();
}

GameObject* GameObject::child(std::string_view name) const {
  for (const auto& c : children_) {
    if (c->name_ == name && !c->destroyed_) return c.get();
  }
  return nullptr;
}

GameObject* GameObject::findPath(std::string_view path) const {
  const GameObject* node = this;
  while (!path.empty() && node) {
    const auto slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    node = node->child(head);
    // The last name needs its own case: npos + 1 wraps to 0, so substr would hand back the same
    // name again. For "A/B" the rounds look up A, then B; an empty path returns this object
    // itself.
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<GameObject*>(node);
}

GameObject* GameObject::findInTree(std::string_view name, bool activeOnly) {
  if (destroyed_ || (activeOnly && !active_)) return nullptr;
  if (name_ == name) return this;
  for (const auto& c : children_) {
    if (GameObject* hit = c->findInTree(name, activeOnly)) return hit;
  }
  return nullptr;
}

std::string GameObject::path() const {
  return parent_ ? parent_->path() + "/" + name_ : name_;
}

void GameObject::setAsLastSibling() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == this; });
  // Moves only this object: B in [A, B, C, D] gives [A, C, D, B].
  std::rotate(it, it + 1, siblings.end());
}

int GameObject::siblingIndex() const {
  if (!parent_) return 0;
  const auto& siblings = parent_->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == this; });
  return static_cast<int>(it - siblings.begin());
}

void GameObject::changeActive(bool active) {
  active_ = active;
  const bool shown = active && (!parent_ || parent_->shown_);
  if (shown == shown_) return;
  setShown(shown);
  if (shown) notifyEnabled();
}

// Objects below an inactive child keep their flag: that child hides them
// before and after.
void GameObject::setShown(bool shown) {
  shown_ = shown;
  for (const auto& c : components_)
    if (c->updater_ || !c->started_) device_.noteShownChange(*c, shown);
  for (const auto& child : children_) {
    if (child->active_) child->setShown(shown);
  }
}

// By index: a component's OnEnable may add components or children.
void GameObject::notifyEnabled() {
  if (destroyed_) return;
  for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->OnEnable();
  for (std::size_t i = 0; i < children_.size(); ++i) {
    if (children_[i]->active_) children_[i]->notifyEnabled();
  }
}

void GameObject::attach(std::unique_ptr<Component> component) {
  // Owner, list and device registration are in place before Awake, so Awake can already use its
  // object and find its siblings. The reference outlasts growth of the list, which moves only the
  // pointers.
  component->object_ = this;
  Component& ref = *component;
  components_.push_back(std::move(component));
  device_.registerComponent(ref);
  ref.Awake();
}

void GameObject::destroy() {
  destroyed_ = true;
  device_.noteDestroyed();
  for (auto& c : children_) c->destroy();
}

void GameObject::sweepDestroyed() {
  for (auto& c : children_) {
    if (!c->destroyed_) c->sweepDestroyed();
  }
  std::erase_if(children_, [](const auto& c) { return c->destroyed_; });
}

// Children go first, so a component's OnDestroy can still reach its parent.
void GameObject::tearDown() {
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) (*it)->tearDown();
  children_.clear();
  // OnDestroy comes first, so coroutines and invokes it starts on itself are cancelled too.
  // Components are freed only after the last one is unregistered, so each OnDestroy still finds
  // the others alive.
  for (auto& c : components_) {
    c->OnDestroy();
    c->stopAllCoroutines();
    c->cancelAllInvokes();
    device_.tweens().cancelAll(c.get());
    device_.unregisterComponent(*c);
  }
  components_.clear();
}

}  // namespace engine
