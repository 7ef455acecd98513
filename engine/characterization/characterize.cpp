/*
 * Builds a host model of the equipment by asking it for its variables, alarms, events and reports,
 * in that order, and hands the model over only after checking it as a whole. Each phase adds to
 * one shared model that later phases read, and id formats learned from replies are used to build
 * later requests. An unanswered or refused request does not stop the run, which goes on with what
 * it has, while a CharacterizationError ends it and the partial model is dropped.
 */
#include "engine/characterization/characterize.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <log4cxx/logger.h>

#include "engine/characterization/characterization_requests.h"
#include "engine/common/log_categories.h"
#include "engine/common/scope_exit.h"
#include "engine/embedding/engine_properties.h"
#include "engine/gem/gem_model_json.h"
#include "engine/gem/id_formats.h"
#include "engine/secs/secs_format.h"

namespace corvane::characterization {
namespace {

using secs::SecsFormatPtr;
using secs::TransactionStatus;

log4cxx::LoggerPtr logger(std::string_view category) { return log4cxx::Logger::getLogger(std::string(category)); }
log4cxx::LoggerPtr gemLog() { return logger(logcat::kGemController); }
log4cxx::LoggerPtr popupLog() { return logger(logcat::kCharacterizePopup); }
log4cxx::LoggerPtr svidLog() { return logger(logcat::kSvidListResponse); }
log4cxx::LoggerPtr ceidRequestLog() { return logger(logcat::kCeidListRequest); }
log4cxx::LoggerPtr ceidResponseLog() { return logger(logcat::kCeidListResponse); }

// The value type of a variable whose value has not been seen; the model reads it as ASCII.
constexpr std::int32_t kValueTypeUnseen = 99;
// Used in two places: in a received ALCD the bit says that the alarm is set, and as a sent ALED it
// asks for the alarm to be enabled.
constexpr std::uint8_t kAlarmSetBit = 0x80;

SecsFormatPtr list(std::vector<SecsFormatPtr> items = {}) { return std::make_shared<secs::SecsFormat00>(std::move(items)); }

int formatOf(const SecsFormatPtr& item) { return secs::formatNumber(item->formatCode()); }

std::string statusText(TransactionStatus status) { return std::string(secs::to_string(status)); }

// Only the first character after leading white space counts, in either case: " Yes" and "1" give
// true, "off" and "0" give false. An unset or blank property gives false; for a blank one
// find_first_not_of answers npos, and erase then removes the whole text.
bool defaultConfigured() {
  auto text = embedding::EngineProperties::global().get("corvane.defaultconfigured").value_or("");
  text.erase(0, text.find_first_not_of(" \t\r\n"));
  if (text.empty()) return false;
  const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(text.front())));
  return first == 't' || first == 'y' || first == '1';
}

void failed(const std::string& text) {
  LOG4CXX_ERROR(gemLog(), text);
  LOG4CXX_ERROR(popupLog(), text);
}

class Procedure {
 public:
  explicit Procedure(runtime::CorvaneGEMController& controller) : controller_(controller), requester_(controller) {}

  Characterized run() {
    // The order matters: requestCEIDs may need the "EventsEnabled" variable, and requestReports
    // needs the events to ask about and the variables to filter by.
    step([this] { requestVIDs(); });
    step([this] { requestALIDs(); });
    step([this] { requestCEIDs(); });
    step([this] { requestReports(); });
    checkWhole();
    return {std::move(model_), requester_.roundTrips()};
  }

 private:
  template <class Step>
  void step(Step body) {
    controller_.setCharacterizationInProgress(true);
    // The flag is cleared at the end of the scope, so a step that throws does not leave the
    // controller marked as being characterized.
    const common::ScopeExit clear([this] { controller_.setCharacterizationInProgress(false); });
    body();
  }

  // ---- variables ----

  void requestVIDs() {
    variables({"SVIDListRequest", 1, 11, 3, 2, "status variable list (S1F12)", "Failed to Retrieve SVIDs from the tool"});
    variables({"DVIDListRequest", 1, 21, 3, 3, "data variable list (S1F22)", "Failed to Retrieve DVIDs from the tool"});
    variables({"ECIDListRequest", 2, 29, 6, 1, "constant list (S2F30)", "Failed to Retrieve ECIDs from the tool"});
  }

