// The platform's URL loader speaks HTTP through this client: installed when
// the program starts, as the platform stands below the client.
#include "net/LoaderTransport.h"

#include <memory>

#include "net/Http.h"
#include "sys/net/HttpTransport.h"

namespace net {
namespace {

class Exchange final : public sys::net::HttpExchange {
 public:
  Exchange(const std::string& url, const std::string& method) : http_(std::make_shared<Http>(url, method)) {
    // The client calls its hooks itself, so the exchange is alive then.
    http_->onStatus = [this](int code) {
      if (onStatus) onStatus(code);
    };
    http_->onResponseProgress = [this](std::optional<std::int64_t> total, std::int64_t loaded) {
      return onResponseProgress ? onResponseProgress(total, loaded) : true;
    };
    http_->onError = [this](const std::string& message) {
      if (onError) onError(message);
    };
    http_->onBytesData = [this](const std::string& body) {
      if (onBytesData) onBytesData(body);
    };
  }

  void setHeader(const std::string& name, const std::string& value) override { http_->setHeader(name, value); }
  void setParameter(const std::string& name, const std::string& value) override { http_->setParameter(name, value); }
  void setPostData(std::string text) override { http_->setPostData(std::move(text)); }
  void setPostBytes(std::string bytes) override { http_->setPostBytes(std::move(bytes)); }
  void request(bool post) override { http_->request(post); }
  void cancel() override { http_->cancel(); }
  std::optional<std::map<std::string, std::string>> responseHeaders() const override {
    return http_->responseHeaders;
  }

 private:
  std::shared_ptr<Http> http_;
};

}  // namespace

void installLoaderTransport() {
  sys::net::setHttpTransport([](const std::string& url, const std::string& method) {
    return std::make_shared<Exchange>(url, method);
  });
}

}  // namespace net
