#pragma once
// A small HTTPS server on 127.0.0.1 for tests of the web client: it answers every request with
// the handler's body (or a text the test sets) and remembers the last request body.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace testsupport {

class HttpsServer {
 public:
  using Handler = std::function<std::string(const std::string& target, const std::string& body)>;
  HttpsServer(const std::filesystem::path& certFile, const std::filesystem::path& keyFile, Handler handler);
  // Answers every request with the text of the last setAnswer ("" at first).
  HttpsServer(const std::filesystem::path& certFile, const std::filesystem::path& keyFile);
  void setAnswer(std::string text);
  ~HttpsServer();
  uint16_t port() const;
  std::string lastBody() const;
  int requests() const;
  // The decoded value of one field of a form body ("rec=..."); empty when it has none.
  static std::string formValue(const std::string& body, const std::string& field);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace testsupport
