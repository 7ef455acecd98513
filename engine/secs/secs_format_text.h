// The text items: SecsFormat20 (ASCII), SecsFormat21 (JIS-8) and SecsFormat22 (text in a SECS-II
// character set, held here as UTF-8). ASCII and JIS-8 items carry their bytes unchanged in both
// directions; a JIS-8 item is only ever built to be sent, as the item reader reads none. Plain values; see
// SecsFormat for the threading rule. The character-set registry of SecsFormat22 is process-wide
// and meant to be filled at start-up.
#pragma once

#include "engine/secs/secs_format_interface.h"

namespace corvane::secs {

enum class Justification : std::uint8_t { LEFT_JUSTIFY = 0, RIGHT_JUSTIFY = 1 };

// What both text kinds share: the text, its conversions and its text form.
class TextFormat : public SecsFormat {
 public:
  const std::string& value() const noexcept { return data_; }

  std::vector<SecsFormatPtr> getArray() override { return {self()}; }
  bool zeroLength() const override { return data_.empty(); }
  bool getBoolValue() const override { return !data_.empty(); }
  std::string getStringValue() const override { return data_; }
  // The text parsed as a decimal of the getter's width; 0, with a logged error, when it is none.
  std::int64_t getLongValue() const override;
  std::int32_t getIntValue() const override;
  std::int16_t getShortValue() const override;
  std::int8_t getByteValue() const override;
  double getDoubleValue() const override;
  float getFloatValue() const override;

  using SecsFormat::toString;
  std::string toString(int indent) const override;

 protected:
  TextFormat() = default;
  explicit TextFormat(std::string text) : data_(std::move(text)) {}
  // The class named in conversion errors.
  virtual std::string_view className() const noexcept = 0;

  std::string data_;
};

class SecsFormat20 final : public TextFormat {
 public:
  SecsFormat20() = default;
  explicit SecsFormat20(std::string text, Justification justification = Justification::LEFT_JUSTIFY)
      : TextFormat(std::move(text)), justification_(justification) {}

  Justification justification() const noexcept { return justification_; }
  void setJustification(Justification justification) noexcept { justification_ = justification; }

  FormatCode formatCode() const noexcept override { return FormatCode::Ascii; }
  SecsFormatPtr clone() const override { return std::make_shared<SecsFormat20>(*this); }
  void encodeTo(std::vector<std::uint8_t>& out) const override;
  void setDataFromByteArray(std::span<const std::uint8_t> bytes, std::size_t offset,
                            std::size_t length) override;
  void setArray(const std::optional<std::vector<SecsFormatPtr>>& items) override;
  std::size_t getLength() const override { return data_.size(); }
  void setLength(std::int64_t length) override;

  bool equals(const SecsFormat& other) const override;

 private:
  std::string_view className() const noexcept override { return "SecsFormat20"; }

  Justification justification_ = Justification::LEFT_JUSTIFY;
};

// JIS X 0201 text: ASCII's range (with the yen sign and the overline at 0x5C and 0x7E) and the
// half-width katakana 0xA1 to 0xDF, one byte each, held as those bytes.
class SecsFormat21 final : public TextFormat {
 public:
  SecsFormat21() = default;
  explicit SecsFormat21(std::string bytes) : TextFormat(std::move(bytes)) {}

  FormatCode formatCode() const noexcept override { return FormatCode::Jis8; }
  SecsFormatPtr clone() const override { return std::make_shared<SecsFormat21>(*this); }
  void encodeTo(std::vector<std::uint8_t>& out) const override;
  void setDataFromByteArray(std::span<const std::uint8_t> bytes, std::size_t offset,
                            std::size_t length) override;
  void setArray(const std::optional<std::vector<SecsFormatPtr>>& items) override;
  std::size_t getLength() const override { return data_.size(); }
  void setLength(std::int64_t length) override;

  using SecsFormat::toString;
  std::string toString(int indent) const override;
  bool equals(const SecsFormat& other) const override;

 private:
  std::string_view className() const noexcept override { return "SecsFormat21"; }
};

class SecsFormat22 final : public TextFormat {
 public:
  static constexpr std::uint16_t kUtf8 = 2;

  SecsFormat22() = default;
  // Codes outside 1..14 throw SecsException("Invalid encoding code").
  explicit SecsFormat22(std::string text, std::uint16_t encodingCode = kUtf8);
  // Decodes `encodedText` with the code's character set.
  SecsFormat22(std::span<const std::uint8_t> encodedText, std::uint16_t encodingCode);

  // Names the character set of a code outside 1..14 for reading received items.
  static void registerEncoding(std::uint16_t code, std::string charsetName);

  std::uint16_t encodingCode() const noexcept { return encodingCode_; }
  const std::string& encoding() const noexcept { return encoding_; }

  FormatCode formatCode() const noexcept override { return FormatCode::TwoByteText; }
  SecsFormatPtr clone() const override { return std::make_shared<SecsFormat22>(*this); }
  void encodeTo(std::vector<std::uint8_t>& out) const override;
  void setDataFromByteArray(std::span<const std::uint8_t> bytes, std::size_t offset,
                            std::size_t length) override;
  void setArray(const std::optional<std::vector<SecsFormatPtr>>& items) override;
  // Characters (code points) of the text.
  std::size_t getLength() const override;
  void setLength(std::int64_t length) override;

  bool equals(const SecsFormat& other) const override;

 private:
  std::string_view className() const noexcept override { return "SecsFormat22"; }

  std::uint16_t encodingCode_ = kUtf8;
  std::string encoding_ = "UTF-8";
};

}  // namespace corvane::secs