  // One row of the table in requestVIDs. `width` is the member count each listed element must
  // have; `vidType` is stored in the model, and the value 1 also selects the treatment for
  // constants.
  struct VariableList {
    const char* bean;
    int stream;
    int function;
    std::size_t width;
    std::int32_t vidType;
    const char* reply;
    const char* failure;
  };

  void variables(const VariableList& kind) {
    const Reply reply = requester_.request(kind.bean, kind.stream, kind.function, list());
    // A list that is not answered is skipped so that the remaining ones are still tried, but a
    // good reply whose body is no list throws out of listedVariables.
    if (!reply.good()) {
      failed(std::string(kind.failure) + " (" + statusText(reply.status) + ")");
      return;
    }
    const bool constants = kind.vidType == 1;
    for (const auto& listed : listedVariables(reply.body, kind.width, kind.reply)) {
      // Constants travel with ECIDs, which need not share the format of the variables' ids.
      if (!constants) model_.setVidSecsFormat(formatOf(listed.id));
      // An id that an earlier list named keeps the kind that list gave it.
      if (model_.getVID(listed.idValue)) continue;
      model_.addVID(listed.name, listed.idValue, kind.vidType, kValueTypeUnseen);
      // Must come after addVID, because learnValueType looks the variable up again and relies on
      // finding it.
      learnValueType(listed, constants);
    }
  }

  // Costs one more round trip for each new variable. The id goes out as the very item the
  // equipment listed, and since one id is asked for, singleValue expects a list of one value.
  void learnValueType(const ListedVariable& listed, bool constant) {
    const Reply reply = constant ? requester_.request("ECIDListRequest", 2, 13, list({listed.id}))
                                 : requester_.request("SVIDListRequest", 1, 3, list({listed.id}));
    // No reply or an error reply leaves the type unseen, as the equipment gave no value.
    if (!reply.good()) return;
    const auto value = singleValue(reply.body);
    if (!value) {
      LOG4CXX_ERROR(svidLog(), "Failed to determine value type for " << listed.idValue << " \"" << listed.name << "\"");
      return;
    }
    auto* variable = model_.getVID(listed.idValue);
    variable->setValueType(formatOf(value));
    variable->setCurrentValue(value);
  }

  // ---- alarms ----

  // Alarms are listed with S5F5, which changes nothing on the equipment; only where it is refused
  // are they found by enabling all, and the enable states are put back afterwards.
  void requestALIDs() {
    const Reply all = requester_.request("ALIDListRequest", 5, 5, list());
    if (all.good()) {
      const auto alarms = listedAlarms(all.body, "alarm list (S5F6)");
      const auto enabled = enabledAlarms();
      // When the equipment does not tell which alarms are enabled, each one is recorded as
      // enabled.
      for (const auto& alarm : alarms) addAlarm(alarm, !enabled || enabled->contains(alarm.idValue));
      return;
    }
    LOG4CXX_INFO(gemLog(), "The alarm list (S5F5) was not answered (" << statusText(all.status)
                                                                      << "); alarms are listed by enabling them");
    // Must be read before S5F3 enables everything, since afterwards the former states can no
    // longer be asked for.
    const auto before = enabledAlarms();
    if (!before) {
      // Without the states as they are, enabling all could not be undone.
      failed("Failed to Retrieve ALIDs from the tool");
      return;
    }
    // A zero-length ALID stands for every alarm.
    if (!enableAlarm(kAlarmSetBit, secs::createZeroLengthItem(secs::FormatCode::U4))) {
      failed("Failed to enable all alarms.  The ALID list may not be complete");
    }
    const Reply listed = requester_.request("EnabledAlarmsListRequest", 5, 7, nullptr);
    std::vector<ListedAlarm> alarms;
    if (listed.good()) {
      alarms = listedAlarms(listed.body, "enabled alarm list (S5F8)");
    } else {
      failed("Failed to Retrieve ALIDs from the tool");
    }
    for (const auto& alarm : alarms) {
      // If only alarm 1 was enabled and 1 and 2 are listed, 1 is left as it is, while 2 is
      // disabled again and enters the model as not enabled.
      const bool wasEnabled = before->contains(alarm.idValue);
      if (!wasEnabled && !enableAlarm(0, alarm.id)) {
        failed("Failed to disable alarm " + std::to_string(alarm.idValue) + " again");
      }
      addAlarm(alarm, wasEnabled);
    }
  }

