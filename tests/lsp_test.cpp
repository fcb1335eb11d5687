// The language server: its wire, its dispatch and its answers over a small
// application, as transcripts whose answers are worked out from the
// fixture's text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

#include "data_fixtures.h"
#include "driver/lsp_run.h"
#include "lsp/blocks.h"
#include "lsp/protocol.h"
#include "lsp/server.h"
#include "lsp/text.h"
#include "test_support.h"

namespace vexo {
namespace {

using Json = nlohmann::json;

// ---- the wire ---------------------------------------------------------------

struct ReadStep {
  // ReadAll gives the last step of its list the status End, so the expected list of each case
  // closes with an End step as well.
  MessageReader::Status status;
  std::string body;  // a message's, or the problem's start
};

// Runs a MessageReader over the input and notes what each call of Next gives, up to and including
// End. A message contributes its body and another status its problem text, so one list of pairs
// can state both the bodies read and the complaints between them.
std::vector<ReadStep> ReadAll(const std::string& input, size_t bound) {
  size_t at = 0;
  MessageReader reader(
      [&](char* to, size_t n) {
        // Three bytes a read: messages cut across reads.
        size_t take = std::min({n, input.size() - at, size_t{3}});
        // Once the input is used up, take is 0: nothing is copied and the reader is told 0 bytes,
        // which stands for the end of the stream. The smallest of the three limits also keeps the
        // copy inside both the reader's buffer and the input.
        std::copy_n(input.data() + at, take, to);
        at += take;
        return take;
      },
      bound);
  std::vector<ReadStep> steps;
  for (;;) {
    std::string body, problem;
    MessageReader::Status s = reader.Next(body, problem);
    steps.push_back({s, s == MessageReader::Status::Message ? body : problem});
    // End is the one way out of the loop. After a bad header or an over-long body the loop asks
    // again, which is how the cases show that the reader finds the next message.
    if (s == MessageReader::Status::End) return steps;
  }
}

// Each case puts a sound message after the faulty one where it can, because the point is recovery:
// a bad frame must cost its own bytes and no more. In the bound case the 11 bytes "0123456789X"
// are skipped exactly. One byte too few or too many would spoil the header that follows, and "C"
// would not be read.
TEST(LspWire, FramesAreReadAndBadOnesPassedOver) {
  using S = MessageReader::Status;
  // The line and its ends come to 7 + 9000 + 4 = 9011 bytes, above the 8192 that the expected
  // problem text names. The blank line belongs to the over-long header, so the Content-Length
  // after it starts a new one.
  const std::string longHeader = "X-Pad: " + std::string(9000, 'x') + "\r\n\r\n";
  struct Case {
    std::string input;
    std::vector<ReadStep> want;
  } cases[] = {
      {"Content-Length: 2\r\n\r\n{}", {{S::Message, "{}"}, {S::End, ""}}},
      // LF alone, another header, letter case of the name, blank lines between.
      {"content-length:  3 \nContent-Type: x\n\n[1]\r\n\r\nContent-Length: 1\r\n\r\n7",
       {{S::Message, "[1]"}, {S::Message, "7"}, {S::End, ""}}},
      {"Content-Length: x1\r\n\r\nContent-Length: 1\r\n\r\nA",
       {{S::BadHeader, "a Content-Length that is no number"}, {S::Message, "A"}, {S::End, ""}}},
      {"Content-Type: y\r\n\r\nContent-Length: 1\r\n\r\nB",
       {{S::BadHeader, "a header without Content-Length"}, {S::Message, "B"}, {S::End, ""}}},
      // Above the bound (10 here): its body is passed over.
      {"Content-Length: 11\r\n\r\n0123456789XContent-Length: 1\r\n\r\nC",
       {{S::TooLong, "a Content-Length of 11 bytes, above the bound of 10"}, {S::Message, "C"}, {S::End, ""}}},
      {"Content-Length: 99999999999999999999999\r\n\r\n",
       {{S::BadHeader, "a Content-Length that is no number"}, {S::End, ""}}},
      {longHeader + "Content-Length: 1\r\n\r\nD",
       {{S::BadHeader, "a header longer than 8192 bytes"}, {S::Message, "D"}, {S::End, ""}}},
      // Cut short by the end of the stream.
      {"Content-Length: 5\r\n\r\nab", {{S::End, ""}}},
  };
  for (const Case& c : cases) {
    // The bound of 10 is part of the expected texts: a length of 11 is refused with "above the
    // bound of 10", while the bodies of the other complete messages have at most 3 bytes.
    std::vector<ReadStep> got = ReadAll(c.input, 10);
    // The sizes must agree before the loop below indexes both lists with one counter. A difference
    // ends the test here instead of reading past the shorter list.
    ASSERT_EQ(got.size(), c.want.size()) << c.input.substr(0, 60);
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].status, c.want[i].status) << c.input.substr(0, 60) << " step " << i;
      EXPECT_EQ(got[i].body, c.want[i].body) << c.input.substr(0, 60) << " step " << i;
    }
  }
  EXPECT_EQ(FrameMessage("{}"), "Content-Length: 2\r\n\r\n{}");
}

// Paths are escaped byte by byte in UTF-8, so the one letter Ü becomes %C3%9C while the slashes
// stay. Going back, an empty host and localhost both mean this machine. Another scheme, another
// host or an escaped NUL gives nullopt, not a path.
TEST(LspWire, UrisAndPaths) {
  EXPECT_EQ(UriOfPath("/a b/Ü.PRG"), "file:///a%20b/%C3%9C.PRG");
  EXPECT_EQ(PathOfUri("file:///a%20b/%C3%9C.PRG"), "/a b/\xC3\x9C.PRG");
  EXPECT_EQ(PathOfUri("file://localhost/x/Y.PRG"), "/x/Y.PRG");
  EXPECT_EQ(PathOfUri("http://x/Y.PRG"), std::nullopt);
  EXPECT_EQ(PathOfUri("file://host/Y.PRG"), std::nullopt);
  EXPECT_EQ(PathOfUri("file:///a%00b"), std::nullopt);
}

// ---- columns ------------------------------------------------------------------

TEST(LspColumns, ClientColumnsMapToTheCodePagesBytes) {
  CodePageMap cp437(*CodePage::Named("CP437"));
  // ? "╔══╗" + X: the box characters are one byte each in CP437, one UTF-16
  // unit and three UTF-8 bytes each for the client.
  const std::string box = "? \"\xC9\xCD\xCD\xBB\" + X";
  // The line has 8 ASCII characters and 4 box characters. In UTF-16 that is 8 + 4 = 12 units, in
  // UTF-8 it is 8 + 4 * 3 = 20 bytes, though the text itself holds 12 bytes.
  EXPECT_EQ(cp437.Units(box, PositionEncoding::Utf16), 12u);
  EXPECT_EQ(cp437.Units(box, PositionEncoding::Utf8), 20u);
  // The X is at byte 11 of the code page text. A UTF-16 client calls that column 11 and a UTF-8
  // client column 19, as each of the four box characters before it counts two more there.
  EXPECT_EQ(cp437.BytesOf(box, 11, PositionEncoding::Utf16), 11u);
  EXPECT_EQ(cp437.BytesOf(box, 19, PositionEncoding::Utf8), 11u);
  // Inside a character: the character whole; past the end: the line's end.
  EXPECT_EQ(cp437.BytesOf(box, 4, PositionEncoding::Utf8), 4u);
  EXPECT_EQ(cp437.BytesOf(box, 500, PositionEncoding::Utf16), box.size());
  bool exact = false;
  // The three UTF-8 bytes of the box corner become the single byte C9 and the x is kept. The flag
  // tells whether the conversion lost anything; it must be set again by each call, as the euro
  // case below turns it from true to false.
  EXPECT_EQ(cp437.FromUtf8("\xE2\x95\x94x", exact), "\xC9x");
  EXPECT_TRUE(exact);
  EXPECT_EQ(cp437.FromUtf8("\xE2\x82\xAC", exact), "?");  // the euro sign: none in CP437
  EXPECT_FALSE(exact);
  // UTF-8 texts: a character outside the first plane is two UTF-16 units.
  CodePageMap utf8(*CodePage::Named("UTF-8"));
  // The literal is in two parts because a hex escape takes as many hex digits as follow: "\x80b"
  // would be read as one escape with the b inside it.
  const std::string face =
      "a\xF0\x9F\x98\x80"
      "b";
  EXPECT_EQ(utf8.Units(face, PositionEncoding::Utf16), 4u);
  // The text is 1 + 4 + 1 = 6 bytes and 1 + 2 + 1 = 4 UTF-16 units, so column 3 is the b at byte
  // 5. Column 2 falls between the two halves of the character and is moved behind it, to byte 5 as
  // well.
  EXPECT_EQ(utf8.BytesOf(face, 3, PositionEncoding::Utf16), 5u);
  EXPECT_EQ(utf8.BytesOf(face, 2, PositionEncoding::Utf16), 5u);
  // A megabyte line: the column at its end.
  const std::string big(1 << 20, 'x');
  EXPECT_EQ(cp437.BytesOf(big + "\xC9Y", (1u << 20) + 1, PositionEncoding::Utf16), (1u << 20) + 1);
  SourceText text("A\r\nBC\nD");
  EXPECT_EQ(text.LineCount(), 3u);
  EXPECT_EQ(text.Line(0), "A");
  EXPECT_EQ(text.Offset(1, 1, cp437, PositionEncoding::Utf16), 4u);
  EXPECT_EQ(text.Offset(9, 0, cp437, PositionEncoding::Utf16), 7u);
}

