/*
 * Turns a compact table of messages into shared bean descriptions and builds beans from them on
 * request. Small helpers make the typed SECS items and fields, makeTable lists the rows, and
 * toProjectBean converts each row into a description. projectBeans keeps the finished table, and
 * makeProjectBean picks the bean kind from a row's direction. Project registration walks the table
 * and calls makeProjectBean whenever a bean is asked for by class name.
 */
#include "deploy/GEMHost/project_beans.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "deploy/GEMHost/generated_bean.h"
#include "engine/runtime/gem_host_beans.h"
#include "engine/secs/secs_format.h"

namespace corvane::deploy::GEMHost {
namespace {

using runtime::BeanDirection;
using runtime::ItemField;

// The digits in the SecsFormat names are SECS-II octal format codes: 54 is a four-byte unsigned
// integer, 44 a four-byte float, 10 binary, 20 ASCII and 00 a list.
secs::SecsFormatPtr u4(std::uint32_t value) { return std::make_shared<secs::SecsFormat54>(value); }
// The item keeps its U4 type but holds no value, which is not the same as a U4 of 0: in S5F3 a
// zero-length ALID addresses all alarms.
secs::SecsFormatPtr zeroLengthU4() {
  auto item = std::make_shared<secs::SecsFormat54>();
  item->setLength(0);
  return item;
}
secs::SecsFormatPtr f4(float value) { return std::make_shared<secs::SecsFormat44>(value); }
secs::SecsFormatPtr binary(std::uint8_t value) { return std::make_shared<secs::SecsFormat10>(value); }
secs::SecsFormatPtr ascii(std::string text) { return std::make_shared<secs::SecsFormat20>(std::move(text)); }

// A published item; `key` items must match for a received message to be the bean's.
ItemField item(std::string name, secs::SecsFormatPtr value, bool key = false) {
  return ItemField::item(std::move(name), std::move(value), key);
}
// An item the bean carries but neither publishes nor offers as an in-port.
ItemField unpublished(std::string name, secs::SecsFormatPtr value, bool key = false) {
  auto field = ItemField::item(std::move(name), std::move(value), key);
  field.published = false;
  return field;
}
// A list taken whole, whatever it holds.
ItemField wholeList(std::string name, bool published) {
  auto field = ItemField::item(std::move(name), std::make_shared<secs::SecsFormat00>());
  field.published = published;
  return field;
}

// Rows are filled by position, so stream and function, two adjacent integers, can be swapped
// without a compile error. Class and container names are separate because some differ, as
// Enable_All_Alarms and "Enable All Alarms" do. An absent body stands for a message without one.
struct Row {
  const char* className;
  const char* containerName;
  BeanDirection direction;
  int stream;
  int function;
  bool replyBit;
  std::optional<ItemField> body;
  const char* zeroLengthItem = "";
};

// The row comes by value so that its body can be moved out. The description is filled in before it
// is handed over as a pointer to const, so beans made from one row can share it.
ProjectBean toProjectBean(Row row) {
  auto description = std::make_shared<runtime::BeanDescription>();
  description->name = row.className;
  description->stream = row.stream;
  description->function = row.function;
  description->replyBit = row.replyBit;
  description->direction = row.direction;
  description->body = std::move(row.body);
  return {row.className, row.containerName, std::move(description), row.zeroLengthItem};
}

std::vector<ProjectBean> makeTable() {
  using enum BeanDirection;
  // The reply bit.
  constexpr bool W = true;
  constexpr bool noW = false;
  std::vector<Row> rows;
  rows.push_back({"CEDIListReply", "CEDIListReply", In, 2, 24, noW, wholeList("CEIDList", true)});
  rows.push_back({"CEIDList", "CEIDList", Out, 1, 23, W, wholeList("CEIDList", false)});
  rows.push_back({"ECIDChangeACK", "ECIDChangeACK", In, 2, 16, noW, item("EAC", binary(0))});
  rows.push_back({"ECIDRequest", "ECIDRequest", Out, 2, 13, W,
                  ItemField::list("ECIDList", {item("ECID", u4(2000), true)})});
  // The nesting follows the wire: an outer list of changes, each a list of id and value, here the
  // single pair 2000 and 175.0.
  rows.push_back({"ECIDValueChange", "ECIDValueChange", Out, 2, 15, W,
                  ItemField::list("unnamed5", {ItemField::list("unnamed7", {item("ECID", u4(2000)),
                                                                             item("ECIDValue", f4(175.0F))})})});
  rows.push_back({"ECIDValueResponse", "ECIDValueResponse", In, 2, 14, noW, wholeList("CEIDValueList", false)});
  // ALED bit 8 enables; 0x01 would read as "disable" on the equipment.
  rows.push_back({"Enable_All_Alarms", "Enable All Alarms", Out, 5, 3, W,
                  ItemField::list("unnamed1", {item("aled", binary(runtime::kAlarmOn)), item("ALID", zeroLengthU4())}),
                  "ALID"});
  rows.push_back({"EventReportRequest", "EventReportRequest", Out, 6, 15, noW, item("CEID", u4(7501))});
  // The command stays PP-SELECT as far as topics go: being unpublished, it has no in-port to
  // change it through.
  rows.push_back({"HostCommand", "HostCommand", Out, 2, 41, W,
                  ItemField::list("HostCommandtParams", {unpublished("Command", ascii("PP-SELECT"), true),
                                                         wholeList("CommandParams", false)})});
  rows.push_back({"IndividualReportData", "IndividualReportData", In, 6, 20, noW, wholeList("PrimaryList", false)});
  rows.push_back({"OfflineAck", "OfflineAck", In, 1, 16, noW, item("OFLACK", binary(0))});
  rows.push_back({"OnLineAck", "OnLineAck", In, 1, 18, noW, item("ONLACK", binary(0))});
  rows.push_back({"Request_OffLine", "Request OffLine", Out, 1, 15, W, std::nullopt});
  rows.push_back({"Request_OnLine", "Request OnLine", Out, 1, 17, W, std::nullopt});
  // A received S6F16 is this bean's only if its CEID is 7502; DataId is not a key, so it need not
  // be 0.
  rows.push_back({"RequestedEventMessage", "RequestedEventMessage", In, 6, 16, noW,
                  ItemField::list("PrimaryList", {item("DataId", u4(0)), item("CEID", u4(7502), true),
                                                  wholeList("ReportData", false)})});
  rows.push_back({"RequestIndividualReport", "RequestIndividualReport", Out, 6, 19, W, item("RPTID", u4(100))});
  rows.push_back({"RequestSVIDList", "RequestSVIDList", Out, 1, 11, W, wholeList("SVIDsList", false)});
  rows.push_back({"SVIDRequest", "SVIDRequest", Out, 1, 3, W,
                  ItemField::list("unnamed1", {item("SVID", u4(1510), true)})});
  std::vector<ProjectBean> table;
  for (auto& row : rows) table.push_back(toProjectBean(std::move(row)));
  return table;
}

}  // namespace

// The first call builds the table, and the language makes that initialisation thread-safe.
// Registration's factories hold references to these rows, so the table must stay in place:
// returning a copy would leave them dangling.
const std::vector<ProjectBean>& projectBeans() {
  static const std::vector<ProjectBean> table = makeTable();
  return table;
}

runtime::MessageBeanPtr makeProjectBean(const ProjectBean& row) {
  switch (row.description->direction) {
    case BeanDirection::In:
      return runtime::makeMessageBean<GeneratedBean<runtime::ORVOInMessageBean>>(row.containerName, row.description,
                                                                                 row.zeroLengthItem);
    case BeanDirection::Out:
      return runtime::makeMessageBean<GeneratedBean<runtime::ORVOOutMessageBean>>(row.containerName, row.description,
                                                                                  row.zeroLengthItem);
    // InOut leaves the switch for the return below, so every path yields a bean.
    case BeanDirection::InOut:
      break;
  }
  return runtime::makeMessageBean<GeneratedBean<runtime::ORVOInOutMessageBean>>(row.containerName, row.description,
                                                                                row.zeroLengthItem);
}

}  // namespace corvane::deploy::GEMHost
