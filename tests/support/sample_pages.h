// The page the command-line tests clean: one fragment of each kind, and what cleaning leaves of
// it; and a page that already carries the marker.
#pragma once

#include <string>

namespace carvemontrix::test {

inline const std::string kInfected =
    "<html><iframe src=http://x></iframe><script>go()</script><noscript>n</noscript>"
    "<a href=http://a>a</a></html>";                                                    // 108 bytes
inline const std::string kCleaned = "<html><a href=a>a</a></html><!--Carvemontrix-->";  // 47 bytes
inline const std::string kMarked = "<html>done</html><!--Carvemontrix-->";              // 36 bytes

}  // namespace carvemontrix::test
