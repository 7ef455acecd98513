/*
 * Folds ASCII letters to lower case and trims blanks without consulting the process locale.
 */
#include "engine/dataflow/detail/names.h"

#include <algorithm>

namespace corvane::dataflow::detail {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string lowerCase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}

// The result is a view into `text`, so it must not outlive those characters; all-blank input gives
// an empty view.
std::string_view trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

}  // namespace corvane::dataflow::detail