// ---- structures ---------------------------------------------------------------

TEST(LspStructures, WhatOpensAndClosesAStructure) {
  struct Case {
    const char* text;
    std::vector<std::string> problems;  // "line: message", lines from 1
  } cases[] = {
      {"WHIL .T.\nENDD\nIF x\nENDDO\n", {"4: ENDDO without DO WHILE", "3: IF without ENDIF"}},
      // The compiler reads one branch of #if: the first, or after #if 0 the
      // next.
      {"#ifdef A\nIF x\n#else\nIF y\n#endif\nENDIF\n", {}},
      {"#if 0\nIF x\n#else\nDO CASE\n#endif\nENDCASE\n", {}},
      // Statements a ';' parts; the inline IF; a ';' inside brackets.
      {"for i := 1 to 3; ? i; next\n", {}},
      {"if( n == 1, QOut( 1 ), QOut( 2 ) )\n", {}},
      {"IF ( a := F( x, ;\n  y ) ) > 0\n? 1\nENDIF\n", {}},
      {"IF ++n > 3\nENDIF\nnext++\n", {}},
      // Harbour's SWITCH closed by END; C code and continued directives.
      {"SWITCH n\nCASE 1\n  IF x\n  ENDIF\n  EXIT\nEND\nEND CLASS\n", {}},
      {"#pragma BEGINDUMP\nif (x) {\n#pragma ENDDUMP\n#xcommand FOO => ;\n  if x ;;\n  endif\n", {}},
      // A routine's line leaves what is open unclosed; TEXT to the end.
      {"FOR i = 1 TO 2\nFUNCTION F\nNEXT\nTEXT\nIF\n",
       {"1: FOR without NEXT", "3: NEXT without FOR", "4: TEXT without ENDTEXT"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    // The blocks count lines from 0 and the table from 1, hence the added 1. FindBlocks works on
    // the text alone, so these cases need no server and no folder.
    for (const BlockProblem& p : FindBlocks(SourceText(c.text)).problems)
      got.push_back(std::to_string(p.line + 1) + ": " + p.message);
    EXPECT_EQ(got, c.problems) << c.text;
  }
}

// ---- sessions -------------------------------------------------------------------

/// A server in the test's hands: messages in, the server's messages out.
class Session {
 public:
  // The sink given to the server stores a pointer to this Session, so a Session must stay where it
  // was built; the fixture hands it round in a unique_ptr for that reason. Each message sent is
  // parsed at once, so one that is not JSON throws inside the test.
  explicit Session(FolderBuilder build)
      : server_([this](const std::string& body) { out_.push_back(Json::parse(body)); }, std::move(build)) {}
  // Returns the messages the server sent for this batch and forgets those of the batch before. An
  // empty result therefore means that the server kept silent, which several tests check.
  std::vector<Json> Exchange(const std::vector<std::string>& messages) {
    out_.clear();
    // The whole batch is received before any of it is processed. That lets a cancellation later in
    // the batch reach a request that still waits. With a Process after each Receive the request
    // would be answered first, and the cancel test would see a result in place of the error.
    for (const std::string& m : messages) server_.Receive(m);
    server_.Process();
    return out_;
  }
  LanguageServer& server() { return server_; }

 private:
  // This list is declared before the server, so it is built first and destroyed last: the server's
  // sink writes to it and must not outlive it.
  std::vector<Json> out_;
  LanguageServer server_;
};

// The id is a Json and not an int, because an error may have to answer a string id, or carry null
// when the id could not be read from the message.
Json Error(const Json& id, int code, const std::string& message) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}
Json Result(int id, const Json& result) { return {{"jsonrpc", "2.0"}, {"id", id}, {"result", result}}; }
// The types are those of the protocol: 2 is a warning and 3 an information. This is how the server
// reports trouble with a notification, which has no id and so cannot be answered.
Json LogMessage(int type, const std::string& text) {
  return {{"jsonrpc", "2.0"}, {"method", "window/logMessage"}, {"params", {{"type", type}, {"message", text}}}};
}

// A builder that reads nothing and returns an empty model, so the dispatch tests depend neither on
// files nor on a configuration.
FolderBuilder NoModel() {
  return [](const FolderRequest&) { return FolderModel{}; };
}

// The whole life of a server in one session: refused before initialize, wrong messages, work,
// shutdown, exit. The order matters, since each exchange relies on the state the one before it
// left.
TEST(LspDispatch, ErrorsAreAnsweredAndTheServerGoesOn) {
  Session s(NoModel());
  EXPECT_EQ(s.Exchange({R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{}})"}),
            std::vector<Json>{Error(1, -32002, "the server is not initialized")});
  // The text breaks off, so no id can be known and the error goes out with a null id. In the next
  // exchange the object of the wrong version still has a readable id, and the error carries that
  // 9.
  EXPECT_EQ(s.Exchange({R"({"jsonrpc":)"}), std::vector<Json>{Error(nullptr, -32700, "the message is no JSON")});
  EXPECT_EQ(s.Exchange({R"([1,2])", R"({"jsonrpc":"1.0","id":9,"method":"x"})"}),
            (std::vector<Json>{Error(nullptr, -32600, "the message is no JSON-RPC 2.0 request or notification"),
                               Error(9, -32600, "the message is no JSON-RPC 2.0 request or notification")}));
  // The client names utf-16 first, yet utf-8 is expected in the answer: being offered is enough,
  // whatever its place in the list. The id is a string and must come back as one. As no folder is
  // named, a warning goes out ahead of the answer.
  std::vector<Json> init = s.Exchange(
      {R"({"jsonrpc":"2.0","id":"a","method":"initialize","params":{"capabilities":{"general":{"positionEncodings":["utf-16","utf-8"]}}}})"});
  ASSERT_EQ(init.size(), 2u);
  EXPECT_EQ(init[0], LogMessage(2, "no workspace folder: nothing to answer from"));
  EXPECT_EQ(init[1]["id"], "a");
  EXPECT_EQ(init[1]["result"]["capabilities"]["positionEncoding"], "utf-8");
  // Nine messages give eight replies. The unknown notification is dropped silently, while the
  // malformed didOpen leaves a warning because it has no id to answer. The shutdown whose id is an
  // array is refused and does not take effect, or the requests of the next exchange would be told
  // that the server is shut down.
  EXPECT_EQ(
      s.Exchange(
          {R"({"jsonrpc":"2.0","id":2,"method":"initialize","params":{}})",
           R"({"jsonrpc":"2.0","id":3,"method":"no/such"})",
           R"({"jsonrpc":"2.0","id":4,"method":"workspace/symbol","params":{"query":5}})",
           R"({"jsonrpc":"2.0","id":5,"method":"textDocument/hover","params":{"textDocument":{"uri":"http://x/A.PRG"},"position":{"line":0,"character":0}}})",
           R"({"jsonrpc":"2.0","id":6,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///x/A.PRG"},"position":{"line":0,"character":0}}})",
           R"({"jsonrpc":"2.0","id":7,"method":"workspace/symbol","params":[]})",
           R"({"jsonrpc":"2.0","id":[7],"method":"shutdown"})",
           R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":7}})",
           R"({"jsonrpc":"2.0","method":"no/such/notification"})"}),
      (std::vector<Json>{Error(2, -32600, "initialize came twice"), Error(3, -32601, "no method no/such"),
                         Error(4, -32602, "query is no string"), Error(5, -32602, "http://x/A.PRG is no file: URI"),
                         Error(6, -32803, "file:///x/A.PRG is no program of the workspace's model"),
                         Error(7, -32602, "no object holds query"),
                         Error(nullptr, -32600, "the request's id is neither a number nor a string"),
                         LogMessage(2, "textDocument/didOpen: no object holds uri")}));
  // A request cancelled while it waits is not run; one answered already
  // stays answered.
  EXPECT_EQ(s.Exchange({R"({"jsonrpc":"2.0","id":8,"method":"workspace/symbol","params":{"query":""}})",
                        R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{"id":8}})",
                        R"({"jsonrpc":"2.0","id":9,"method":"workspace/symbol","params":{"query":""}})"}),
            (std::vector<Json>{Error(8, -32800, "the request was cancelled"), Result(9, Json::array())}));
  // Request 9 was answered in the exchange before, so there is nothing left to cancel. The
  // notification must be ignored without a second reply for that id.
  EXPECT_EQ(s.Exchange({R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{"id":9}})"}), std::vector<Json>{});
  // Shutdown answers with null and refuses later requests, but does not end the server. Exited
  // stays false until the exit notification arrives, and that one gets no reply.
  EXPECT_EQ(s.Exchange({R"({"jsonrpc":"2.0","id":10,"method":"shutdown"})",
                        R"({"jsonrpc":"2.0","id":11,"method":"workspace/symbol","params":{"query":""}})"}),
            (std::vector<Json>{Result(10, nullptr), Error(11, -32600, "the server is shut down")}));
  EXPECT_FALSE(s.server().Exited());
  EXPECT_EQ(s.Exchange({R"({"jsonrpc":"2.0","method":"exit"})"}), std::vector<Json>{});
  EXPECT_TRUE(s.server().Exited());
  EXPECT_EQ(s.server().ExitStatus(), 0);

  // An exit without a shutdown before it ends the server with status 1 instead of 0. This holds
  // even where initialize never came.
  Session t(NoModel());
  t.Exchange({R"({"jsonrpc":"2.0","method":"exit"})"});
  EXPECT_TRUE(t.server().Exited());
  EXPECT_EQ(t.server().ExitStatus(), 1);
}

