/*
 * Turns the argument list into a ClientOptions in one pass from left to right, starting from the
 * struct's defaults. An option that takes a value consumes the next argument, and a repeated
 * option overwrites the earlier value. The first bad argument ends the pass with an error and no
 * options; --help only sets a flag, so later arguments are still checked.
 */
#include "app/client_options.h"

#include <charconv>

namespace app {
namespace {

// Each number must fill its side of the first 'x' completely: "800x600" gives 800 and 600, while
// "800x", "800x600x2" and "0x600" fail. The outputs may already have changed on failure.
bool parseSize(const std::string& text, int& width, int& height) {
  const auto x = text.find('x');
  if (x == std::string::npos) return false;
  const char* begin = text.data();
  const auto [wEnd, wEc] = std::from_chars(begin, begin + x, width);
  const auto [hEnd, hEc] = std::from_chars(begin + x + 1, begin + text.size(), height);
  return wEc == std::errc{} && wEnd == begin + x && hEc == std::errc{} && hEnd == begin + text.size() &&
         width > 0 && height > 0;
}

}  // namespace

const char* ClientOptions::usage() {
  return "usage: ludo [options]\n"
         "  --headless          run without a window, driven by --script\n"
         "  --script NAME|FILE  automation commands, one per line (see docs/automation.md);\n"
         "                      a NAME is one of the bundled scripts (play-vs-bots);\n"
         "                      with a window, - reads them from standard input\n"
         "  --size WxH          the window's size (default: fits the display)\n"
         "  --software          draw with SDL's software renderer\n"
         "  --server URL        the ludo-server to use (default ws://127.0.0.1:4747)\n"
         "  --settings FILE     deployment settings (default config/deployment.conf)\n"
         "  --data DIR          this device's data folder (default: the user's data folder)\n"
         "  --seed N            seed of the device's random source (default: random)\n"
         "  --log               echo the device log to stderr\n"
         "  --help              this text\n";
}

std::optional<ClientOptions> ClientOptions::parse(const std::vector<std::string>& args, std::string& error) {
  ClientOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Moves i onto the value, so the loop does not read it again as an option; "--script --log"
    // therefore takes "--log" as the script.
    auto value = [&]() -> const std::string* {
      if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return nullptr;
      }
      return &args[++i];
    };
    if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--log") {
      options.echoLog = true;
    } else if (arg == "--software") {
      options.softwareRenderer = true;
    } else if (arg == "--size") {
      const std::string* v = value();
      if (!v) return std::nullopt;
      if (!parseSize(*v, options.windowWidth, options.windowHeight)) {
        error = "--size needs WIDTHxHEIGHT, not " + *v;
        return std::nullopt;
      }
    } else if (arg == "--script" || arg == "--server" || arg == "--settings" || arg == "--data" ||
               arg == "--seed") {
      const std::string* v = value();
      if (!v) return std::nullopt;
      if (arg == "--script") options.script = *v;
      if (arg == "--server") {
        options.server = *v;
        // Recorded even when the URL equals the default, because ClientServices::wanted lets a
        // headless run use a server only if one was named.
        options.serverGiven = true;
      }
      if (arg == "--settings") options.settings = *v;
      if (arg == "--data") options.dataDir = *v;
      if (arg == "--seed") {
        // The seed is unsigned, so "-1" is refused, as are "12a" and a number beyond 64 bits.
        const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), options.seed);
        if (ec != std::errc{} || end != v->data() + v->size()) {
          error = "--seed needs a whole number, not " + *v;
          return std::nullopt;
        }
      }
    } else {
      error = "unknown option " + arg;
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace app
