/*
 * Answers S2F41 from a fixed table. answer() has remoteCommandOf() check the body's shape and
 * extract the command, then hcackFor() look up its code, and sends an S2F42 with that code and an
 * empty parameter list. A body that does not fit gets S9F7 instead.
 */
#include "tools/equipment/remote_commands.h"

#include "engine/secs/secs_exception.h"
#include "engine/secs/secs_format.h"
#include "engine/secs/secs_session.h"

namespace corvane::equipment {
namespace {

// The elements of a list item, absent for any other item.
std::optional<std::vector<secs::SecsFormatPtr>> elementsOf(const secs::SecsFormatPtr& item) {
  const auto* list = dynamic_cast<const secs::SecsFormat00*>(item.get());
  if (!list) return std::nullopt;
  return list->elements();
}

}  // namespace

std::optional<std::string> remoteCommandOf(const secs::SecsFormatPtr& body) {
  const auto parts = elementsOf(body);
  // The command itself must not be a list, while its parameters must be one, possibly empty: START
  // with an empty list is accepted, START with a one-element parameter is not.
  if (!parts || parts->size() != 2 || elementsOf((*parts)[0])) return std::nullopt;
  const auto parameters = elementsOf((*parts)[1]);
  if (!parameters) return std::nullopt;
  for (const auto& parameter : *parameters) {
    const auto pair = elementsOf(parameter);
    if (!pair || pair->size() != 2) return std::nullopt;
  }
  return (*parts)[0]->getStringValue();
}

RemoteCommandHandler::RemoteCommandHandler(std::map<std::string, std::uint8_t> table, EquipmentLog& log)
    : table_(table.begin(), table.end()), log_(log) {
  operations_.on(2, 41, [this](const secs::SecsMsgPtr& request) { return answer(request); });
}

std::uint8_t RemoteCommandHandler::hcackFor(std::string_view command) const {
  const auto found = table_.find(command);
  return found == table_.end() ? kNoSuchCommand : found->second;
}

bool RemoteCommandHandler::answer(const secs::SecsMsgPtr& request) {
  const auto session = request->getSession();
  // Without a session there is nowhere to send an answer, so nothing is looked up or logged.
  if (!session) return false;
  std::optional<std::string> command;
  try {
    command = remoteCommandOf(request->getDataFormats());
  } catch (const secs::SecsException&) {
    // An unreadable body is a wrong structure too.
  }
  if (!command) {
    log_.line("command", "S2F41 with a body of the wrong structure: answered S9F7");
    session->send(secs::SecsMsg::makeS9(7, *request));
    return true;
  }
  const std::uint8_t hcack = hcackFor(*command);
  log_.line("command", "remote command \"" + *command + "\" answered HCACK " + std::to_string(hcack));
  // A host that wants no reply still has its command logged, but gets no S2F42. The S9F7 above
  // goes out whether or not a reply was asked for.
  if (!request->getReplyBit()) return true;
  std::vector<secs::SecsFormatPtr> reply{std::make_shared<secs::SecsFormat10>(hcack),
                                         std::make_shared<secs::SecsFormat00>()};
  auto answer = secs::SecsMsg::make(2, 42, std::make_shared<secs::SecsFormat00>(std::move(reply)));
  answer->setPrimaryMessage(request);
  answer->setReplyBit(false);
  session->send(answer);
  return true;
}

}  // namespace corvane::equipment
