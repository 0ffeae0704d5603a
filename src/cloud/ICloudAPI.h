#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "rt/Dynamic.h"

namespace rt {
class Bytes;
class ClassInfo;
}  // namespace rt

namespace cloud {

class CloudItemNode;

// What the project view asks of a cloud storage service. Item records and
// answers are the service's JSON values, read back only through the same
// provider's accessors. Operations that need the service answer null when
// the user has not authorised the program; the error callbacks receive the
// failure message of the request that failed. One network operation at a
// time, on the caller's thread.
class ICloudAPI {
 public:
  using TextCallback = std::function<void(const std::string&)>;

  virtual ~ICloudAPI() = default;

  virtual bool isKeyObtained() = 0;
  virtual void obtainKey() = 0;
  virtual bool isFolder(const std::shared_ptr<CloudItemNode>& node) = 0;
  virtual std::shared_ptr<CloudItemNode> buildItemTree(const TextCallback& onWarning) = 0;
  virtual std::optional<std::string> getFileDescription(const std::shared_ptr<CloudItemNode>& node) = 0;
  virtual rt::Dynamic insertFile(const std::shared_ptr<CloudItemNode>& parent, const std::string& fileName,
                                 const std::string& mimeType, const std::shared_ptr<rt::Bytes>& content,
                                 const TextCallback& onError) = 0;
  virtual rt::Dynamic updateFile(const std::string& key, const std::string& mimeType,
                                 const std::shared_ptr<rt::Bytes>& content, const TextCallback& onError) = 0;
  // range: null, or a record with the first and last byte as `from` and `to`.
  virtual std::shared_ptr<rt::Bytes> downloadFile(const std::string& key, const rt::Dynamic& range,
                                                  const TextCallback& onError) = 0;
  virtual rt::Dynamic getFileInfo(const std::string& key, const TextCallback& onError) = 0;
  virtual std::optional<std::string> getItemKey(const rt::Dynamic& item) = 0;
  virtual std::optional<std::string> getItemTitle(const rt::Dynamic& item) = 0;
  virtual std::optional<std::string> getItemFileExtension(const rt::Dynamic& item) = 0;
  virtual std::optional<std::string> getItemContentType(const rt::Dynamic& item) = 0;
  // Sizes are 64-bit: files of 2 GiB and more are common enough.
  virtual std::optional<std::int64_t> getItemSize(const rt::Dynamic& item) = 0;
  virtual std::optional<std::string> getItemModifiedDate(const rt::Dynamic& item) = 0;
  virtual std::optional<std::string> getJSONErrorDescription(const rt::Dynamic& json) = 0;

  // The interface by name: its operations, called on any program object
  // that implements it ("Null Object Reference" on one that does not).
  static const rt::ClassInfo& staticClass();
};

}  // namespace cloud
