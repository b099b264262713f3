#pragma once
// --quiet: what the batch says on standard error is held back and written
// only when the run needs a look (it did not end cleanly, or something it
// was to write or keep was not); a clean run writes nothing at all, so cron
// mails nobody and the journal stays empty.
#include <cstddef>
#include <cstdio>

namespace avgcost {

class HeldBackLines {
 public:
  // Holds back when `hold`; otherwise everything goes to `err` at once.
  HeldBackLines(bool hold, std::FILE* err);
  ~HeldBackLines();
  HeldBackLines(const HeldBackLines&) = delete;
  HeldBackLines& operator=(const HeldBackLines&) = delete;

  // Where the batch's standard error lines go.
  std::FILE* Stream() const { return held_ ? held_ : err_; }
  // Something went wrong that the exit status does not say.
  void NeedsALook() { look_ = true; }
  // The held lines go to standard error when the run ended with `status`
  // other than 0 or needs a look for another reason; else they are dropped.
  void Release(int status);

 private:
  std::FILE* err_;
  std::FILE* held_ = nullptr;
  char* text_ = nullptr;
  std::size_t size_ = 0;
  bool look_ = false;
};

}  // namespace avgcost