  // The ids of the enabled alarms (S5F7); nothing when the equipment does not say.
  std::optional<std::set<std::int64_t>> enabledAlarms() {
    const Reply reply = requester_.request("EnabledAlarmsListRequest", 5, 7, nullptr);
    if (!reply.good()) return std::nullopt;
    std::set<std::int64_t> ids;
    for (const auto& alarm : listedAlarms(reply.body, "enabled alarm list (S5F8)")) ids.insert(alarm.idValue);
    return ids;
  }

  // `aled` is kAlarmSetBit to enable and 0 to disable. True needs both a good reply and an
  // acknowledge byte of 0.
  bool enableAlarm(std::uint8_t aled, const SecsFormatPtr& alid) {
    const Reply reply = requester_.request("EnableAllAlarms", 5, 3, list({std::make_shared<secs::SecsFormat10>(aled), alid}));
    return reply.good() && acknowledged(reply.body);
  }

  void addAlarm(const ListedAlarm& listed, bool enabled) {
    model_.setAlidSecsFormat(formatOf(listed.id));
    // The first entry for an id wins, although a repeated one has already updated the id format
    // above.
    if (model_.getALID(listed.idValue)) return;
    auto& alarm = model_.addAlarm(listed.text, listed.idValue);
    // ALCD is split in two: 0x85 gives a set alarm from the top bit and 0x05 as the stored code.
    alarm.setSet((listed.alcd & kAlarmSetBit) != 0);
    alarm.setAlcd(listed.alcd & ~kAlarmSetBit);
    alarm.setEnabled(enabled);
  }

  // ---- events ----

  void requestCEIDs() {
    const Reply reply = requester_.request("CEIDListRequest", 1, 23, list());
    if (reply.good()) {
      const bool configured = defaultConfigured();
      for (const auto& listed : listedEvents(reply.body)) {
        model_.setCeidSecsFormat(formatOf(listed.id));
        if (!model_.getCEID(listed.idValue)) model_.addCeid(listed.name, listed.idValue, {}, configured);
        // Asked event by event until one has a report, since an event without reports shows no
        // RPTID format. If the first two events have none and the third has one, three S6F15 are
        // sent and no more.
        if (!rptidFormatKnown_) requestEventReport(listed.id, listed.idValue);
      }
    } else if (reply.status == TransactionStatus::S9_ERROR) {
      // Only an S9 answer is taken to mean that the equipment does not know S1F23; a time-out or
      // another failure is logged without trying the fallback.
      eventsFromEventsEnabled();
    } else {
      failed("Failed to Retrieve CEIDs from the tool (" + statusText(reply.status) + ")");
    }
  }

  // One S6F15 shows the formats of DATAID, CEID and (for an event with reports) RPTID.
  void requestEventReport(const SecsFormatPtr& ceid, std::int64_t id) {
    const Reply reply = requester_.request("EventReportRequest", 6, 15, ceid);
    const auto formats = reply.good() ? reportFormats(reply.body) : std::nullopt;
    if (!formats) {
      LOG4CXX_ERROR(ceidResponseLog(), "Failed to determine retrieve data for " << id);
      return;
    }
    LOG4CXX_INFO(ceidResponseLog(), "EventReportData " << reply.body->toString());
    model_.setDataIdSecsFormat(formats->dataId);
    model_.setCeidSecsFormat(formats->ceid);
    if (formats->rptid) learnRptidFormat(*formats->rptid);
  }

  void learnRptidFormat(int format) {
    model_.setRptidSecsFormat(format);
    rptidFormatKnown_ = true;
  }

