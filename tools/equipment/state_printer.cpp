/*
 * Builds the text of the equipment's log lines: the listener's callbacks each form one text and
 * hand it to the log under a fixed tag, and a host request takes the longer way, its body written
 * as SML and then squeezed onto one line.
 */
#include "tools/equipment/state_printer.h"

#include "engine/secs/secs_exception.h"
#include "engine/secs/sml/sml_writer.h"

namespace corvane::equipment {
namespace {

constexpr std::size_t kLongestBody = 160;

// The SML of a body on one line: each line break with its indent becomes one blank.
std::string oneLine(const std::string& sml) {
  // A run of blanks and breaks is only remembered, and written before the next visible character,
  // so none is left at either end or before a closing '>': "<L [1]", a break, "  <U4 1001>", a
  // break and ">" become "<L [1] <U4 1001>>".
  std::string line;
  bool blank = false;
  for (const char c : sml) {
    if (c == '\n' || c == ' ') {
      blank = true;
      continue;
    }
    if (blank && !line.empty() && c != '>') line += ' ';
    blank = false;
    line += c;
    // Checked after appending, so a body of exactly 160 characters stays whole and a longer one
    // ends the loop early.
    if (line.size() > kLongestBody) return line.substr(0, kLongestBody) + " ...";
  }
  return line;
}

}  // namespace

std::string requestLine(secs::SecsMsg& request) {
  std::string line = "S" + std::to_string(request.getStream()) + "F" + std::to_string(request.getFunction());
  if (request.getReplyBit()) line += " W";
  if (const auto name = request.longName(); !name.empty()) line += " " + name;
  // A SecsException here costs only the body: stream, function and name are already in the line,
  // and the reason follows them.
  try {
    if (const auto body = request.getData()) line += " " + oneLine(secs::sml::writeItem(*body));
  } catch (const secs::SecsException& error) {
    line += std::string(" (unreadable body: ") + error.what() + ")";
  }
  return line;
}

void StatePrinter::communicationStateChanged(gem::equipment::CommunicationState from,
                                             gem::equipment::CommunicationState to) {
  log_.line("communication", to_string(from) + " -> " + to_string(to));
}

void StatePrinter::controlStateChanged(gem::equipment::ControlState from, gem::equipment::ControlState to) {
  log_.line("control", to_string(from) + " -> " + to_string(to));
}

void StatePrinter::hostRequest(const secs::SecsMsgPtr& request) { log_.line("host", requestLine(*request)); }

void StatePrinter::notice(const std::string& text) { log_.line("equipment", text); }

}  // namespace corvane::equipment
