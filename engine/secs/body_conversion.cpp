/*
 * Walks the received body and the expected structure in step, from the root down, and builds a new
 * tree on the way. A list node recurses into each received member, while any other node ends the
 * recursion in a named data item or the received item itself. The first misfit throws, so no
 * partly converted tree reaches the caller.
 */
#include "engine/secs/body_conversion.h"

#include "engine/secs/secs_data_structure.h"

namespace corvane::secs {
namespace {

class Converter {
 public:
  explicit Converter(const std::function<std::string()>& messageText) : messageText_(messageText) {}

  SecsFormatPtr convert(const SecsFormatPtr& item, const BodyStructure& node) {
    if (!node.isList()) return dataItem(item, node);
    if (item->formatCode() != FormatCode::List) {
      throw SecsException(
          "DataFormat Exception: The structure is looking for a list and we received a single "
          "value.");
    }
    // The cast needs the bare SecsFormat00, so data-item wrappers, nested ones too, are taken off
    // first.
    return list(static_cast<const SecsFormat00&>(*unwrapped(item)), node);
  }

 private:
  static SecsFormatPtr unwrapped(SecsFormatPtr item) {
    while (item->isDataItem()) item = static_cast<const SecsDataStructure&>(*item).theData();
    return item;
  }

  static SecsFormatPtr dataItem(const SecsFormatPtr& item, const BodyStructure& node) {
    // "*" passes the received pointer through, so the new tree shares this item with the received
    // one.
    if (node.dataItemName().empty()) return item;
    try {
      return SecsDataStructure::fromItem(node.dataItemName(), item);
    } catch (const SecsException& e) {
      throw SecsException(
          std::string("DataFormat Exception: Could not convert SecsFormat to the correct "
                      "SecsDataStructure:\nSecsFormat Reported:") +
          e.what());
    }
  }

  SecsFormatPtr list(const SecsFormat00& received, const BodyStructure& node) {
    const std::vector<SecsFormatPtr> members = received.elements();
    const auto& described = node.members();
    auto result = std::make_shared<SecsFormat00>(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
      // Only a surplus is refused: for L(MDLN, SOFTREV) a third member throws, while one member or
      // none passes and gives a shorter list.
      if (!node.repeats() && i >= described.size()) {
        throw SecsException(
            "DataFormat Exception: we received to more objects than the structure allows at " +
            received.toString(0) + " for message " + messageText_());
      }
      const BodyStructure& member = node.repeats() ? described.front() : described[i];
      if (member.isList() && members[i]->formatCode() != FormatCode::List) {
        throw SecsException(
            "DataFormat Exception: we were expecting a SecsFormat00 and received a dataFormat");
      }
      result->add(convert(members[i], member));
    }
    return result;
  }

  // A reference, so the callable must outlive the converter; it is called only when a list has too
  // many members.
  const std::function<std::string()>& messageText_;
};

}  // namespace

SecsFormatPtr convertBody(const SecsFormatPtr& body, const BodyStructure& structure,
                          const std::function<std::string()>& messageText) {
  return Converter(messageText).convert(body, structure);
}

}  // namespace corvane::secs