  // For equipment that refuses S1F23: the "EventsEnabled" variable lists the enabled events;
  // with all of them enabled for a moment it lists every event. The enabled events are put back.
  void eventsFromEventsEnabled() {
    const auto* variable = model_.getVID(std::string_view("EventsEnabled"));
    if (!variable) {
      LOG4CXX_ERROR(popupLog(),
                    "Tool does not understand the S1F23 message and the \"EventsEnabled\" VID does not exist.\n"
                    "Try getting the VIDs from the tool and ensuring that the \"EventsEnabled\" is created \n"
                    "and then try to retrieve the CEIDs from the tool.");
      return;
    }
    const std::int64_t vid = variable->getId();
    const auto vidItem = gem::idItem(model_.getVidSecsFormat(), vid);
    // Taken before all events are enabled, as this is what restoreEvents puts back. An empty list
    // is a valid answer and means that no event was enabled.
    const auto before = eventsEnabled(vidItem);
    if (!before) {
      LOG4CXX_ERROR(ceidRequestLog(), "Failed to retrieve value " << vid << " \"EventsEnabled\"");
      return;
    }
    if (!enableEvents(true, {})) {
      LOG4CXX_ERROR(ceidRequestLog(), "Failed to retrieve value " << vid << " \"EventsEnabled\"");
      return;
    }
    try {
      const auto all = eventsEnabled(vidItem);
      // There is no return here: the loop then runs over an empty list, and the former states are
      // still put back below.
      if (!all) LOG4CXX_ERROR(ceidRequestLog(), "Failed to retrieve value " << vid << " \"EventsEnabled\"");
      for (const auto& ceid : all.value_or(std::vector<SecsFormatPtr>{})) {
        // listedIds kept only items that idOf accepts, so the result holds a value.
        const std::int64_t id = *idOf(ceid);
        model_.setCeidSecsFormat(formatOf(ceid));
        if (!model_.getCEID(id)) model_.addCeid(uniqueName("CEID" + std::to_string(id)), id, {}, true);
        if (!rptidFormatKnown_) requestEventReport(ceid, id);
      }
    } catch (const CharacterizationError&) {
      // A request that throws would otherwise leave every event enabled, so the states are put
      // back before the exception goes on.
      restoreEvents(*before);
      throw;
    }
    restoreEvents(*before);
  }

  std::optional<std::vector<SecsFormatPtr>> eventsEnabled(const SecsFormatPtr& vid) {
    const Reply reply = requester_.request("SVIDListRequest", 1, 3, list({vid}));
    return reply.good() ? listedIds(singleValue(reply.body)) : std::nullopt;
  }

  // Disables everything first and then enables the former events, since all were enabled in
  // between. The second request stands to the left of &&, so it is sent even if the disabling was
  // refused.
  void restoreEvents(const std::vector<SecsFormatPtr>& enabled) {
    bool restored = enableEvents(false, {});
    // An empty list would enable every event again; with none enabled before, disabling is all.
    if (!enabled.empty()) restored = enableEvents(true, enabled) && restored;
    if (!restored) failed("Failed to restore the enabled events of the tool");
  }

  // An empty `ceids` addresses all events, for enabling and for disabling alike.
  bool enableEvents(bool enable, std::vector<SecsFormatPtr> ceids) {
    const Reply reply = requester_.request(
        "EnableDisableEvents", 2, 37, list({std::make_shared<secs::SecsFormat11>(enable), list(std::move(ceids))}));
    return reply.good() && acknowledged(reply.body);
  }

  // ---- reports ----

  void requestReports() {
    // The ids are copied first because addReports changes the events while the second loop runs.
    std::vector<std::int64_t> ceids;
    if (model_.ceids()) {
      for (const auto& event : *model_.ceids()) ceids.push_back(event.getId());
    }
    for (const auto ceid : ceids) {
      const Reply reply = requester_.request("CEIDReportsRequest", 6, 17, gem::idItem(model_.getCeidSecsFormat(), ceid));
      const auto annotated = reply.good() ? annotatedEvent(reply.body) : std::nullopt;
      if (!annotated) {
        LOG4CXX_ERROR(ceidResponseLog(), "Failed to determine retrieve reports for " << ceid);
        continue;
      }
      LOG4CXX_INFO(ceidResponseLog(), "CEIDReportsResponse " << reply.body->toString());
      addReports(*annotated);
    }
  }

