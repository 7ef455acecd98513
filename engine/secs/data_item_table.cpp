/*
 * Describes the data items in one constant table and answers questions about them. A row joins a
 * name to the formats it accepts, the format made for each kind of program value and, where given,
 * the texts of its codes and a special rule. find() bisects the rows by name,
 * FormatSet::describe() spells out a set of formats and codeText() turns a code into words. The
 * tables are constexpr data, so threads can read them without locks.
 */
#include "engine/secs/data_item_table.h"

#include <algorithm>

namespace corvane::secs {
namespace {

// Marks a value kind from which the item cannot be made; the short name keeps the columns below
// aligned.
constexpr int N = kNotOffered;

// Makers by value kind:        Text Bool I8  I16  I32  I64  F4  F8  Bytes
constexpr Makers kIdMakers{      20,  N,  31,  32,  34,  30,  N,  N,  N};
// Integers become unsigned here, unlike in kIdMakers: a 32-bit value gives 54 (U4) rather than 34
// (I4). That 54 is also DataItemSettings::kDefaultDataIdFormat.
constexpr Makers kDataIdMakers{  20,  N,  51,  52,  54,  50,  N,  N,  N};
// Each width keeps its size: 8, 16, 32 and 64 bits give U1, U2, U4 and U8, which SECS-II numbers
// 51, 52, 54 and 50.
constexpr Makers kUnsigned{       N,  N,  51,  52,  54,  50,  N,  N,  N};
constexpr Makers kSigned{         N,  N,  31,  32,  34,  30,  N,  N,  N};
// Each integer width becomes a binary item, so an acknowledge code can be passed as a plain int;
// text and byte strings are not offered.
constexpr Makers kCodeMakers{     N,  N,  10,  10,  10,  10,  N,  N,  N};
// Narrower than kCodeMakers among the integers: only an 8-bit value or raw bytes will do, so a
// 32-bit int has no format here.
constexpr Makers kBinary{         N,  N,  10,   N,   N,   N,  N,  N, 10};
constexpr Makers kTextMakers{    20,  N,   N,   N,   N,   N,  N,  N,  N};
constexpr Makers kBoolMakers{     N, 11,   N,   N,   N,   N,  N,  N,  N};
constexpr Makers kValue{         20, 11,  31,  32,  34,  30, 44, 40,  N};
// kValue plus raw bytes as binary; SV and SPD use it, V does not.
constexpr Makers kValueOrBytes{  20, 11,  31,  32,  34,  30, 44, 40, 10};
// The identifier formats plus binary from raw bytes, matching kEcid, which also accepts 10.
constexpr Makers kEcidMakers{    20,  N,  31,  32,  34,  30,  N,  N, 10};
constexpr Makers kTextOrBytes{   20,  N,   N,   N,   N,   N,  N,  N, 10};
constexpr Makers kRcmdMakers{    20,  N,  31,   N,   N,   N,  N,  N,  N};
// An 8-bit value is made as I1 although CMDA and RAC accept U1 as well; the made format need only
// be one of those accepted.
constexpr Makers kByteAsI1{       N,  N,  31,   N,   N,   N,  N,  N,  N};
// Unlike in kUnsigned, each integer width ends in U1, the only format besides a list that CEPACK
// accepts.
constexpr Makers kU1Makers{       N,  N,  51,  51,  51,  51,  N,  N,  N};
// An 8-bit value becomes binary here, while the wider integers stay signed.
constexpr Makers kTextItemMakers{20,  N,  10,  32,  34,  30,  N,  N,  N};

// The sets name the formats a row accepts, which are often wider than those its makers produce:
// ALID accepts signed and unsigned integers but is made unsigned.
constexpr FormatSet kAscii{20};
constexpr FormatSet kBin{10};
constexpr FormatSet kBool{11};
constexpr FormatSet kIntegers = FormatSet::signedIntegers() | FormatSet::unsignedIntegers();
constexpr FormatSet kIdentifier = FormatSet{20} | kIntegers;
constexpr FormatSet kUns = FormatSet::unsignedIntegers();
constexpr FormatSet kAny = FormatSet::any();
// Format 0 is the list, so items with this set take a single value of any format but no nested
// structure.
constexpr FormatSet kNoList = FormatSet::any().without(0);
constexpr FormatSet kEcid = FormatSet{10, 20} | kIntegers;
constexpr FormatSet kTextOrBin{10, 20};
constexpr FormatSet kTextItem = FormatSet{10, 20, 22} | kIntegers;

// Shared fallback for tables whose unknown codes need no wording of their own; codeText() puts the
// number after it.
constexpr std::string_view kReserved = "Invalid (reserved) value";

// Entries are found by comparing the code, not by index, so a table may have gaps; a code without
// an entry gets the fallback text of its CodeTexts.
constexpr CodeText kCommackTexts[]{{0, "Accepted"}, {1, "Denied, Try Again"}};
constexpr CodeText kOflackTexts[]{{0, "OFF-LINE Acknowledge"}};
constexpr CodeText kOnlackTexts[]{
    {0, "ON-LINE Acknowledge"}, {1, "ON-LINE Not Allowed"}, {2, "Equipment Already ON-LINE"}};
constexpr CodeText kEacTexts[]{{0, "Acknowledged"},
                               {1, "Denied. At least one constant does not exist"},
                               {2, "Denied. Busy"},
                               {3, "Denied.  At least one constant out of range"}};
constexpr CodeText kDrackTexts[]{{0, "Accept"},
                                 {1, "Denied. Insufficient Space"},
                                 {2, "Denied. Invalid Format"},
                                 {3, "Denied. At least one RPTID already defined"},
                                 {4, "Denied. At least one VID does not exist"}};
constexpr CodeText kLrackTexts[]{{0, "Accepted"},
                                 {1, "Denied. Insufficient space"},
                                 {2, "Denied. Invalid format"},
                                 {3, "Denied. At least one CEID link already defined"},
                                 {4, "Denied. At least one CEID does not exist"},
                                 {5, "Denied. At least one RPTID does not exist"}};
constexpr CodeText kErackTexts[]{{0, "Accepted"}, {1, "Denied. At least one CEID does not exist"}};
// Serves both ACKC5 and ACKC6, so an entry added here changes the text of both items.
constexpr CodeText kAckc5Texts[]{{0, "accepted"}};
constexpr CodeText kAckc10Texts[]{
    {0, "Accepted for display"}, {1, "Message will not be displayed"}, {2, "Terminal not available"}};
constexpr CodeText kHcackTexts[]{
    {0, "Acknowledge, command has been performed"},
    {1, "Command does not exist"},
    {2, "Cannot perform now"},
    {3, "At least parameter is invalid"},
    {4, " Acknowledge, command will be performed with completion signaled later by an event<P>"},
    {5, "Rejected, Already in Desired Condition"},
    {6, "No such object exists"}};
constexpr CodeText kCpackTexts[]{{0, "Accepted"},
                                 {1, "Parameter Name (CPNAME) does not exist"},
                                 {2, "Illegal Value specified for CPVAL"},
                                 {3, "Illegal Format soecified for CPVAL"}};
constexpr CodeText kTiackTexts[]{{0, "OK"}, {1, "Error, not done"}};
constexpr CodeText kGrantTexts[]{{0, "Permission Granted"},
                                 {1, "Busy, Try Again"},
                                 {2, "No Space Available"},
                                 {3, "Duplicate DATAID"}};
// Cannot share kGrantTexts, because the same code differs in meaning: 2 is "Not interested" here
// and "No Space Available" there.
constexpr CodeText kGrant6Texts[]{
    {0, "Permission granted"}, {1, "Busy, try again"}, {2, "Not interested"}};
// Matched against the low seven bits of the code only; the top bit says whether the alarm is set.
constexpr CodeText kAlarmCategories[]{{0, "not used"},
                                      {1, "Personal safety"},
                                      {2, "Equipment safety"},
                                      {3, "Parameter control warning"},
                                      {4, "Parameter control error"},
                                      {5, "Irrecoverable error"},
                                      {6, "Equipment status warning"},
                                      {7, "Attention flags"},
                                      {8, "Data integrity"}};
// ERRCODE is an unsigned integer item, not a binary one like the acknowledge codes, yet its texts
// are looked up the same way.
constexpr CodeText kErrcodeTexts[]{
    {0, "No error"},
    {1, "Unknown object in Object Specifier"},
    {2, "Unknown target object type"},
    {3, "Unknown object instance"},
    {4, "Unknown attribute name"},
    {5, "Read-only attribute - access denied"},
    {6, "Unknown object type"},
    {7, "Invalid attribute value"},
    {8, "Syntax error"},
    {9, "Verification error"},
    {10, "Validation error"},
    {11, "Object identifier in use"},
    {12, "Parameters improperly specified"},
    {13, "Insufficient parameters specified"},
    {14, "Unsupported option requested"},
    {15, "Busy"},
    {16, "Not available for processing"},
    {17, "Command not valid for current state"},
    {18, "No material altered"},
    {19, "Material partially processed"},
    {20, "All material processed"},
    {21, "Recipe specifier related error"},
    {22, "Failed during processing"},
    {23, "Failed while not processing"},
    {24, "Failed due to lack of material"},
    {25, "Job aborted"},
    {26, "Job stopped"},
    {27, "Job cancelled"},
    {28, "Cannot change selected recipe"},
    {29, "Unknown event"},
    {30, "Duplicate report ID"},
    {31, "Unknown data report"},
    {32, "Data report not linked"},
    {33, "Unknown trace report"},
    {34, "Duplicate trace ID"},
    {35, "Too many data reports"},
    {36, "Sample period out of range"},
    {37, "Group size too large"},
    {38, "Recovery action currently invalid"},
    {39, "Busy with another recovery currently unable to perform the recovery"},
    {40, "No active recovery action"},
    {41, "Exception recovery failed"},
    {42, "Exception recovery aborted"},
    {43, "Invalid table element"},
    {44, "Unknown table element"},
    {45, "Cannot delete predefined"},
    {46, "Invalid token"},
    {47, "Invalid parameter"}};

// Pairs each table with the fallback for codes it lacks. These objects have static storage, which
// lets the rows below store their addresses and stay constant expressions.
constexpr CodeTexts kCommack{kCommackTexts, kReserved};
constexpr CodeTexts kOflack{kOflackTexts, kReserved};
constexpr CodeTexts kOnlack{kOnlackTexts, kReserved};
// The trailing blank separates the text from the number codeText() appends: EAC 64 reads
// "Equipment specific error. 64".
constexpr CodeTexts kEac{kEacTexts, "Equipment specific error. "};
constexpr CodeTexts kDrack{kDrackTexts, "Other (reserved) error "};
constexpr CodeTexts kLrack{kLrackTexts, kReserved};
constexpr CodeTexts kErack{kErackTexts, "Reserved "};
constexpr CodeTexts kAckc5{kAckc5Texts, kReserved};
constexpr CodeTexts kAckc10{kAckc10Texts, kReserved};
constexpr CodeTexts kHcack{kHcackTexts, kReserved};
constexpr CodeTexts kCpack{kCpackTexts, "Other equipment = specific error (reserved) value"};
constexpr CodeTexts kTiack{kTiackTexts, "Reserved "};
constexpr CodeTexts kGrant{kGrantTexts, "Equipment Specific Error Code or Reserved "};
constexpr CodeTexts kGrant6{kGrant6Texts, "Other errors  or reserved "};
// The third value sets alarmCode, which makes codeText() split the set bit from the category.
constexpr CodeTexts kAlcd{kAlarmCategories, "other categories or reserved value", true};
constexpr CodeTexts kErrcode{kErrcodeTexts, "reserved or invalid value"};

using R = SpecialRule;

// Alphabetical, so that lookups can bisect.
constexpr DataItemType kItems[]{
    {"ABS", kBin, kBinary},
    {"ACKA", kBool, kBoolMakers},
    {"ACKC1", kBin, kCodeMakers},
    {"ACKC10", kBin, kCodeMakers, &kAckc10},
    {"ACKC5", kBin, kCodeMakers, &kAckc5},
    {"ACKC6", kBin, kCodeMakers, &kAckc5},
    {"ACKC7", kBin, kCodeMakers},
    {"AGENT", kAscii, kTextMakers},
    {"ALCD", kBin, kBinary, &kAlcd},
    {"ALED", kBin, kBinary},
    {"ALID", kIntegers, kUnsigned},
    {"ALTX", kAscii, kTextMakers, nullptr, R::AlarmText},
    {"AREYOUTHERE", kAny, kValue},
    {"ATTRDATA", kAny, kValue},
    {"ATTRID", kIdentifier, kIdMakers},
    {"CARRIERID", kAscii, kTextMakers},
    {"CEED", kBool, kBoolMakers},
    {"CEID", kIdentifier, kIdMakers},
    {"CEPACK", FormatSet{0, 51}, kU1Makers},
    {"CEPVAL", kAny, kValue},
    {"CMDA", FormatSet{31, 51}, kByteAsI1},
    {"COMMACK", kBin, kCodeMakers, &kCommack},
    {"CPACK", kBin, kCodeMakers, &kCpack},
    {"CPNAME", kIdentifier, kIdMakers},
    {"CPVAL", kNoList, kValue},
    {"CSAACK", kBin, kCodeMakers},
    {"CTLJOBCMD", kUns, kUnsigned},
    {"CTLJOBID", kAscii, kTextMakers},
    {"DATAID", kIdentifier, kDataIdMakers, nullptr, R::DataId},
    {"DATALENGTH", kIntegers, kSigned},
    {"DRACK", kBin, kCodeMakers, &kDrack},
    {"DSID", kIdentifier, kIdMakers},
    {"DSPER", kAscii, kTextMakers, nullptr, R::Dsper},
    {"DVNAME", kIdentifier, kIdMakers},
    {"DVVAL", kAny, kValue},
    {"EAC", kBin, kCodeMakers, &kEac},
    {"ECDEF", kNoList, kValue},
    {"ECID", kEcid, kEcidMakers},
    {"ECMAX", kNoList, kValue},
    {"ECMIN", kNoList, kValue},
    {"ECNAME", kAscii, kTextMakers},
    {"ECV", kAny, kValue},
    {"EDID", kEcid, kEcidMakers},
    {"ERACK", kBin, kCodeMakers, &kErack},
    {"ERRCODE", kUns, kUnsigned, &kErrcode},
    {"ERRTEXT", kAscii, kTextMakers},
    {"FCNID", kUns, kUnsigned},
    {"GRANT", kBin, kCodeMakers, &kGrant},
    {"GRANT6", kBin, kCodeMakers, &kGrant6},
    {"HCACK", kBin, kCodeMakers, &kHcack},
    {"HINTEG", kAny, kValue},
    {"LENGTH", kIntegers, kUnsigned},
    {"LIMITACK", kBin, kCodeMakers},
    {"LIMITID", kBin, kBinary},
    {"LIMITMAX", kNoList, kValue},
    {"LIMITMIN", kNoList, kValue},
    {"LINKID", kUns, kUnsigned},
    {"LOC", kBin, kBinary},
    {"LOWERDB", kNoList, kValue},
    {"LRACK", kBin, kCodeMakers, &kLrack},
    {"LVACK", kBin, kCodeMakers},
    {"MDLN", kAscii, kTextMakers, nullptr, R::FixedSix},
    {"MEXP", kAscii, kTextMakers},
    {"MF", kTextOrBin, kTextOrBytes},
    {"MHEAD", kBin, kBinary, nullptr, R::Header},
    {"MID", kTextOrBin, kTextOrBytes},
    {"MMODE", kBin, kCodeMakers},
    {"OBJID", kIdentifier, kIdMakers},
    {"OBJSPEC", kAscii, kTextMakers},
    {"OBJTOKEN", kUns, kUnsigned},
    {"OBJTYPE", kIdentifier, kIdMakers},
    {"OFLACK", kBin, kCodeMakers, &kOflack},
    {"ONLACK", kBin, kCodeMakers, &kOnlack},
    {"OPID", kUns, kUnsigned},
    {"PFCD", kBin, kBinary},
    {"PODEVENT", kAny, kValue},
    {"PPBODY", kNoList, kTextOrBytes},
    {"PPGNT", kBin, kCodeMakers},
    {"PPID", kTextOrBin, kTextOrBytes},
    {"PRCMDNAME", kAscii, kTextMakers},
    {"PREVENTID", kUns, kUnsigned},
    {"PRJOBID", kAscii, kTextMakers},
    {"PRJOBMILESTONE", kUns, kUnsigned},
    {"PRJOBSPACE", kUns, kUnsigned},
    {"PRMTRLORDER", kUns, kUnsigned},
    {"PRPAUSEEVENT", kAny, kValue},
    {"PRPROCESSSTART", kBool, kBoolMakers},
    {"PRRECIPEMETHOD", kUns, kUnsigned},
    {"PRSTATE", kUns, kUnsigned},
    {"RAC", FormatSet{31, 51}, kByteAsI1},
    {"RCMD", FormatSet{20, 31, 51}, kRcmdMakers},
    {"RCPATTRDATA", kAny, kValue},
    {"RCPATTRID", kAscii, kTextMakers},
    {"RCPBODY", kNoList, kTextOrBytes},
    {"RCPCLASS", kAscii, kTextMakers},
    {"RCPCMD", kUns, kUnsigned},
    {"RCPDEL", kUns, kUnsigned},
    {"RCPDESCLTH", kUns, kUnsigned},
    {"RCPDESCNM", kAscii, kTextMakers},
    {"RCPDESCTIME", kAscii, kTextMakers},
    {"RCPID", kAscii, kTextMakers},
    {"RCPNAME", kAscii, kTextMakers},
    {"RCPNEWID", kAscii, kTextMakers},
    {"RCPOWCODE", kBool, kBoolMakers},
    {"RCPPARNM", kAscii, kTextMakers},
    {"RCPPARRULE", kAscii, kTextMakers},
    {"RCPPARVAL", kNoList, kValue},
    {"RCPRENAME", kBool, kBoolMakers},
    {"RCPSECCODE", kBin, kBinary},
    {"RCPSECNM", kAscii, kTextMakers},
    {"RCPSPEC", kAscii, kTextMakers},
    {"RCPSTAT", kUns, kUnsigned},
    {"RCPUPDT", kBool, kBoolMakers},
    {"RCPVERS", kAscii, kTextMakers},
    {"REPGSZ", kIdentifier, kIdMakers},
    {"RESETENA", kAny, kValue},
    {"RESPEC", kAscii, kTextMakers},
    {"RIC", kBin, kCodeMakers},
    {"RMACK", kBin, kCodeMakers},
    {"RMCHGSTAT", kUns, kUnsigned},
    {"RMCHGTYPE", kUns, kUnsigned},
    {"RMDATASIZE", kUns, kUnsigned},
    {"RMGRNT", kBin, kCodeMakers},
    {"RMNEWNS", kAscii, kTextMakers},
    {"RMNSCMD", kUns, kUnsigned},
    {"RMNSSPEC", kAscii, kTextMakers},
    {"RMRECSPEC", kAscii, kTextMakers},
    {"RMREQUESTOR", kBool, kBoolMakers},
    {"RMSEGSPEC", kAscii, kTextMakers},
    {"RMSPACE", kUns, kUnsigned},
    {"RPTID", kIdentifier, kIdMakers},
    {"RSDA", kBin, kCodeMakers},
    {"RSDC", kUns, kUnsigned},
    {"RSPACK", kBin, kCodeMakers},
    {"SARM", kAny, kValue},
    {"SFCD", kBin, kBinary},
    {"SHEAD", kBin, kBinary, nullptr, R::Header},
    {"SLOTID", kUns, kUnsigned},
    {"SMPLN", kUns, kUnsigned},
    {"SOFTREV", kAscii, kTextMakers, nullptr, R::FixedSix},
    {"SPAACK", kBin, kCodeMakers},
    {"SPD", kAny, kValueOrBytes},
    {"SPID", kAscii, kTextMakers},
    {"SPR", kAny, kValue},
    {"STIME", kAscii, kTextMakers, nullptr, R::Time},
    {"STRACK", kBin, kCodeMakers},
    {"STRID", kUns, kUnsigned},
    {"SV", kAny, kValueOrBytes},
    {"SVID", kIdentifier, kIdMakers},
    {"SVNAME", kAscii, kTextMakers},
    {"TAGSER", kAny, kValue},
    {"TAGSN", kAny, kValue},
    {"TARGETSPEC", kAscii, kTextMakers},
    {"TEXT", kTextItem, kTextItemMakers},
    {"TIAACK", kBin, kCodeMakers},
    {"TIACK", kBin, kCodeMakers, &kTiack},
    {"TID", kBin, kCodeMakers},
    {"TIME", kAscii, kTextMakers, nullptr, R::Time},
    {"TIMEFORMAT", kUns, kUnsigned},
    {"TIMESTAMP", kAscii, kTextMakers},
    {"TOTSMP", kIdentifier, kIdMakers},
    {"TRID", kIdentifier, kIdMakers},
    {"TSIP", kAny, kValue},
    {"TSOP", kAny, kValue},
    {"UNITS", kAscii, kTextMakers},
    {"UPPERDB", kNoList, kValue},
    {"V", kAny, kValue},
    {"VID", kIdentifier, kIdMakers},
    {"VLAACK", kBin, kCodeMakers},
};

// Returns an empty view for an unknown code; callers take empty as not found, so an entry must not
// have an empty text.
std::string_view textOf(std::span<const CodeText> texts, int code) {
  const auto it =
      std::find_if(texts.begin(), texts.end(), [&](const CodeText& t) { return t.code == code; });
  return it == texts.end() ? std::string_view{} : it->text;
}

}  // namespace

// Lists single formats first, then the number groups, shortening a complete group: format 20 with
// all integers gives "20, 3x, 5x", while {31, 51} gives "31, 51".
std::string FormatSet::describe() const {
  struct Group {
    FormatSet members;
    const char* name;
  };
  const Group groups[]{{FormatSet::signedIntegers(), "3x"},
                       {FormatSet::floats(), "4x"},
                       {FormatSet::unsignedIntegers(), "5x"}};
  std::string text;
  // The comma goes in front of each part but the first, so an empty set gives an empty string.
  const auto append = [&text](std::string_view part) {
    if (!text.empty()) text += ", ";
    text += part;
  };
  for (int format : {0, 10, 11, 20, 22}) {
    // std::to_string(0) would give "0", hence the literal for the two-digit list code.
    if (contains(format)) append(format == 0 ? "00" : std::to_string(format));
  }
  for (const Group& group : groups) {
    // Adding the group changes nothing exactly when the set already holds all of it, so this is a
    // subset test.
    if ((*this | group.members) == *this) {
      append(group.name);
      continue;
    }
    // The group is incomplete, so its present members are named singly; the check on group.members
    // keeps the other groups' numbers out of this pass.
    for (int format : {30, 31, 32, 34, 40, 44, 50, 51, 52, 54}) {
      if (group.members.contains(format) && contains(format)) append(std::to_string(format));
    }
  }
  return text;
}

// Three cases in order: no table gives the bare number, an alarm table gives state and category,
// and a plain table gives the entry's text or the fallback with the number.
std::string DataItemType::codeText(int code) const {
  if (codes == nullptr) return std::to_string(code);
  if (codes->alarmCode) {
    // The top bit of the byte is the state and the lower seven bits are the category: 133 (0x85)
    // gives "Alarm set: Irrecoverable error", and 5 gives "Alarm cleared: Irrecoverable error".
    std::string text = (code & 0x80) != 0 ? "Alarm set: " : "Alarm cleared: ";
    const std::string_view category = textOf(codes->known, code & 0x7F);
    // The fallback shows the whole code, state bit included: 138 has the unknown category 10, and
    // 138 is what is printed.
    return category.empty() ? text + std::string(codes->other) + std::to_string(code)
                            : text + std::string(category);
  }
  const std::string_view known = textOf(codes->known, code);
  return known.empty() ? std::string(codes->other) + std::to_string(code) : std::string(known);
}

namespace data_item_table {

// Matches the exact, case-sensitive name. The bisection relies on rows in character order, not
// numeric order: ACKC10 stands before ACKC5 because '1' is less than '5'. A row put out of place
// can make itself or others unfindable. The returned pointer refers to static data and stays
// valid.
const DataItemType* find(std::string_view name) {
  const auto it = std::lower_bound(std::begin(kItems), std::end(kItems), name,
                                   [](const DataItemType& t, std::string_view n) { return t.name < n; });
  // lower_bound gives the first row not less than the name, which need not be a match: ACKC2 lands
  // on ACKC5 and yields null.
  return it != std::end(kItems) && it->name == name ? &*it : nullptr;
}

// A view of the table itself, in name order; nothing is copied.
std::span<const DataItemType> all() { return kItems; }

}  // namespace data_item_table

}  // namespace corvane::secs
