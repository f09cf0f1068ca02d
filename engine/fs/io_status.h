// IoStatus: the result of an operation on a file, with the reason when it failed. It is never
// dropped unread: a status left alone on purpose is cast to void where the reason is said.
#pragma once

#include <string>
#include <utility>

namespace carvemontrix {

class [[nodiscard]] IoStatus {
 public:
  static IoStatus Ok() { return IoStatus(); }
  // A failure the program itself decided on (a file too long, say).
  static IoStatus Failure(std::string reason) { return IoStatus(0, std::move(reason)); }
  // A failure the system reported: `code` is its error (errno, or the Windows error code).
  static IoStatus SystemError(int code, std::string reason) {
    return IoStatus(code, std::move(reason));
  }
  // A refusal that says all there is to say in a sentence of its own ("symbolic link owned by
  // user 65534 leads to a file of user 0; not followed").
  static IoStatus Refusal(std::string sentence) {
    IoStatus refusal(0, std::move(sentence));
    refusal.wholeSentence_ = true;
    return refusal;
  }

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  // Why the operation failed, for instance "Permission denied"; empty when it succeeded.
  const std::string& error() const { return error_; }
  // The system's error code; 0 when it succeeded or the program decided the failure.
  int code() const { return code_; }
  // The reason for a report: what was being done, then why it failed ("cannot read: " and
  // "Permission denied"); a refusal stands alone.
  std::string Described(const std::string& doing) const {
    return wholeSentence_ ? error_ : doing + error_;
  }
  // Whether the system said that nothing is there under the name (or on the way to it).
  bool nothingThere() const {
#ifdef _WIN32
    return code_ == 2 || code_ == 3;  // ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND
#else
    return code_ == 2;   // ENOENT
#endif
  }
  // Whether the system said that something is there already under the name.
  bool alreadyThere() const {
#ifdef _WIN32
    return code_ == 80 || code_ == 183;  // ERROR_FILE_EXISTS, ERROR_ALREADY_EXISTS
#else
    return code_ == 17;  // EEXIST
#endif
  }

 private:
  IoStatus() = default;
  IoStatus(int code, std::string reason) : failed_(true), code_(code), error_(std::move(reason)) {}

  bool failed_ = false;
  bool wholeSentence_ = false;
  int code_ = 0;
  std::string error_;
};

}  // namespace carvemontrix
