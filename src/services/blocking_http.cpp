/*
 * Runs one libcurl transfer to its end on the calling thread and turns the outcome into either a
 * status with a body or an error text with the status left at 0. The write callback gathers the
 * body in a buffer on this stack frame and breaks off the transfer when the size cap would be
 * passed.
 */
#include "services/blocking_http.h"

#include <curl/curl.h>

#include <memory>

namespace services {
namespace {

struct Sink {
  std::string body;
  std::size_t maxBytes;
  bool tooLarge = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto& sink = *static_cast<Sink*>(user);
  const std::size_t bytes = size * count;
  // A return value smaller than the chunk makes libcurl abort. With maxBytes 10 and 8 bytes held,
  // a chunk of 2 still fits, while one of 3 ends the transfer.
  if (sink.body.size() + bytes > sink.maxBytes) {
    sink.tooLarge = true;
    return 0;
  }
  sink.body.append(data, bytes);
  return bytes;
}

}  // namespace

HttpAnswer exchange(const HttpExchange& request) {
  HttpAnswer answer;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    answer.error = "no HTTP client";
    return answer;
  }
  curl_slist* headers = nullptr;
  for (const std::string& header : request.headers) headers = curl_slist_append(headers, header.c_str());
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, curl_slist_free_all);
  Sink sink{{}, request.maxBytes};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, request.timeoutMs);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request.timeoutMs);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  // libcurl keeps only the pointer, so headerList has to live until the transfer is over; the same
  // holds for request.form below.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList.get());
  if (request.method == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.form.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.form.size()));
  }
  const CURLcode code = curl_easy_perform(c);
  // Tested before the result code, because the abort from collect also comes back as a plain write
  // error.
  if (sink.tooLarge) {
    answer.error = "answer larger than " + std::to_string(request.maxBytes) + " bytes";
    return answer;
  }
  if (code != CURLE_OK) {
    answer.error = curl_easy_strerror(code);
    return answer;
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
  answer.body = std::move(sink.body);
  return answer;
}

}  // namespace services
