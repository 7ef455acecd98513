/*
 * Builds the default locale on first use and hands out its one address.
 */
#include "engine/dataflow/locale.h"

namespace corvane::dataflow {

const Locale* Locale::getDefault() {
  static const Locale english{"en", "English (United States)", ',', '.'};
  return &english;
}

}  // namespace corvane::dataflow
