/*
 * Ties each GPU object to the context that made it, from adopt in the constructor until dispose,
 * detach or the destructor. A null ctx_ marks the object disposed: a second dispose does nothing
 * and live throws.
 */
#include "nme/backend/gl/Resource.h"

#include "nme/backend/gl/GpuContext.h"
#include "rt/Error.h"

namespace nme::backend::gl {

Resource::Resource(GpuContext& ctx, const char* what) : ctx_(&ctx), what_(what) {
  ctx.checkLive();
  ctx.adopt(this);
}

Resource::~Resource() {
  // Subclasses release in their own destructor; here only the links go.
  if (ctx_) {
    ctx_->unbind(this);
    ctx_->orphan(this);
  }
}

void Resource::dispose() {
  if (!ctx_) return;
  GpuContext* ctx = ctx_;
  ctx->makeCurrent();
  ctx->unbind(this);
  // Runs after makeCurrent because release deletes GL objects, which needs their context current.
  release();
  ctx->orphan(this);
  ctx_ = nullptr;
}

GpuContext& Resource::live() const {
  if (!ctx_) throw rt::Error(std::string("The ") + what_ + " has been disposed");
  ctx_->checkLive();
  ctx_->makeCurrent();
  return *ctx_;
}

void Resource::detach() {
  release();
  ctx_ = nullptr;
}

}  // namespace nme::backend::gl
