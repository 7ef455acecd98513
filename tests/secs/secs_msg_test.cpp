/*
 * Checks SECS messages in both directions: raw received bytes are turned into a message whose body
 * is read as plain items or converted into named data items, and messages built from items are
 * encoded back to bytes. Helpers produce the header and body bytes, and a session that only
 * records shows which error reports the library sends by itself. Reading the body is put off until
 * it is asked for, so a broken body shows up at the first access and not at creation. Several
 * tests change process-wide settings, which the fixture resets after each test. The last tests run
 * the whole message catalogue, first with fitting sample bodies and then with random bytes.
 */
#include "engine/secs/secs_msg.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "engine/secs/data_id_counter.h"
#include "engine/secs/message_settings.h"
#include "engine/secs/s0f0.h"
#include "engine/secs/secs_data_structure.h"
#include "engine/secs/secs_settings.h"

namespace corvane::secs {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Stands in for a connection: a sent message is kept in a vector and goes nowhere, so tests can
// count and inspect the answers. It has no lock and is meant for a single thread.
class RecordingSession final : public SecsSession {
 public:
  explicit RecordingSession(std::uint16_t id = 7) : id_(id) {}
  std::uint16_t deviceId() const override { return id_; }
  void send(const SecsMsgPtr& message) override { sent.push_back(message); }
  std::vector<SecsMsgPtr> sent;

