#pragma once
// An owning handle to one Firebird interface. The object is released (or
// disposed, for builders and status objects) when the handle goes away,
// so an error path leaks nothing. Handles move; they never copy.
#include <utility>

namespace avgcost {

template <class T>
class FbRef {
 public:
  FbRef() = default;
  explicit FbRef(T* object) : object_(object) {}
  ~FbRef() { reset(); }
  FbRef(FbRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  FbRef& operator=(FbRef&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  FbRef(const FbRef&) = delete;
  FbRef& operator=(const FbRef&) = delete;

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  // Lets go of the object, releasing it without asking the engine for
  // anything more.
  void reset(T* object = nullptr) noexcept {
    if (object_) {
      if constexpr (requires(T* t) { t->dispose(); })
        object_->dispose();
      else
        object_->release();
    }
    object_ = object;
  }

  // Ends the object with a call that frees it when it succeeds (commit,
  // rollback, detach, free, close). A call that throws leaves it held, to
  // be released by reset() or the handle's end.
  template <class Call>
  void End(Call&& call) {
    call(object_);
    object_ = nullptr;
  }

 private:
  T* object_ = nullptr;
};

}  // namespace avgcost
