// The number-text conventions a value object formats and parses with. The library never consults
// the process locale: every Locale is a fixed table, and the default one is English (grouping
// ",", decimal "."). Locales are immutable and live for the whole process (value objects point at
// them), so any thread may use them.
#pragma once

#include <string>

namespace corvane::dataflow {

struct Locale {
  std::string language;     // "en": written as "locale" in the JSON form
  std::string displayName;  // "English (United States)": named in number errors
  char groupingSeparator;
  char decimalSeparator;

  // The locale every value object gets unless told otherwise.
  static const Locale* getDefault();
};

}  // namespace corvane::dataflow
