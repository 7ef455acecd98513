// The stable kinds of the engine's failures: every exception type of the engine names its own,
// a subclass its own and not its base's, a copy (as an exception_ptr carries it) keeps it, the
// standard exceptions map by their most derived type, and no kind changes a message text.
#include "engine/common/error_kind.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <future>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>

#include "engine/broker/topic_inputs.h"
#include "engine/common/json_reading.h"
#include "engine/dataflow/dataflow_errors.h"
#include "engine/dataflow/value_object_interface.h"
#include "engine/embedding/runtime.h"
#include "engine/gem/gem_model_json.h"
#include "engine/configuration/xml_property.h"
#include "engine/secs/hsms/hsms_exceptions.h"
#include "engine/secs/json_encode_decode.h"
#include "engine/secs/secs_exception.h"
#include "engine/secs/sml/sml_error.h"

namespace corvane::common {
namespace {

// One expected failure: raise must throw, kind is what errorKind has to answer for it, and text is
// the exact what(). A null text marks a row whose wording is chosen by the standard library, so
// only the kind is compared there.
struct Case {
  const char* name;
  std::function<void()> raise;
  ErrorKind kind;
  const char* text;
};

// Builds a callable that constructs and throws Error when it is run, not when the table is filled.
// Error has to be named by the caller because it can't be deduced from the arguments.
template <class Error, class... Arguments>
std::function<void()> raising(Arguments... arguments) {
  // The arguments are captured by copy because the table runs the callable long after this
  // function has returned; captured references would dangle by then.
  return [=] { throw Error(arguments...); };
}

// Base and derived types both have rows, which pins down the order of the mapping.
// std::domain_error and std::length_error are std::logic_error too, yet they map to
// INVALID_ARGUMENT and OUT_OF_RANGE, and std::system_error is a std::runtime_error that maps to
// SYSTEM. Testing for a base before its subclasses would break those rows.
const Case kCases[] = {
    {"SecsException", raising<secs::SecsException>("bad item"), ErrorKind::SECS, "bad item"},
    {"SecsException with a number", raising<secs::SecsException>("bad item", 7), ErrorKind::SECS, "bad item"},
    {"SecsCommunicationsFailureException", raising<secs::hsms::SecsCommunicationsFailureException>("cut"),
     ErrorKind::COMMUNICATIONS_FAILURE, "cut"},
    {"SecsHSMSDeselectException", raising<secs::hsms::SecsHSMSDeselectException>("deselected"),
     ErrorKind::HSMS_DESELECT, "deselected"},
    {"SecsHSMSRejectException", raising<secs::hsms::SecsHSMSRejectException>("rejected"), ErrorKind::HSMS_REJECT,
     "rejected"},
    {"SmlError", raising<secs::sml::SmlError>(std::size_t{2}, std::size_t{5}, "expected a number", false),
     ErrorKind::SML_SYNTAX, "line 2, column 5: expected a number"},
    {"JsonUpdateFailedException", raising<secs::JsonUpdateFailedException>("not an item"),
     ErrorKind::JSON_UPDATE_FAILED, "not an item"},
    {"JsonNestingError", raising<JsonNestingError>("too deep"), ErrorKind::JSON_NESTING, "too deep"},
    {"GemModelJsonError", raising<gem::GemModelJsonError>("no model"), ErrorKind::GEM_MODEL_JSON, "no model"},
    {"BadParameterException", raising<dataflow::BadParameterException>("no port"), ErrorKind::BAD_PARAMETER,
     "no port"},
    {"ORVOUpdateFailedException", raising<dataflow::ORVOUpdateFailedException>("Null Value", 3),
     ErrorKind::UPDATE_FAILED, "Null Value"},
    {"NumberFormatError", raising<dataflow::NumberFormatError>("Invalid number"), ErrorKind::NUMBER_FORMAT,
     "Invalid number"},
    {"TopicWriteRefused", raising<broker::TopicWriteRefused>("port out of range"),
     ErrorKind::TOPIC_WRITE_REFUSED, "port out of range"},
    {"InvalidToolName", raising<runtime::InvalidToolName>("../x"), ErrorKind::INVALID_TOOL_NAME, "../x"},
    {"RuntimeCreationError", raising<embedding::RuntimeCreationError>("exists"), ErrorKind::RUNTIME_CREATION,
     "exists"},
    {"std::invalid_argument", raising<std::invalid_argument>("misuse"), ErrorKind::INVALID_ARGUMENT, "misuse"},
    {"std::domain_error", raising<std::domain_error>("domain"), ErrorKind::INVALID_ARGUMENT, "domain"},
    {"std::out_of_range", raising<std::out_of_range>("index"), ErrorKind::OUT_OF_RANGE, "index"},
    {"std::length_error", raising<std::length_error>("length"), ErrorKind::OUT_OF_RANGE, "length"},
    {"std::logic_error", raising<std::logic_error>("logic"), ErrorKind::LOGIC, "logic"},
    {"std::future_error", [] { throw std::future_error(std::future_errc::no_state); }, ErrorKind::LOGIC,
     nullptr},
    {"std::system_error", [] { throw std::system_error(std::make_error_code(std::errc::connection_refused)); },
     ErrorKind::SYSTEM, nullptr},
    {"std::runtime_error", raising<std::runtime_error>("runtime"), ErrorKind::RUNTIME, "runtime"},
    {"std::bad_alloc", [] { throw std::bad_alloc(); }, ErrorKind::OTHER, nullptr},
};

TEST(ErrorKind, EveryFailureHasItsStableKindAndKeepsItsText) {
  // The failure is caught as std::exception, so errorKind sees just the base reference and has to
  // find the thrown type behind it. The checks don't end the loop, so one wrong row doesn't hide
  // the others.
  for (const Case& c : kCases) {
    try {
      c.raise();
      // Reached when raise returns normally; it records the failure under the row's name and
      // throws nothing itself, so the next row still runs.
      ADD_FAILURE() << c.name << " did not throw";
    } catch (const std::exception& error) {
      EXPECT_EQ(errorKind(error), c.kind) << c.name;
      // Without this guard a null text would be compared with a real message and fail.
      if (c.text) {
        EXPECT_STREQ(error.what(), c.text) << c.name;
      }
    }
  }
}

// Throws a subclass, catches it through its base and rethrows it from the exception_ptr. All of
// this happens on one thread; the exception_ptr is the same carrier that would take the failure to
// another.
TEST(ErrorKind, ACopyCarriedAcrossThreadsKeepsTheKindOfTheTypeThrown) {
  std::exception_ptr carried;
  try {
    throw secs::hsms::SecsCommunicationsFailureException("cut");
  } catch (const secs::SecsException&) {
    // current_exception keeps the object with its thrown type although the handler names the base.
    // Copying the caught base reference instead would slice it and lose the subclass's kind.
    carried = std::current_exception();
  }
  try {
    std::rethrow_exception(carried);
  } catch (const secs::SecsException& error) {
    // The virtual answer and the free function are compared separately, so that the two can't
    // drift apart for a carried exception.
    EXPECT_EQ(error.kind(), ErrorKind::COMMUNICATIONS_FAILURE);
    EXPECT_EQ(errorKind(error), ErrorKind::COMMUNICATIONS_FAILURE);
  }
}

// Collects the name of each value from SECS to OTHER in a set, where two equal names fall together
// and make the count too small.
TEST(ErrorKind, EveryKindHasItsOwnName) {
  // The set holds views and no copies, so the text that to_string answers has to outlive the loop
  // step that asked for it.
  std::set<std::string_view> names;
  for (int k = static_cast<int>(ErrorKind::SECS); k <= static_cast<int>(ErrorKind::OTHER); ++k) {
    names.insert(to_string(static_cast<ErrorKind>(k)));
  }
  // The sum works while SECS is 0, the values have no gaps and OTHER is the last. An enumerator
  // added behind OTHER would not be visited by the loop.
  EXPECT_EQ(names.size(), static_cast<std::size_t>(ErrorKind::OTHER) + 1);
  EXPECT_EQ(to_string(ErrorKind::COMMUNICATIONS_FAILURE), "COMMUNICATIONS_FAILURE");
}

}  // namespace
}  // namespace corvane::common
