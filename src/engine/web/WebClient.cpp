/*
 * Runs form posts on libcurl's multi interface without blocking. post sets up a transfer and puts
 * the request in requests_, whose shared pointer keeps it alive even if the caller drops theirs;
 * pump moves all transfers along and gives the finished ones their result. Finishing and aborting
 * both end in remove, which frees the curl handle and lets go of the request. There is no locking
 * here, so a client and its requests belong to one thread.
 */
#include "engine/web/WebClient.h"

#include <algorithm>
#include <mutex>

#include <curl/curl.h>
#include <spdlog/spdlog.h>

namespace engine {

namespace {
void globalInit() {
  // libcurl's global setup has to come before its other calls; the flag keeps it to one run
  // however many clients are made.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  // Reporting fewer bytes than were handed over would make libcurl fail the transfer.
  return size * count;
}
}  // namespace

WebClient::WebClient(Device& device) : device_(device) {
  globalInit();
  multi_ = curl_multi_init();
  caFile_ = device.config().path("client.ca_file").string();
}

WebClient::~WebClient() {
  // The transfers must leave the multi handle and be freed before that handle is cleaned up.
  shutdown(device_);
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

WebClient& WebClient::of(Device& device) {
  if (auto* client = device.subsystem<WebClient>()) return *client;
  return device.addSubsystem(std::make_unique<WebClient>(device));
}

std::shared_ptr<WebRequest> WebClient::post(const std::string& url, const WebForm& form, float timeoutSeconds) {
  auto request = std::make_shared<WebRequest>();
  request->url_ = url;
  request->client_ = this;
  CURL* easy = curl_easy_init();
  if (!easy) {
    // This request comes back already done and never enters requests_, so a caller awaiting it
    // goes straight on.
    request->result_ = WebRequest::Result::ConnectionError;
    request->error_ = "could not make a transfer";
    return request;
  }
  std::string data;
  for (const auto& [key, value] : form) {
    // Escaping keeps separators inside names and values apart from the form's own: the pair "a b",
    // "1&2" becomes "a%20b=1%262".
    char* k = curl_easy_escape(easy, key.c_str(), static_cast<int>(key.size()));
    char* v = curl_easy_escape(easy, value.c_str(), static_cast<int>(value.size()));
    if (!data.empty()) data += '&';
    data += k ? k : "";
    data += '=';
    data += v ? v : "";
    curl_free(k);
    curl_free(v);
  }
  // libcurl does not copy the data given as CURLOPT_POSTFIELDS, so it has to live in the request,
  // unchanged, until the transfer ends. The body and error buffers are passed by address in the
  // same way.
  request->postData_ = std::move(data);
  request->easy_ = easy;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_POST, 1L);
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request->postData_.c_str());
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(request->postData_.size()));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request->body_);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 requires the certificate to match the host name, beyond being signed by a known authority.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps libcurl from using signals for its timeouts, which is unsuitable in a program with
  // several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https,http");
  if (!caFile_.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, caFile_.c_str());
  if (timeoutSeconds > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutSeconds * 1000));
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request->errorDetail_.data());
  // A plain pointer by which pump finds the request again; it stays valid because requests_ holds
  // the request until remove.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, request.get());
  curl_multi_add_handle(static_cast<CURLM*>(multi_), easy);
  requests_.push_back(request);
  // Start connecting now rather than at the next frame.
  int running = 0;
  // Even a transfer that ends within this call stays InProgress until pump reads its message.
  curl_multi_perform(static_cast<CURLM*>(multi_), &running);
  return request;
}

void WebClient::pump() {
  if (requests_.empty()) return;
  int running = 0;
  curl_multi_perform(static_cast<CURLM*>(multi_), &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(static_cast<CURLM*>(multi_), &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    WebRequest* request = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&request));
    if (!request) continue;
    long code = 0;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &code);
    request->responseCode_ = code;
    // ConnectionError means that the transfer itself failed; an answer with status 400 or above is
    // a ProtocolError, and its body can still be read through text().
    if (msg->data.result != CURLE_OK) {
      // The code's name and libcurl's detail ("SSL connect error: ... alert decrypt error"): the
      // name alone leaves an operator guessing which step failed.
      std::string error = curl_easy_strerror(msg->data.result);
      const std::string detail = request->errorDetail_.c_str();
      if (!detail.empty() && detail != error) error += ": " + detail;
      finish(*request, WebRequest::Result::ConnectionError, error);
    } else if (code >= 400) {
      finish(*request, WebRequest::Result::ProtocolError, "HTTP " + std::to_string(code));
    } else {
      // Redirects are not followed, so a 302 also ends here as a Success with its own status code.
      finish(*request, WebRequest::Result::Success, "");
    }
  }
}

void WebClient::finish(WebRequest& request, WebRequest::Result result, const std::string& error) {
  request.result_ = result;
  request.error_ = error;
  // Must come last: the result has to be set before the request may be freed. It also invalidates
  // the curl message that pump is holding, which is why pump reads what it needs beforehand.
  remove(request);
}

void WebClient::remove(WebRequest& request) {
  if (request.easy_) {
    // A handle has to leave the multi handle before it is cleaned up.
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(request.easy_));
    curl_easy_cleanup(static_cast<CURL*>(request.easy_));
    request.easy_ = nullptr;
  }
  request.client_ = nullptr;
  auto it = std::find_if(requests_.begin(), requests_.end(), [&](const auto& r) { return r.get() == &request; });
  if (it != requests_.end()) requests_.erase(it);  // may free the request: touch nothing after
}

void WebClient::shutdown(Device&) {
  // Works on a copy because each abort erases from requests_, which would upset a loop over it. A
  // second shutdown finds nothing left to do.
  auto pending = requests_;
  for (auto& r : pending) r->abort();
}

void WebRequest::abort() {
  // A finished request keeps its result; aborting it late changes nothing.
  if (isDone()) return;
  result_ = Result::Aborted;
  error_ = "aborted";
  // Last, since the client may hold the only reference to this request.
  if (client_) client_->remove(*this);
}

}  // namespace engine