 private:
  std::uint16_t id_;
};

// A received message: the 10-byte header (device 1, system bytes 0x01020304), then the body.
Bytes received(int stream, int function, bool replyBit, const Bytes& body) {
  // The W bit is the top bit of the stream byte, so S1F3 W starts 00 01 81 03 and stream 99 with W
  // gives 0xE3. The stream has to stay below 128, or it would run into that bit.
  Bytes raw{0x00, 0x01, static_cast<std::uint8_t>(stream | (replyBit ? 0x80 : 0)),
            static_cast<std::uint8_t>(function), 0, 0, 1, 2, 3, 4};
  raw.insert(raw.end(), body.begin(), body.end());
  return raw;
}

// Gives the body bytes only; the header comes from received().
Bytes encode(const SecsFormat& item) { return item.getFormattedBytes(); }

SecsFormatPtr list(std::vector<SecsFormatPtr> items) {
  return std::make_shared<SecsFormat00>(std::move(items));
}
SecsFormatPtr u4(std::uint32_t v) { return std::make_shared<SecsFormat54>(v); }
SecsFormatPtr ascii(std::string text) { return std::make_shared<SecsFormat20>(std::move(text)); }

// Returns the text of the conversion failure, or an empty string when the body converts. An
// exception of another type is not caught here and fails the test.
std::string errorOf(const SecsMsgPtr& message) {
  try {
    message->getData();
  } catch (const SecsException& e) {
    return e.what();
  }
  return "";
}

class SecsMsgTest : public ::testing::Test {
 protected:
  // All three are single instances for the process. Without the reset, a test that turns off
  // generic messages or turns on legacy mode would change the results of those after it.
  void TearDown() override {
    MessageSettings::instance().reset();
    SecsSettings::instance().reset();
    DataIdCounter::instance().reset();
  }
};

TEST_F(SecsMsgTest, ReceivedS1F3ConvertsListOrFallsBackToSingleSvid) {
  auto empty = SecsMsg::createMsg(1, 3, received(1, 3, true, encode(SecsFormat00())));
  auto data = empty->getData();
  ASSERT_EQ(data->formatCode(), FormatCode::List);
  EXPECT_EQ(data->getLength(), 0u);

  auto two = SecsMsg::createMsg(1, 3, received(1, 3, true, encode(*list({u4(1), u4(2)}))));
  auto members = std::static_pointer_cast<SecsFormat00>(two->getData())->elements();
  ASSERT_EQ(members.size(), 2u);
  ASSERT_TRUE(members[1]->isDataItem());
  EXPECT_EQ(std::static_pointer_cast<SecsDataStructure>(members[1])->name(), "SVID");

  for (SecsFormatPtr single : {u4(5), SecsFormatPtr(std::make_shared<SecsFormat54>())}) {
    // Only the default-made item reads as 0, so it becomes a U4 without elements while u4(5) stays
    // as it is. Both a value and an empty item must be accepted as a single SVID.
    if (single->getLongValue() == 0) single->setLength(0);
    auto message = SecsMsg::createMsg(1, 3, received(1, 3, true, encode(*single)));
    auto body = message->getData();
    ASSERT_TRUE(body->isDataItem());
    EXPECT_EQ(std::static_pointer_cast<SecsDataStructure>(body)->name(), "SVID");
    EXPECT_EQ(body->getLongValue(), single->getLongValue());
  }
}

TEST_F(SecsMsgTest, ReceivedS6F11ConversionsAndTheirFailures) {
  // One report is L[2]: the report id 100 and the list of its values.
  const auto report = [](SecsFormatPtr values) { return list({u4(100), std::move(values)}); };
  struct Case {
    const char* what;
    SecsFormatPtr body;
    const char* error;  // empty: converts
  };
  // The texts are compared in full, so their wording is part of what is tested. A list may stop
  // short, as "missing report list" shows with two members out of three, but a member of the wrong
  // kind is an error.
  const Case cases[]{
      {"values", list({u4(1), u4(2), list({report(list({ascii("x"), u4(3)}))})}), ""},
      {"empty values", list({u4(1), u4(2), list({report(list({}))})}), ""},
      {"no reports", list({u4(1), u4(2), list({})}), ""},
      {"missing report list", list({u4(1), u4(2)}), ""},
      {"third member single", list({u4(1), u4(2), u4(3)}),
       "DataFormat Exception: we were expecting a SecsFormat00 and received a dataFormat"},
      {"single body", u4(1),
       "DataFormat Exception: The structure is looking for a list and we received a single "
       "value."},
      {"wrong CEID kind", list({u4(1), std::make_shared<SecsFormat40>(1.0), list({})}),
       "DataFormat Exception: Could not convert SecsFormat to the correct SecsDataStructure:\n"
       "SecsFormat Reported:CEID DataStructure only understands Secs Format 20, 3x, 5x"},
  };
  for (const Case& c : cases) {
    auto message = SecsMsg::createMsg(6, 11, received(6, 11, true, encode(*c.body)));
    EXPECT_EQ(errorOf(message), c.error) << c.what;
    // A body that does not convert still reads as plain items.
    EXPECT_TRUE(message->getDataFormats()->equals(*c.body)) << c.what;
  }
}

TEST_F(SecsMsgTest, TooManyMembersQuoteTheListAndTheMessage) {
  // S1F13 takes either two members or an empty list, so three fit neither form. Searching with
  // rfind at position 0 tests that the text starts with the given words, since what follows quotes
  // the whole list.
  auto message = SecsMsg::createMsg(1, 13, received(1, 13, true,
                                                    encode(*list({ascii("A"), ascii("B"), ascii("C")}))));
  const std::string error = errorOf(message);
  // S1F13 falls back to L(), which fails the same way; the text quotes list and message.
  EXPECT_EQ(error.rfind(
                "DataFormat Exception: we received to more objects than the structure allows at <L[3]",
                0),
            0u)
      << error;
  EXPECT_NE(error.find(" for message S1F13 W <L[3]"), std::string::npos) << error;
}

TEST_F(SecsMsgTest, FallbackFailureReportsLastFallbackUnlessQuiet) {
  // S1F3: SVID fallback is last; a float body fails all three.
  auto s1f3 = SecsMsg::createMsg(1, 3, received(1, 3, true, encode(SecsFormat40(1.0))));
  EXPECT_NE(errorOf(s1f3).find("SVID DataStructure only understands"), std::string::npos);
  // S2F44 reports the failure against its own structure.
  auto s2f44 = SecsMsg::createMsg(2, 44, received(2, 44, false, encode(SecsFormat40(1.0))));
  EXPECT_NE(errorOf(s2f44).find("looking for a list"), std::string::npos);
}

TEST_F(SecsMsgTest, NoBodyWhereOneIsExpected) {
  // S1F4 has a body structure, so an empty body is an error for getData(), while getDataFormats()
  // simply returns null. S1F1 below has no structure, and there the same empty body is accepted.
  auto message = SecsMsg::createMsg(1, 4, received(1, 4, false, {}));
  EXPECT_EQ(errorOf(message),
            "DataFormat Exception: We received no data when we were expecting some");
  EXPECT_EQ(message->getDataFormats(), nullptr);
  // A message without structure has nothing to expect.
  EXPECT_EQ(SecsMsg::createMsg(1, 1, received(1, 1, true, {}))->getData(), nullptr);
}

TEST_F(SecsMsgTest, UnknownMessageBecomesGeneric) {
  const Bytes body = encode(*list({u4(9)}));
  auto message = SecsMsg::createMsg(99, 1, received(99, 1, true, body));
  EXPECT_EQ(message->type(), nullptr);
  // The class name is that of the generic message; stream and function still come from what was
  // received. Nothing is lost by not knowing the message.
  EXPECT_EQ(message->className(), "S0F0");
  EXPECT_EQ(message->getStream(), 99);
  EXPECT_EQ(message->getFunction(), 1);
  EXPECT_TRUE(message->getReplyBit());
  EXPECT_EQ(message->getDeviceId(), 1);
  // Read from the last four header bytes, 01 02 03 04, with the highest byte first.
  EXPECT_EQ(message->getSystemBytes(), 0x01020304u);
  auto data = message->getData();
  ASSERT_NE(data, nullptr);
  // Without a known structure there are no names to give, so the members stay plain items.
  EXPECT_FALSE(std::static_pointer_cast<SecsFormat00>(data)->elementAt(0)->isDataItem());
  EXPECT_EQ(message->getFormattedBytes(), body);
}

TEST_F(SecsMsgTest, UnknownMessageRefusedWhenGenericMessagesAreOff) {
  MessageSettings::instance().setAllowGenericSecsMessage(false);
  auto session = std::make_shared<RecordingSession>();
  const Bytes raw = received(1, 99, true, {});
  try {
    // Two things have to happen: the caller gets the exception, and the session sends a report to
    // the other side.
    SecsMsg::createMsg(1, 99, raw, session);
    FAIL();
  } catch (const SecsException& e) {
    EXPECT_STREQ(e.what(), "ERROR: Can't find Secs message S1F99");
  }
  ASSERT_EQ(session->sent.size(), 1u);
  EXPECT_EQ(session->sent[0]->className(), "S9F5");  // stream 1 is known
  // The report's body is the ten header bytes of the refused message as one binary item, by which
  // the sender can recognise it.
  EXPECT_EQ(session->sent[0]->getFormattedBytes(),
            encode(SecsFormat10(Bytes(raw.begin(), raw.begin() + 10))));
  EXPECT_THROW(SecsMsg::createMsg(77, 1, received(77, 1, true, {}), session), SecsException);
  ASSERT_EQ(session->sent.size(), 2u);
  // Stream 77 is not known at all, so the report is S9F3 for the stream; for S1F99 only the
  // function was unknown, which gives S9F5.
  EXPECT_EQ(session->sent[1]->className(), "S9F3");

  // A handler that takes care of it stops the answer, not the failure.
  struct Taker : UnrecoverableErrorInterface {
    // Returning true claims the error as dealt with. The count of sent messages then stays at 2,
    // although createMsg still throws.
    bool invalidStreamOrFunction(SecsSession*, const SecsMsgPtr& m) override {
      seen = m->getStream();
      return true;
    }
    int seen = 0;
  };
  auto taker = std::make_shared<Taker>();
  MessageSettings::instance().setUnrecoverableErrorHandler(taker);
  EXPECT_THROW(SecsMsg::createMsg(77, 1, received(77, 1, true, {}), session), SecsException);
  EXPECT_EQ(taker->seen, 77);
  EXPECT_EQ(session->sent.size(), 2u);
}

TEST_F(SecsMsgTest, TrailingTopLevelItemsJoinTheBodyInAList) {
  // Two items are placed one after the other with no list around them, U4 and then text; reading
  // them has to give L[2].
  Bytes body = encode(SecsFormat54(1u));
  const Bytes second = encode(SecsFormat20("x"));
  body.insert(body.end(), second.begin(), second.end());
  auto message = SecsMsg::createMsg(99, 2, received(99, 2, false, body));
  auto items = message->getDataFormats();
  ASSERT_EQ(items->formatCode(), FormatCode::List);
  EXPECT_EQ(items->getLength(), 2u);

  // A broken trailing item ends the reading and keeps what was read.
  body.push_back(0x45);  // JIS-8, no item class
  // A length of zero: the header itself is complete, so it is the item's format that stops the
  // reading and not missing data.
  body.push_back(0x00);
  auto broken = SecsMsg::createMsg(99, 2, received(99, 2, false, body));
  EXPECT_EQ(broken->getDataFormats()->getLength(), 2u);
}

TEST_F(SecsMsgTest, BrokenFirstItemIsAnError) {
  // The same two bytes as in the trailing case, but now nothing has been read before them that
  // could be kept. Creating the message still succeeds; each of the two ways to read the body
  // throws.
  auto message = SecsMsg::createMsg(1, 3, received(1, 3, true, {0x45, 0x00}));
  EXPECT_THROW(message->getDataFormats(), SecsException);
  EXPECT_THROW(message->getData(), SecsException);
}

TEST_F(SecsMsgTest, BuiltS1F14PadsModelTexts) {
  auto message = SecsMsg::make(
      "S1F14", list({SecsDataStructure::make("COMMACK", std::int32_t{0}),
                     list({SecsDataStructure::make("MDLN", "ABC"),
                           SecsDataStructure::make("SOFTREV", "1.0")})}));
  // COMMACK was given as an integer but is written as a binary item. The model texts are filled
  // with blanks to six characters, so "ABC" becomes "ABC" and three blanks.
  const Bytes expected =
      encode(*list({std::make_shared<SecsFormat10>(std::uint8_t{0}),
                    list({ascii("ABC   "), ascii("1.0   ")})}));
  EXPECT_EQ(message->getFormattedBytes(), expected);
  // S1F14 is a reply itself, so it asks for none.
  EXPECT_FALSE(message->getReplyBit());
}

TEST_F(SecsMsgTest, TextForm) {
  auto s1f1 = SecsMsg::make("S1F1");
  // The two blanks are expected: one follows the W, the other precedes the full stop, and the body
  // between them is empty.
  EXPECT_EQ(s1f1->toString(), "S1F1 W  .");
  s1f1->setReplyBit(false);
  EXPECT_EQ(s1f1->toString(), "S1F1  .");
  auto s1f3 = SecsMsg::make("S1F3", list({u4(1)}));
  EXPECT_EQ(s1f3->toString(), "S1F3 W " + list({u4(1)})->toString(0) + " .");
  // The value is given as an integer, yet the text shows the binary item that ACKC6 is encoded as.
  auto s6f12 = SecsMsg::make("S6F12", SecsDataStructure::make("ACKC6", std::int32_t{0}));
  EXPECT_EQ(s6f12->toString(), "S6F12 " + SecsFormat10(std::uint8_t{0}).toString(0) + " .");
  // Text of a message whose raw body cannot be read: class name, time stamp, header bytes.
  auto broken = SecsMsg::createMsg(1, 3, received(1, 3, true, {0x45, 0x00}));
  const std::string text = broken->toString();
  EXPECT_EQ(text.rfind("S1F3 ", 0), 0u) << text;
  // The quoted header shows 81 as its third byte, which is stream 1 with the W bit set.
  EXPECT_NE(text.find(" 00 01 81 03 00 00 01 02 03 04"), std::string::npos) << text;
}

TEST_F(SecsMsgTest, SystemBytesAndReplies) {
  auto session = std::make_shared<RecordingSession>(42);
  auto primary = SecsMsg::make("S1F3", nullptr, session);
  auto next = SecsMsg::make("S1F3");
  // Each `make` takes the next number, so this holds only while no other message is built between
  // the two.
  EXPECT_EQ(next->getSystemBytes(), primary->getSystemBytes() + 1);
  EXPECT_EQ(primary->getDeviceId(), 42);
  EXPECT_EQ(primary->maxRetryAttempts(), 0);

  auto reply = SecsMsg::make("S1F4");
  // The reply first got a number of its own. Linking it to its primary replaces that and also
  // passes on the device id and the session, none of which were given to `make`.
  reply->setPrimaryMessage(primary);
  EXPECT_EQ(reply->getSystemBytes(), primary->getSystemBytes());
  EXPECT_EQ(reply->getDeviceId(), 42);
  EXPECT_EQ(reply->getSession(), session);
  EXPECT_EQ(reply->getPrimaryMessage(), primary);
  EXPECT_TRUE(reply->isReply());

  // Legacy mode affects messages built from here on: system bytes stay 0 instead of counting up,
  // and three retries are allowed instead of none.
  SecsSettings::instance().setLegacyCompatibility(true);
  auto legacy = SecsMsg::make("S1F3");
  EXPECT_EQ(legacy->getSystemBytes(), 0u);
  EXPECT_EQ(legacy->maxRetryAttempts(), 3);
}

TEST_F(SecsMsgTest, AbortTransactionsAndGenericMessages) {
  // Stream 6 has an abort message of its own. Stream 3 has none, so the generic class stands in
  // below and carries stream 3 and function 0 itself.
  EXPECT_EQ(SecsMsg::getAbortTransaction(6)->className(), "S6F0");
  EXPECT_EQ(SecsMsg::getAbortTransaction(6)->longName(), "Abort Transaction");
  auto generic = SecsMsg::getAbortTransaction(3);
  EXPECT_EQ(generic->className(), "S0F0");
  EXPECT_EQ(generic->getStream(), 3);
  EXPECT_EQ(generic->getFunction(), 0);
  EXPECT_FALSE(generic->getReplyBit());

  auto built = std::make_shared<S0F0>(64, 3, true, list({u4(1)}));
  // The function can be changed after construction, here from 3 to 5, and the text form follows it
  // while the W set by the constructor stays.
  built->setFunction(5);
  EXPECT_EQ(built->toString().rfind("S64F5 W <L[1]", 0), 0u);
  EXPECT_TRUE(built->getDefaultReplyBit());
  // Building by name has no generic fallback: an unknown name throws even under the default
  // settings, where a received unknown message is accepted.
  EXPECT_THROW(SecsMsg::make("S1F99"), SecsException);
}

TEST_F(SecsMsgTest, ErrorReportsQuoteTheReceivedHeader) {
  auto session = std::make_shared<RecordingSession>();
  const Bytes raw = received(1, 3, true, encode(*list({u4(1)})));
  auto message = SecsMsg::createMsg(1, 3, raw, session);
  for (int function : {1, 3, 5, 7, 9, 11}) {
    auto report = SecsMsg::makeS9(function, *message);
    EXPECT_EQ(report->getStream(), 9);
    EXPECT_EQ(report->getFunction(), function);
    EXPECT_FALSE(report->getReplyBit());
    EXPECT_EQ(report->getSession(), session);
    auto header = std::static_pointer_cast<SecsDataStructure>(report->getData());
    // S9F9 reports a reply that never came, so it quotes the header of a message that was sent,
    // SHEAD. The others quote a received one, MHEAD. The bytes are the same ten in each case; only
    // the item's name differs.
    EXPECT_EQ(header->name(), function == 9 ? "SHEAD" : "MHEAD");
    EXPECT_EQ(report->getFormattedBytes(), encode(SecsFormat10(Bytes(raw.begin(), raw.begin() + 10))));
  }
  // S9F13 exists in the standard but does not carry a message header, so it cannot be built from a
  // message alone. Function 2 is no error report.
  EXPECT_THROW(SecsMsg::makeS9(13, *message), std::invalid_argument);
  EXPECT_THROW(SecsMsg::makeS9(2, *message), std::invalid_argument);
}

TEST_F(SecsMsgTest, ReplacedBodyIsWrittenInsteadOfTheRawBytes) {
  auto message = SecsMsg::createMsg(1, 3, received(1, 3, true, encode(*list({u4(1)}))));
  // From here on both the encoding and getData() have to follow the new list. The received L[1]
  // must not come back through either of them.
  message->replaceDataWith(list({u4(2), u4(3)}));
  EXPECT_EQ(message->getFormattedBytes(), encode(*list({u4(2), u4(3)})));
  EXPECT_EQ(message->getData()->getLength(), 2u);
}

TEST_F(SecsMsgTest, ProcessSelfPrefersTheMessageOperation) {
  MessageHandlerTable table;
  std::string called;
  table.on(6, 11, [&](const SecsMsgPtr&) { called = "S6F11"; return true; });
  // Returns false on purpose, so that the result of processSelf can be seen to come from the
  // handler that ran. For S6F11 this one must not be called, or `called` would start with "any".
  table.onAnyMessage([&](const SecsMsgPtr& m) { called = "any " + m->className(); return false; });
  EXPECT_TRUE(SecsMsg::make("S6F11")->processSelf(table));
  EXPECT_EQ(called, "S6F11");
  EXPECT_FALSE(SecsMsg::make("S1F1")->processSelf(table));
  EXPECT_EQ(called, "any S1F1");
  // With an empty table nobody handles the message, which counts as false and not as an error.
  EXPECT_FALSE(SecsMsg::make("S1F1")->processSelf(MessageHandlerTable{}));
}

TEST_F(SecsMsgTest, FailingHandlerNeverCountsAsHandled) {
  MessageHandlerTable table;
  // The handler's own exception must come out as a SecsException whose text joins a fixed prefix,
  // the message's long name and the original text. Both kinds of handler, for one message and for
  // any, are covered.
  table.on(6, 11, [](const SecsMsgPtr&) -> bool { throw std::runtime_error("boom"); });
  table.onAnyMessage([](const SecsMsgPtr&) -> bool { throw std::runtime_error("bang"); });
  struct Case {
    const char* name;
    const char* text;
  };
  for (const Case& c : {Case{"S6F11", "MESSAGE HANDLER OBJECT ERROR: Event Report Send - boom"},
                        Case{"S1F1", "MESSAGE HANDLER OBJECT ERROR: Are You There Request - bang"}}) {
    try {
      (void)SecsMsg::make(c.name)->processSelf(table);
      // Reached only if nothing was thrown, whatever value processSelf returned.
      ADD_FAILURE() << c.name << " counted as handled";
    } catch (const SecsException& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
}

// Builds a body of the structure with one sample per data item (two members per repeated list).
SecsFormatPtr sampleBody(const BodyStructure& node) {
  // Walks the structure recursively: a leaf gives one item, a list gives a list of its members'
  // samples.
  if (!node.isList()) {
    const std::string& name = node.dataItemName();
    // A leaf without a name accepts any item, so a plain U4 will do.
    if (name.empty()) return u4(1);
    const DataItemType& type = *data_item_table::find(name);
    // Takes the first kind of value the data item offers, trying text, then the integers, then
    // boolean, with a byte as the last resort. Asking first matters because not every item can be
    // made from every kind.
    if (type.makerFor(ValueKind::Text) != kNotOffered) return SecsDataStructure::make(name, "T1");
    if (type.makerFor(ValueKind::Int32) != kNotOffered) {
      return SecsDataStructure::make(name, std::int32_t{1});
    }
    if (type.makerFor(ValueKind::Int8) != kNotOffered) {
      return SecsDataStructure::make(name, std::int8_t{1});
    }
    if (type.makerFor(ValueKind::Boolean) != kNotOffered) return SecsDataStructure::make(name, true);
    return SecsDataStructure::make(name, Bytes{1});
  }
  std::vector<SecsFormatPtr> members;
  // A repeated list describes its member once, at the front. Two samples are made from it so that
  // the repetition itself is exercised.
  if (node.repeats()) {
    members = {sampleBody(node.members().front()), sampleBody(node.members().front())};
  } else {
    for (const BodyStructure& member : node.members()) members.push_back(sampleBody(member));
  }
  return list(std::move(members));
}

// True when the converted tree has the structure's shape with the named data items.
bool fits(const SecsFormatPtr& item, const BodyStructure& node) {
  // Compares names and nesting only; values and lengths are left to the byte comparison in the
  // test that calls it.
  if (!node.isList()) {
    if (node.dataItemName().empty()) return true;
    // isDataItem() is asked first because the static cast after it is valid only for a data item.
    return item->isDataItem() &&
           std::static_pointer_cast<SecsDataStructure>(item)->name() == node.dataItemName();
  }
  if (item->isDataItem() || item->formatCode() != FormatCode::List) return false;
  const auto members = std::static_pointer_cast<SecsFormat00>(item)->elements();
  for (std::size_t i = 0; i < members.size(); ++i) {
    // Runs over the members that arrived, so a shorter list passes. Indexing the structure relies
    // on the conversion having refused lists with more members than it allows.
    if (!fits(members[i], node.repeats() ? node.members().front() : node.members()[i])) return false;
  }
  return true;
}

TEST_F(SecsMsgTest, EveryCatalogueStructureRoundTrips) {
  for (const MessageType& type : message_catalogue::all()) {
    // Messages without a body structure have nothing to convert.
    if (!type.body) continue;
    const SecsFormatPtr body = sampleBody(*type.body);
    const Bytes bytes = encode(*body);
    auto message = SecsMsg::createMsg(type.stream, type.function,
                                      received(type.stream, type.function, false, bytes));
    SecsFormatPtr converted;
    ASSERT_NO_THROW(converted = message->getData()) << type.name;
    EXPECT_TRUE(fits(converted, *type.body)) << type.name;
    // Conversion may wrap items in names but must not change their encoding, so the bytes have to
    // come back exactly as they went in.
    EXPECT_EQ(converted->getFormattedBytes(), bytes) << type.name;
  }
}

TEST_F(SecsMsgTest, ArbitraryBodiesEndInABodyOrASecsException) {
  // The fixed seed makes every run use the same bodies, so a failing round can be repeated.
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> size(0, 40);
  const auto types = message_catalogue::all();
  for (int round = 0; round < 3000; ++round) {
    // The rounds go through the catalogue in turn and start again at its end, so the messages get
    // an almost equal share.
    const MessageType& type = types[static_cast<std::size_t>(round) % types.size()];
    Bytes body(static_cast<std::size_t>(size(random)));
    for (auto& b : body) b = static_cast<std::uint8_t>(byte(random));
    // Favour list headers so that conversion sees nested shapes.
    if (!body.empty() && round % 2 == 0) body[0] = 0x01;
    auto message = SecsMsg::createMsg(type.stream, type.function,
                                      received(type.stream, type.function, false, body));
    try {
      message->getData();
      // Reached only when the conversion succeeded. A SecsException from either call is an
      // accepted end; any other exception leaves the loop and fails the test.
      message->toString();
    } catch (const SecsException&) {
    }
  }
}

}  // namespace
}  // namespace corvane::secs
