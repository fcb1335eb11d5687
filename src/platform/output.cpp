#include "platform/output.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/brk.h"
#include "platform/cp437.h"

extern char** environ;

namespace vexo {

StdioOutput::StdioOutput(std::FILE* f, bool owned, bool terminal, bool utf8)
    : f_(f), owned_(owned), terminal_(terminal), utf8_(utf8 && terminal) {
  // A report goes out in large writes; a terminal keeps its line buffering
  // and standard error its own.  A stream the output does not own outlives
  // it, so standard output gets a buffer that lasts as long as the process.
  if (f_ && !terminal_ && f_ != stderr) {
    static char standardOutputBuffer[kBuffer];
    char* buffer = standardOutputBuffer;
    if (owned_) {
      buffer_.reset(new char[kBuffer]);
      buffer = buffer_.get();
    } else if (f_ != stdout) {
      buffer = nullptr;
    }
    // Without the buffer the stream keeps the library's own: no harm.
    if (buffer) (void)std::setvbuf(f_, buffer, _IOFBF, kBuffer);
  }
}

StdioOutput::~StdioOutput() { Close(); }

void StdioOutput::CheckPipe() {
  if (!failed_ || pipeClosed_ || !stopOnClosedPipe_ || error_ != EPIPE) return;
  pipeClosed_ = true;
  throw OutputClosed{};
}

void StdioOutput::Raw(std::string_view text) {
  if (!f_ || text.empty() || pipeClosed_) return;
  if (terminal_) {
    // Bytes read from users' files must not drive the terminal.
    bool plain = true;
    for (char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      plain &=
          c >= 32 ? (c < 127 || (c >= 128 && !utf8_)) : (c == '\n' || c == '\t' || c == '\r' || c == '\f' || c == '\b');
    }
    if (!plain) {
      std::string u = TerminalSafe(text, utf8_);
      if (std::fwrite(u.data(), 1, u.size(), f_) != u.size()) Failed(errno);
      return;
    }
  }
  if (std::fwrite(text.data(), 1, text.size(), f_) != text.size()) Failed(errno);
}

void StdioOutput::Write(std::string_view text) {
  PollBreak();
  Raw(text);
  CheckPipe();
  // The screen column: what follows the text's last line end.
  size_t k = text.size();
  while (k > 0 && text[k - 1] != '\n' && text[k - 1] != '\r' && text[k - 1] != '\f') --k;
  if (k == 0) {
    column_ += static_cast<int>(std::min<size_t>(text.size(), 1u << 20));
  } else {
    column_ = static_cast<int>(std::min<size_t>(text.size() - k, 1u << 20));
  }
}

void StdioOutput::WriteScreen(std::string_view text) {
  PollBreak();
  // A terminal wider than 80 columns does not wrap by itself: wrap where the
  // 80-column screen would.
  auto continuation = [this](char c) { return textIsUtf8_ && (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    Raw(std::string_view(&c, 1));
    if (c == '\n' || c == '\r' || c == '\f') {
      column_ = 0;
    } else if (continuation(c)) {
      continue;  // the character's column was counted at its first byte
    } else if (++column_ >= 80) {
      // The whole character stands before the line end.
      while (i + 1 < text.size() && continuation(text[i + 1])) Raw(text.substr(++i, 1));
      Raw("\n");
      column_ = 0;
    }
  }
  CheckPipe();
}

void StdioOutput::Flush() {
  PollBreak();
  if (!f_ || pipeClosed_) return;
  if (std::fflush(f_) != 0) {
    Failed(errno);
    CheckPipe();
  }
}

bool StdioOutput::Close() {
  if (!f_) return !failed_;
  if (!pipeClosed_ && std::fflush(f_) != 0) failed_ = true;
  if (owned_) {
    if (std::fclose(f_) != 0) failed_ = true;
  }
  f_ = nullptr;
  return !failed_;
}

void MemoryOutput::Write(std::string_view text) {
  PollBreak();
  text_.append(text);
}

void MemoryOutput::WriteScreen(std::string_view text) {
  PollBreak();
  text_.append(text);
  if (!screen_.empty()) screen_ += '|';
  screen_.append(text);
}

std::optional<FileStamp> StdioOutput::Stamp() const {
  if (!f_) return std::nullopt;
  return StampOfDescriptor(fileno(f_));
}

std::unique_ptr<ReportOutput> OpenAppendFile(const std::string& path, bool* created) {
  // Write-only: a FIFO's reader that leaves makes the writes fail, as it
  // should; the run never holds the read end itself.  The file is first
  // made afresh, so that the run knows whether it was there.
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY;
  int fd = ::open(path.c_str(), kFlags | O_EXCL, 0666);
  const bool made = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), kFlags, 0666);
  if (fd < 0) return nullptr;
  if (created) *created = made;
  std::FILE* f = ::fdopen(fd, "a");
  if (!f) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<StdioOutput>(f, true, false, false);
}

namespace {

/// The spooler's standard input, and the child to wait for.
class SpoolerOutput : public StdioOutput {
 public:
  SpoolerOutput(std::FILE* f, pid_t pid) : StdioOutput(f, true, false, false), pid_(pid) {}
  ~SpoolerOutput() override { Finish(false); }
  bool Close() override { return Finish(true); }

 private:
  /// Closes the spooler's input and waits for it to end.  A break while
  /// waiting leaves the spooler to finish on its own and, when `polling`,
  /// runs the break handler at once.
  bool Finish(bool polling) {
    bool ok = StdioOutput::Close();
    if (pid_ <= 0) return ok;
    int status = 0;
    for (;;) {
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) break;
      if (r < 0 && errno != EINTR) {
        pid_ = -1;
        return false;
      }
      if (BreakPending()) {
        pid_ = -1;
        if (polling) PollBreak();
        return false;
      }
      struct timespec pause {
        0, 10L * 1000 * 1000
      };
      nanosleep(&pause, nullptr);
    }
    pid_ = -1;
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  pid_t pid_;
};

std::unique_ptr<ReportOutput> Spawn(const char* program) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  char* argv[] = {const_cast<char*>(program), nullptr};
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    return nullptr;
  }
  std::FILE* f = fdopen(fds[1], "w");
  if (!f) {
    ::close(fds[1]);
    waitpid(pid, nullptr, 0);
    return nullptr;
  }
  return std::make_unique<SpoolerOutput>(f, pid);
}

}  // namespace

std::unique_ptr<ReportOutput> OpenPrintSpooler() {
  if (auto out = Spawn("lp")) return out;
  return Spawn("lpr");
}

}  // namespace vexo
