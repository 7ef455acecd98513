/*
 * Finds out how a received command differs from the expected one and encodes the differences as a
 * reply. The command name is compared first, by position; only when it is equal are the parameter
 * names compared, in both directions. A null body or one that is not a list reads as empty and so
 * ends as an unknown command.
 */
#include "engine/runtime/host_command_check.h"

#include "engine/secs/secs_format.h"

namespace corvane::runtime {

namespace {

std::vector<secs::SecsFormatPtr> elementsOf(const secs::SecsFormatPtr& item) {
  if (!item || item->formatCode() != secs::FormatCode::List) return {};
  return static_cast<const secs::SecsFormat00&>(*item).elements();
}

// The first item of every L(CPNAME, value) pair; entries of another shape name nothing.
std::vector<secs::SecsFormatPtr> parameterNames(const secs::SecsFormatPtr& parameters) {
  std::vector<secs::SecsFormatPtr> names;
  for (const auto& pair : elementsOf(parameters)) {
    const auto members = elementsOf(pair);
    if (!members.empty()) names.push_back(members.front());
  }
  return names;
}

bool contains(const std::vector<secs::SecsFormatPtr>& names, const secs::SecsFormat& name) {
  for (const auto& each : names) {
    if (each->equals(name)) return true;
  }
  return false;
}

}  // namespace

HostCommandVerdict checkHostCommand(int function, const secs::SecsFormat& expected,
                                    const secs::SecsFormatPtr& received) {
  // S2F41 is L(RCMD, L(parameters)); S2F49 is L(DATAID, OBJSPEC, RCMD, L(parameters)).
  const std::size_t command = function == 49 ? 2 : 0;
  // `expected` must be a list, since it is cast without a look at its format; `received` may be
  // anything.
  const auto want = static_cast<const secs::SecsFormat00&>(expected).elements();
  const auto got = elementsOf(received);
  HostCommandVerdict verdict;
  // The size tests come first because they guard the indexing: for function 49 the command is at
  // index 2, so a body of two items stops here.
  if (want.size() <= command || got.size() <= command || !got[command]->equals(*want[command])) {
    verdict.hcack = HostCommandVerdict::COMMAND_DOES_NOT_EXIST;
    return verdict;
  }
  // Set before the names are compared, so a command that differs only in a parameter's value still
  // gets HCACK 3, with no errors listed.
  verdict.hcack = HostCommandVerdict::PARAMETER_INVALID;
  const auto expectedNames = parameterNames(want.size() > command + 1 ? want[command + 1] : nullptr);
  const auto receivedNames = parameterNames(got.size() > command + 1 ? got[command + 1] : nullptr);
  // With A and B expected and B and C received, this loop lists C with code 1 and the next lists A
  // with code 4. An unexpected name received twice is listed twice.
  for (const auto& name : receivedNames) {
    if (!contains(expectedNames, *name)) verdict.errors.emplace_back(name, HostCommandVerdict::NAME_NOT_EXPECTED);
  }
  for (const auto& name : expectedNames) {
    if (!contains(receivedNames, *name)) verdict.errors.emplace_back(name, HostCommandVerdict::NAME_MISSING);
  }
  return verdict;
}

secs::SecsMsgPtr buildHostCommandReply(const HostCommandVerdict& verdict, const secs::SecsMsgPtr& primary) {
  const bool enhanced = primary->getFunction() == 49;
  auto pairs = std::make_shared<secs::SecsFormat00>();
  for (const auto& [name, code] : verdict.errors) {
    // CEPACK of the enhanced form is an unsigned byte, CPACK a binary one.
    secs::SecsFormatPtr ack;
    if (enhanced) {
      ack = std::make_shared<secs::SecsFormat51>(code);
    } else {
      ack = std::make_shared<secs::SecsFormat10>(code);
    }
    // The name is cloned so that the reply does not share an item with the body it came from.
    pairs->add(std::make_shared<secs::SecsFormat00>(std::vector<secs::SecsFormatPtr>{name->clone(), ack}));
  }
  auto body = std::make_shared<secs::SecsFormat00>(std::vector<secs::SecsFormatPtr>{
      std::make_shared<secs::SecsFormat10>(static_cast<std::uint8_t>(verdict.hcack)), pairs});
  auto reply = secs::SecsMsg::make(primary->getStream(), primary->getFunction() + 1, body);
  reply->setPrimaryMessage(primary);
  reply->setReplyBit(false);
  return reply;
}

}  // namespace corvane::runtime
