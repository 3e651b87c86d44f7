/*
 * Turns object paths and script lines into actions on a device, and turns widget state into
 * one-line text. runScript feeds lines to runCommand, which splits off the verb and then calls a
 * member function or a handler from commands_. Paths given to tap, type, read and tree are
 * resolved by find. The read, tree and expect commands share describe, so a fragment is matched
 * against the same text that read prints. Game code set off by load, tap, type or an added command
 * runs inside a DeviceScope.
 */
#include "engine/automation.h"

#include <charconv>
#include <cstdio>
#include <functional>
#include <istream>
#include <ostream>
#include <sstream>

#include "engine/button.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/text.h"
#include "engine/toggle.h"

namespace engine {
namespace {

// "%g" keeps six significant digits and drops trailing zeros, so 1.0 gives "1" and 0.25 gives
// "0.25"; the longest result fits well within the buffer.
std::string formatNumber(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

std::string formatColor(const Color& c) {
  return formatNumber(c.r) + "," + formatNumber(c.g) + "," + formatNumber(c.b) + "," + formatNumber(c.a);
}

// Splits "verb rest of line" at the first blank.
std::pair<std::string_view, std::string_view> splitVerb(std::string_view line) {
  // Splitting "type Menu/Name Ann Lee" gives "type" and "Menu/Name Ann Lee"; splitting the rest
  // again gives the path and "Ann Lee". So a path in a two-part command cannot hold a blank, while
  // the last part can. Both results are views into the caller's line.
  const auto blank = line.find(' ');
  if (blank == std::string_view::npos) return {line, {}};
  auto rest = line.substr(blank + 1);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  return {line.substr(0, blank), rest};
}

// A carriage return is dropped at the end only, which lets scripts with Windows line ends run.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

GameObject* Automation::find(std::string_view path) const {
  // A path with a slash gets no fallback search. A bare name is tried as a path first, so a match
  // there wins over an object found by name deeper down.
  if (path.find('/') != std::string_view::npos) return device_.findPath(path);
  if (GameObject* root = device_.findPath(path)) return root;
  return device_.find(path);
}

bool Automation::tap(std::string_view path, std::string& error) {
  GameObject* object = find(path);
  if (!object) {
    error = "no object " + std::string(path);
    return false;
  }
  // Stays open until the function returns, because click runs the listeners before it returns.
  DeviceScope scope(device_);
  // The button is tried first and its refusal is final: an object that also has a toggle does not
  // fall through to it.
  if (auto* button = object->getComponent<Button>()) {
    if (button->click()) return true;
    error = std::string(path) + " cannot be tapped now (hidden or not interactable)";
    return false;
  }
  if (auto* toggle = object->getComponent<Toggle>()) {
    if (toggle->click()) return true;
    error = std::string(path) + " cannot be tapped now (hidden or not interactable)";
    return false;
  }
  error = std::string(path) + " is neither a button nor a toggle";
  return false;
}

bool Automation::type(std::string_view path, std::string text, std::string& error) {
  GameObject* object = find(path);
  // A missing object and an object without an input field end in the same error.
  auto* field = object ? object->getComponent<InputField>() : nullptr;
  if (!field) {
    error = "no input field " + std::string(path);
    return false;
  }
  DeviceScope scope(device_);
  if (field->type(std::move(text))) return true;
  error = std::string(path) + " cannot be typed into now";
  return false;
}

void Automation::back() { device_.pressBackKey(); }

void Automation::advance(double seconds) { device_.runFor(seconds); }

std::optional<Automation::View> Automation::read(std::string_view path) const {
  const GameObject* object = find(path);
  if (!object) return std::nullopt;
  View view;
  view.path = object->path();
  view.active = object->activeInHierarchy();
  if (const auto* text = object->getComponent<Text>()) view.text = text->text;
  if (const auto* image = object->getComponent<Image>()) {
    view.picture = image->picture;
    view.tint = image->tint;
    view.fill = image->fillAmount;
  }
  if (const auto* button = object->getComponent<Button>()) view.interactable = button->interactable;
  if (const auto* toggle = object->getComponent<Toggle>()) {
    view.interactable = toggle->interactable;
    view.isOn = toggle->isOn();
  }
  // Comes after the Text lookup on purpose: on an object with both, what the field shows replaces
  // the text.
  if (const auto* field = object->getComponent<InputField>()) view.text = field->shownText();
  return view;
}

// Values at their default are left out to keep lines short: an empty picture, a tint equal to
// Color{}, a fill of 1. A half-filled button may read: Menu/Play shown fill=0.5 tappable. An empty
// text is still printed, as text="".
std::string Automation::describe(const View& view) {
  std::string line = view.path + (view.active ? " shown" : " hidden");
  if (view.text) line += " text=\"" + *view.text + "\"";
  if (view.picture && !view.picture->empty()) line += " picture=" + *view.picture;
  if (view.tint && !(*view.tint == Color{})) line += " tint=" + formatColor(*view.tint);
  if (view.fill && *view.fill != 1.0) line += " fill=" + formatNumber(*view.fill);
  if (view.interactable) line += *view.interactable ? " tappable" : " not-tappable";
  if (view.isOn) line += *view.isOn ? " on" : " off";
  return line;
}

std::string Automation::tree(std::string_view path, bool shownOnly) const {
  std::string out;
  std::function<void(const GameObject&, int)> walk = [&](const GameObject& node, int depth) {
    // Leaving here skips the whole subtree, which loses nothing: below a hidden object no
    // descendant is active in the hierarchy.
    if (shownOnly && !node.activeInHierarchy()) return;
    const auto view = read(node.path());
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + describe(*view) + "\n";
    for (const auto& child : node.children()) walk(*child, depth + 1);
  };
  // An empty path walks every root. A path that matches nothing gives an empty string, not an
  // error.
  if (path.empty()) {
    for (const auto& root : device_.roots()) walk(*root, 0);
  } else if (const GameObject* object = find(path)) {
    walk(*object, 0);
  }
  return out;
}

// Commands (one per line, '#' starts a comment):
//   load SCENE | tap PATH | type PATH TEXT | back | wait SECONDS
//   read PATH | tree [PATH] | shown [PATH] | expect PATH FRAGMENT
bool Automation::runCommand(std::string_view line, std::ostream& out, std::string& error) {
  // The comment is cut before trimming, so blanks in front of '#' go too. A '#' inside text to be
  // typed also ends the line. Without one, find returns npos and substr keeps the whole line.
  line = trim(line.substr(0, line.find('#')));
  if (line.empty()) return true;
  const auto [verb, rest] = splitVerb(line);
  if (verb == "load") {
    DeviceScope scope(device_);
    if (!device_.scenes().loadScene(std::string(rest))) {
      error = "unknown scene " + std::string(rest);
      return false;
    }
    // One frame runs before the command returns, so the next script line sees the state after it.
    // The back command does the same; tap and type do not.
    device_.runFrame(device_.options().frameSeconds);
    return true;
  }
  if (verb == "tap") return tap(rest, error);
  if (verb == "type") {
    const auto [path, text] = splitVerb(rest);
    return type(path, std::string(text), error);
  }
  if (verb == "back") {
    back();
    device_.runFrame(device_.options().frameSeconds);
    return true;
  }
  if (verb == "wait") {
    double seconds = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), seconds);
    // The number must fill the rest of the line: "0.5" passes, while "0.5s", an empty rest and
    // "-1" are refused.
    if (ec != std::errc{} || end != rest.data() + rest.size() || seconds < 0) {
      error = "wait needs a number of seconds";
      return false;
    }
    advance(seconds);
    return true;
  }
  if (verb == "read") {
    const auto view = read(rest);
    if (!view) {
      error = "no object " + std::string(rest);
      return false;
    }
    out << describe(*view) << "\n";
    return true;
  }
  if (verb == "tree" || verb == "shown") {
    out << tree(rest, verb == "shown");
    return true;
  }
  if (verb == "expect") {
    const auto [path, fragment] = splitVerb(rest);
    const auto view = read(path);
    // A missing object becomes text instead of a failure, so a script can check for absence:
    // "expect Menu/Popup no object" succeeds when find returns nothing. An empty fragment matches
    // whatever is seen.
    const std::string seen = view ? describe(*view) : "no object " + std::string(path);
    if (seen.find(fragment) == std::string::npos) {
      error = "expected \"" + std::string(fragment) + "\" in: " + seen;
      return false;
    }
    return true;
  }
  // Looked up last, so an added command named like a built-in verb is never reached.
  if (const auto it = commands_.find(verb); it != commands_.end()) {
    DeviceScope scope(device_);
    return it->second(rest, out, error);
  }
  error = "unknown command " + std::string(verb);
  return false;
}

bool Automation::runScript(std::istream& in, std::ostream& out) {
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counts blank and comment lines too, so the reported number, starting from 1, matches the
    // script's own lines.
    ++number;
    std::string error;
    if (!runCommand(line, out, error)) {
      out << "script line " << number << ": " << error << "\n";
      return false;
    }
  }
  return true;
}

}  // namespace engine