// ---- answers over an application ------------------------------------------------

const char* const kMain =
    "* Main menu of the shop\r\n"
    "PRIVATE nTotal\r\n"
    "SET PROCEDURE TO PROCS\r\n"
    "USE CUSTOMER INDEX CUSTNO\r\n"
    "nTotal = 0\r\n"
    "DO AddCust WITH CUSTNO\r\n"
    "? Tax(nTotal)\r\n"
    "? Helper()\r\n"
    "USE ORDERS\r\n"
    "RETURN\r\n";

/// A Clipper application: a main program, a procedure file, a second
/// program defining a routine again, a database and its index.
class LspApplication : public ::testing::Test {
 protected:
  // Runs before each test, so a test may change or delete files freely. A file that should be in
  // the first model must be written before Start. The application has a directory of its own below
  // the temporary one, so copies made beside it, such as "r", stay out of the workspace.
  void SetUp() override {
    dir = tmp / "app";
    std::filesystem::create_directory(dir);
    Write("MAIN.PRG", kMain);
    Write("PROCS.PRG",
          "PROCEDURE AddCust\r\nPARAMETERS nNo\r\n? nNo\r\nRETURN\r\n\r\n"
          "FUNCTION Tax(nAmt)\r\nLOCAL nRate := 0.2\r\nRETURN nAmt * nRate\r\n\r\n"
          "FUNCTION Unused\r\nRETURN .T.\r\n");
    // Defines AddCust a second time. It is there for the duplicate warnings and the refused
    // rename, and for showing that MAIN.PRG, which sets PROCS as its procedure file, is resolved
    // to the routine in PROCS.PRG.
    Write("OTHER.PRG", "PROCEDURE AddCust\r\nRETURN\r\n");
    Write("CUSTOMER.DBF", DatabaseFile({{"CUSTNO", 'N', 6, 0}, {"NAME", 'C', 30, 0}}));
    Write("CUSTNO.NTX", NtxFile("CUSTNO"));
    platform.configVariable = ShippedConfigPath();
  }
  void Write(const std::string& name, const std::string& bytes) const { tmp.Write("app/" + name, bytes); }
  std::string Uri(const std::string& name) const { return UriOfPath(dir + "/" + name); }
  /// A request at a place of a file.
  std::string At(int id, const char* method, const std::string& name, int line, int character) const {
    // Line and column count from 0, as in the protocol. The column is in the encoding agreed at
    // initialize, which makes a difference only on lines with characters outside ASCII.
    return Json({{"jsonrpc", "2.0"},
                 {"id", id},
                 {"method", method},
                 {"params",
                  {{"textDocument", {{"uri", Uri(name)}}}, {"position", {{"line", line}, {"character", character}}}}}})
        .dump();
  }
  // A range within one line whose end is exclusive. For AddCust in PROCS.PRG the name starts after
  // the 10 characters of "PROCEDURE " and has 7 letters, which gives 10 to 17.
  Json Location(const std::string& name, int line, int from, int to) const {
    return {
        {"uri", Uri(name)},
        {"range", {{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", line}, {"character", to}}}}}};
  }
  // The severities are the protocol's: 1 an error, 2 a warning, 4 a hint. The tag 1 marks code as
  // unnecessary, and the key is left out altogether otherwise, since an empty list of tags would
  // not compare equal.
  Json Diagnostic(int line, int from, int to, int severity, const std::string& message, bool unnecessary = false) {
    Json d = {
        {"range", {{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", line}, {"character", to}}}}},
        {"severity", severity},
        {"source", "vexo"},
        {"message", message}};
    if (unnecessary) d["tags"] = {1};
    return d;
  }
  // Expects the complete list for one file, as a publication replaces what the client had for it.
  // Callers with a single diagnostic pass Json::array, because braces round one Json may be taken
  // as that Json itself and not as a list of one.
  Json Published(const std::string& name, const Json& diagnostics) const {
    return {{"jsonrpc", "2.0"},
            {"method", "textDocument/publishDiagnostics"},
            {"params", {{"uri", Uri(name)}, {"diagnostics", diagnostics}}}};
  }
  Json Hovered(int id, const std::string& text, int line, int from, int to) const {
    Json range = {{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", line}, {"character", to}}}};
    return Result(id, {{"contents", {{"kind", "plaintext"}, {"value", text}}}, {"range", range}});
  }
  /// A session initialized on the application.
  std::unique_ptr<Session> Start(const std::string& capabilities = "{}") {
    // The builder reads through the fixture's platform, so the session must not outlive the
    // fixture. The capabilities are JSON text put into the message as it stands.
    auto s = std::make_unique<Session>([this](const FolderRequest& r) { return BuildFolderModel(platform, r); });
    std::vector<Json> got = s->Exchange({R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":")" +
                                         UriOfPath(dir) + R"(","capabilities":)" + capabilities + "}}"});
    // The answer to initialize is the one message expected. A workspace folder is given, so there
    // is no warning, and the diagnostics wait for the client's initialized notification.
    EXPECT_EQ(got.size(), 1u);
    return s;
  }
  TempDir tmp;
  std::string dir;
  Platform platform;
};

// The publications come in the order of the file names. A duplicate is reported at each of its
// definitions, and each report names the other one. Positions in the message texts count lines
// from 1, while the ranges count from 0.
TEST_F(LspApplication, DiagnosticsAfterInitialize) {
  auto s = Start();
  const Json dup = Diagnostic(0, 10, 17, 2, "ADDCUST is defined more than once (also OTHER.PRG:1)");
  EXPECT_EQ(
      s->Exchange({R"({"jsonrpc":"2.0","method":"initialized","params":{}})"}),
      (std::vector<Json>{
          Published("MAIN.PRG",
                    {Diagnostic(7, 2, 8, 2, "HELPER: no routine or program of that name in the application"),
                     Diagnostic(8, 4, 10, 2, "ORDERS: no such database on disk")}),
          // Read as Clipper (the folder shows it): OTHER.PRG, a file of
          // routines nobody calls, runs its first routine.
          Published("OTHER.PRG",
                    Json::array({Diagnostic(0, 10, 17, 2, "ADDCUST is defined more than once (also PROCS.PRG:1)")})),
          Published("PROCS.PRG",
                    {dup, Diagnostic(9, 9, 15, 4, "UNUSED is never reached from the main programs", true)}),
      }));
}

TEST_F(LspApplication, DefinitionsHoversReferences) {
  auto s = Start();
  // An empty range at the top of the file, for targets that are a whole file and not a place in
  // one: a program, a database or an index.
  const Json fileStart = {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}};
  auto file = [&](const std::string& name) { return Json({{"uri", Uri(name)}, {"range", fileStart}}); };
  // The same word can lead to different places. CUSTNO after INDEX is the index file, while CUSTNO
  // in the WITH list is a field and leads to the database. Column 12 of USE CUSTOMER is the first
  // column after the name (4 to 12) and must still find it, since a cursor often stands there.
  EXPECT_EQ(s->Exchange({
                At(2, "textDocument/definition", "MAIN.PRG", 5, 4),      // DO AddCust
                At(3, "textDocument/declaration", "MAIN.PRG", 2, 18),    // SET PROCEDURE TO PROCS
                At(4, "textDocument/definition", "MAIN.PRG", 3, 20),     // INDEX CUSTNO
                At(5, "textDocument/definition", "MAIN.PRG", 3, 12),     // USE CUSTOMER, just after the name
                At(6, "textDocument/definition", "MAIN.PRG", 5, 18),     // the field CUSTNO
                At(7, "textDocument/definition", "MAIN.PRG", 4, 1),      // nTotal
                At(8, "textDocument/definition", "PROCS.PRG", 7, 16),    // the LOCAL nRate
                At(9, "textDocument/definition", "MAIN.PRG", 9, 2),      // RETURN: nothing
                At(10, "textDocument/definition", "MAIN.PRG", 40, 500),  // past the end
            }),
            (std::vector<Json>{Result(2, Location("PROCS.PRG", 0, 10, 17)), Result(3, file("PROCS.PRG")),
                               Result(4, file("CUSTNO.NTX")), Result(5, file("CUSTOMER.DBF")),
                               Result(6, file("CUSTOMER.DBF")), Result(7, Location("MAIN.PRG", 1, 8, 14)),
                               Result(8, Location("PROCS.PRG", 6, 6, 11)), Result(9, nullptr), Result(10, nullptr)}));
  // The range of each answer covers the name under the cursor, so that the client can mark it. The
  // names in the texts are in upper case whatever the source has. The field CUSTNO also lists the
  // index whose key it is.
  EXPECT_EQ(
      s->Exchange({
          At(11, "textDocument/hover", "MAIN.PRG", 5, 18),
          At(12, "textDocument/hover", "MAIN.PRG", 6, 3),
          At(13, "textDocument/hover", "MAIN.PRG", 4, 1),
          At(14, "textDocument/hover", "MAIN.PRG", 3, 5),
          At(15, "textDocument/hover", "PROCS.PRG", 7, 9),
      }),
      (std::vector<Json>{
          Hovered(11, "CUSTNO \u2014 field of CUSTOMER.DBF: Numeric 6,0\nindex CUSTNO.NTX: CUSTNO", 5, 16, 22),
          Hovered(12, "function TAX \u2014 PROCS.PRG:6\nparameters: NAMT\ncalled from 1 place", 6, 2, 5),
          Hovered(13, "NTOTAL \u2014 private variable, declared MAIN.PRG:2\nassigned: MAIN.PRG:5", 4, 0, 6),
          Hovered(14, "CUSTOMER.DBF \u2014 database of 2 fields\nCUSTNO Numeric 6,0\nNAME Character 30", 3, 4, 12),
          Hovered(15, "NAMT \u2014 parameter variable, declared PROCS.PRG:6\nassigned: nowhere", 7, 7, 11),
      }));
  // The context with includeDeclaration is added to a request built by At, which has none. It
  // makes the PRIVATE line the first of the three places of nTotal.
  Json withDeclaration = Json::parse(At(16, "textDocument/references", "MAIN.PRG", 6, 8));
  withDeclaration["params"]["context"] = {{"includeDeclaration", true}};
  // Requests 17 and 18 leave the context out, so the declaration is not counted: AddCust has its
  // one call and not its PROCEDURE line. The LOCAL line of nRate is listed all the same, because
  // it also assigns the variable.
  EXPECT_EQ(s->Exchange({withDeclaration.dump(), At(17, "textDocument/references", "PROCS.PRG", 0, 12),
                         At(18, "textDocument/references", "PROCS.PRG", 7, 16)}),
            (std::vector<Json>{Result(16, {Location("MAIN.PRG", 1, 8, 14), Location("MAIN.PRG", 4, 0, 6),
                                           Location("MAIN.PRG", 6, 6, 12)}),
                               Result(17, Json::array({Location("MAIN.PRG", 5, 3, 10)})),
                               // LOCAL nRate := 0.2 assigns it.
                               Result(18, {Location("PROCS.PRG", 6, 6, 11), Location("PROCS.PRG", 7, 14, 19)})}));
}

TEST_F(LspApplication, Symbols) {
  auto s = Start();
  auto range = [](int l1, int c1, int l2, int c2) {
    return Json({{"start", {{"line", l1}, {"character", c1}}}, {"end", {{"line", l2}, {"character", c2}}}});
  };
  // A variable has the same range twice, as its name is all there is to select. The kinds in this
  // test are the protocol's: 13 a variable, 12 a function and 1 a file.
  auto variable = [&](const char* name, const char* detail, int line, int from, int to) {
    return Json({{"name", name},
                 {"detail", detail},
                 {"kind", 13},
                 {"range", range(line, from, line, to)},
                 {"selectionRange", range(line, from, line, to)}});
  };
  Json doc = {{"jsonrpc", "2.0"},
              {"id", 2},
              {"method", "textDocument/documentSymbol"},
              {"params", {{"textDocument", {{"uri", Uri("PROCS.PRG")}}}}}};
  EXPECT_EQ(
      s->Exchange({doc.dump(), R"({"jsonrpc":"2.0","id":3,"method":"workspace/symbol","params":{"query":"cust"}})"}),
      (std::vector<Json>{
          Result(2, {{{"name", "ADDCUST"},
                      {"detail", "procedure"},
                      {"kind", 12},
                      {"range", range(0, 0, 3, 6)},
                      {"selectionRange", range(0, 10, 0, 17)},
                      {"children", {variable("NNO", "parameter", 1, 11, 14)}}},
                     {{"name", "TAX"},
                      {"detail", "function"},
                      {"kind", 12},
                      {"range", range(5, 0, 7, 19)},
                      {"selectionRange", range(5, 9, 5, 12)},
                      {"children", {variable("NAMT", "parameter", 5, 13, 17), variable("NRATE", "local", 6, 6, 11)}}},
                     {{"name", "UNUSED"},
                      {"detail", "function"},
                      {"kind", 12},
                      {"range", range(9, 0, 10, 10)},
                      {"selectionRange", range(9, 9, 9, 15)},
                      {"children", Json::array()}}}),
          Result(3, {{{"name", "ADDCUST"},
                      {"kind", 12},
                      {"location", Location("OTHER.PRG", 0, 10, 17)},
                      {"containerName", "OTHER.PRG"}},
                     {{"name", "ADDCUST"},
                      {"kind", 12},
                      {"location", Location("PROCS.PRG", 0, 10, 17)},
                      {"containerName", "PROCS.PRG"}},
                     {{"name", "CUSTOMER.DBF"},
                      {"kind", 1},
                      {"location", Location("CUSTOMER.DBF", 0, 0, 0)},
                      {"containerName", "database"}},
                     {{"name", "CUSTNO.NTX"},
                      {"kind", 1},
                      {"location", Location("CUSTNO.NTX", 0, 0, 0)},
                      {"containerName", "index"}}}),
      }));
}

// Follows one file through open, edit, whole replacement and close. Publications are expected just
// for files whose diagnostics differ from those last sent, and that can be a file other than the
// edited one.
TEST_F(LspApplication, EditsRepublishWhatChanged) {
  auto s = Start();
  s->Exchange({R"({"jsonrpc":"2.0","method":"initialized","params":{}})"});
  Json open = {
      {"jsonrpc", "2.0"},
      {"method", "textDocument/didOpen"},
      {"params",
       {{"textDocument", {{"uri", Uri("MAIN.PRG")}, {"languageId", "clipper"}, {"version", 1}, {"text", kMain}}}}}};
  // The disk's text: nothing to tell.
  EXPECT_EQ(s->Exchange({open.dump()}), std::vector<Json>{});
  // Helper() becomes Unused(): the call resolves, and UNUSED is reached.
  Json change = {{"jsonrpc", "2.0"},
                 {"method", "textDocument/didChange"},
                 {"params",
                  {{"textDocument", {{"uri", Uri("MAIN.PRG")}, {"version", 2}}},
                   {"contentChanges",
                    {{{"range", {{"start", {{"line", 7}, {"character", 2}}}, {"end", {{"line", 7}, {"character", 8}}}}},
                      {"text", "Unused"}}}}}}};
  const Json dup = Diagnostic(0, 10, 17, 2, "ADDCUST is defined more than once (also OTHER.PRG:1)");
  // The definition request shares a batch with the edit and must see the new text, so both
  // publications come before its result. PROCS.PRG is published although it was not edited,
  // because its hint about UNUSED has gone. OTHER.PRG has the same diagnostics as before and is
  // not sent again.
  EXPECT_EQ(s->Exchange({change.dump(), At(3, "textDocument/definition", "MAIN.PRG", 7, 3)}),
            (std::vector<Json>{
                Published("MAIN.PRG", Json::array({Diagnostic(8, 4, 10, 2, "ORDERS: no such database on disk")})),
                Published("PROCS.PRG", Json::array({dup})), Result(3, Location("PROCS.PRG", 9, 9, 15))}));
  // The whole text again, as on disk (its line ends as the editor has them).
  std::string lf = kMain;
  // With the CRs taken out the text matches the disk's apart from its line ends. That difference
  // alone must not alter what is found in the file.
  lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
  // A change without a range replaces the whole text. The call is Helper again, so MAIN.PRG is
  // back to two problems and PROCS.PRG to its duplicate and its hint.
  change["params"]["contentChanges"] = {{{"text", lf}}};
  std::vector<Json> back = s->Exchange({change.dump()});
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0]["params"]["uri"], Uri("MAIN.PRG"));
  EXPECT_EQ(back[0]["params"]["diagnostics"].size(), 2u);
  EXPECT_EQ(back[1]["params"]["uri"], Uri("PROCS.PRG"));
  EXPECT_EQ(back[1]["params"]["diagnostics"].size(), 2u);
  Json close = {{"jsonrpc", "2.0"},
                {"method", "textDocument/didClose"},
                {"params", {{"textDocument", {{"uri", Uri("MAIN.PRG")}}}}}};
  EXPECT_EQ(s->Exchange({close.dump()}), std::vector<Json>{});
}

// Here the files change on disk and the client reports it, instead of sending an edited text. The
// types of the reports are the protocol's: 1 created, 2 changed, 3 deleted.
TEST_F(LspApplication, TheDiskChangedUnderTheServer) {
  auto s = Start();
  s->Exchange({R"({"jsonrpc":"2.0","method":"initialized","params":{}})"});
  // The procedure file MAIN sets now defines HELPER: MAIN's call resolves;
  // PROCS.PRG's own problems stay as they were (the program alone read
  // again).
  Write("PROCS.PRG", tmp.Read("app/PROCS.PRG") + "\r\nFUNCTION Helper\r\nRETURN 1\r\n");
  Json changed = {{"jsonrpc", "2.0"},
                  {"method", "workspace/didChangeWatchedFiles"},
                  {"params", {{"changes", {{{"uri", Uri("PROCS.PRG")}, {"type", 2}}}}}}};
  EXPECT_EQ(s->Exchange({changed.dump(), At(2, "textDocument/definition", "MAIN.PRG", 7, 3)}),
            (std::vector<Json>{
                Published("MAIN.PRG", Json::array({Diagnostic(8, 4, 10, 2, "ORDERS: no such database on disk")})),
                Result(2, Location("PROCS.PRG", 12, 9, 15))}));
  // A file deleted under an open request: the model no longer has it.
  std::filesystem::remove(dir + "/OTHER.PRG");
  Json deleted = changed;
  deleted["params"]["changes"] = {{{"uri", Uri("OTHER.PRG")}, {"type", 3}}};
  // Deleting OTHER.PRG can change the diagnostics of other files too, as AddCust is then defined
  // once. Publications may therefore precede the answer, and the checks look at the last message.
  std::vector<Json> gone = s->Exchange({deleted.dump(), At(3, "textDocument/hover", "OTHER.PRG", 0, 12)});
  ASSERT_FALSE(gone.empty());
  EXPECT_EQ(gone.back(), Error(3, -32803, Uri("OTHER.PRG") + " is no program of the workspace's model"));
}

TEST_F(LspApplication, ColumnsOfACodePageLine) {
  // ? "╔══╗" + Tax(1) in CP437: Tax stands at byte 11, UTF-16 column 11,
  // UTF-8 column 19.
  Write("BOX.PRG", "? \"\xC9\xCD\xCD\xBB\" + Tax(1)\r\n? CDOW(DATE())\r\n");
  // The same line is asked about under both encodings. Without an offer from the client the
  // columns are UTF-16 units. The column asked for and the range answered must both be in the
  // agreed encoding, so the expected start moves from 11 to 19.
  for (bool utf8 : {false, true}) {
    auto s = Start(utf8 ? R"({"general":{"positionEncodings":["utf-8"]}})" : "{}");
    int at = utf8 ? 19 : 11;
    // The request points one column into the name, and the range covers its three letters. Tax now
    // has two callers, MAIN.PRG and this file.
    EXPECT_EQ(s->Exchange({At(2, "textDocument/hover", "BOX.PRG", 0, at + 1)}),
              std::vector<Json>{Hovered(2, "function TAX \u2014 PROCS.PRG:6\nparameters: NAMT\ncalled from 2 places", 0,
                                        at, at + 3)});
  }
  // An editor's text with a character CP437 lacks, and not the disk's.
  auto s = Start();
  // A built-in function of the dialect the folder is read as.
  EXPECT_EQ(s->Exchange({At(4, "textDocument/hover", "BOX.PRG", 1, 3)}),
            std::vector<Json>{Hovered(4, "CDOW \u2014 a built-in function of the dialect CLIPPER", 1, 2, 6)});
  Json open = {
      {"jsonrpc", "2.0"},
      {"method", "textDocument/didOpen"},
      {"params",
       {{"textDocument",
         {{"uri", Uri("BOX.PRG")}, {"languageId", "clipper"}, {"version", 1}, {"text", "? \"\u20ac\" + Tax(1)\n"}}}}}};
  // In the opened text Tax starts at UTF-16 column 8, since the euro sign is one unit, and column
  // 9 is inside the name. The sign becomes a single '?' in the model, so the positions after it
  // still agree.
  std::vector<Json> got = s->Exchange({open.dump(), At(3, "textDocument/hover", "BOX.PRG", 0, 9)});
  // The two log messages and the answer make three. Publications may stand between them, hence a
  // lower limit and the use of back() for the answer.
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[0], LogMessage(2, dir + "/BOX.PRG: characters the code page does not hold became '?' in the model"));
  EXPECT_EQ(got[1], LogMessage(3, dir + "/BOX.PRG: the editor's text is not the file's text in its code page"));
  EXPECT_EQ(got.back(),
            Hovered(3, "function TAX \u2014 PROCS.PRG:6\nparameters: NAMT\ncalled from 2 places", 0, 8, 11));
}

// Links cover names that stand for files on disk, with the columns of the name alone: in SET
// PROCEDURE TO PROCS that is 17 to 22. They follow the order of the lines, and two can be on one
// line.
TEST_F(LspApplication, DocumentLinks) {
  auto s = Start();
  Json links = {{"jsonrpc", "2.0"},
                {"id", 2},
                {"method", "textDocument/documentLink"},
                {"params", {{"textDocument", {{"uri", Uri("MAIN.PRG")}}}}}};
  auto link = [&](int line, int from, int to, const std::string& name) {
    return Json({{"range", Location("MAIN.PRG", line, from, to)["range"]}, {"target", Uri(name)}});
  };
  // USE ORDERS names no file on disk: no link.
  EXPECT_EQ(s->Exchange({links.dump()}),
            std::vector<Json>{Result(
                2, {link(2, 17, 22, "PROCS.PRG"), link(3, 4, 12, "CUSTOMER.DBF"), link(3, 19, 25, "CUSTNO.NTX")})});
}

// Walks the hierarchy as a client does: prepare an item, send it back for its callers, then send a
// caller back for its calls. The items are passed on unchanged, so they must hold what the server
// needs to find the routine again.
TEST_F(LspApplication, CallHierarchy) {
  auto s = Start();
  std::vector<Json> prepared = s->Exchange({At(2, "textDocument/prepareCallHierarchy", "MAIN.PRG", 6, 3)});
  ASSERT_EQ(prepared.size(), 1u);
  Json tax = prepared[0]["result"][0];
  EXPECT_EQ(tax["name"], "TAX");
  EXPECT_EQ(tax["kind"], 12);
  EXPECT_EQ(tax["detail"], "function of PROCS.PRG");
  EXPECT_EQ(tax["uri"], Uri("PROCS.PRG"));
  EXPECT_EQ(tax["selectionRange"], Location("PROCS.PRG", 5, 9, 12)["range"]);
  auto calls = [&](int id, const char* method, const Json& item) {
    Json m = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", {{"item", item}}}};
    std::vector<Json> got = s->Exchange({m.dump()});
    // Anything but a single reply gives a null Json, whose size is 0. The size checks of the
    // callers then fail before an element is used.
    return got.size() == 1 ? got[0]["result"] : Json();
  };
  // The one caller is the program MAIN itself, with kind 2, a module, and not 12, a function: the
  // call stands in the program's main code and not in a routine.
  Json in = calls(3, "callHierarchy/incomingCalls", tax);
  ASSERT_EQ(in.size(), 1u);
  EXPECT_EQ(in[0]["from"]["name"], "MAIN");
  EXPECT_EQ(in[0]["from"]["kind"], 2);
  EXPECT_EQ(in[0]["fromRanges"], Json::array({Location("MAIN.PRG", 6, 2, 5)["range"]}));
  // The item is the one received as a caller above, which shows that such items can be sent back
  // too. Helper() resolves to nothing and gives no entry, so two calls remain, in the order of
  // their lines.
  Json out = calls(4, "callHierarchy/outgoingCalls", in[0]["from"]);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0]["to"]["name"], "ADDCUST");
  EXPECT_EQ(out[0]["to"]["uri"], Uri("PROCS.PRG"));
  EXPECT_EQ(out[0]["fromRanges"], Json::array({Location("MAIN.PRG", 5, 3, 10)["range"]}));
  EXPECT_EQ(out[1]["to"]["name"], "TAX");
  EXPECT_EQ(out[1]["fromRanges"], Json::array({Location("MAIN.PRG", 6, 2, 5)["range"]}));
  // An item of no definition of the model.
  Json stale = tax;
  // The item carries the number of its definition in data, which the client returns untouched. An
  // item kept from an earlier model may hold a number that no longer fits, and the server must
  // answer with an error.
  stale["data"]["definition"] = 99;
  EXPECT_EQ(s->Exchange({Json({{"jsonrpc", "2.0"},
                               {"id", 5},
                               {"method", "callHierarchy/incomingCalls"},
                               {"params", {{"item", stale}}}})
                             .dump()}),
            std::vector<Json>{Error(5, -32803, "the item is of no routine of the model (the model was rebuilt)")});
}

/// The lines of `text` with line-replacing edits applied (ASCII columns).
std::string Apply(const std::string& text, const Json& edits) {
  std::vector<std::string> lines;
  // The condition is <= so that a text ending with a line end yields one more, empty line. "A\n"
  // gives "A" and "", and joining them restores the last line end. An empty text gives one empty
  // line.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Dropping the CR makes texts with either kind of line end comparable. It also fits the edits,
    // whose columns do not count the CR.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  // Each edit must replace one line from column 0 to its end. The number of lines then never
  // changes, and the line numbers of the later edits stay right without working from the bottom
  // up.
  for (const Json& e : edits) {
    size_t n = e["range"]["start"]["line"].get<size_t>();
    EXPECT_EQ(e["range"]["start"]["character"], 0);
    EXPECT_EQ(e["range"]["end"]["character"].get<size_t>(), lines[n].size());
    lines[n] = e["newText"].get<std::string>();
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += lines[i] + (i + 1 < lines.size() ? "\n" : "");
  return out;
}

// The expected text comes from running the program itself over a copy of the file, so the editor's
// formatting cannot drift away from the reformat run. The dialect is named on the command line,
// while the server takes it from the folder.
TEST_F(LspApplication, FormattingIsTheReformatRuns) {
  // The R run over a copy of the procedure file.
  std::filesystem::create_directory(tmp / "r");
  std::filesystem::copy_file(dir + "/PROCS.PRG", tmp / "r/PROCS.PRG");
  Outcome r = RunBinary(tmp / "r", "--dialect=CLIPPER PROCS.PRG R", "VEXO_CONFIG='" + ShippedConfigPath() + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  // With no edits Apply just brings the line ends to LF, so that the file written by the run can
  // be compared with the edited text.
  std::string reformatted = Apply(tmp.Read("r/PROCS.PRG"), Json::array());
  std::string original = tmp.Read("app/PROCS.PRG");
  // If the reformat left the file as it was, an empty list of edits would pass the comparison
  // below and prove nothing.
  ASSERT_NE(reformatted, Apply(original, Json::array()));

  auto s = Start();
  Json format = {
      {"jsonrpc", "2.0"},
      {"id", 2},
      {"method", "textDocument/formatting"},
      {"params",
       {{"textDocument", {{"uri", Uri("PROCS.PRG")}}}, {"options", {{"tabSize", 4}, {"insertSpaces", true}}}}}};
  std::vector<Json> got = s->Exchange({format.dump()});
  ASSERT_EQ(got.size(), 1u);
  std::string formatted = Apply(original, got[0]["result"]);
  EXPECT_EQ(formatted, reformatted);
  // A range grows to its whole statements; lines outside it stay.
  Json range = format;
  range["id"] = 3;
  range["method"] = "textDocument/rangeFormatting";
  range["params"]["range"] = {{"start", {{"line", 5}, {"character", 2}}}, {"end", {{"line", 5}, {"character", 4}}}};
  got = s->Exchange({range.dump()});
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0]["result"].size(), 1u);
  EXPECT_EQ(got[0]["result"][0]["range"]["start"]["line"], 5);
  // Formatted text formats to itself.
  Json open = {{"jsonrpc", "2.0"},
               {"method", "textDocument/didOpen"},
               {"params",
                {{"textDocument",
                  {{"uri", Uri("PROCS.PRG")}, {"languageId", "clipper"}, {"version", 1}, {"text", formatted}}}}}};
  // The formatted text is open in the editor while the disk has the old one. An empty result shows
  // that the server formats the open text, and that a second formatting changes nothing. Messages
  // about the opened text may come first, hence back().
  format["id"] = 4;
  got = s->Exchange({open.dump(), format.dump()});
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), Result(4, Json::array()));
}

