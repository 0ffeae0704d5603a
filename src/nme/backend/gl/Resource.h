#pragma once

#include <string>

namespace nme::backend::gl {

class GpuContext;

// A GPU object made by one render context. It dies with its own dispose or
// with its context's; using it afterwards throws.
class Resource {
 public:
  explicit Resource(GpuContext& ctx, const char* what);
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;
  virtual ~Resource();

  void dispose();
  bool disposed() const { return ctx_ == nullptr; }
  GpuContext* context() const { return ctx_; }

 protected:
  // The context, made current; throws when this object or its context was disposed.
  GpuContext& live() const;
  // Deletes the GL objects (the context is current).
  virtual void release() = 0;

 private:
  friend class GpuContext;
  void detach();  // the context is going away
  GpuContext* ctx_;
  const char* what_;
};

}  // namespace nme::backend::gl
