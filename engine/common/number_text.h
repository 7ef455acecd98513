// Number texts whose exact form is visible to users (topic payloads, JSON documents, settings
// files, log lines). Every form is independent of the process locale: "." is always the decimal
// separator. Stateless; any thread.
#pragma once

#include <string>

namespace corvane::common {

// The shortest decimal that reads back to `value`, in the engine's long-standing text form:
// at least one fraction digit ("1.0", "-0.5"), plain notation for magnitudes in [1e-3, 1e7),
// otherwise a mantissa with a fraction and an exponent ("1.0E7", "1.234E-5"); "NaN",
// "Infinity", "-Infinity" for the non-finite values.
std::string javaDoubleText(double value);

// The same rule over the shortest decimal of a single-precision value.
std::string javaFloatText(float value);

// The shortest decimal that reads back to `value` as the C interface writes it in JSON and
// debug texts: plain notation with at least one fraction digit for magnitudes in [1e-4, 1e16)
// ("5.0", "0.001"), otherwise exponent notation without a "+" ("1e16", "1.5e-7").
// Callers handle non-finite values themselves (JSON has no form for them).
std::string shortestDoubleText(double value);

}  // namespace corvane::common
