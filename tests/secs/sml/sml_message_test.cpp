// Messages in SML: header, W bit, optional body and the full stop, written and read back, one
// after another from a script-like text, and refused with clear errors when malformed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/secs/secs_format.h"
#include "engine/secs/sml/sml_reader.h"
#include "engine/secs/sml/sml_writer.h"

namespace corvane::secs::sml {
namespace {

// Runs messages through SML in both directions and checks how malformed text is refused. A
// MessageCase joins a message to its one exact text: the writer must produce that text and
// parseMessage must recover the fields from it. SmlReader keeps its place, so repeated readMessage
// calls walk through a text, whereas parseMessage wants one message and then the end. The refusal
// table compares the full error text, position included, and whether the text ran out.
struct MessageCase {
  std::string name;
  SmlMessage message;
  std::string sml;
};

// A null body means the message has none, which differs from a body that is an empty list: the
// first writes nothing between header and full stop, the second writes <L [0]>.
MessageCase messageCase(std::string name, int stream, int function, bool replyBit, SecsFormatPtr body,
                        std::string sml) {
  SmlMessage message;
  message.stream = stream;
  message.function = function;
  message.replyBit = replyBit;
  message.body = std::move(body);
  return {std::move(name), std::move(message), std::move(sml)};
}

std::vector<MessageCase> messageCases() {
  const auto list = [](std::vector<SecsFormatPtr> items) {
    return std::make_shared<SecsFormat00>(std::move(items));
  };
  std::vector<MessageCase> cases;
  cases.push_back(messageCase("EstablishCommunications", 1, 13, true, list({}), "S1F13 W\n<L [0]>\n."));
  cases.push_back(messageCase("WithoutBody", 1, 1, true, nullptr, "S1F1 W\n."));
  cases.push_back(messageCase("ReplyWithoutWBit", 6, 12, false,
                              std::make_shared<SecsFormat10>(std::uint8_t{0}), "S6F12\n<B 0x00>\n."));
  // Both numbers are the largest the reader accepts; the refusal table below holds the next ones,
  // 128 and 256.
  cases.push_back(messageCase("HighestStreamAndFunction", 127, 255, false, nullptr, "S127F255\n."));
  cases.push_back(messageCase("RemoteCommand", 2, 41, true,
                              list({std::make_shared<SecsFormat20>(std::string("START")), list({})}),
                              "S2F41 W\n<L [2]\n  <A \"START\">\n  <L [0]>\n>\n."));
  return cases;
}

class SmlMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(SmlMessages, WriteAndReadBack) {
  const MessageCase& c = GetParam();
  // The written text is checked first and stops the test on a mismatch, so the reading below
  // always starts from text the writer really produces.
  ASSERT_EQ(writeMessage(c.message), c.sml);
  const SmlMessage read = parseMessage(c.sml);
  EXPECT_EQ(read.stream, c.message.stream);
  EXPECT_EQ(read.function, c.message.function);
  EXPECT_EQ(read.replyBit, c.message.replyBit);
  // Presence must agree before the body is used: with one side null, the comparison below would
  // dereference a null pointer.
  ASSERT_EQ(read.body == nullptr, c.message.body == nullptr);
  if (read.body) {
    EXPECT_EQ(read.body->getFormattedBytes(), c.message.body->getFormattedBytes());
  }
}

// The name becomes part of the test name, so it must be unique in the table and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Messages, SmlMessages, ::testing::ValuesIn(messageCases()),
                         [](const auto& info) { return info.param.name; });

TEST(SmlMessageReader, ReadsHandWrittenHeadersAndOneMessageAfterAnother) {
  // The text mixes lower-case headers, a comment between messages, a missing W, a W on its own
  // line and a list without a count. Each message is compared in the writer's form, which evens
  // out all of these.
  SmlReader reader("s1f1 w.\n// the answer\nS1F2 <L [2] <A \"MDLN\"> <A \"1.0\">>.\nS2F41\nW\n<L>\n.\n");
  const auto first = reader.readMessage();
  ASSERT_TRUE(first);
  EXPECT_EQ(writeMessage(*first), "S1F1 W\n.");
  const auto second = reader.readMessage();
  ASSERT_TRUE(second);
  EXPECT_EQ(writeMessage(*second), "S1F2\n<L [2]\n  <A \"MDLN\">\n  <A \"1.0\">\n>\n.");
  const auto third = reader.readMessage();
  ASSERT_TRUE(third);
  EXPECT_EQ(writeMessage(*third), "S2F41 W\n<L [0]>\n.");
  // Only a line break is left after the last full stop, so the result is empty and no error is
  // thrown; parseMessage treats an empty text as an error instead.
  EXPECT_FALSE(reader.readMessage());
}

struct MalformedMessage {
  std::string name;
  std::string text;
  std::string message;
  // True for the rows where the text ended too early, false where a character or value in it was
  // wrong.
  bool atEndOfText = false;
};

std::vector<MalformedMessage> malformedMessages() {
  return {
      {"Nothing", "", "line 1, column 1: expected a message header such as S1F13, found the end of the text",
       true},
      {"BodyWithoutHeader", "<L [0]>.",
       "line 1, column 1: expected a message header such as S1F13, found '<'"},
      {"NoFunction", "S1 W.", "line 1, column 1: expected a message header such as S1F13, found 'S1'"},
      {"WBitRunIntoTheHeader", "S1F1W.",
       "line 1, column 1: expected a message header such as S1F13, found 'S1F1W'"},
      {"StreamTooLarge", "S128F1.", "line 1, column 1: stream 128 out of range (0 to 127)"},
      {"FunctionTooLarge", "S1F256.", "line 1, column 1: function 256 out of range (0 to 255)"},
      {"UnknownFlag", "S1F1 X.", "line 1, column 6: expected W, an item or '.' after S1F1, found 'X'"},
      {"MissingFullStop", "S1F13 W\n<L [0]>\n",
       "line 3, column 1: expected '.' to end the message, found the end of the text", true},
      {"TwoBodies", "S1F13 W <L> <L>.", "line 1, column 13: expected '.' to end the message, found '<'"},
      {"MalformedBody", "S1F3 W\n<L [1]\n  <U4 x>\n>.",
       "line 3, column 7: expected a number for U4, found 'x'"},
      {"TwoMessages", "S1F1 W. S1F2.",
       "line 1, column 9: expected the end of the text after the message, found 'S'"},
  };
}

class SmlMessageReaderRefuses : public ::testing::TestWithParam<MalformedMessage> {};

TEST_P(SmlMessageReaderRefuses, WithLineColumnAndWhatWasExpected) {
  const MalformedMessage& c = GetParam();
  try {
    parseMessage(c.text);
    // Reached only if nothing was thrown; without it a text that is wrongly accepted would pass
    // the test.
    FAIL() << "read without error: " << c.text;
  } catch (const SmlError& error) {
    EXPECT_EQ(std::string(error.what()), c.message);
    EXPECT_EQ(error.atEndOfText(), c.atEndOfText);
  }
}

INSTANTIATE_TEST_SUITE_P(MalformedText, SmlMessageReaderRefuses, ::testing::ValuesIn(malformedMessages()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::secs::sml
