#include "tools/secs-console/interactive_loop.h"

#include <optional>
#include <vector>

#include "engine/secs/sml/sml_reader.h"

namespace corvane::console {
namespace {

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The messages of `text`; absent while the text ends inside a message. Throws SmlError.
std::optional<std::vector<secs::sml::SmlMessage>> completeMessages(std::string_view text) {
  std::vector<secs::sml::SmlMessage> messages;
  secs::sml::SmlReader reader(text);
  try {
    while (auto message = reader.readMessage()) messages.push_back(std::move(*message));
  } catch (const secs::sml::SmlError& error) {
    if (error.atEndOfText()) return std::nullopt;
    throw;
  }
  return messages;
}

// True when the line ends a message: its last character is the full stop.
bool endsMessage(std::string_view line) { return trimmed(line).ends_with('.'); }

// True when the line opens a message with its header ("S1F13 ..."): logs often leave out the
// full stop, so a malformed message may never end with one.
bool startsMessage(std::string_view line) {
  const auto text = trimmed(line);
  std::size_t i = 0;
  const auto digits = [&] {
    const auto first = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > first;
  };
  if (i >= text.size() || (text[i] != 'S' && text[i] != 's')) return false;
  ++i;
  if (!digits() || i >= text.size() || (text[i] != 'F' && text[i] != 'f')) return false;
  ++i;
  return digits();
}

}  // namespace

std::string smlErrorText(const secs::sml::SmlError& error, std::string_view text) {
  std::string result = "malformed SML, nothing sent: " + std::string(error.what());
  std::size_t start = 0;
  for (std::size_t line = 1; line < error.line() && start != std::string_view::npos; ++line) {
    start = text.find('\n', start);
    if (start != std::string_view::npos) ++start;
  }
  if (start == std::string_view::npos || start >= text.size()) return result;
  const auto end = text.find('\n', start);
  result += "\n  " + std::string(text.substr(start, end == std::string_view::npos ? end : end - start));
  result += "\n  " + std::string(error.column() - 1, ' ') + "^";
  return result;
}

void runInteractive(LineInput& input, MessageSender& sender, ConsolePrinter& printer) {
  std::string pending;
  // After an error inside a message its remaining lines are skipped up to the full stop, so
  // that they do not each come back as errors of their own; the next message's header ends the
  // skip as well, so that message is read.
  bool skipping = false;
  while (const auto line = input.read(pending.empty() && !skipping ? "secs> " : "   .. ")) {
    if (skipping && !startsMessage(*line)) {
      skipping = !endsMessage(*line);
      continue;
    }
    skipping = false;
    if (pending.empty()) {
      const auto command = trimmed(*line);
      if (command == "quit" || command == "exit") return;
      if (command.empty()) continue;
    }
    pending += *line;
    pending += '\n';
    std::optional<std::vector<secs::sml::SmlMessage>> messages;
    try {
      messages = completeMessages(pending);
    } catch (const secs::sml::SmlError& error) {
      skipping = !endsMessage(*line);
      printer.print(smlErrorText(error, pending) +
                    (skipping ? "\n  (skipping the rest of the message, up to its full stop)" : ""));
      pending.clear();
      continue;
    }
    if (!messages) continue;  // the message goes on in the next line
    pending.clear();
    for (const auto& message : *messages) sender.send(message);
  }
  if (!trimmed(pending).empty()) printer.print("input ended inside a message; nothing sent");
}

}  // namespace corvane::console