  void addReports(const AnnotatedEvent& annotated) {
    for (const auto& report : annotated.reports) {
      // Needed when no S6F15 showed a report; the first report of an S6F18 then supplies the
      // format.
      if (!rptidFormatKnown_) learnRptidFormat(report.rptidFormat);
      if (!model_.getRPTID(report.rptid)) {
        std::vector<std::int64_t> vids;
        // Variables that the model does not hold are dropped: with 10 and 20 known, a report of
        // 10, 99 and 20 is stored as 10 and 20, in the same order.
        std::copy_if(report.vids.begin(), report.vids.end(), std::back_inserter(vids),
                     [this](std::int64_t vid) { return model_.getVID(vid) != nullptr; });
        std::string ids;
        for (const auto vid : vids) ids += (ids.empty() ? "" : " ") + std::to_string(vid);
        LOG4CXX_INFO(ceidResponseLog(), "Report ID: " << report.rptid << " VIDS " << ids);
        // The equipment holds the report already: the start-up must not delete and redefine it.
        model_.addReport(uniqueName("RPTID" + std::to_string(report.rptid)), report.rptid, std::move(vids), true);
      }
      // The event is found by the CEID in the reply, not by the one asked for. A report already in
      // the model is still linked, since several events may share it, and the search keeps it from
      // being linked twice.
      if (auto* event = model_.getCEID(annotated.ceid)) {
        auto linked = event->getAssociatedIDs();
        if (std::find(linked.begin(), linked.end(), report.rptid) == linked.end()) {
          linked.push_back(report.rptid);
          event->setAssociatedIDs(std::move(linked));
        }
      }
    }
  }

  // ---- names and the whole ----

  // `base`, or `base` with the run's counter appended until no event has that name; the
  // counter belongs to this run, so the same equipment always gets the same names.
  std::string uniqueName(std::string base) {
    while (model_.getCEID(std::string_view(base))) base += std::to_string(++nameCounter_);
    // The suffixes pile up: if "CEID7" and "CEID71" are taken, a fresh counter gives "CEID71" and
    // then "CEID712".
    return base;
  }

  // The found items must form a model the library can install: every name given and no two
  // sharing a data source.
  void checkWhole() {
    const auto blank = [](const std::string& name) { return name.find_first_not_of(" \t\r\n") == std::string::npos; };
    if (model_.vids()) {
      for (const auto& variable : *model_.vids()) {
        if (blank(variable.getName())) emptyName("variable", variable.getId());
      }
    }
    if (model_.alids()) {
      for (const auto& alarm : *model_.alids()) {
        if (blank(alarm.getName())) emptyName("alarm", alarm.getId());
      }
    }
    if (model_.ceids()) {
      for (const auto& event : *model_.ceids()) {
        if (blank(event.getName())) emptyName("event", event.getId());
      }
    }
    try {
      (void)gem::readGemHostModelJSON(gem::writeGemHostModelJSON(model_));
    } catch (const std::exception& error) {
      // The model is written and read back only for the reader's checks; the result is thrown
      // away, and anything it refuses ends the run.
      throw CharacterizationError(std::string("The equipment's answers form no model: ") + error.what());
    }
  }

  [[noreturn]] static void emptyName(const char* kind, std::int64_t id) {
    throw CharacterizationError("The equipment gave " + std::string(kind) + " " + std::to_string(id) +
                                " no name; the model cannot hold it");
  }

  // A missing body, another size or kind, or any value but 0 counts as a refusal.
  static bool acknowledged(const SecsFormatPtr& body) {
    return body && body->formatCode() == secs::FormatCode::Binary && body->getLength() == 1 && body->getByteValue() == 0;
  }

  runtime::CorvaneGEMController& controller_;
  Requester requester_;
  gem::GemHostModel model_;
  // Set once a report has shown its id format; from then on no further S6F15 is sent.
  bool rptidFormatKnown_ = false;
  int nameCounter_ = 0;
};

}  // namespace

Characterized Characterize::characterize(runtime::CorvaneGEMController& controller) {
  return Procedure(controller).run();
}

// The hook passes on the model alone; the round trip count is dropped.
void installCharacterizer(runtime::CorvaneGEMController& controller) {
  controller.setCharacterizer([](runtime::CorvaneGEMController& tool) { return Characterize::characterize(tool).model; });
}

}  // namespace corvane::characterization
