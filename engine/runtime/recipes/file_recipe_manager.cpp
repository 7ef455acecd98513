#include "engine/runtime/recipes/file_recipe_manager.h"

#include <log4cxx/logger.h>

#include "engine/common/platform.h"
#include "engine/secs/secs_format.h"

namespace corvane::runtime::recipes {
namespace {

log4cxx::LoggerPtr recipeLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("FileRecipeManager");
  return instance;
}

std::string sf(const secs::SecsMsg& message) {
  return "S" + std::to_string(message.getStream()) + "F" + std::to_string(message.getFunction());
}

// The PPID an item carries: only an ASCII item names a program.
const secs::SecsFormat20* ppidOf(const secs::SecsFormatPtr& item) {
  return dynamic_cast<const secs::SecsFormat20*>(item.get());
}

// The body as read; null when there is none or it cannot be read (the transport answers that).
secs::SecsFormatPtr bodyOf(secs::SecsMsg& message) {
  try {
    return message.getDataFormats();
  } catch (const std::exception& error) {
    LOG4CXX_WARN(recipeLog(), sf(message) << " body cannot be read: " << error.what());
    return nullptr;
  }
}

secs::SecsFormatPtr ackc7(Ackc7 code) {
  return std::make_shared<secs::SecsFormat10>(static_cast<std::uint8_t>(code));
}

}  // namespace

FileRecipeManager::FileRecipeManager() : FileRecipeManager(RecipeSettings::instance()) {}

FileRecipeManager::FileRecipeManager(const RecipeSettings& settings)
    : allowDeleteAll_(settings.allowDeleteAll),
      maxBodyLength_(settings.maxBodyLength),
      baseDirectory_(settings.baseDirectory.string()),
      fileExtension_(settings.fileExtension) {
  if (!settings.dedicatedDirectory) return;
  try {
    platform::ensurePrivateDirectory(settings.baseDirectory);
  } catch (const std::exception& error) {
    // Every message then answers that the directory cannot be used, and says why in the log.
    LOG4CXX_ERROR(recipeLog(), "The recipe directory \"" << settings.baseDirectory.string()
                                                         << "\" cannot be made: " << error.what());
  }
}

std::string FileRecipeManager::getBaseDirectory() const {
  const std::lock_guard lock(mutex_);
  return baseDirectory_;
}

void FileRecipeManager::setBaseDirectory(std::string directory) {
  const std::lock_guard lock(mutex_);
  baseDirectory_ = std::move(directory);
}

std::string FileRecipeManager::getFileExtension() const {
  const std::lock_guard lock(mutex_);
  return fileExtension_;
}

void FileRecipeManager::setFileExtension(std::string extension) {
  const std::lock_guard lock(mutex_);
  fileExtension_ = std::move(extension);
}

const dataflow::PropertyTable& FileRecipeManager::getPropertyTable() const {
  static const dataflow::PropertyTable table =
      dataflow::PropertyTable()
          .addProperty("BaseDirectory", &FileRecipeManager::getBaseDirectory, &FileRecipeManager::setBaseDirectory)
          .addProperty("FileExtension", &FileRecipeManager::getFileExtension, &FileRecipeManager::setFileExtension);
  return table;
}

RecipeDirectory FileRecipeManager::directory() const {
  const std::lock_guard lock(mutex_);
  return RecipeDirectory(baseDirectory_, fileExtension_);
}

bool FileRecipeManager::processMessage(const secs::SecsMsgPtr& message) {
  const int function = message->getFunction();
  // A request whose answer nobody waits for asks nothing of the files.
  if (!message->getReplyBit() && (function == 5 || function == 19)) return false;
  auto reply = getResponse(*message);
  if (!reply) return false;
  if (!message->getReplyBit()) return true;
  try {
    const auto session = message->getSession();
    if (!session) throw std::runtime_error("the message has no session");
    reply->setPrimaryMessage(message);
    reply->setReplyBit(false);
    session->send(reply);
    return true;
  } catch (const std::exception& error) {
    LOG4CXX_ERROR(recipeLog(), sf(*reply) << " reply to " << sf(*message) << " not sent: " << error.what());
    return false;
  }
}

secs::SecsMsgPtr FileRecipeManager::getResponse(secs::SecsMsg& message) {
  if (message.getStream() != 7 || getBaseDirectory().empty()) return nullptr;
  switch (message.getFunction()) {
    case 3:
      return secs::SecsMsg::make(7, 4, ackc7(upload(message)));
    case 5:
      return secs::SecsMsg::make(7, 6, request(message));
    case 17:
      return secs::SecsMsg::make(7, 18, ackc7(remove(message)));
    case 19: {
      std::vector<secs::SecsFormatPtr> names;
      for (auto& name : getPPIDList()) names.push_back(std::make_shared<secs::SecsFormat20>(std::move(name)));
      return secs::SecsMsg::make(7, 20, std::make_shared<secs::SecsFormat00>(std::move(names)));
    }
    default:
      return nullptr;
  }
}

