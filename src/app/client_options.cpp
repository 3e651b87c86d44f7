#include "app/client_options.h"

#include <charconv>

namespace app {

const char* ClientOptions::usage() {
  return "usage: ludo [options]\n"
         "  --headless          run without a window, driven by --script\n"
         "  --script NAME|FILE  automation commands, one per line (see docs/automation.md);\n"
         "                      a NAME is one of the bundled scripts (play-vs-bots)\n"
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
    } else if (arg == "--script" || arg == "--server" || arg == "--settings" || arg == "--data" ||
               arg == "--seed") {
      const std::string* v = value();
      if (!v) return std::nullopt;
      if (arg == "--script") options.script = *v;
      if (arg == "--server") options.server = *v;
      if (arg == "--settings") options.settings = *v;
      if (arg == "--data") options.dataDir = *v;
      if (arg == "--seed") {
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
