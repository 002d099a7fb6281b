#pragma once
// An HTTPS server on 127.0.0.1 for the updater's tests, with a certificate authority made for
// the test: routes answer fixed status, headers and bodies; nothing leaves the machine.

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;
typedef struct ssl_ctx_st SSL_CTX;

namespace tp::update::test {

// A certificate authority of one test.
class TestCa {
public:
  explicit TestCa(const std::string& name);
  ~TestCa();
  TestCa(const TestCa&) = delete;
  TestCa& operator=(const TestCa&) = delete;

  // Writes the authority's certificate as PEM to `path` (what a client is told to trust).
  void write_pem(const std::filesystem::path& path) const;

  X509* cert = nullptr;
  EVP_PKEY* key = nullptr;
};

struct Answer {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

class HttpsTestServer {
public:
  // Serves with a certificate for 127.0.0.1 signed by `ca`.
  explicit HttpsTestServer(const TestCa& ca);
  ~HttpsTestServer();
  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  // "https://127.0.0.1:<port>".
  std::string origin() const;
  // What a GET of `path` answers; paths without a route answer 404.
  void route(const std::string& path, Answer answer);
  // The paths requested so far, in order.
  std::vector<std::string> requested() const;

private:
  void serve();
  void answer(int connection);

  SSL_CTX* ctx_ = nullptr;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Answer> routes_;
  std::vector<std::string> requested_;
  std::thread thread_;
};

}  // namespace tp::update::test
