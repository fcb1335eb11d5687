// Report output: where the pages go (standard output, an F= file, the print
// spooler, or memory in tests).
#pragma once
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace vexo {

/// Thrown by an output that stops the run when its reader has gone (the
/// standard output of `vexo ... | head`): the run ends quietly.
struct OutputClosed {};

class ReportOutput {
 public:
  virtual ~ReportOutput() = default;
  /// Report text through the output stream.
  virtual void Write(std::string_view text) = 0;
  /// Text that the screen form of the page heading writes straight to the
  /// 80-column screen: a line that reaches column 80 continues on the next
  /// screen line by itself.
  virtual void WriteScreen(std::string_view text) { Write(text); }
  virtual void Flush() {}
  /// True when the output is a terminal the user watches.
  virtual bool IsTerminal() const { return false; }
  /// True once a write has failed (disk full, closed pipe).
  virtual bool Failed() const { return false; }
  /// Ends the output; for the printer, waits for the spooler.  Returns false
  /// when something went wrong.
  virtual bool Close() {
    Flush();
    return !Failed();
  }
  /// The file the output goes to, when it is one (the F= file).
  virtual std::optional<FileStamp> Stamp() const { return std::nullopt; }
  /// The system's error number of the first failed write, 0 when none is
  /// known.
  virtual int ErrorNumber() const { return 0; }
  /// From here on the text written is UTF-8: a terminal shows it as it is,
  /// with no conversion from code page 437.
  virtual void TakeUtf8() {}
};

/// Output onto a C stream (standard output or an opened file).
class StdioOutput : public ReportOutput {
 public:
  /// `owned` closes the stream at the end; `terminal` marks a terminal and
  /// `utf8` shows code page 437 bytes as Unicode on it.
  StdioOutput(std::FILE* f, bool owned, bool terminal, bool utf8);
  ~StdioOutput() override;
  void Write(std::string_view text) override;
  void WriteScreen(std::string_view text) override;
  void Flush() override;
  bool IsTerminal() const override { return terminal_; }
  bool Failed() const override { return failed_; }
  bool Close() override;
  std::optional<FileStamp> Stamp() const override;
  /// A reader that leaves (EPIPE) ends the run through OutputClosed, once,
  /// instead of being a write failure.
  void StopOnClosedPipe(bool stop) { stopOnClosedPipe_ = stop; }
  int ErrorNumber() const override { return error_; }
  void TakeUtf8() override {
    utf8_ = false;
    textIsUtf8_ = true;
  }

 private:
  void Raw(std::string_view text);
  std::FILE* f_;
  bool owned_;
  bool terminal_;
  bool utf8_;
  bool textIsUtf8_ = false;  // the text is UTF-8: a continuation byte takes no column
  bool failed_ = false;
  bool stopOnClosedPipe_ = false;
  bool pipeClosed_ = false;  // EPIPE seen: later text is dropped
  int error_ = 0;            // the first write error
  void Failed(int error) {
    if (!failed_) error_ = error;
    failed_ = true;
  }
  /// Throws OutputClosed the first time a closed pipe is seen.
  void CheckPipe();
  int column_ = 0;  // screen column, for the 80-column wrap of WriteScreen
  static constexpr size_t kBuffer = 65536;
  std::unique_ptr<char[]> buffer_;
};

/// Output kept in memory; tests read it back.
class MemoryOutput : public ReportOutput {
 public:
  explicit MemoryOutput(bool terminal = false) : terminal_(terminal) {}
  void Write(std::string_view text) override;
  void WriteScreen(std::string_view text) override;
  bool IsTerminal() const override { return terminal_; }
  const std::string& Text() const { return text_; }
  /// What went through WriteScreen, in order, with "|" between pieces.
  const std::string& ScreenLog() const { return screen_; }
  void Clear() {
    text_.clear();
    screen_.clear();
  }

 private:
  bool terminal_;
  std::string text_;
  std::string screen_;
};

/// Opens an F= file for appending (created if missing); null on failure.
/// `created`, when given, learns whether this call made the file.
std::unique_ptr<ReportOutput> OpenAppendFile(const std::string& path, bool* created = nullptr);
/// Starts the print spooler (lp, then lpr) with the report on its input;
/// null when neither can be started.
std::unique_ptr<ReportOutput> OpenPrintSpooler();

}  // namespace vexo