/// A request of a file without a position.
std::string OfFile(int id, const char* method, const std::string& uri) {
  // Also serves as the faulty request of the completion test, where a position is required and
  // this one has none.
  return Json({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", {{"textDocument", {{"uri", uri}}}}}})
      .dump();
}

TEST_F(LspApplication, CompletionAndSignatures) {
  // Written before Start so that the first model contains it. The unfinished statements are
  // deliberate: completion and signature help are asked for while a line is being typed.
  Write("COMP.PRG",
        "LOCAL nLocal := 1\r\n"
        "USE CUSTOMER\r\n"
        "? CUSTOMER->\r\n"
        "? CUSTOMER->NA\r\n"
        "USE C\r\n"
        "? N\r\n"
        "? T\r\n"
        "? Tax(Max(1, 2), \r\n");
  auto s = Start();
  // The kinds are the protocol's completion kinds, which differ from the symbol kinds above: 3 a
  // function, 5 a field, 6 a variable and 17 a file.
  auto item = [](const char* label, int kind, const char* detail) {
    return Json({{"label", label}, {"kind", kind}, {"detail", detail}});
  };
  // Takes a vector, so a single item still becomes a list of one.
  auto list = [](const std::vector<Json>& items) { return Json({{"isIncomplete", false}, {"items", items}}); };
  const Json custno = item("CUSTNO", 5, "Numeric 6,0 \u2014 CUSTOMER.DBF");
  const Json name = item("NAME", 5, "Character 30 \u2014 CUSTOMER.DBF");
  // What stands left of the cursor decides. CUSTOMER-> offers all the fields, CUSTOMER->NA the one
  // that fits, and USE C offers databases and not variables. In MAIN.PRG the cursor is after the n
  // of nTotal, so just that letter counts and NAME is offered as well. Letter case plays no part.
  EXPECT_EQ(s->Exchange({
                At(2, "textDocument/completion", "COMP.PRG", 2, 12),  // CUSTOMER->
                At(3, "textDocument/completion", "COMP.PRG", 3, 14),  // CUSTOMER->NA
                At(4, "textDocument/completion", "COMP.PRG", 4, 5),   // USE C
                At(5, "textDocument/completion", "COMP.PRG", 5, 3),   // ? N: a variable, a field
                At(6, "textDocument/completion", "COMP.PRG", 6, 3),   // ? T: a routine
                At(7, "textDocument/completion", "MAIN.PRG", 6, 7),   // Tax(n
            }),
            (std::vector<Json>{Result(2, list({custno, name})), Result(3, list({name})),
                               Result(4, list({item("CUSTOMER", 17, "CUSTOMER.DBF")})),
                               Result(5, list({item("NLOCAL", 6, "local variable"), name})),
                               Result(6, list({item("TAX", 3, "function of PROCS.PRG")})),
                               // CUSTOMER is open at that line.
                               Result(7, list({item("NTOTAL", 6, "private variable"), name}))}));
  const Json tax = {
      {"label", "TAX(NAMT)"}, {"documentation", "function of PROCS.PRG:6"}, {"parameters", {{{"label", "NAMT"}}}}};
  // A procedure is shown in the form in which it is called, DO with its WITH list, where a
  // function has its parameters in parentheses.
  const Json addCust = {{"label", "DO ADDCUST WITH NNO"},
                        {"documentation", "procedure of PROCS.PRG:1"},
                        {"parameters", {{{"label", "NNO"}}}}};
  auto help = [](const Json& signature, int active) {
    return Json({{"signatures", {signature}}, {"activeSignature", 0}, {"activeParameter", active}});
  };
  // In Tax(Max(1, 2), the comma inside Max belongs to the inner call. One comma is left for Tax,
  // so its second argument is active, number 1 counted from 0, although TAX declares one
  // parameter. Inside Max( the answer is null and does not fall back to the outer call.
  EXPECT_EQ(s->Exchange({
                At(8, "textDocument/signatureHelp", "COMP.PRG", 7, 17),   // Tax(Max(1, 2), |: the second
                At(9, "textDocument/signatureHelp", "COMP.PRG", 7, 6),    // Tax(|
                At(10, "textDocument/signatureHelp", "MAIN.PRG", 5, 22),  // DO AddCust WITH CUSTNO|
                At(11, "textDocument/signatureHelp", "COMP.PRG", 7, 10),  // Max(: a built-in, nothing known
                At(12, "textDocument/signatureHelp", "COMP.PRG", 0, 3),   // no call
            }),
            (std::vector<Json>{Result(8, help(tax, 1)), Result(9, help(tax, 0)), Result(10, help(addCust, 0)),
                               Result(11, nullptr), Result(12, nullptr)}));
  // Bad places: no position, a place past the end (the text's end).
  std::vector<Json> bad = s->Exchange({OfFile(13, "textDocument/completion", Uri("COMP.PRG")),
                                       At(14, "textDocument/completion", "COMP.PRG", 900, 900)});
  // A missing position is an error of the request, while a position past the end is moved to the
  // end of the text and answered with an ordinary list.
  ASSERT_EQ(bad.size(), 2u);
  EXPECT_EQ(bad[0], Error(13, -32602, "the params have no position"));
  EXPECT_EQ(bad[1]["result"]["isIncomplete"], false);
}

// A rename is carried out when each use of the name can be known, and refused otherwise. Bad
// arguments give -32602. A name that cannot be renamed, or a new name already taken, gives -32803
// with the reason.
TEST_F(LspApplication, Rename) {
  Write("BUILTIN.PRG", "? Max(1, 2)\r\n");
  auto s = Start();
  // The new name is a Json so that request 14 can send a number where a string belongs.
  auto rename = [&](int id, const std::string& name, int line, int character, const Json& newName) {
    Json m = Json::parse(At(id, "textDocument/rename", name, line, character));
    m["params"]["newName"] = newName;
    return m.dump();
  };
  auto edit = [&](const std::string& name, int line, int from, int to, const char* text) {
    return Json({{"range", Location(name, line, from, to)["range"]}, {"newText", text}});
  };
  // Renaming Tax edits two files, its definition in PROCS.PRG and its call in MAIN.PRG. On RETURN
  // the two methods differ: prepareRename answers null, which tells the client there is nothing
  // here, while the rename itself is an error. The placeholder keeps the letter case of the
  // source, unlike the upper case names in the error texts.
  EXPECT_EQ(
      s->Exchange({
          At(2, "textDocument/prepareRename", "PROCS.PRG", 6, 8),
          rename(3, "PROCS.PRG", 7, 16, "nPct"),
          rename(4, "MAIN.PRG", 6, 3, "Levy"),
          rename(5, "MAIN.PRG", 6, 3, "Unused"),
          rename(6, "MAIN.PRG", 5, 4, "Add"),
          At(7, "textDocument/prepareRename", "MAIN.PRG", 4, 1),
          At(8, "textDocument/prepareRename", "MAIN.PRG", 5, 18),
          At(9, "textDocument/prepareRename", "BUILTIN.PRG", 0, 3),
          At(10, "textDocument/prepareRename", "MAIN.PRG", 2, 18),
          At(11, "textDocument/prepareRename", "MAIN.PRG", 9, 2),
          rename(12, "MAIN.PRG", 9, 2, "x"),
          rename(13, "PROCS.PRG", 7, 16, "9x"),
          rename(14, "PROCS.PRG", 7, 16, 9),
          rename(15, "PROCS.PRG", 7, 16, "nAmt"),
      }),
      (std::vector<Json>{
          Result(2, {{"range", Location("PROCS.PRG", 6, 6, 11)["range"]}, {"placeholder", "nRate"}}),
          // LOCAL nRate := 0.2 declares and assigns at one place: one edit.
          Result(3,
                 {{"changes",
                   {{Uri("PROCS.PRG"), {edit("PROCS.PRG", 6, 6, 11, "nPct"), edit("PROCS.PRG", 7, 14, 19, "nPct")}}}}}),
          Result(4, {{"changes",
                      {{Uri("PROCS.PRG"), {edit("PROCS.PRG", 5, 9, 12, "Levy")}},
                       {Uri("MAIN.PRG"), {edit("MAIN.PRG", 6, 2, 5, "Levy")}}}}}),
          Error(5, -32803, "UNUSED is the name of function UNUSED (PROCS.PRG:10)"),
          Error(6, -32803, "ADDCUST is defined more than once"),
          Error(7, -32803, "NTOTAL is no LOCAL or STATIC variable: a macro could reach it by its name"),
          Error(8, -32803, "CUSTNO is a field of CUSTOMER.DBF"),
          Error(9, -32803, "MAX is a built-in function of the dialect"),
          Error(10, -32803, "PROCS is the name of a file"),
          Result(11, nullptr),
          Error(12, -32803, "nothing to rename here"),
          Error(13, -32602, "\"9x\" is no name (a letter or _, then letters, digits and _)"),
          Error(14, -32602, "newName is no string"),
          Error(15, -32803, "NAMT is a name the routine uses already"),
      }));
  // A macro call anywhere could reach any routine by its name.
  Write("MACRO.PRG", "cProc = \"TAX\"\r\nDO &cProc\r\n");
  Json changed = {{"jsonrpc", "2.0"},
                  {"method", "workspace/didChangeWatchedFiles"},
                  {"params", {{"changes", {{{"uri", Uri("MACRO.PRG")}, {"type", 1}}}}}}};
  // This is the rename of request 4, which succeeded before MACRO.PRG existed. DO &cProc takes the
  // routine's name from a variable at run time, so a rename could break that call unseen, and the
  // server now refuses it.
  std::vector<Json> got = s->Exchange({changed.dump(), rename(16, "MAIN.PRG", 6, 3, "Levy")});
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), Error(16, -32803, "a macro call at MACRO.PRG:2 could reach TAX by its name"));
}

