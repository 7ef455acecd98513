// The handler object that answers received primaries from a reply table: a primary with W that
// an entry fits gets that entry's reply, with the primary's system bytes; anything else is left
// unhandled, so the transport answers it as it would without the console. Every primary whose
// body can be read is then reported to the script's watch, after its answer has gone out, so
// that a script step waiting for it never overtakes that answer. Shared with the front; its
// operation runs on the read thread.
#pragma once

#include <memory>

#include "engine/secs/message_handler.h"
#include "tools/secs-console/console_printer.h"
#include "tools/secs-console/primary_watch.h"
#include "tools/secs-console/reply_table.h"

namespace corvane::console {

class ReplyHandler final : public secs::MessageHandler {
 public:
  // `watch` may be null.
  ReplyHandler(std::shared_ptr<const ReplyTable> table, std::shared_ptr<PrimaryWatch> watch,
               ConsolePrinter& printer);

  const secs::MessageHandlerTable& operations() const override { return operations_; }
  std::string name() const override { return "ReplyHandler"; }

 private:
  bool answer(const secs::SecsMsgPtr& primary) const;
  void sendReply(const secs::SecsMsgPtr& primary, const secs::sml::SmlMessage& reply) const;

  std::shared_ptr<const ReplyTable> table_;
  std::shared_ptr<PrimaryWatch> watch_;
  ConsolePrinter& printer_;
  secs::MessageHandlerTable operations_;
};

}  // namespace corvane::console
