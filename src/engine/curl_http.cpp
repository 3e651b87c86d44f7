/*
 * Fetches urls with libcurl on a worker thread and hands the answers to the main thread. A request
 * goes from get into the worker's queue; the run loop starts it, drives it and collects it, and
 * finish or fail passes the outcome to deliver, which posts it. The mutex covers only the queue
 * and the stop flag. The shared alive flag lets a posted answer find out that its CurlHttp is
 * gone.
 */
#include "engine/curl_http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

namespace {

bool fetchable(std::string_view url) {
  std::string head(url.substr(0, 8));
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
  return head.starts_with("http://") || head.starts_with("https://");
}

// Enough of a url to say which request failed, without query or fragment.
std::string withoutQuery(std::string_view url) {
  // npos is the largest size value, so min picks whichever mark comes first and keeps the whole
  // url when there is none: "/a?x=1#top" becomes "/a".
  return std::string(url.substr(0, std::min(url.find('?'), url.find('#'))));
}

}  // namespace

// Everything the background thread touches. Requests arrive through `queue`
// under the mutex; the thread alone owns the multi handle's transfers.
struct CurlHttp::Worker {
  struct Request {
    std::string url;
    HttpDone done;
  };
  // curl holds raw pointers to this object and to its errorText while the transfer runs, so it
  // must stay at one address until its handle is removed.
  struct Transfer {
    Request request;
    std::string body;
    bool tooLarge = false;
    std::size_t cap = 0;
    char errorText[CURL_ERROR_SIZE] = {};
  };
  using Deliver = std::function<void(HttpDone, HttpResponse, std::string url)>;

  Worker(Options options, Deliver deliver) : options(options), deliver(std::move(deliver)) {
    multi = curl_multi_init();
    if (multi != nullptr) thread = std::thread([this] { run(); });
  }

  ~Worker() {
    {
      // The order matters: set the flag, wake the poll so that join need not wait it out, then
      // join. Only after that may this thread touch the transfers and the multi handle. Unfinished
      // requests are dropped without an answer.
      std::lock_guard lock(mutex);
      stopping = true;
    }
    if (multi == nullptr) return;
    curl_multi_wakeup(multi);
    thread.join();
    for (auto& [easy, transfer] : transfers) {
      curl_multi_remove_handle(multi, easy);
      curl_easy_cleanup(easy);
    }
    curl_multi_cleanup(multi);
  }

  void push(Request request) {
    // There is no worker thread in this case, so the failure is delivered from the caller's
    // thread.
    if (multi == nullptr) {
      Transfer transfer;
      transfer.request = std::move(request);
      return fail(std::move(transfer), "http is not available");
    }
    {
      std::lock_guard lock(mutex);
      queue.push_back(std::move(request));
    }
    curl_multi_wakeup(multi);
  }

  void run() {
    while (true) {
      std::vector<Request> incoming;
      {
        std::lock_guard lock(mutex);
        // Requests still queued when the flag is set are not started. Swapping the queue out keeps
        // the lock short, and the transfers start without it.
        if (stopping) return;
        incoming.swap(queue);
      }
      for (Request& request : incoming) start(std::move(request));
      int running = 0;
      curl_multi_perform(multi, &running);
      collect();
      // Sleeps up to a second unless a socket or a wakeup ends it sooner. A wakeup sent before the
      // poll begins still makes it return at once, so a request pushed after the swap is not left
      // waiting.
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
  }

  static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::size_t bytes = size * count;
    // Returning fewer bytes than were given makes curl abort with a write error; tooLarge keeps
    // the real cause for finish. With a cap of 100 and 90 bytes held, a chunk of 20 is refused
    // whole.
    if (transfer->body.size() + bytes > transfer->cap) {
      transfer->tooLarge = true;
      return 0;
    }
    transfer->body.append(data, bytes);
    return bytes;
  }

