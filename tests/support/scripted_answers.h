// NextAnswer: the fakes' dialogs and questions take their answers from a script, in turn.
#pragma once

#include <deque>
#include <utility>

namespace carvemontrix::test {

// The first answer left, taken off the script; `otherwise` once the script has run out.
template <typename Answer>
Answer NextAnswer(std::deque<Answer>& script, Answer otherwise) {
  if (script.empty()) return otherwise;
  Answer answer = std::move(script.front());
  script.pop_front();
  return answer;
}

}  // namespace carvemontrix::test
