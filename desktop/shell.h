// Shell: hands a file to the window system's shell, which opens it with its type's default
// program. A seam so that tests see what would be opened.
#pragma once

#include <string>

namespace carvemontrix {

class Shell {
 public:
  virtual ~Shell() = default;
  // Opens the file with its type's default action; whether that worked is not reported.
  virtual void Open(const std::string& path) = 0;
};

}  // namespace carvemontrix
