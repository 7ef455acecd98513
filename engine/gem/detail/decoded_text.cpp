/*
 * Builds log text by appending to the caller's string; appendReport writes a heading and leaves
 * the value lines to appendValues, indented two more spaces.
 */
#include "engine/gem/detail/decoded_text.h"

namespace corvane::gem::detail {

void appendValues(std::string& text, const std::vector<DecodedValue>& values, std::string_view indent) {
  for (const DecodedValue& value : values) {
    text.append(indent).append("VID ").append(std::to_string(value.variable.getId()));
    text.append(" \"").append(value.variable.getName()).append("\" = ");
    // A value without an item still gets its line, such as VID 12 "Pressure" = (none).
    text.append(value.item ? value.item->toString(0) : std::string("(none)")).append("\n");
  }
}

void appendReport(std::string& text, const DecodedReport& report, std::string_view indent) {
  text.append(indent).append("Report \"").append(report.report.getName()).append("\" RPTID ");
  text.append(std::to_string(report.report.getId())).append("\n");
  appendValues(text, report.values, std::string(indent) + "  ");
}

}  // namespace corvane::gem::detail