TEST_F(LspApplication, FoldingAndStructures) {
  Write("BLOCKS.PRG",
        "* Totals of the day\r\n"
        "* by clerk\r\n"
        "PROCEDURE Day\r\n"
        "IF nA > 1\r\n"
        "   DO WHILE .T.\r\n"
        "      ? 1\r\n"
        "   ENDDO\r\n"
        "ELSE\r\n"
        "   ? 2\r\n"
        "ENDI\r\n"
        "TEXT\r\n"
        "IF inside the text\r\n"
        "ENDTEXT\r\n"
        "FOR i = 1 TO 3\r\n"
        "? i\r\n"
        "DO CASE\r\n"
        "CASE i = 1\r\n"
        "ENDDO\r\n"
        "RETURN\r\n"
        "PROCEDURE Other\r\n"
        "ENDIF\r\n"
        "DO WHILE .F.\r\n");
  auto s = Start();
  // The kind is left out when none is given, because a key with a null value would not compare
  // equal to a missing one.
  auto fold = [](int first, int last, const char* kind = nullptr) {
    Json f = {{"startLine", first}, {"endLine", last}};
    if (kind) f["kind"] = kind;
    return f;
  };
  EXPECT_EQ(s->Exchange({OfFile(2, "textDocument/foldingRange", Uri("BLOCKS.PRG")),
                         OfFile(3, "textDocument/foldingRange", Uri("PROCS.PRG"))}),
            (std::vector<Json>{
                Result(2, {fold(2, 18), fold(19, 21), fold(0, 1, "comment"), fold(3, 8), fold(4, 5), fold(10, 11)}),
                Result(3, {fold(0, 3), fold(5, 7), fold(9, 10)})}));
  // The structures' problems are errors; the routine's heading shows in
  // its hover.
  std::vector<Json> published = s->Exchange({R"({"jsonrpc":"2.0","method":"initialized","params":{}})"});
  // Keeps the errors of BLOCKS.PRG alone. The other files of the application and the warnings and
  // hints of this one would otherwise have to be listed here as well.
  Json errors = Json::array();
  for (const Json& m : published) {
    if (m["params"]["uri"] != Uri("BLOCKS.PRG")) continue;
    for (const Json& d : m["params"]["diagnostics"])
      if (d["severity"] == 1) errors.push_back(d);
  }
  EXPECT_EQ(errors,
            Json({Diagnostic(17, 0, 5, 1, "ENDDO without DO WHILE"), Diagnostic(13, 0, 3, 1, "FOR without NEXT"),
                  Diagnostic(15, 0, 7, 1, "DO CASE without ENDCASE"), Diagnostic(20, 0, 5, 1, "ENDIF without IF"),
                  Diagnostic(21, 0, 8, 1, "DO WHILE without ENDDO")}));
  // The two comment lines right above the routine are shown as its heading, without their stars.
  EXPECT_EQ(s->Exchange({At(4, "textDocument/hover", "BLOCKS.PRG", 2, 11)}),
            std::vector<Json>{Hovered(
                4, "procedure DAY \u2014 BLOCKS.PRG:3\nTotals of the day\nby clerk\ncalled from 0 places", 2, 10, 13)});
}

