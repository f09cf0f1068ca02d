// IoStatus: the result of an operation on a file, with the reason when it failed.
#pragma once

#include <string>
#include <utility>

namespace carvemontrix {

class IoStatus {
 public:
  static IoStatus Ok() { return IoStatus(); }
  static IoStatus Failure(std::string reason) { return IoStatus(std::move(reason)); }

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  // Why the operation failed, for instance "Permission denied"; empty when it succeeded.
  const std::string& error() const { return error_; }

 private:
  IoStatus() = default;
  explicit IoStatus(std::string reason) : failed_(true), error_(std::move(reason)) {}

  bool failed_ = false;
  std::string error_;
};

}  // namespace carvemontrix