  void start(Request request) {
    CURL* easy = curl_easy_init();
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    transfer->cap = options.maxBodyBytes;
    if (easy == nullptr) return fail(std::move(*transfer), "cannot start a transfer");
    curl_easy_setopt(easy, CURLOPT_URL, transfer->request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // get checks only the first url, so redirect targets have to be limited here.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, options.maxRedirects);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    // Keeps curl from using signals for timeouts, which would be unsuitable in a program with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Stops early when the announced length is over the cap; onBody counts what really arrives,
    // for answers that announce none.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Worker::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
      curl_easy_cleanup(easy);
      return fail(std::move(*transfer), "cannot start a transfer");
    }
    // Moving the unique_ptr leaves the Transfer where it is, so the pointers given to curl above
    // stay valid.
    transfers.emplace(easy, std::move(transfer));
  }

  void collect() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      CURL* easy = message->easy_handle;
      // Read before the handle is removed, since removal invalidates the message.
      CURLcode result = message->data.result;
      auto node = transfers.extract(easy);
      curl_multi_remove_handle(multi, easy);
      finish(easy, result, std::move(*node.mapped()));
      curl_easy_cleanup(easy);
    }
  }

  void finish(CURL* easy, CURLcode result, Transfer transfer) {
    HttpResponse response;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    // Tested first because an aborted write would otherwise be reported as a plain write error. A
    // status such as 404 is no error here: the body is delivered along with it.
    if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
      response.error = "response larger than " + std::to_string(options.maxBodyBytes) + " bytes";
    } else if (result != CURLE_OK) {
      response.error = transfer.errorText[0] != '\0' ? transfer.errorText : curl_easy_strerror(result);
    } else {
      response.body = std::move(transfer.body);
    }
    deliver(std::move(transfer.request.done), std::move(response), std::move(transfer.request.url));
  }

  void fail(Transfer transfer, const char* why) {
    HttpResponse response;
    response.error = why;
    deliver(std::move(transfer.request.done), std::move(response), std::move(transfer.request.url));
  }

  Options options;
  Deliver deliver;
  CURLM* multi = nullptr;
  std::mutex mutex;
  std::vector<Request> queue;
  bool stopping = false;
  // Touched by the worker thread alone until the destructor has joined it, so it needs no lock.
  std::map<CURL*, std::unique_ptr<Transfer>> transfers;
  std::thread thread;
};

CurlHttp::CurlHttp(PostToMain postToMain, Log& log) : CurlHttp(std::move(postToMain), log, Options{}) {}

CurlHttp::CurlHttp(PostToMain postToMain, Log& log, Options options)
    : postToMain_(std::move(postToMain)), log_(log), alive_(std::make_shared<bool>(true)) {
  // curl's global setup is done once per process, however many objects are created and on
  // whichever threads.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  // Runs on the worker thread; the flag is read only on the main thread,
  // where this object is also destroyed, so the check cannot race.
  auto deliver = [post = postToMain_, alive = alive_, log = &log_](HttpDone done, HttpResponse response,
                                                                   std::string url) {
    post(
        [alive, log, done = std::move(done), response = std::move(response), url = std::move(url)]() mutable {
          if (!*alive) return;
          if (!response.error.empty())
            log->warn("http: GET " + withoutQuery(url) + " failed: " + response.error);
          if (done) done(std::move(response));
        });
  };
  worker_ = std::make_unique<Worker>(options, std::move(deliver));
}

// The flag is cleared first, so answers posted while the worker is being joined find it false and
// do nothing.
CurlHttp::~CurlHttp() {
  *alive_ = false;
  worker_.reset();
}

void CurlHttp::getText(std::string url, HttpDone done) { get(std::move(url), std::move(done)); }

void CurlHttp::getBytes(std::string url, HttpDone done) { get(std::move(url), std::move(done)); }

void CurlHttp::get(std::string url, HttpDone done) {
  if (!fetchable(url)) {
    log_.warn("http: refused a url that is not http or https");
    HttpResponse response;
    response.error = "only http and https urls are fetched";
    // The refusal takes the same posted route as other answers, including the alive check.
    postToMain_([alive = alive_, done = std::move(done), response = std::move(response)]() mutable {
      if (*alive && done) done(std::move(response));
    });
    return;
  }
  worker_->push({std::move(url), std::move(done)});
}

}  // namespace engine
