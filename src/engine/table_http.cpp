/*
 * Looks up each request's answer at once but delivers it through postToMain_, with text and byte
 * requests sharing one path.
 */
#include "engine/table_http.h"

namespace engine {

TableHttp::TableHttp(PostToMain postToMain) : postToMain_(std::move(postToMain)) {}

// Answers already queued see the flag and are dropped.
TableHttp::~TableHttp() { *alive_ = false; }

void TableHttp::answer(std::string url, HttpResponse response) {
  table_[std::move(url)] = std::move(response);
}

void TableHttp::setDefault(std::optional<HttpResponse> response) { default_ = std::move(response); }

void TableHttp::getText(std::string url, HttpDone done) { respond(std::move(url), std::move(done)); }

void TableHttp::getBytes(std::string url, HttpDone done) { respond(std::move(url), std::move(done)); }

void TableHttp::respond(std::string url, HttpDone done) {
  HttpResponse response;
  if (auto it = table_.find(url); it != table_.end()) {
    response = it->second;
  } else if (default_) {
    response = *default_;
  } else {
    response.error = "no answer for " + url;
  }
  requests_.push_back(std::move(url));
  // The response was copied at request time, so later table changes don't affect it. The callback
  // holds the shared flag instead of this, which may be gone by then.
  postToMain_([alive = alive_, done = std::move(done), response = std::move(response)]() mutable {
    if (*alive && done) done(std::move(response));
  });
}

}  // namespace engine
