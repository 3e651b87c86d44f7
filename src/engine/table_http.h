#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/http.h"

namespace engine {

// Test double of Http: answers from a table of url -> response, or with the
// default when one is set, else with an error. Answers go through postToMain
// like real ones, so callers see them only when the main queue runs. Every
// requested url is recorded in order.
class TableHttp : public Http {
 public:
  explicit TableHttp(PostToMain postToMain);
  ~TableHttp() override;

  // Table
  void answer(std::string url, HttpResponse response);
  void setDefault(std::optional<HttpResponse> response);

  // Http
  void getText(std::string url, HttpDone done) override;
  void getBytes(std::string url, HttpDone done) override;

  // Record
  const std::vector<std::string>& requests() const { return requests_; }

 private:
  void respond(std::string url, HttpDone done);

  PostToMain postToMain_;
  std::map<std::string, HttpResponse> table_;
  std::optional<HttpResponse> default_;
  std::vector<std::string> requests_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace engine
