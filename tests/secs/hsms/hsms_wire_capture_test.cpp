// A decoder nobody here wrote checks the wire: the bytes the library sent over a real loopback
// socket are written to a capture file and read back with Wireshark's HSMS dissector, which must
// find no malformed frame and the same streams, functions and item formats as were sent. This
// guards against the library and its own test peer sharing one wrong encoding. The bytes are
// taken at the receiving socket rather than sniffed, so no capture privilege is needed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/secs/hsms/hsms_active_front.h"
#include "engine/secs/hsms/hsms_session.h"
#include "engine/secs/secs_format.h"
#include "engine/secs/secs_msg.h"
#include "tests/secs/hsms/hsms_test_support.h"

namespace corvane::secs::hsms::test {
namespace {

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    if (::access((rest.substr(0, colon) + "/" + program).c_str(), X_OK) == 0) return true;
    if (colon == std::string::npos) break;
    rest.erase(0, colon + 1);
  }
  return false;
}

// `command`'s standard output; the command is built by this test from its own port and file.
std::string output(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    while (const size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) text.append(buffer.data(), n);
    ::pclose(pipe);
  }
  return text;
}

// Writes the frames as one TCP stream from port 40000 to `port` in a capture file, through
// text2pcap, so the dissector reads exactly the bytes that crossed the socket.
void writeCapture(const std::vector<Bytes>& frames, std::uint16_t port, const std::filesystem::path& file) {
  const auto dump = std::filesystem::path(file).replace_extension(".txt");
  if (FILE* out = std::fopen(dump.c_str(), "w")) {
    for (const Bytes& f : frames) {
      std::fprintf(out, "000000");
      for (const std::uint8_t b : f) std::fprintf(out, " %02x", b);
      std::fprintf(out, "\n\n");
    }
    std::fclose(out);
  }
  output("text2pcap -q -T 40000," + std::to_string(port) + " " + dump.string() + " " + file.string() + " 2>&1");
  std::filesystem::remove(dump);
}

TEST(HsmsWireCapture, WiresharksDissectorReadsWhatTheLibrarySent) {
  if (!onPath("tshark") || !onPath("text2pcap")) {
    GTEST_SKIP() << "tshark and text2pcap are not installed: no independent decoder to check the wire";
  }
  RawServer server;
  const auto file = std::filesystem::temp_directory_path() /
                    ("corvane-capture-" + std::to_string(::getpid()) + ".pcap");

  auto front = std::make_shared<HsmsActiveFront>("127.0.0.1", server.port(), 1);
  auto connecting = std::async(std::launch::async, [&] { return front->connect(); });
  auto equipment = server.accept();
  ASSERT_TRUE(equipment);
  const Bytes select = equipment->expectFrame();
  equipment->send(control(2, systemBytesOf(select)));
  ASSERT_TRUE(connecting.get());
  const auto session = front->getSessionManager();

  // S1F1 from the library, S1F2 from the peer.
  auto waiting = std::async(std::launch::async, [&] { return session->sendMessageAndWait(SecsMsg::make("S1F1")); });
  const Bytes s1f1 = equipment->expectFrame();
  const std::vector<Bytes> sent{select, s1f1};
  equipment->send(data(1, 1, 2, false, systemBytesOf(s1f1), {0x01, 0x02, 0x41, 0x03, 'T', 'O', 'L', 0x41, 0x01, '1'}));
  ASSERT_TRUE(waiting.get());

  // An S6F11 of many item formats from the library.
  auto values = std::make_shared<SecsFormat00>(std::vector<SecsFormatPtr>{
      std::make_shared<SecsFormat54>(std::uint32_t{7}), std::make_shared<SecsFormat20>("LOT-1"),
      std::make_shared<SecsFormat40>(21.5), std::make_shared<SecsFormat11>(true),
      std::make_shared<SecsFormat10>(std::vector<std::uint8_t>{1, 2}),
      std::make_shared<SecsFormat32>(std::int16_t{-5}), std::make_shared<SecsFormat50>(std::uint64_t{1} << 40)});
  auto event = SecsMsg::make("S6F11", values);
  event->setReplyBit(false);
  session->sendMessage(event);
  std::vector<Bytes> frames = sent;
  frames.push_back(equipment->expectFrame());
  front->disconnect();
  for (Bytes& f : frames) f = frame(f);  // the peer reads frames without their length field
  writeCapture(frames, server.port(), file);

  const std::string decode = "tshark -r " + file.string() + " -d tcp.port==" + std::to_string(server.port()) + ",hsms";
  EXPECT_EQ(output(decode + " -Y _ws.malformed 2>/dev/null"), "") << "frames marked malformed";
  const std::string fields =
      output(decode + " -T fields -e hsms.header.stype -e hsms.header.stream -e hsms.header.function 2>/dev/null");
  EXPECT_NE(fields.find("1\t\t\n"), std::string::npos) << fields;      // Select.req
  EXPECT_NE(fields.find("0\t1\t1\n"), std::string::npos) << fields;    // S1F1
  EXPECT_NE(fields.find("0\t6\t11\n"), std::string::npos) << fields;   // S6F11
  const std::string formats = output(decode + " -Y 'hsms.header.stream == 6' -T fields -e hsms.data.item.format 2>/dev/null");
  // The format codes of the list and its seven items, in order (octal 00, 54, 20, 40, 11, 10,
  // 32, 50 printed as decimal numbers).
  EXPECT_EQ(formats, "0,44,16,32,9,8,26,40\n");
  if (!HasFailure()) std::filesystem::remove(file);
}

}  // namespace
}  // namespace corvane::secs::hsms::test
