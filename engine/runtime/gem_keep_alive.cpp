/*
 * Decides, one probe at a time, whether the tool still counts as operational. A chosen bean is
 * sent in place of any other probe; without one, send compares the active link's session with the
 * recorded one and then probes by the link's kind, a link test for HSMS and S1F1 for the rest. The
 * mutex covers only the chosen bean and the recorded session, and no message is sent or awaited
 * while it is held.
 */
#include "engine/runtime/gem_keep_alive.h"

#include <string>

#include <log4cxx/logger.h>

#include "engine/common/log_categories.h"

#include "engine/embedding/engine_properties.h"
#include "engine/runtime/corvane_controller.h"
#include "engine/secs/hsms/hsms_connection.h"
#include "engine/secs/hsms/hsms_session.h"

namespace corvane::runtime {
namespace {

const log4cxx::LoggerPtr& keepAliveLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger(std::string(logcat::kGemController));
  return instance;
}

bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

// The lookup runs before the lock is taken and the field is set only once it succeeded, so an
// unset, blank or unknown name leaves periodicBean_ as it was, null at first.
void GemKeepAlive::choosePeriodicBean() {
  const auto name = embedding::EngineProperties::global().get("corvane.periodicmessage");
  if (!name || isBlank(*name)) return;
  try {
    const auto bean = controller_.getMessageBean(*name);
    const std::lock_guard lock(mutex_);
    periodicBean_ = bean;
  } catch (const std::exception& error) {
    LOG4CXX_ERROR(keepAliveLog(), "\"" << *name << "\" is not a valid message name. "
                                       << "\"AreYouThereFromHost\" is probably a good choice." << error.what());
  }
}

void GemKeepAlive::configuredOn(const std::shared_ptr<secs::SecsSession>& session) {
  const std::lock_guard lock(mutex_);
  configuredSession_ = session;
}

// Compares by object identity. The weak reference does not keep the session alive: once the
// session is destroyed, lock gives null, which equals no live session.
std::shared_ptr<secs::Session> GemKeepAlive::configuredActiveSession() const {
  const auto link = controller_.activeLink();
  const auto session = link ? link->getSessionManager() : nullptr;
  const std::lock_guard lock(mutex_);
  return session && session == configuredSession_.lock() ? session : nullptr;
}

bool GemKeepAlive::send() {
  try {
    MessageBeanPtr periodic;
    {
      const std::lock_guard lock(mutex_);
      periodic = periodicBean_;
    }
    if (periodic) {
      periodic->sendMessage();
      return true;
    }
    const auto session = configuredActiveSession();
    if (!session || !session->isValid()) return false;
    const auto hsms = std::dynamic_pointer_cast<secs::hsms::HsmsSession>(session);
    if (!hsms) return equipmentAnswers();
    const auto connection = hsms->getConnectionManager();
    // A link the host closed itself (a link test out of T6) posts no port error, and one that
    // reconnected carries no start-up: the loss is found here.
    if (!connection) return false;
    // The returned transaction is dropped: nothing here waits for the reply, unlike proveIdleLink,
    // which needs the answer before it goes on.
    connection->sendControlRequest(*hsms, secs::hsms::SType::LINKTEST_REQ);
  } catch (const std::exception& error) {
    LOG4CXX_ERROR(keepAliveLog(), "Keep-alive not sent: " << error.what());
  }
  return true;
}

bool GemKeepAlive::equipmentAnswers() {
  // A serial line stays open with nobody behind it: only an answer shows the equipment is there.
  try {
    if (controller_.getMessageBean("AreYouThereFromHost")->sendMessageAndWait()) return true;
  } catch (const std::exception& error) {
    LOG4CXX_INFO(keepAliveLog(), "Are-you-there not sent: " << error.what());
  }
  LOG4CXX_INFO(keepAliveLog(), "The equipment did not answer S1F1; the tool is not operational");
  return false;
}

void GemKeepAlive::proveIdleLink() {
  const auto link = controller_.activeLink();
  const auto session = link ? std::dynamic_pointer_cast<secs::hsms::HsmsSession>(link->getSessionManager()) : nullptr;
  // A serial session fails the cast and an invalid one is passed over, so both end up as a null
  // connection and are left alone.
  const auto connection = session && session->isValid() ? session->getConnectionManager() : nullptr;
  if (!connection || !connection->isOpen()) return;
  try {
    const auto test = connection->sendControlRequest(*session, secs::hsms::SType::LINKTEST_REQ);
    // Both tests are needed: the wait must end with a reply and the transaction must carry no
    // error. Otherwise, as after an exception, control falls through to the close.
    if (session->waitForReply(test) && test->status() == secs::TransactionStatus::NO_ERROR) return;
  } catch (const std::exception& error) {
    LOG4CXX_INFO(keepAliveLog(), "Link test before the start-up failed: " << error.what());
  }
  LOG4CXX_INFO(keepAliveLog(), "The equipment did not answer a link test; the link is closed");
  connection->closeConnection();
}

}  // namespace corvane::runtime
