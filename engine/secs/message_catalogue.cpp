/*
 * Turns a compile-time list of rows into the MessageType entries that the two find functions and
 * all hand out. The first call to table runs typeOf over each row, which parses the body and
 * fallback texts and derives the name, the reply bit and the multi-block fields from the stream
 * and function. Callers then share that one read-only vector, and the pointers they get refer into
 * it. A new message needs a row and, if it takes part in a multi-block exchange or reports its own
 * failure, an entry in the pair lists below.
 */
#include "engine/secs/message_catalogue.h"

#include <algorithm>
#include <array>

namespace corvane::secs::message_catalogue {
namespace {

// One row per message: stream, function, long name, body ("" for none) and the fallback
// structures separated by " | " in the order they are tried.
struct Row {
  // Eight bits wide, so a row written with a number above 255 fails to compile as a narrowing
  // conversion instead of wrapping round.
  std::uint8_t stream;
  std::uint8_t function;
  // The views in a row point at string literals, which last as long as the process, so typeOf can
  // read them whenever the first lookup happens.
  std::string_view longName;
  std::string_view body;
  // A "|" may stand here only between two structures: parseAlternatives cuts at each one it meets,
  // without regard to parentheses.
  std::string_view fallbacks;
};

// Shared by the function 0 rows. Their function is even and their texts are empty, so typeOf gives
// them no body, no fallbacks and no default reply. A stream without such a row, for example 3 or
// 13, yields null from find(stream, 0).
constexpr std::string_view kAbort = "Abort Transaction";

// Keep the rows sorted by stream, then function: nothing sorts them later, and the order that
// all() promises is simply this one. Keep one row per pair too, because a lookup stops at the
// first match and would never reach a second. The array's type and length are deduced from the
// list, so each entry has to spell out Row, and adding one needs no count changed.
constexpr std::array kRows{
    Row{1, 0, kAbort, "", ""},
    Row{1, 1, "Are You There Request", "", ""},
    Row{1, 2, "On Line Data", "L(MDLN, SOFTREV)", "L()"},
    Row{1, 3, "Selected Equipment Status Request", "L(SVID ...)", "L() | SVID"},
    Row{1, 4, "Selected Equipment Status Data", "L(SV ...)", "L() | SV"},
    Row{1, 5, "Formatted Status Request", "SFCD", ""},
    Row{1, 6, "Formatted Status Data", "*", "L()"},
    Row{1, 7, "Fixed Form Request", "SFCD", ""},
    Row{1, 8, "Fixed Form Data", "*", "*"},
    Row{1, 9, "Material Transfer Status Request", "", ""},
    Row{1, 10, "Material Transfer Status Data", "L(L(TSIP ...), L(TSOP ...))", "L()"},
    Row{1, 11, "Status Variable Namelist Request", "L(SVID ...)", "L()"},
    Row{1, 12, "Status Variable Namelist Reply", "L(L(SVID, SVNAME, UNITS) ...)", ""},
    Row{1, 13, "Establish Communications Request", "L(MDLN, SOFTREV)", "L()"},
    Row{1, 14, "Establish Communications Request Acknowledge", "L(COMMACK, L(MDLN, SOFTREV))",
        "L(COMMACK, L())"},
    Row{1, 15, "Request OFF-LINE", "", ""},
    Row{1, 16, "OFF-LINE Acknowledge", "OFLACK", ""},
    Row{1, 17, "Request ON-LINE", "", ""},
    Row{1, 18, "ON-LINE Acknowledge", "ONLACK", ""},
    Row{1, 19, "Get Attribute", "L(OBJTYPE, L(OBJID ...), L(ATTRID ...))", ""},
    Row{1, 20, "Attribute Data", "L(L(ATTRDATA ...), L(ERRCODE, ERRTEXT))", ""},
    // The name lists the host asks for when it learns an unknown tool; their replies are taken as
    // they come, since equipment fill them in many shapes.
    Row{1, 21, "Data Variable Namelist Request", "L(VID ...)", "L()"},
    Row{1, 22, "Data Variable Namelist", "*", ""},
    Row{1, 23, "Collection Event Namelist Request", "L(CEID ...)", "L()"},
    Row{1, 24, "Collection Event Namelist", "*", ""},

    Row{2, 0, kAbort, "", ""},
    Row{2, 1, "Service Program Load Inquire", "L(SPID, LENGTH)", ""},
    Row{2, 2, "Service Program Load Grant", "GRANT", ""},
    Row{2, 3, "Service Program Send", "SPD", ""},
    Row{2, 4, "Service Program Send Acknowledge", "SPAACK", ""},
    Row{2, 5, "Service Program Load Request", "SPID", ""},
    Row{2, 6, "Service Program Load Data", "SPD", "L()"},
    Row{2, 7, "Service Program Run Send", "SPID", ""},
    Row{2, 8, "Service Program Run Acknowledge", "CSAACK", ""},
    Row{2, 9, "Service Program Results Request", "SPID", ""},
    Row{2, 10, "Service Program Results Data", "SPR", "L()"},
    Row{2, 11, "Service Program Directory Request", "", ""},
    Row{2, 12, "Service Program Directory Data", "L(SPID ...)", "L()"},
    Row{2, 13, "Equipment Constant Request", "L(ECID ...)", "L()"},
    Row{2, 14, "Equipment Constant Data", "L(ECV ...)", "L()"},
    Row{2, 15, "New Equipment Constant Send", "L(L(ECID, ECV) ...)", ""},
    Row{2, 16, "New Equipment Constant Acknowledge", "EAC", ""},
    Row{2, 17, "Date And Time Request", "", ""},
    Row{2, 18, "Data And Time Data", "TIME", "L()"},
    Row{2, 19, "Reset/Initialize Send", "RIC", ""},
    Row{2, 20, "Reset Acknowledge", "RAC", ""},
    Row{2, 21, "Remote Command Send", "RCMD", ""},
    Row{2, 22, "Remote Command Acknowledge", "CMDA", ""},
    Row{2, 23, "Trace Initialize Send", "L(TRID, DSPER, TOTSMP, REPGSZ, L(SVID ...))", ""},
    Row{2, 24, "Trace Initialize Acknowledge", "TIAACK", ""},
    Row{2, 25, "Loopback Diagnostic Request", "ABS", ""},
    Row{2, 26, "Loopback Diagnostic Data", "ABS", ""},
    Row{2, 27, "Initiate Processing Request", "L(LOC, PPID, L(MID ...))", "L(LOC, PPID, L())"},
    Row{2, 28, "Initiate Processing Acknowledge", "CMDA", ""},
    Row{2, 29, "Equipment Constant Namelist Request", "L(ECID ...)", "L()"},
    Row{2, 30, "Equipment Constant Namelist",
        "L(L(ECID, ECNAME, ECMIN, ECMAX, ECDEF, UNITS) ...)", ""},
    Row{2, 31, "Date And Time Set Request", "TIME", ""},
    Row{2, 32, "Date And Time Set Acknowledge", "TIACK", ""},
    Row{2, 33, "Define Report", "L(DATAID, L(L(RPTID, L(VID ...)) ...))",
        "L(DATAID, L()) | L(DATAID, L(L(RPTID, L()) ...))"},
    Row{2, 34, "Define Report", "DRACK", ""},
    Row{2, 35, "Link Event Report", "L(DATAID, L(L(CEID, L(RPTID ...)) ...))",
        "L(DATAID, L(L(CEID, L()) ...))"},
    Row{2, 36, "Link Event Report Acknowledge", "LRACK", ""},
    Row{2, 37, "Enable/Disable Event Report", "L(CEED, L(CEID ...))", "L(CEED, L())"},
    Row{2, 38, "Enable/Disable Event Report Acknowledge", "ERACK", ""},
    Row{2, 39, "Multi-block Inquire", "L(DATAID, DATALENGTH)", ""},
    Row{2, 40, "Multi-block Grant", "GRANT", ""},
    Row{2, 41, "Host Command Send", "L(RCMD, L(L(CPNAME, CPVAL) ...))", "L(RCMD, L())"},
    Row{2, 42, "Host Command Acknowledge", "L(HCACK, L(L(CPNAME, CPACK) ...))", "L(HCACK, L())"},
    Row{2, 43, "Reset Spooling Streams and Functions", "L(L(STRID, L(FCNID ...)) ...)",
        "L(STRID, L())"},
    Row{2, 44, "Reset Spooling Acknowledge", "L(RSPACK, L(L(STRID, STRACK, L(FCNID ...)) ...))",
        "L(RSPACK, L()) | L(RSPACK, L(L(STRID, STRACK, L()) ...))"},
    Row{2, 45, "Define Variable Limit Attributes",
        "L(DATAID, L(L(VID, L(L(LIMITID, L(UPPERDB, LOWERDB)) ...)) ...))",
        "L(DATAID, L()) | L(DATAID, L(L(VID, L()) ...))"},
    Row{2, 46, "Variable Limit Attribute Acknowledge",
        "L(VLAACK, L(L(VID, LVACK, L(LIMITID, LIMITACK)) ...))", "L(VLAACK, L())"},
    Row{2, 47, "Variable Limit Attribute Request", "L(VID ...)", "L()"},
    Row{2, 48, "Variable Limit Attribute Send",
        "L(L(VID, L(UNITS, LIMITMIN, LIMITMAX, L(L(LIMITID, UPPERDB, LOWERDB) ...))) ...)",
        "L(VID, L())"},
    Row{2, 49, "Enhanced Remote Command", "L(DATAID, OBJSPEC, RCMD, L(L(CPNAME, CEPVAL) ...))",
        "L(DATAID, OBJSPEC, RCMD, L())"},
    Row{2, 50, "Enhanced Remote Command Acknowledge", "L(HCACK, L(L(CPNAME, CEPACK) ...))", ""},

    // The multi-block inquiries of the other streams, so that every one can be granted.
    Row{3, 15, "Materials Multi-block Inquire", "L(DATAID, DATALENGTH)", ""},
    Row{3, 16, "Materials Multi-block Grant", "GRANT", ""},

    Row{4, 25, "Multi-block Inquire", "L(DATAID, DATALENGTH)", ""},
    Row{4, 26, "Multi-block Grant", "GRANT", ""},

    Row{5, 0, kAbort, "", ""},
    Row{5, 1, "Alarm Report Send", "L(ALCD, ALID, ALTX)", ""},
    Row{5, 2, "Alarm Report Acknowledge", "ACKC5", ""},
    Row{5, 3, "Enable/Disable Alarm Send", "L(ALED, ALID)", ""},
    Row{5, 4, "Enable/Disable Alarm Acknowledge", "ACKC5", ""},
    Row{5, 5, "List Alarm Request", "ALID", "L(ALID ...)"},
    Row{5, 6, "List Alarm Data", "L(L(ALCD, ALID, ALTX) ...)", ""},
    Row{5, 7, "List alarms which are enabled", "", ""},
    Row{5, 8, "List Enable Alarm Data", "L(L(ALCD, ALID, ALTX) ...)", ""},

    Row{6, 0, kAbort, "", ""},
    Row{6, 1, "Trace Data Send", "L(TRID, SMPLN, STIME, L(SV ...))", "L(TRID, SMPLN, STIME, L())"},
    Row{6, 2, "Trace Data Acknowledge", "ACKC6", ""},
    Row{6, 3, "Discrete Variable Data Send",
        "L(DATAID, CEID, L(L(DSID, L(L(DVNAME, DVVAL) ...)) ...))", ""},
    Row{6, 4, "Discrete Variable Data Acknowledge", "ACKC6", ""},
    Row{6, 5, "Multi-block Data Send Inquire", "L(DATAID, DATALENGTH)", ""},
    Row{6, 6, "Multi-block Grant", "GRANT6", ""},
    Row{6, 7, "Data Transfer Request", "DATAID", ""},
    Row{6, 8, "Data Transfer Data", "L(DATAID, CEID, L(DSID, L(DVNAME, DVVAL)))", "L()"},
    Row{6, 9, "Formatted Variable Send", "L(PFCD, DATAID, CEID, L(L(DSID, L(DVVAL ...)) ...))", ""},
    Row{6, 10, "Formatted Variable Acknowledge", "ACKC6", ""},
    Row{6, 11, "Event Report Send", "L(DATAID, CEID, L(L(RPTID, L(V ...)) ...))",
        "L(DATAID, CEID, L(L(RPTID, L()) ...)) | L(DATAID, CEID, L())"},
    Row{6, 12, "Event Report Acknowledge", "ACKC6", ""},
    Row{6, 13, "Annotated Event Report Send", "L(DATAID, CEID, L(L(RPTID, L(L(VID, V) ...)) ...))",
        "L(DATAID, CEID, L(L(RPTID, L()) ...)) | L(DATAID, CEID, L())"},
    Row{6, 14, "Annotated Event Report Acknowledge", "ACKC6", ""},
    Row{6, 15, "Event Report Request", "CEID", ""},
    Row{6, 16, "Event Report Data", "L(DATAID, CEID, L(L(RPTID, L(V ...)) ...))",
        "L(DATAID, CEID, L(L(RPTID, L()) ...))"},
    Row{6, 17, "Annotated Event Report Request", "CEID", ""},
    Row{6, 18, "Annotated Event Report Data",
        "L(DATAID, CEID, L(L(RPTID, L(VID, L(V ...))) ...))",
        "L(DATAID, CEID, L(L(RPTID, L()) ...))"},
    Row{6, 19, "Individual Report Request", "RPTID", ""},
    Row{6, 20, "Individual Report Data", "L(V ...)", "L()"},
    Row{6, 21, "Annotated Individual Report Request", "RPTID", ""},
    Row{6, 22, "Annotated Individual Report Data", "L(L(L(VID ...), L(V ...)) ...)", "L()"},
    Row{6, 23, "Request Spooled Data", "RSDC", ""},
    Row{6, 24, "Request Spooled Data Acknowledgement Send", "RSDA", ""},
    Row{6, 25, "Notification Report Send",
        "L(DATAID, OPID, LINKID, RCPSPEC, RMCHGSTAT, L(L(RCPATTRID, RCPATTRDATA) ...), "
        "L(RMACK, L(L(ERRCODE, ERRTEXT) ...)))",
        "L()"},
    Row{6, 26, "Notification Report Send Acknowledge", "ACKC6", ""},
    Row{6, 27, "Trace Report Send", "L(DATAID, TRID, L(L(L(RPTID, L(V ...)) ...) ...))", "L()"},
    Row{6, 28, "", "TRID", ""},
    Row{6, 29, "Trace Report Request", "TRID", ""},
    Row{6, 30, "Trace Report Data", "L(TRID, L(L(RPTID, L(V ...)) ...), ERRCODE)", "L()"},
    Row{6, 99, "Message Error Report", "MHEAD", ""},

    Row{7, 0, kAbort, "", ""},
    Row{7, 1, "Process Program Load Inquire", "L(PPID, LENGTH)", ""},
    Row{7, 2, "Process Program Load Grant", "PPGNT", ""},
    Row{7, 3, "Process Program Send", "L(PPID, PPBODY)", ""},
    Row{7, 4, "Process Program Acknowledge", "ACKC7", ""},
    Row{7, 5, "Process Program Request", "PPID", ""},
    Row{7, 6, "Process Program Data", "L(PPID, PPBODY)", "L()"},
    Row{7, 7, "Process Program ID Request", "MID", ""},
    Row{7, 8, "Process Program ID Data", "L(PPID, MID)", "L()"},
    Row{7, 9, "Matl/Process Matrix Request", "", ""},
    Row{7, 10, "Matl/Process Matrix Data", "L(PPID, L(MID ...))", ""},
    Row{7, 11, "Matl/Process Matrix Update Send", "L(PPID, L(MID ...))", ""},
    Row{7, 12, "Matl/Process Matrix Update Acknowledge", "ACKC7", ""},
    Row{7, 13, "Matl/Process Matrix Delete Entry Send", "L(PPID, L(MID ...))", ""},
    Row{7, 14, "Delete Matl/Process Matrix Entry Acknowledge", "ACKC7", ""},
    Row{7, 15, "Matrix Mode Select Send", "MMODE", ""},
    Row{7, 16, "Matrix Mode Select Acknowledge", "ACKC7", ""},
    Row{7, 17, "Delete Process Program Send", "L(PPID ...)", ""},
    Row{7, 18, "Delete Process Program Acknowledge", "ACKC7", ""},
    Row{7, 19, "Current EPPD Request", "", ""},
    Row{7, 20, "Current EPPD Data", "L(PPID ...)", ""},

    Row{9, 0, kAbort, "", ""},
    Row{9, 1, "Unrecognized Device ID", "MHEAD", ""},
    Row{9, 3, "Unrecognized Stream Type", "MHEAD", ""},
    Row{9, 5, "Unrecognized Function Type", "MHEAD", ""},
    Row{9, 7, "Illegal Data", "MHEAD", ""},
    Row{9, 9, "Transaction Timer Timeout", "SHEAD", ""},
    Row{9, 11, "Data Too Long", "MHEAD", ""},
    Row{9, 13, "Conversation Timeout", "L(MEXP, EDID)", ""},

    Row{10, 0, kAbort, "", ""},
    Row{10, 1, "Terminal Request", "L(TID, TEXT)", ""},
    Row{10, 2, "Terminal Request Acknowledge", "ACKC10", ""},
    Row{10, 3, "Terminal Display Single", "L(TID, TEXT)", ""},
    Row{10, 4, "Terminal Display, Single Acknowledge", "ACKC10", ""},
    Row{10, 5, "Terminal Display, Multi-Block", "L(TID, L(TEXT ...))", ""},
    Row{10, 6, "Terminal Display, Multi-Block Acknowledge", "ACKC10", ""},

    Row{13, 11, "Data Set Object Multi-Block Inquire", "L(DATAID, OBJSPEC, DATALENGTH)", ""},
    Row{13, 12, "Data Set Object Multi-Block Grant", "GRANT", ""},

    Row{14, 23, "Multi-block Request", "L(DATAID, DATALENGTH)", ""},
    Row{14, 24, "Multi-block Grant", "GRANT", ""},

    Row{15, 1, "Recipe Management Multi-block Inquire", "L(DATAID, RCPSPEC, RMDATASIZE)", ""},
    Row{15, 2, "Recipe Management Multi-block Grant", "RMGRNT", ""},

    Row{16, 1, "Multi-block Process Job Data Inquire", "L(DATAID, DATALENGTH)", ""},
    Row{16, 2, "Multi-block Grant", "GRANT", ""},

    Row{19, 19, "Send PDE Inquire", "L(DATAID, DATALENGTH)", ""},
    Row{19, 20, "Send PDE Grant", "GRANT", ""},
};

struct Pair {
  int stream;
  int function;
};

// A linear search is enough here, as the lists are short and are searched only while the table is
// being built. The initializer_list refers to a temporary array that ends with the calling
// expression, so it must not be kept beyond the call.
bool inList(std::initializer_list<Pair> pairs, int stream, int function) {
  return std::any_of(pairs.begin(), pairs.end(),
                     [&](Pair p) { return p.stream == stream && p.function == function; });
}

// Picks the inquiry from the pair alone; whether a given message is large enough to need it is
// left to the sender. No pair occurs in two of the tests, so their order does not affect the
// result. S6F11, for example, misses the first list and is found in the second, giving S6F5, while
// S1F3 passes all the tests and gets None.
MultiBlockInquiry inquiryOf(int stream, int function) {
  if (inList({{2, 33}, {2, 35}, {2, 49}}, stream, function)) return MultiBlockInquiry::S2F39;
  // Replies are listed as well as primaries: S5F8, S6F16 and S6F18 have even functions, yet can
  // need permission when they are large.
  if (inList({{6, 3}, {6, 9}, {6, 11}, {6, 13}, {6, 16}, {6, 18}, {6, 25}, {6, 27}, {5, 8}}, stream,
             function)) {
    return MultiBlockInquiry::S6F5;
  }
  // S7F3 and S2F3 cannot join the lists above, because their inquiries have other bodies: L(PPID,
  // LENGTH) and L(SPID, LENGTH) instead of L(DATAID, DATALENGTH).
  if (stream == 7 && function == 3) return MultiBlockInquiry::S7F1;
  if (stream == 2 && function == 3) return MultiBlockInquiry::S2F1;
  return MultiBlockInquiry::None;
}

// Splits a fallbacks text at each bar and parses the pieces from left to right, so the vector
// keeps the order in which they are to be tried. An empty text gives an empty vector.
std::vector<BodyStructure> parseAlternatives(std::string_view text) {
  std::vector<BodyStructure> result;
  while (!text.empty()) {
    const std::size_t bar = text.find('|');
    // With no bar left, bar is npos and substr(0, npos) takes the whole remainder. The blanks
    // round a bar stay in the pieces: "L() | SVID" is parsed as "L() " and then " SVID", so the
    // parser has to accept blanks at either end.
    result.push_back(BodyStructure::parse(text.substr(0, bar)));
    // After the last piece the view must become empty, or the loop would not end. When the bar is
    // the final character, bar + 1 equals the size, which substr allows, and no empty piece is
    // parsed after it.
    text = bar == std::string_view::npos ? std::string_view{} : text.substr(bar + 1);
  }
  return result;
}

MessageType typeOf(const Row& row) {
  MessageType type;
  type.stream = row.stream;
  type.function = row.function;
  // to_string promotes the eight-bit numbers to int, so they come out as digits and not as
  // characters: 6 and 11 give "S6F11", the exact form that the lookup by name compares with.
  type.name = "S" + std::to_string(row.stream) + "F" + std::to_string(row.function);
  type.longName = row.longName;
  // Only an empty text leaves the body absent. A "*" is not empty, so it goes through the parser
  // and S1F6 does have a body.
  if (!row.body.empty()) type.body = BodyStructure::parse(row.body);
  type.fallbacks = parseAlternatives(row.fallbacks);
  // Primaries expect a reply; error reports never do.
  type.defaultReplyBit = row.function % 2 == 1 && row.stream != 9;
  // The last fallback of S6F11 and S6F13 expects an empty report list, so an error phrased against
  // it would mislead when a filled list was the part that did not convert. S2F33 has two fallbacks
  // as well but is not listed, so it keeps the default.
  type.reportsOwnFailure = inList({{2, 44}, {6, 11}, {6, 13}}, row.stream, row.function);
  // Each pair here has a row for the next function, its grant: S3F15 is answered by S3F16. Add
  // both rows when adding a pair. None of these pairs is in the lists of inquiryOf, so an inquiry
  // never asks for an inquiry of its own.
  type.isMultiBlockInquiry = inList({{2, 1}, {2, 39}, {3, 15}, {4, 25}, {6, 5}, {7, 1}, {13, 11}, {14, 23},
                                      {15, 1}, {16, 1}, {19, 19}},
                                     row.stream, row.function);
  type.inquiry = inquiryOf(row.stream, row.function);
  return type;
}

// Built on the first call instead of at start-up, so the constructors of other static objects may
// use it too. The language lets one thread run the initialiser while others arriving meanwhile
// wait for it. Should a parse throw, the static stays unset, the caller gets the exception and the
// next call builds again.
const std::vector<MessageType>& table() {
  // Never destroyed: a link's read thread may still look a message up while the process's exit
  // destroys the static objects made after its handler was registered.
  static const auto* const types = [] {
    auto* result = new std::vector<MessageType>;
    // Allocates once for all rows, so that no entries have to be moved as the vector grows.
    result->reserve(kRows.size());
    for (const Row& row : kRows) result->push_back(typeOf(row));
    return result;
  }();
  return *types;
}

}  // namespace

// Scans the entries from the start. The parameters are int and the stored numbers are widened for
// the comparison, so a value outside the eight-bit range matches nothing: 257 is not taken for
// stream 1.
const MessageType* find(int stream, int function) {
  const auto& types = table();
  const auto it = std::find_if(types.begin(), types.end(), [&](const MessageType& t) {
    return t.stream == stream && t.function == function;
  });
  // The address stays valid for the rest of the process, since the vector is neither changed nor
  // destroyed once built. Callers may keep it and must not delete it.
  return it == types.end() ? nullptr : &*it;
}

// The match is exact, including case and digits: "S6F11" is found, while "s6f11", "S06F11" and an
// empty name give null.
const MessageType* find(std::string_view name) {
  const auto& types = table();
  const auto it = std::find_if(types.begin(), types.end(),
                               [&](const MessageType& t) { return t.name == name; });
  return it == types.end() ? nullptr : &*it;
}

// The span views the shared vector without copying it and stays valid as long as the pointers from
// find do.
std::span<const MessageType> all() { return table(); }

}  // namespace corvane::secs::message_catalogue