std::vector<std::string> FileRecipeManager::getPPIDList() const {
  try {
    return directory().list();
  } catch (const RecipeFailure& failure) {
    LOG4CXX_WARN(recipeLog(), "S7F19 lists no program: " << failure.what());
    return {};
  }
}

Ackc7 FileRecipeManager::upload(secs::SecsMsg& message) const {
  const auto body = bodyOf(message);
  const auto* list = dynamic_cast<const secs::SecsFormat00*>(body.get());
  const auto* ppid = list && list->size() == 2 ? ppidOf(list->elementAt(0)) : nullptr;
  if (!ppid) {
    LOG4CXX_WARN(recipeLog(), "S7F3 refused: the body is not a list of an ASCII PPID and a PPBODY");
    return Ackc7::MODE_UNSUPPORTED;
  }
  const auto item = list->elementAt(1);
  std::span<const std::uint8_t> bytes;
  if (const auto* binary = dynamic_cast<const secs::SecsFormat10*>(item.get())) {
    bytes = binary->data();
  } else if (const auto* text = dynamic_cast<const secs::SecsFormat20*>(item.get())) {
    bytes = {reinterpret_cast<const std::uint8_t*>(text->value().data()), text->value().size()};
  } else {
    LOG4CXX_WARN(recipeLog(),
                 "S7F3 of PPID " << quotedPpid(ppid->value()) << " refused: the PPBODY is neither binary nor ASCII");
    return Ackc7::MODE_UNSUPPORTED;
  }
  if (bytes.size() > maxBodyLength_) {
    LOG4CXX_WARN(recipeLog(), "S7F3 of PPID " << quotedPpid(ppid->value()) << " refused: its " << bytes.size()
                                              << " bytes exceed the limit of " << maxBodyLength_);
    return Ackc7::LENGTH_ERROR;
  }
  try {
    directory().write(ppid->value(), bytes);
    LOG4CXX_INFO(recipeLog(), "S7F3 stored PPID " << quotedPpid(ppid->value()) << ", " << bytes.size() << " bytes");
    return Ackc7::ACCEPTED;
  } catch (const RecipeFailure& failure) {
    LOG4CXX_WARN(recipeLog(), "S7F3 refused: " << failure.what());
    return failure.code();
  }
}

secs::SecsFormatPtr FileRecipeManager::request(secs::SecsMsg& message) const {
  const auto body = bodyOf(message);
  const auto* ppid = ppidOf(body);
  if (!ppid) {
    LOG4CXX_WARN(recipeLog(), "S7F5 answers no program: the PPID is not an ASCII item");
    return std::make_shared<secs::SecsFormat00>();
  }
  try {
    auto program = directory().read(ppid->value());
    return std::make_shared<secs::SecsFormat00>(std::vector<secs::SecsFormatPtr>{
        std::make_shared<secs::SecsFormat20>(ppid->value()), std::make_shared<secs::SecsFormat20>(std::move(program))});
  } catch (const RecipeFailure& failure) {
    LOG4CXX_WARN(recipeLog(), "S7F5 answers no program: " << failure.what());
    return std::make_shared<secs::SecsFormat00>();
  }
}

Ackc7 FileRecipeManager::remove(secs::SecsMsg& message) const {
  const auto body = bodyOf(message);
  const auto* list = dynamic_cast<const secs::SecsFormat00*>(body.get());
  std::vector<std::string> ppids;
  for (std::size_t i = 0; list && i < list->size(); ++i) {
    const auto* ppid = ppidOf(list->elementAt(i));
    if (!ppid) list = nullptr;
    else ppids.push_back(ppid->value());
  }
  // Nothing is deleted unless the whole list can be read.
  if (!list) {
    LOG4CXX_WARN(recipeLog(), "S7F17 refused: the body is not a list of ASCII PPIDs");
    return Ackc7::MODE_UNSUPPORTED;
  }
  const auto files = directory();
  if (ppids.empty()) {
    if (!allowDeleteAll_) {
      LOG4CXX_WARN(recipeLog(), "S7F17 refused: deleting every program is not allowed "
                                "(corvane.recipemanager.allowdeleteall)");
      return Ackc7::PERMISSION_NOT_GRANTED;
    }
    try {
      ppids = files.list();
    } catch (const RecipeFailure& failure) {
      LOG4CXX_WARN(recipeLog(), "S7F17 refused: " << failure.what());
      return failure.code();
    }
  }
  Ackc7 answer = Ackc7::ACCEPTED;
  for (const auto& ppid : ppids) {
    try {
      files.remove(ppid);
      LOG4CXX_INFO(recipeLog(), "S7F17 deleted PPID " << quotedPpid(ppid));
    } catch (const RecipeFailure& failure) {
      LOG4CXX_WARN(recipeLog(), "S7F17 did not delete: " << failure.what());
      answer = failure.code();
    }
  }
  return answer;
}

}  // namespace corvane::runtime::recipes