// The key ZIP is stored in the index file, while CUSTOMER.DBF has just CUSTNO and NAME. The
// warning is placed on the index name in the USE, columns 19 to 25, since the program is where the
// two files meet.
TEST_F(LspApplication, AnIndexKeyNamingNoFieldOfItsDatabase) {
  Write("BADKEY.NTX", NtxFile("ZIP"));
  Write("KEYS.PRG", "USE CUSTOMER INDEX BADKEY\r\n");
  auto s = Start();
  std::vector<Json> published = s->Exchange({R"({"jsonrpc":"2.0","method":"initialized","params":{}})"});
  // Stays null when nothing is published for KEYS.PRG, and the comparison then fails instead of
  // passing on an empty list.
  Json keys;
  for (const Json& m : published) {
    if (m["params"]["uri"] == Uri("KEYS.PRG")) keys = m["params"]["diagnostics"];
  }
  EXPECT_EQ(keys,
            Json::array({Diagnostic(0, 19, 25, 2, "BADKEY.NTX: its key ZIP names ZIP, no field of CUSTOMER.DBF")}));
}

TEST_F(LspApplication, SemanticTokens) {
  auto s = Start();
  std::vector<Json> got = s->Exchange({OfFile(2, "textDocument/semanticTokens/full", Uri("MAIN.PRG")),
                                       OfFile(3, "textDocument/semanticTokens/full", Uri("PROCS.PRG"))});
  // Five numbers a token: line and column from the last token's, length,
  // type (function, property, variable, unresolved), modifiers
  // (defaultLibrary 1, local 2, declaration 4).
  EXPECT_EQ(got, (std::vector<Json>{Result(2, {{"data", {1, 8,  6, 2, 4,         // PRIVATE nTotal
                                                         3, 0,  6, 2, 0,         // nTotal = 0
                                                         1, 3,  7, 0, 0,         // DO AddCust
                                                         0, 13, 6, 1, 0,         // WITH CUSTNO: a field
                                                         1, 2,  3, 0, 0,         // Tax(
                                                         0, 4,  6, 2, 0,         // nTotal)
                                                         1, 2,  6, 3, 0}}}),     // Helper(): unresolved
                                    Result(3, {{"data", {0, 10, 7, 0, 4,         // PROCEDURE AddCust
                                                         1, 11, 3, 2, 4,         // PARAMETERS nNo
                                                         1, 2,  3, 2, 0,         // ? nNo
                                                         3, 9,  3, 0, 4,         // FUNCTION Tax(
                                                         0, 4,  4, 2, 4,         // nAmt)
                                                         1, 6,  5, 2, 6,         // LOCAL nRate
                                                         1, 7,  4, 2, 0,         // RETURN nAmt
                                                         0, 7,  5, 2, 2,         // * nRate
                                                         2, 9,  6, 0, 4}}})}));  // FUNCTION Unused
  // The legend the numbers are of.
  auto t = std::make_unique<Session>([this](const FolderRequest& r) { return BuildFolderModel(platform, r); });
  // Start checks the number of replies but does not return them, so this session is initialized by
  // hand to see the capabilities.
  std::vector<Json> init = t->Exchange(
      {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":")" + UriOfPath(dir) + R"("}})"});
  ASSERT_EQ(init.size(), 1u);
  // The order of both lists is what the numbers mean. A type is an index into the first. A
  // modifier is a bit, 1, 2 and 4 in turn, so a declared LOCAL has 2 + 4 = 6. Putting a name in
  // the middle changes the meaning of the tokens above.
  EXPECT_EQ(init[0]["result"]["capabilities"]["semanticTokensProvider"],
            Json({{"legend",
                   {{"tokenTypes", {"function", "property", "variable", "unresolved"}},
                    {"tokenModifiers", {"defaultLibrary", "local", "declaration"}}}},
                  {"full", true}}));
}

