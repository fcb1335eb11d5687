// The language server: its wire, its dispatch and its answers over a small
// application, as transcripts whose answers are worked out from the
// fixture's text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "data_fixtures.h"
#include "driver/lsp_run.h"
#include "lsp/protocol.h"
#include "lsp/server.h"
#include "lsp/text.h"
#include "test_support.h"

namespace vexo {
namespace {

using Json = nlohmann::json;

// ---- the wire ---------------------------------------------------------------

struct ReadStep {
  MessageReader::Status status;
  std::string body;  // a message's, or the problem's start
};

std::vector<ReadStep> ReadAll(const std::string& input, size_t bound) {
  size_t at = 0;
  MessageReader reader(
      [&](char* to, size_t n) {
        // Three bytes a read: messages cut across reads.
        size_t take = std::min({n, input.size() - at, size_t{3}});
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
    if (s == MessageReader::Status::End) return steps;
  }
}

TEST(LspWire, FramesAreReadAndBadOnesPassedOver) {
  using S = MessageReader::Status;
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
      {"Content-Length: 99999999999999999999999\r\n\r\n", {{S::BadHeader, "a Content-Length that is no number"}, {S::End, ""}}},
      {longHeader + "Content-Length: 1\r\n\r\nD",
       {{S::BadHeader, "a header longer than 8192 bytes"}, {S::Message, "D"}, {S::End, ""}}},
      // Cut short by the end of the stream.
      {"Content-Length: 5\r\n\r\nab", {{S::End, ""}}},
  };
  for (const Case& c : cases) {
    std::vector<ReadStep> got = ReadAll(c.input, 10);
    ASSERT_EQ(got.size(), c.want.size()) << c.input.substr(0, 60);
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].status, c.want[i].status) << c.input.substr(0, 60) << " step " << i;
      EXPECT_EQ(got[i].body, c.want[i].body) << c.input.substr(0, 60) << " step " << i;
    }
  }
  EXPECT_EQ(FrameMessage("{}"), "Content-Length: 2\r\n\r\n{}");
}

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
  EXPECT_EQ(cp437.Units(box, PositionEncoding::Utf16), 12u);
  EXPECT_EQ(cp437.Units(box, PositionEncoding::Utf8), 20u);
  EXPECT_EQ(cp437.BytesOf(box, 11, PositionEncoding::Utf16), 11u);
  EXPECT_EQ(cp437.BytesOf(box, 19, PositionEncoding::Utf8), 11u);
  // Inside a character: the character whole; past the end: the line's end.
  EXPECT_EQ(cp437.BytesOf(box, 4, PositionEncoding::Utf8), 4u);
  EXPECT_EQ(cp437.BytesOf(box, 500, PositionEncoding::Utf16), box.size());
  bool exact = false;
  EXPECT_EQ(cp437.FromUtf8("\xE2\x95\x94x", exact), "\xC9x");
  EXPECT_TRUE(exact);
  EXPECT_EQ(cp437.FromUtf8("\xE2\x82\xAC", exact), "?");  // the euro sign: none in CP437
  EXPECT_FALSE(exact);
  // UTF-8 texts: a character outside the first plane is two UTF-16 units.
  CodePageMap utf8(*CodePage::Named("UTF-8"));
  const std::string face = "a\xF0\x9F\x98\x80" "b";
  EXPECT_EQ(utf8.Units(face, PositionEncoding::Utf16), 4u);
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

// ---- sessions -------------------------------------------------------------------

/// A server in the test's hands: messages in, the server's messages out.
class Session {
 public:
  explicit Session(FolderBuilder build)
      : server_([this](const std::string& body) { out_.push_back(Json::parse(body)); }, std::move(build)) {}
  std::vector<Json> Exchange(const std::vector<std::string>& messages) {
    out_.clear();
    for (const std::string& m : messages) server_.Receive(m);
    server_.Process();
    return out_;
  }
  LanguageServer& server() { return server_; }

 private:
  std::vector<Json> out_;
  LanguageServer server_;
};

