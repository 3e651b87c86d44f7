#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/vec.h"

namespace engine {

class Device;
class GameObject;

// Drives a device as a player would and reads what the player would see.
// Objects are named by paths from a root ("GameScene/Board/Dice0"); a bare
// name finds the first shown object of that name.
class Automation {
 public:
  explicit Automation(Device& device) : device_(device) {}

  // What one object shows.
  struct View {
    std::string path;
    bool active = false;  // shown: it and all its ancestors are active
    std::optional<std::string> text;
    std::optional<std::string> picture;
    std::optional<Color> tint;
    std::optional<double> fill;
    std::optional<bool> interactable;
    std::optional<bool> isOn;
  };

  GameObject* find(std::string_view path) const;
  // Player actions; false with `error` set when the object cannot take it.
  bool tap(std::string_view path, std::string& error);
  bool type(std::string_view path, std::string text, std::string& error);
  void back();
  // Advances virtual time.
  void advance(double seconds);
  std::optional<View> read(std::string_view path) const;
  // One line per object of the subtree, indented, with what it shows.
  std::string tree(std::string_view path, bool shownOnly) const;

  // Runs script commands one per line, printing what they read to `out`;
  // returns false at the first failing command (reported on `out`).
  bool runScript(std::istream& in, std::ostream& out);
  // Runs one command line; false with `error` set when it fails.
  bool runCommand(std::string_view line, std::ostream& out, std::string& error);

  // Commands that later parts of the game add ("board", ...): the handler
  // gets the rest of the line.
  using Command = std::function<bool(std::string_view rest, std::ostream& out, std::string& error)>;
  void addCommand(std::string verb, Command command) { commands_[std::move(verb)] = std::move(command); }

  static std::string describe(const View& view);

 private:
  Device& device_;
  std::map<std::string, Command, std::less<>> commands_;
};

}  // namespace engine
