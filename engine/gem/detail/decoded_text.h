// The wire log's words for a decoded report: one line per value, naming the variable, under a
// heading the decoder writes. Only the logger reads them, so the layout is for people.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/gem/detail/report_publisher.h"

namespace corvane::gem::detail {

// "{indent}VID {id} \"{name}\" = {item}\n" for each value, in order.
void appendValues(std::string& text, const std::vector<DecodedValue>& values, std::string_view indent);

// "{indent}Report \"{name}\" RPTID {id}\n" and its values one level deeper.
void appendReport(std::string& text, const DecodedReport& report, std::string_view indent);

}  // namespace corvane::gem::detail
