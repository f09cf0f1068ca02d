// A program that leaks on purpose. The sanitizer tree runs it and expects LeakSanitizer's
// report: a tree in which leak detection had quietly gone off would pass every other test.
#include <cstdio>
#include <cstdlib>

int main() {
  void* volatile lost = std::malloc(77);
  std::printf("allocated %p\n", lost);
  lost = nullptr;
  return 0;
}
