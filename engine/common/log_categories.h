// The names of the engine's text-log categories, in one place, because a user's
// "log4j.properties" selects them: they are part of what the library promises and must not
// follow a class when its file moves. A class's "full name" is its dotted namespace path and
// its name; the "info." categories hold the per-message decisions a production configuration
// turns down. Categories not named here belong to one class each and are named after it where
// it logs. Constants; any thread.
#pragma once

#include <string_view>

namespace corvane::logcat {

// The dispatch and link texts of the runtime controller.
inline constexpr std::string_view kControllerInfo = "info.corvane.runtime.CorvaneController";
// The texts of message beans: matching, publishing, send failures.
inline constexpr std::string_view kMessageBeanInfo = "info.corvane.runtime.ORVOMessageBean";
// The GEM host controller's errors and its start-up texts.
inline constexpr std::string_view kGemController = "corvane.runtime.CorvaneGEMController";
// The wire log: every message and byte block a link sends or receives.
inline constexpr std::string_view kWireLog = "corvane.runtime.logging.Log4JLogger";

// Characterization: the operator's texts, the switch of the dispatch model, the per-request texts.
inline constexpr std::string_view kCharacterizePopup = "popup.class corvane.characterization.Characterize";
inline constexpr std::string_view kCharacterize = "corvane.characterization.Characterize";
inline constexpr std::string_view kSvidListResponse = "corvane.characterization.SVIDListResponse";
inline constexpr std::string_view kCeidListRequest = "corvane.characterization.CEIDListRequest";
inline constexpr std::string_view kCeidListResponse = "corvane.characterization.CEIDListResponse";

// Failures meant for the operator of the GEMHost project's controller (a model not saved).
inline constexpr std::string_view kGemHostConsole = "console.class deploy.GEMHost.EquipmentController";

// The framework's console logger: the one a registered controller installs is "{tool}" plus
// this suffix, until the topic bridge installs its own.
inline constexpr std::string_view kControllerConsoleSuffix = ".Corvane";
inline constexpr std::string_view kBridgeConsole = "NativeWrapper";

// Events of the SECS event bus: this prefix and the class name of the event's source.
inline constexpr std::string_view kEventsPrefix = "events.";

}  // namespace corvane::logcat
