#include "engine/runtime/gem_host_beans.h"

#include <optional>
#include <utility>
#include <vector>

#include "engine/gem/id_formats.h"
#include "engine/runtime/bean_description.h"
#include "engine/runtime/corvane_gem_controller.h"
#include "engine/runtime/gem_startup_beans.h"
#include "engine/runtime/item_values.h"
#include "engine/secs/data_id_counter.h"
#include "engine/secs/secs_format.h"

namespace corvane::runtime {
namespace {

using secs::SecsFormat00;
using ListPtr = std::shared_ptr<SecsFormat00>;

std::shared_ptr<const BeanDescription> describe(std::string name, int stream, int function, bool w,
                                                BeanDirection direction, std::optional<ItemField> body,
                                                std::string responseName = {}) {
  // Filled in here and returned as const, since a bean and others may share it. responseName stays
  // empty except for primaries from the tool.
  auto d = std::make_shared<BeanDescription>();
  d->name = std::move(name);
  d->stream = stream;
  d->function = function;
  d->replyBit = w;
  d->direction = direction;
  d->body = std::move(body);
  d->responseName = std::move(responseName);
  return d;
}

MessageBeanPtr bean(std::string name, int stream, int function, bool w, BeanDirection direction,
                    std::optional<ItemField> body) {
  // The description is built in a statement of its own because it copies `name`, which the next
  // line moves away. In a single call the move could come first and leave the description
  // nameless.
  auto d = describe(name, stream, function, w, direction, std::move(body));
  return makeDescribedBean(std::move(name), std::move(d));
}

MessageBeanPtr modelBuilt(std::string name, int stream, int function, ItemField body, ModelBuiltBean::Fill fill) {
  // Beans built from the model are always outgoing and ask for a reply.
  auto d = describe(name, stream, function, true, BeanDirection::Out, std::move(body));
  return makeMessageBean<ModelBuiltBean>(std::move(name), std::move(d), std::move(fill));
}

MessageBeanPtr toolPrimary(std::string name, int stream, int function, std::optional<ItemField> body,
                           MessageBeanPtr answer, ToolPrimaryBean::Taken taken = {}) {
  // The answer's name goes into the description, so `answer` must not be null and has to be made
  // before the primary. `taken` may be left empty if nothing in the received message is to be
  // stored.
  auto d = describe(name, stream, function, false, BeanDirection::In, std::move(body), answer->getName());
  return makeMessageBean<ToolPrimaryBean>(std::move(name), std::move(d), std::move(answer), std::move(taken));
}

// Each call makes a new item, so no two beans share one. The items are starting values; a fill
// function may replace one by an item of another format, as it does with the U4 for DATAID.
secs::SecsFormatPtr text() { return std::make_shared<secs::SecsFormat20>(std::string()); }
secs::SecsFormatPtr binaryZero() { return std::make_shared<secs::SecsFormat10>(std::uint8_t{0}); }
secs::SecsFormatPtr u4() { return std::make_shared<secs::SecsFormat54>(); }
secs::SecsFormatPtr ceed(bool enable) { return std::make_shared<secs::SecsFormat11>(enable); }
ListPtr secsList(std::vector<secs::SecsFormatPtr> items = {}) { return std::make_shared<SecsFormat00>(std::move(items)); }

// The names matter beyond the layout: the handler of the tool's S1F13 reads MDLN and SOFTREV by
// them.
ItemField identity(std::string name) {
  return ItemField::list(std::move(name), {ItemField::item("MDLN", text()), ItemField::item("SOFTREV", text())});
}
ItemField emptyList(std::string name, bool key = false) { return ItemField::item(std::move(name), secsList(), key); }

std::string textOf(const ORVOMessageBean& bean, const std::string& name) {
  // Both results are dereferenced, so the bean must have an item of this name.
  return convertSecsFormat(*bean.getItem(name))->getStringValue();
}

// ---- bodies from the model ----

const std::vector<gem::GemReportVariable>& itemsOf(const std::optional<std::vector<gem::GemReportVariable>>& items) {
  // Static because it is returned by reference and has to outlive the call. When there are items,
  // the reference points into the argument.
  static const std::vector<gem::GemReportVariable> none;
  return items ? *items : none;
}

ListPtr idList(std::int32_t format, const std::vector<std::int64_t>& ids) {
  auto items = secsList();
  // Keeps the order of `ids`; no IDs give an empty list, not null.
  for (const auto id : ids) items->add(gem::idItem(format, id));
  return items;
}

secs::SecsFormatPtr freshDataId(const gem::GemHostModel& model) {
  // Every call takes a new number from the shared counter, so call it once per message and only
  // when the message will be sent.
  return gem::idItem(model.getDataIdSecsFormat(), secs::DataIdCounter::instance().next());
}

using Built = std::optional<std::string>;

// " \"{name}\" {kind} {id}", or without the name when the model lacks the id.
std::string named(const gem::GemVariable* variable, std::string_view kind, std::int64_t id) {
  std::string text = variable ? " \"" + variable->getName() + "\" " : std::string(" ");
  return text.append(kind).append(" ").append(std::to_string(id));
}

// "DATAID {n}" for the detailed descriptions, and the item it names.
std::string setFreshDataId(const gem::GemHostModel& model, ORVOMessageBean& bean) {
  auto dataId = freshDataId(model);
  std::string text = "DATAID " + std::to_string(dataId->getLongValue());
  bean.setItem("DATAID", std::move(dataId));
  return text;
}

Built fillDataIdOnly(const gem::GemHostModel& model, ORVOMessageBean& bean) {
  bean.setItem("DATAID", freshDataId(model));
  return std::string();
}

// Every report the equipment does not hold yet that has variables, with its VIDs.
Built fillReportDefinitions(const gem::GemHostModel& model, ORVOMessageBean& bean) {
  auto reports = secsList();
  std::string lines;
  for (const auto& report : itemsOf(model.rptids())) {
    if (report.isConfigured() || report.getAssociatedIDs().empty()) continue;
    reports->add(secsList({gem::idItem(model.getRptidSecsFormat(), report.getId()),
                       idList(model.getVidSecsFormat(), report.getAssociatedIDs())}));
    lines += " " + named(&report, "RPTID", report.getId()) + "\n";
    for (const auto vid : report.getAssociatedIDs()) lines += "   " + named(model.getVID(vid), "VID", vid) + "\n";
  }
  if (reports->empty()) return std::nullopt;
  const std::string dataId = setFreshDataId(model, bean);
  bean.setItem("Reports", reports);
  return "Define Reports " + dataId + "\n" + lines;
}

// Every event the equipment does not hold yet, with those of its reports that are defined (that
// have variables); an event left with none is not named. Nothing is sent when no such event
// names a report at all.
Built fillReportLinks(const gem::GemHostModel& model, ORVOMessageBean& bean) {
  bool anyReport = false;
  auto events = secsList();
  std::string lines;
  for (const auto& event : itemsOf(model.ceids())) {
    if (event.isConfigured()) continue;
    anyReport = anyReport || !event.getAssociatedIDs().empty();
    std::vector<std::int64_t> defined;
    for (const auto rptid : event.getAssociatedIDs()) {
      const auto* report = model.getRPTID(rptid);
      if (report && !report->getAssociatedIDs().empty()) defined.push_back(rptid);
    }
    if (defined.empty()) continue;
    events->add(secsList({gem::idItem(model.getCeidSecsFormat(), event.getId()),
                      idList(model.getRptidSecsFormat(), defined)}));
    lines += " " + named(&event, "CEID", event.getId()) + "\n";
    for (const auto rptid : defined) lines += "   " + named(model.getRPTID(rptid), "RPTID", rptid) + "\n";
  }
  if (!anyReport) return std::nullopt;
  const std::string dataId = setFreshDataId(model, bean);
  bean.setItem("Events", events);
  return "Link Event Reports " + dataId + "\n" + lines;
}

// Every event the equipment does not hold yet, with no reports.
Built fillReportUnlinks(const gem::GemHostModel& model, ORVOMessageBean& bean) {
  auto events = secsList();
  std::string lines;
  for (const auto& event : itemsOf(model.ceids())) {
    if (event.isConfigured()) continue;
    events->add(secsList({gem::idItem(model.getCeidSecsFormat(), event.getId()), secsList()}));
    lines += " " + named(&event, "CEID", event.getId()) + "\n";
  }
  const std::string dataId = setFreshDataId(model, bean);
  bean.setItem("Events", events);
  return "Unlink Event Reports " + dataId + "\n" + lines;
}

// Every event of the model, also those the equipment already holds.
Built fillEventIds(const gem::GemHostModel& model, ORVOMessageBean& bean) {
  std::vector<std::int64_t> ceids;
  std::string lines;
  for (const auto& event : itemsOf(model.ceids())) {
    ceids.push_back(event.getId());
    lines += " " + named(&event, "CEID", event.getId()) + "\n";
  }
  bean.setItem("CEIDs", idList(model.getCeidSecsFormat(), ceids));
  return "Enable Events\n" + lines;
}

ItemField reportDefinitions(std::vector<ItemField> reports) {
  // The reports are given as named fields, so a caller can set RPTID and VIDs of a single report
  // by name.
  return ItemField::list("S2F33", {ItemField::item("DATAID", u4()), ItemField::list("Reports", std::move(reports))});
}

ItemField eventLinks() {
  // Shared by linking and unlinking. Events is one item, which the fill functions replace as a
  // whole.
  return ItemField::list("S2F35", {ItemField::item("DATAID", u4()), ItemField::item("Events", secsList())});
}

ItemField eventEnable(bool enable) {
  // CEIDs starts empty, which in S2F37 stands for all events; only EnableEvents has it filled from
  // the model.
  return ItemField::list("S2F37", {ItemField::item("CEED", ceed(enable)), emptyList("CEIDs")});
}

}  // namespace

GemHostBeans GemHostBeans::make() {
  using enum BeanDirection;
  // The order of the assignments counts where a primary from the tool is made: its answer bean
  // must already exist, as its name is read and its pointer is passed on.
  GemHostBeans beans;
  // Keyed on its empty list, so the equipment's own S1F13, which names the equipment, is left to
  // the bean that answers it.
  beans.establishCommunications = bean("EstablishCommunications", 1, 13, true, Out, emptyList("S1F13", true));
  beans.establishCommunicationsResponse =
      bean("EstablishCommunicationsResponse", 1, 14, false, In,
           ItemField::list("S1F14", {ItemField::item("COMMACK", binaryZero()), identity("MDLNSOFTREV")}));
  // Differs from the S1F14 expected from the tool: the host names no model or software revision
  // and sends an empty list instead.
  beans.establishCommunicationsResponseToTool =
      bean("EstablishCommunicationsResponseToTool", 1, 14, false, Out,
           ItemField::list("S1F14", {ItemField::item("COMMACK", binaryZero()), emptyList("MDLNSOFTREV")}));
  beans.establishCommunicationsFromTool = toolPrimary(
      "EstablishCommunicationsFromTool", 1, 13, identity("S1F13"), beans.establishCommunicationsResponseToTool,
      [](CorvaneGEMController& controller, const ORVOMessageBean& received) {
        // Keeps what the equipment says about itself in the controller when its S1F13 is taken.
        controller.setMDLN(textOf(received, "MDLN"));
        controller.setSoftRev(textOf(received, "SOFTREV"));
      });
  beans.areYouThereResponseFromHost = bean("AreYouThereResponseFromHost", 1, 2, false, Out, emptyList("S1F2"));
  beans.areYouThereFromTool =
      toolPrimary("AreYouThereFromTool", 1, 1, std::nullopt, beans.areYouThereResponseFromHost);
  beans.requestOnline = bean("RequestOnline", 1, 17, true, Out, std::nullopt);
  beans.onlineAck = bean("OnlineAck", 1, 18, false, In, ItemField::item("ONLACK", binaryZero()));
  // The empty list in S2F43 switches spooling off for all streams and functions.
  beans.disableSpooling = bean("DisableSpooling", 2, 43, true, Out, emptyList("S2F43"));
  beans.spoolDataRequest = bean("SpoolDataRequest", 6, 23, true, Out,
                                ItemField::item("RSDC", std::make_shared<secs::SecsFormat51>(std::uint8_t{0})));
  // A function and not a shared field, so each alarm bean gets its own ALED and ALID items.
  const auto alarmEnable = [](std::uint8_t aled) {
    return ItemField::list("S5F3", {ItemField::item("ALED", std::make_shared<secs::SecsFormat10>(aled)),
                                    ItemField::item("ALID", u4())});
  };
  beans.enableAlarm = bean("EnableAlarm", 5, 3, true, Out, alarmEnable(kAlarmOn));
  // Same message and starting body as EnableAlarm, under another name; nothing here fills in the
  // ALID of either.
  beans.enableAllAlarms = bean("EnableAllAlarms", 5, 3, true, Out, alarmEnable(kAlarmOn));
  beans.alarmEnableAck = bean("AlarmEnableAck", 5, 4, false, In, ItemField::item("ACKC5", binaryZero()));
  beans.areYouThereFromHost = bean("AreYouThereFromHost", 1, 1, true, Out, std::nullopt);
  beans.areYouThereResponseFromTool = bean("AreYouThereResponseFromTool", 1, 2, false, In, identity("S1F2"));

  // Needs no fill function, as the empty CEIDs list already covers every event.
  beans.disableEvents = bean("DisableEvents", 2, 37, true, Out, eventEnable(false));
  beans.deleteReports = modelBuilt("DeleteReports", 2, 33, reportDefinitions({}), fillDataIdOnly);
  // The body has one report as a pattern; the fill function sets only DATAID, so RPTID has to be
  // set before sending and VIDs stays empty to mean deletion.
  beans.deleteReport = modelBuilt(
      "DeleteReport", 2, 33,
      reportDefinitions({ItemField::list("Report", {ItemField::item("RPTID", u4()), emptyList("VIDs")})}),
      fillDataIdOnly);
  // Here Reports is a single item and not a list of fields, because fillReportDefinitions replaces
  // it with a list whose length depends on the model.
  beans.createReports = modelBuilt(
      "CreateReports", 2, 33,
      ItemField::list("S2F33", {ItemField::item("DATAID", u4()), ItemField::item("Reports", secsList())}),
      fillReportDefinitions);
  beans.createReportsResponse = bean("CreateReportsResponse", 2, 34, false, In, ItemField::item("DRACK", binaryZero()));
  beans.linkReports = modelBuilt("LinkReports", 2, 35, eventLinks(), fillReportLinks);
  beans.unlinkReports = modelBuilt("UnlinkReports", 2, 35, eventLinks(), fillReportUnlinks);
  beans.linkReportsResponse = bean("LinkReportsResponse", 2, 36, false, In, ItemField::item("LRACK", binaryZero()));
  // Names each event of the model, whereas EnableAllEvents leaves the list empty and so doesn't
  // depend on the model.
  beans.enableEvents = modelBuilt("EnableEvents", 2, 37, eventEnable(true), fillEventIds);
  beans.enableAllEvents = bean("EnableAllEvents", 2, 37, true, Out, eventEnable(true));
  beans.enableEventsResponse = bean("EnableEventsResponse", 2, 38, false, In, ItemField::item("ERACK", binaryZero()));
  return beans;
}

CorvaneController::BeanList GemHostBeans::list() const {
  // Holds every bean that make() creates; a new one has to be added here as well to be part of the
  // list.
  return {establishCommunications, establishCommunicationsResponse, establishCommunicationsFromTool,
          establishCommunicationsResponseToTool, areYouThereFromTool, areYouThereResponseFromTool,
          areYouThereFromHost, areYouThereResponseFromHost, requestOnline, onlineAck, disableSpooling,
          spoolDataRequest, enableAlarm, enableAllAlarms, alarmEnableAck, disableEvents, deleteReports,
          deleteReport, createReports, createReportsResponse, linkReports, unlinkReports, linkReportsResponse,
          enableEvents, enableAllEvents, enableEventsResponse};
}

CorvaneController::BeanList GemHostBeans::autoResponses() const {
  // These are the two beans made by toolPrimary, the only ones that carry an answer.
  return {establishCommunicationsFromTool, areYouThereFromTool};
}

}  // namespace corvane::runtime