TEST_F(LspApplication, WatchedFilesAndSettings) {
  auto s = Start(R"({"workspace":{"didChangeWatchedFiles":{"dynamicRegistration":true}}})");
  std::vector<Json> got = s->Exchange({R"({"jsonrpc":"2.0","method":"initialized","params":{}})"});
  // The registration is expected as the first message, before the publications, so it is taken by
  // position.
  ASSERT_FALSE(got.empty());
  const Json& ask = got[0];
  EXPECT_EQ(ask["method"], "client/registerCapability");
  const Json& registration = ask["params"]["registrations"][0];
  EXPECT_EQ(registration["method"], "workspace/didChangeWatchedFiles");
  // The patterns spell out both cases of each letter, so that MAIN.PRG and main.prg are both
  // watched even where the client compares names exactly.
  const Json& watchers = registration["registerOptions"]["watchers"];
  ASSERT_EQ(watchers.size(), 21u);
  EXPECT_EQ(watchers[0]["globPattern"], "**/*.[Pp][Rr][Gg]");
  EXPECT_EQ(watchers[2]["globPattern"], "**/*.[Dd][Bb][Ff]");
  // The client's answer is taken quietly.
  EXPECT_EQ(s->Exchange({R"({"jsonrpc":"2.0","id":"vexo-watch","result":null})"}), std::vector<Json>{});
  // Without dynamic registration nothing is asked.
  auto plain = Start();
  // A client that did not declare dynamic registration must not be sent such a request, so nothing
  // but publications may appear here.
  for (const Json& m : plain->Exchange({R"({"jsonrpc":"2.0","method":"initialized","params":{}})"}))
    EXPECT_EQ(m["method"], "textDocument/publishDiagnostics");
  // New settings: the folder read again in the dialect they name.
  Write("BOX.PRG", "? CDOW(DATE())\r\n");
  // BOX.PRG was written after the server started and no message tells of it. The answer below can
  // know the file only if the new settings made the server read the folder again, this time as
  // HARBOUR.
  Json settings = {{"jsonrpc", "2.0"},
                   {"method", "workspace/didChangeConfiguration"},
                   {"params", {{"settings", {{"vexo", {{"dialect", "HARBOUR"}}}}}}}};
  got = s->Exchange({settings.dump(), At(2, "textDocument/hover", "BOX.PRG", 0, 3)});
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), Hovered(2, "CDOW \u2014 a built-in function of the dialect HARBOUR", 0, 2, 6));
}

