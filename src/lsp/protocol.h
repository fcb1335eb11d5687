// The language server's wire: messages framed by a Content-Length header on
// a byte stream, and the error codes of JSON-RPC 2.0 and of the protocol.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vexo {

namespace rpc {
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;
constexpr int kRequestFailed = -32803;
constexpr int kRequestCancelled = -32800;
}  // namespace rpc

/// The longest message body taken (a client's whole-file text fits well).
inline constexpr size_t kMostMessageBytes = size_t{64} << 20;
/// The longest header block taken.
inline constexpr size_t kMostHeaderBytes = 8192;

/// Reads the framed messages of a byte stream: header lines ending in
/// CR LF (LF alone is taken too), a blank line, then Content-Length bytes.
class MessageReader {
 public:
  /// Fills up to `n` bytes at `to`; 0 at the end of the stream.
  using Source = std::function<size_t(char* to, size_t n)>;
  explicit MessageReader(Source source, size_t mostBytes = kMostMessageBytes)
      : source_(std::move(source)), most_(mostBytes) {}

  enum class Status {
    Message,    // `body` holds a message
    End,        // the stream ended (a message cut short by it is dropped)
    BadHeader,  // a header block without a good Content-Length: passed over
    TooLong,    // a Content-Length above the bound: the body is passed over
  };
  /// The next message; `problem` says what was wrong for BadHeader and
  /// TooLong.
  Status Next(std::string& body, std::string& problem);
  /// Whether bytes are held already, read past the last message.
  bool Buffered() const { return at_ < buffer_.size(); }

 private:
  /// One more byte, or -1 at the end.
  int Byte();
  Source source_;
  size_t most_;
  std::string buffer_;
  size_t at_ = 0;
};

/// A message body with its header.
std::string FrameMessage(std::string_view body);

}  // namespace vexo
