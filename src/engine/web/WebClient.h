#pragma once
// Web requests: HTTPS form posts that complete on a later frame. The device's WebClient moves
// every transfer along at the start of each frame (libcurl's multi interface), so nothing blocks
// the main thread. Certificates are always checked, against the CA file of the configuration
// ("client.ca_file") or the system's store when none is set.
//
//   auto request = engine::WebClient::of(device()).post(url, {{"rec", ""}});
//   co_await request;                // in a routine: resumes once it is done
//   if (request->succeeded()) use(request->text());
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Device.h"
#include "engine/core/Routine.h"

namespace engine {

using WebForm = std::vector<std::pair<std::string, std::string>>;

class WebRequest {
 public:
  enum class Result { InProgress, Success, ConnectionError, ProtocolError, Aborted };

  bool isDone() const { return result_ != Result::InProgress; }
  Result result() const { return result_; }
  bool succeeded() const { return result_ == Result::Success; }
  long responseCode() const { return responseCode_; }  ///< HTTP status, 0 before an answer
  const std::string& text() const { return body_; }
  const std::string& error() const { return error_; }
  const std::string& url() const { return url_; }
  // Ends the transfer now; the request is done with Result::Aborted.
  void abort();

 private:
  friend class WebClient;
  struct Transfer;
  std::string url_;
  std::string body_;
  std::string error_;
  std::string postData_;
  std::string errorDetail_ = std::string(256, '\0');  ///< libcurl's own words on a failure (CURL_ERROR_SIZE)
  long responseCode_ = 0;
  Result result_ = Result::InProgress;
  void* easy_ = nullptr;
  class WebClient* client_ = nullptr;
};

class WebClient : public Subsystem {
 public:
  explicit WebClient(Device& device);
  ~WebClient() override;

  // The device's client; added to the device on first use.
  static WebClient& of(Device& device);

  // Posts the form (URL-encoded); `timeoutSeconds` 0 = no limit of its own.
  std::shared_ptr<WebRequest> post(const std::string& url, const WebForm& form, float timeoutSeconds = 0);

  void beginFrame(Device&) override { pump(); }
  void shutdown(Device&) override;
  // Moves transfers along and completes the finished ones.
  void pump();
  size_t active() const { return requests_.size(); }

 private:
  friend class WebRequest;
  void finish(WebRequest& request, WebRequest::Result result, const std::string& error);
  void remove(WebRequest& request);
  Device& device_;
  void* multi_ = nullptr;
  std::string caFile_;
  std::vector<std::shared_ptr<WebRequest>> requests_;
};

// Awaiting a request in a routine waits until it is done.
inline auto operator co_await(const std::shared_ptr<WebRequest>& request) {
  return Wait::until([request] { return !request || request->isDone(); });
}

}  // namespace engine