Json Error(const Json& id, int code, const std::string& message) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}
Json Result(int id, const Json& result) { return {{"jsonrpc", "2.0"}, {"id", id}, {"result", result}}; }
Json LogMessage(int type, const std::string& text) {
  return {{"jsonrpc", "2.0"}, {"method", "window/logMessage"}, {"params", {{"type", type}, {"message", text}}}};
}

FolderBuilder NoModel() {
  return [](const FolderRequest&) { return FolderModel{}; };
}

TEST(LspDispatch, ErrorsAreAnsweredAndTheServerGoesOn) {
  Session s(NoModel());
  EXPECT_EQ(s.Exchange({R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{}})"}),
            std::vector<Json>{Error(1, -32002, "the server is not initialized")});
  EXPECT_EQ(s.Exchange({R"({"jsonrpc":)"}), std::vector<Json>{Error(nullptr, -32700, "the message is no JSON")});
  EXPECT_EQ(s.Exchange({R"([1,2])", R"({"jsonrpc":"1.0","id":9,"method":"x"})"}),
            (std::vector<Json>{Error(nullptr, -32600, "the message is no JSON-RPC 2.0 request or notification"),
                               Error(9, -32600, "the message is no JSON-RPC 2.0 request or notification")}));
  std::vector<Json> init = s.Exchange(
      {R"({"jsonrpc":"2.0","id":"a","method":"initialize","params":{"capabilities":{"general":{"positionEncodings":["utf-16","utf-8"]}}}})"});
  ASSERT_EQ(init.size(), 2u);
  EXPECT_EQ(init[0], LogMessage(2, "no workspace folder: nothing to answer from"));
  EXPECT_EQ(init[1]["id"], "a");
  EXPECT_EQ(init[1]["result"]["capabilities"]["positionEncoding"], "utf-8");
  EXPECT_EQ(s.Exchange({R"({"jsonrpc":"2.0","id":2,"method":"initialize","params":{}})",
                        R"({"jsonrpc":"2.0","id":3,"method":"no/such"})",
                        R"({"jsonrpc":"2.0","id":4,"method":"workspace/symbol","params":{"query":5}})",
                        R"({"jsonrpc":"2.0","id":5,"method":"textDocument/hover","params":{"textDocument":{"uri":"http://x/A.PRG"},"position":{"line":0,"character":0}}})",
                        R"({"jsonrpc":"2.0","id":6,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///x/A.PRG"},"position":{"line":0,"character":0}}})",
                        R"({"jsonrpc":"2.0","id":7,"method":"workspace/symbol","params":[]})",
                        R"({"jsonrpc":"2.0","id":[7],"method":"shutdown"})",
                        R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":7}})",
                        R"({"jsonrpc":"2.0","method":"no/such/notification"})"}),
            (std::vector<Json>{Error(2, -32600, "initialize came twice"), Error(3, -32601, "no method no/such"),
                               Error(4, -32602, "query is no string"),
                               Error(5, -32602, "http://x/A.PRG is no file: URI"),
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
  EXPECT_EQ(s.Exchange({R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{"id":9}})"}), std::vector<Json>{});
  EXPECT_EQ(s.Exchange({R"({"jsonrpc":"2.0","id":10,"method":"shutdown"})",
                        R"({"jsonrpc":"2.0","id":11,"method":"workspace/symbol","params":{"query":""}})"}),
            (std::vector<Json>{Result(10, nullptr), Error(11, -32600, "the server is shut down")}));
  EXPECT_FALSE(s.server().Exited());
  EXPECT_EQ(s.Exchange({R"({"jsonrpc":"2.0","method":"exit"})"}), std::vector<Json>{});
  EXPECT_TRUE(s.server().Exited());
  EXPECT_EQ(s.server().ExitStatus(), 0);

  Session t(NoModel());
  t.Exchange({R"({"jsonrpc":"2.0","method":"exit"})"});
  EXPECT_TRUE(t.server().Exited());
  EXPECT_EQ(t.server().ExitStatus(), 1);
}

}  // namespace
}  // namespace vexo
