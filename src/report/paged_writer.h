// The report's writer: it owns where the report goes (standard output, the
// F= file or the printer), the page state and the heading lines every title
// is drawn with, and it counts the lines it writes, for the page breaks.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/encoding.h"
#include "platform/output.h"
#include "run/page_state.h"

namespace vexo {

/// The two line counters of the page: most reports count in the first; the
/// report form and the list of undocumented files, which run beside another
/// report's page, in the second.
enum class LineCounter { First, Second };

class PagedWriter final : public ReportOutput {
 public:
  /// A report that goes to `standardOutput` until SendTo names another
  /// output.
  explicit PagedWriter(ReportOutput& standardOutput) : to_(&standardOutput) {}

  /// From here on the report goes to `output` (the F= file, the printer),
  /// which the writer owns; an output it owned before is closed.
  void SendTo(std::unique_ptr<ReportOutput> output);
  /// The output the writer owns (the F= file or the printer), or null.
  ReportOutput* Owned() const { return owned_.get(); }

  // The report output, every line end counted.
  void Write(std::string_view text) override;
  void WriteScreen(std::string_view text) override;
  void Flush() override { to_->Flush(); }
  bool IsTerminal() const override { return to_->IsTerminal(); }
  bool Failed() const override { return to_->Failed(); }
  /// Closes the output the writer owns (standard output is not its to
  /// close); false when that failed.
  bool Close() override { return !owned_ || owned_->Close(); }
  std::optional<FileStamp> Stamp() const override { return to_->Stamp(); }
  int ErrorNumber() const override { return to_->ErrorNumber(); }
  void TakeUtf8() override { to_->TakeUtf8(); }

  /// Report text: users' text, converted with --utf8.
  void Emit(std::string_view text) { Write(utf8Users ? utf8Users->ToUtf8(text) : text); }
  /// Text already in the report's form.
  void EmitRaw(std::string_view text) { Write(text); }
  /// Formatted report text; the template is always a literal.
  void Printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  /// With --utf8, users' text in UTF-8 from the run's code page, and VEXO's
  /// own characters (frames, chart and box characters) in UTF-8 from code
  /// page 437; without it, the text as it is.
  std::string UsersText(std::string_view text) const;
  std::string OwnText(std::string_view text) const;

  /// The lines the counter holds: those written since it was set, and the
  /// value it was set to.
  int Lines(LineCounter counter = LineCounter::First) const;
  /// The counter holds `value` lines from here on.
  void SetLines(int value, LineCounter counter = LineCounter::First);
  /// Room a report keeps on its page: the counter goes on as if `lines`
  /// more lines had been written.
  void KeepRoom(int lines, LineCounter counter = LineCounter::First) { start_[static_cast<size_t>(counter)] -= lines; }

  /// Whether the lines written are counted: a run counts them only when it
  /// breaks pages (P), where the counts are read.
  bool counting = true;
  /// --utf8: the code page users' text is converted from on its way to the
  /// report; nothing when the report takes the bytes as they are (no --utf8,
  /// or a document, which is UTF-8 already or the files' own bytes).
  std::optional<CodePage> utf8Users;
  PageState page;
  std::string RuleLine;
  std::string TitlePad;
  std::string PrintedTitle;

 private:
  void Count(std::string_view text) {
    if (counting) CountLineEnds(text);
  }
  void CountLineEnds(std::string_view text);

  ReportOutput* to_;
  std::unique_ptr<ReportOutput> owned_;
  /// Every line end written, and each counter's start in that count.
  int64_t written_ = 0;
  int64_t start_[2] = {0, 0};
};

}  // namespace vexo
