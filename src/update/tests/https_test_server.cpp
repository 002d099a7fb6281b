#include "src/update/tests/https_test_server.h"

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace tp::update::test {

namespace {

// Any setup failure throws, which fails the test that built the object.
void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test server: ") + what);
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The issuer and subject are set on the context so that values such as "hash" and "keyid" are
  // computed from their keys.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  require(extension != nullptr, "extension");
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

// A certificate for `key` named `name`, signed by `issuer` (itself when null).
X509* make_cert(EVP_PKEY* key, const std::string& name, X509* issuer, EVP_PKEY* issuer_key, bool authority) {
  // A process-wide atomic counter gives each certificate made a distinct serial number, even when
  // tests build them on several threads.
  static std::atomic<long> serial{1};
  X509* cert = X509_new();
  // The value 2 stands for X.509 version 3, which the extensions added below require.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
  // Validity starts an hour back, so a small clock difference cannot make the certificate not yet
  // valid, and ends a day from now.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
  // A null issuer makes the certificate self-signed: it takes its own subject as the issuer name
  // and is signed with its own key.
  X509* signer = issuer != nullptr ? issuer : cert;
  X509_set_issuer_name(cert, X509_get_subject_name(signer));
  add_extension(cert, signer, NID_subject_key_identifier, "hash");
  if (authority) {
    add_extension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert, signer, NID_authority_key_identifier, "keyid");
    add_extension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1");
    add_extension(cert, signer, NID_ext_key_usage, "serverAuth");
  }
  require(X509_sign(cert, issuer_key != nullptr ? issuer_key : key, EVP_sha256()) > 0, "signing");
  return cert;
}

}  // namespace

TestCa::TestCa(const std::string& name) {
  key = EVP_EC_gen("P-256");
  require(key != nullptr, "key");
  cert = make_cert(key, name, nullptr, nullptr, true);
}

TestCa::~TestCa() {
  X509_free(cert);
  EVP_PKEY_free(key);
}

void TestCa::write_pem(const std::filesystem::path& path) const {
  FILE* file = std::fopen(path.c_str(), "w");
  require(file != nullptr && PEM_write_X509(file, cert) == 1, "writing the CA");
  std::fclose(file);
}

HttpsTestServer::HttpsTestServer(const TestCa& ca) {
  // A client that hangs up early (an answer over its limit) must not end the test program.
  std::signal(SIGPIPE, SIG_IGN);
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = make_cert(key, "127.0.0.1", ca.cert, ca.key, false);
  ctx_ = SSL_CTX_new(TLS_server_method());
  require(ctx_ != nullptr && SSL_CTX_use_certificate(ctx_, cert) == 1 &&
              SSL_CTX_use_PrivateKey(ctx_, key) == 1,
          "TLS context");
  // SSL_CTX_use_certificate and SSL_CTX_use_PrivateKey keep references of their own, so the local
  // ones are released here.
  X509_free(cert);
  EVP_PKEY_free(key);

  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port stays zero, so the system picks a free one; getsockname then reads which port it
  // chose.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  require(listen_fd_ >= 0 &&
              ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
              ::listen(listen_fd_, 16) == 0 &&
              ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0,
          "listening");
  port_ = ntohs(address.sin_port);
  // The thread starts last, once every member that serve reads is ready.
  thread_ = std::thread([this] { serve(); });
}

HttpsTestServer::~HttpsTestServer() {
  // serve checks stop_ between polls of at most 100 ms, so join returns soon after any connection
  // in progress has been answered.
  stop_ = true;
  thread_.join();
  ::close(listen_fd_);
  SSL_CTX_free(ctx_);
}

std::string HttpsTestServer::origin() const { return "https://127.0.0.1:" + std::to_string(port_); }

void HttpsTestServer::route(const std::string& path, Answer answer) {
  const std::lock_guard lock(mutex_);
  routes_[path] = std::move(answer);
}

std::vector<std::string> HttpsTestServer::requested() const {
  const std::lock_guard lock(mutex_);
  return requested_;
}

void HttpsTestServer::serve() {
  while (!stop_) {
    pollfd wait{listen_fd_, POLLIN, 0};
    // The 100 ms poll timeout is what lets the loop see stop_ while no client connects.
    if (::poll(&wait, 1, 100) <= 0) continue;
    const int connection = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    timeval limit{10, 0};  // a client that stops talking cannot hold the server
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    answer(connection);
    ::close(connection);
  }
}

void HttpsTestServer::answer(int connection) {
  SSL* ssl = SSL_new(ctx_);
  SSL_set_fd(ssl, connection);
  // A failed handshake, such as a client that does not trust the certificate, drops the
  // connection. Clearing OpenSSL's error queue keeps its errors from showing up on a later
  // connection.
  if (SSL_accept(ssl) <= 0) {
    ERR_clear_error();
    SSL_free(ssl);
    return;
  }
  std::string request;
  char chunk[4096];
  // Reads until the blank line that ends the headers, or 64 KiB; any request body is ignored.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    const int n = SSL_read(ssl, chunk, sizeof(chunk));
    if (n <= 0) break;
    request.append(chunk, static_cast<std::size_t>(n));
  }
  // The path is the text between the first two spaces of the request line. Example: "GET /x
  // HTTP/1.1" gives "/x", and any query text stays part of the path.
  const std::size_t start = request.find(' ') + 1;
  const std::string path = request.substr(start, request.find(' ', start) - start);
  Answer reply{404, "not found", {}};
  {
    const std::lock_guard lock(mutex_);
    // Every request is logged, including those that end up with the 404 answer.
    requested_.push_back(path);
    if (const auto found = routes_.find(path); found != routes_.end()) reply = found->second;
  }
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Test\r\nConnection: close\r\n";
  // A 204 answer carries neither body nor Content-Length. "Connection: close" tells the client
  // that each connection serves one request.
  if (reply.status != 204) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
  const std::string whole = head + "\r\n" + (reply.status == 204 ? std::string() : reply.body);
  // Sends until everything is out or a write fails, for example when a client hangs up after its
  // size cap is reached.
  for (std::size_t done = 0; done < whole.size();) {
    const int n = SSL_write(ssl, whole.data() + done, static_cast<int>(whole.size() - done));
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  SSL_shutdown(ssl);
  SSL_free(ssl);
  ERR_clear_error();
}

}  // namespace tp::update::test
