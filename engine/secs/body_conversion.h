// Converts a body read as plain items into a message structure: every position the structure
// names becomes that data item, lists are rebuilt member by member. The received tree is left
// as it was. Stateless; any thread.
#pragma once

#include <functional>
#include <string>

#include "engine/secs/body_structure.h"
#include "engine/secs/secs_format.h"

namespace corvane::secs {

// Throws SecsException with the "DataFormat Exception: ..." text of the first misfit;
// `messageText` names the message in the text about a list with too many members.
SecsFormatPtr convertBody(const SecsFormatPtr& body, const BodyStructure& structure,
                          const std::function<std::string()>& messageText);

}  // namespace corvane::secs
