/*
 * Builds the inquiry from a message's type, encoded body and session. The type picks the inquiry,
 * the encoded size becomes its length member, and bodyMember finds the identifying item by its
 * place in the described structure. Nothing is sent here.
 */
#include "engine/secs/multi_block_inquiry.h"

#include "engine/secs/secs_data_structure.h"

namespace corvane::secs {
namespace {

// The body member at the position where the structure names `name`, as that data item.
SecsDataStructurePtr bodyMember(SecsMsg& message, std::string_view name) {
  const BodyStructure* structure = message.getStructure();
  const SecsFormatPtr body = message.getData();
  // A name stands for one position only in a list that does not repeat; otherwise there is nothing
  // to look up.
  if (!structure || !structure->isList() || structure->repeats() || !body ||
      body->formatCode() != FormatCode::List) {
    return nullptr;
  }
  // A data item holding a list also reports the List code but is no SecsFormat00, so the cast
  // below would be undefined behaviour for it.
  if (body->isDataItem()) return nullptr;
  const std::vector<SecsFormatPtr> members = static_cast<const SecsFormat00&>(*body).elements();
  const auto& described = structure->members();
  // The body may be shorter than its description; a name beyond its end counts as absent.
  for (std::size_t i = 0; i < described.size() && i < members.size(); ++i) {
    if (described[i].dataItemName() == name) {
      try {
        return SecsDataStructure::fromItem(name, members[i]);
      } catch (const SecsException&) {
        // An item that the table refuses also counts as absent, so the caller falls back to its
        // substitute instead of failing.
        return nullptr;
      }
    }
  }
  return nullptr;
}

}  // namespace

SecsMsgPtr multiBlockInquiryFor(SecsMsg& message) {
  const MessageType* type = message.type();
  if (type == nullptr || type->inquiry == MultiBlockInquiry::None) return nullptr;
  // The whole body is encoded just to measure it: 5000 bytes give a length member of 5000.
  const auto length = static_cast<std::int32_t>(message.getFormattedBytes().size());
  const auto session = message.getSession();

  switch (type->inquiry) {
    case MultiBlockInquiry::S2F39:
    case MultiBlockInquiry::S6F5: {
      SecsFormatPtr dataId = bodyMember(message, "DATAID");
      // This takes the next number from the shared counter. It goes into the inquiry only; the
      // message body is not changed.
      if (!dataId) dataId = SecsDataStructure::make("DATAID");
      const bool stream2 = type->inquiry == MultiBlockInquiry::S2F39;
      return SecsMsg::make(stream2 ? "S2F39" : "S6F5",
                           std::make_shared<SecsFormat00>(std::vector<SecsFormatPtr>{
                               dataId, SecsDataStructure::make("DATALENGTH", length)}),
                           session);
    }
    case MultiBlockInquiry::S7F1: {
      SecsFormatPtr ppid = bodyMember(message, "PPID");
      // PPID has no value of its own to start from, so the text must be given, even if empty.
      if (!ppid) ppid = SecsDataStructure::make("PPID", "");
      return SecsMsg::make("S7F1",
                           std::make_shared<SecsFormat00>(std::vector<SecsFormatPtr>{
                               ppid, SecsDataStructure::make("LENGTH", length)}),
                           session);
    }
    case MultiBlockInquiry::S2F1:
      return SecsMsg::make("S2F1",
                           std::make_shared<SecsFormat00>(std::vector<SecsFormatPtr>{
                               SecsDataStructure::make("SPID", ""),
                               SecsDataStructure::make("LENGTH", length)}),
                           session);
    case MultiBlockInquiry::None:
      break;
  }
  return nullptr;
}

}  // namespace corvane::secs