// Runs the real program and not the server class, so it covers the command line, the standard
// streams and the exit status.
TEST(LspRun, TheProgramServesAndRefusesAFilespec) {
  TempDir tmp;
  // The quotes keep the shell from expanding the pattern, so the program itself sees a filespec.
  // The refusal goes to the error output and the standard output stays empty, as that is the
  // channel of the protocol.
  Outcome refused = RunBinary(tmp.path(), "--lsp '*.PRG'");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "vexo: --lsp talks only on standard input and output: it takes no filespec, F= or P\n");
  EXPECT_EQ(refused.out, "");
  auto frame = [](const std::string& body) { return FrameMessage(body); };
  tmp.Write(".in", frame(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})") +
                       frame(R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})") +
                       frame(R"({"jsonrpc":"2.0","method":"exit"})"));
  // The whole conversation comes from a file, as no answer is needed to write the next message.
  // The time limit turns a server that waits for more input into a failed test instead of a
  // hanging one.
  Outcome served = RunCommand(tmp.path(), std::string("(timeout 60 '") + VEXO_BINARY + "' --lsp < .in)");
  EXPECT_EQ(served.status, 0);
  EXPECT_NE(served.out.find("\"positionEncoding\":\"utf-16\""), std::string::npos);
  // The complete frame is compared, its length included. The keys are in alphabetical order,
  // because the JSON library stores objects sorted by key, so id comes before jsonrpc.
  EXPECT_NE(served.out.find(frame(R"({"id":2,"jsonrpc":"2.0","result":null})")), std::string::npos);
  // The input ends without exit: status 1.
  tmp.Write(".in", frame(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"));
  // The messages are used up without shutdown or exit. The server must notice the end of its input
  // and leave with status 1, not wait for more.
  EXPECT_EQ(RunCommand(tmp.path(), std::string("(timeout 60 '") + VEXO_BINARY + "' --lsp < .in)").status, 1);
}

// The same application in a real editor. It shows that a client not written for these tests
// understands the answers.
TEST_F(LspApplication, Neovim) {
  if (RunCommand(tmp.path(), "command -v nvim").status != 0) {
    // A missing editor fails the test in CI, where a skip could go unnoticed for long. Elsewhere
    // the test is skipped with a notice on the error output.
    if (InCi()) FAIL() << "nvim is missing (tools/setup.sh test installs neovim)";
    std::fprintf(stderr, "\n*** SKIPPED: nvim is missing: the editor test did not run (tools/setup.sh test) ***\n\n");
    GTEST_SKIP();
  }
  std::string script = std::string(VEXO_SOURCE_DIR) + "/tests/editor/nvim_lsp.lua";
  // The temporary directory serves as home and the editor starts with --clean, so the settings and
  // plugins of whoever runs the test have no influence. Paths and the program to start reach the
  // script through the environment.
  Outcome o = RunCommand(tmp.path(), "VEXO_CONFIG='" + ShippedConfigPath() + "' VEXO='" + VEXO_BINARY + "' APP='" +
                                         dir + "' HOME='" + tmp.path() +
                                         "' timeout 120 nvim --headless --clean -c 'luafile " + script + "'");
  EXPECT_EQ(o.status, 0) << o.err;
  // The formatting is the R run's text of the file.
  std::filesystem::create_directory(tmp / "r");
  std::filesystem::copy_file(dir + "/PROCS.PRG", tmp / "r/PROCS.PRG");
  ASSERT_EQ(RunBinary(tmp / "r", "--dialect=CLIPPER PROCS.PRG R", "VEXO_CONFIG='" + ShippedConfigPath() + "'").status,
            0);
  std::string reformatted = tmp.Read("r/PROCS.PRG");
  // The script prints the formatted text on one line with '|' between the lines, and the run's
  // text is brought to that form: "A\r\nB\r\n" becomes "A|B". The last line end must go before the
  // replacement, or a '|' would be left at the end.
  reformatted.erase(std::remove(reformatted.begin(), reformatted.end(), '\r'), reformatted.end());
  if (!reformatted.empty() && reformatted.back() == '\n') reformatted.pop_back();
  std::replace(reformatted.begin(), reformatted.end(), '\n', '|');
  // Some of these lines count from 1: the folds 1-4, 6-8 and 10-11 are the ranges 0-3, 5-7 and
  // 9-10 that the folding test expects of PROCS.PRG. The 7 tokens are those listed for MAIN.PRG in
  // the token test. A change to the fixture's programs has to be followed up here too.
  EXPECT_EQ(o.out,
            "diagnostics after open: 2\n"
            "hover: CUSTNO \u2014 field of CUSTOMER.DBF: Numeric 6,0\n"
            "references: 3\n"
            "workspace symbol: TAX\n"
            "completion: CUSTNO\n"
            "signature: TAX(NAMT)\n"
            "semantic tokens: 7\n"
            "definition: PROCS.PRG 1:10\n"
            "formatted: " +
                reformatted +
                "\n"
                "folding: 1-4 6-8 10-11\n"
                "incoming calls of TAX: 1 from MAIN\n"
                "diagnostics after typing: 1\n"
                // PROCS.PRG as formatted above.
                "renamed: ? Levy(nTotal) | FUNCTION Levy(namt)\n");
}

}  // namespace
}  // namespace vexo
