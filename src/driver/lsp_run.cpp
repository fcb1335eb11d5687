/*
 * Serves the language server over standard input and output, and builds the model of a folder when
 * the server asks for one. RunLanguageServer gathers the messages at hand, gives them to the
 * server and then lets it process them; replies go out framed through WriteOutput.
 * BuildFolderModel makes each model in a run context of its own, so builds share no configuration
 * or file set, and what a build tells comes back as the model's notices.
 */
#include "driver/lsp_run.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "config/config.h"
#include "driver/driver.h"
#include "driver/model_set.h"
#include "lsp/protocol.h"
#include "lsp/server.h"
#include "platform/files.h"

namespace vexo {

namespace {}  // namespace

FolderModel BuildFolderModel(const Platform& outer, const FolderRequest& request) {
  // Errors and notices of the build are collected here, since standard output carries the
  // protocol's messages.
  MemoryPlatform held;
  held.platform.programPath = outer.programPath;
  held.platform.configVariable = outer.configVariable;
  RunContext rc(held.platform);
  rc.opt.view = ViewMode::Lsp;
  rc.opt.recursive = true;
  rc.opt.quiet = true;  // the dialect the folder shows is not told on each build
  rc.opt.dialect = request.dialect;
  rc.opt.encoding = request.encoding;
  rc.opt.configPath = request.config;
  // The folder's own VEXO.CFG comes before the usual places.
  if (rc.opt.configPath.empty()) {
    for (const std::string& name : SearchDirectory(request.folder, "VEXO.CFG")) {
      // Where several names match, the last one found is kept.
      rc.opt.configPath = request.folder + "/" + name;
    }
  }
  rc.WholeConfiguration = true;
  FolderModel model;
  try {
    // The final '/' stays: "/usr/bin/vexo" gives "/usr/bin/", and a path without a slash gives "".
    std::string programDir = outer.programPath.substr(0, outer.programPath.rfind('/') + 1);
    ReadConfiguration(rc, programDir);
    model.dialect = rc.config.DialectName;
    rc.FileSet = BuildDirectoryFileSet(request.folder, true, [&](const std::string& dir, const std::string& why) {
      ErrorPrintf(rc, "vexo: %s: %s\n", dir.c_str(), why.c_str());
    });
    rc.FilespecDirectory = request.folder + "/";
    if (rc.FileSet.empty()) {
      ErrorPrintf(rc, "vexo: %s: no files found\n", request.folder.c_str());
    } else {
      ChooseDialectOfTheSet(rc, programDir);
      model.dialect = rc.config.DialectName;
      ReadOptions options = ReadOptionsOfTheRun(rc);
      options.withFiles = false;
      options.rebuildable = true;
      if (request.overlay) options.sources = SourceProvider(*request.overlay);
      Application app = ReadApplication(FileSetOfTheRun(rc), rc.config, options);
      TellReadProblems(rc, app.problems);
      model.app = std::move(app);
      model.config = rc.config;
    }
  } catch (const RunEnd&) {
    // A build that ends early gives no application, but the notices below still tell why.
    model.app.reset();
  } catch (const OutputClosed&) {
    model.app.reset();
  }
  std::string said = held.err.Text();
  for (const std::string& n : held.console.Notices()) said += n + "\n";
  // Blank lines are dropped and a last line without a newline still counts: "a \r\n\nb" gives "a"
  // and "b".
  size_t start = 0;
  while (start < said.size()) {
    size_t end = said.find('\n', start);
    if (end == std::string::npos) end = said.size();
    std::string line = said.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) model.notices.push_back(line);
    start = end + 1;
  }
  return model;
}

namespace {

/// Reads standard input, a signal not cutting it short.
size_t ReadInput(char* to, size_t n) {
  for (;;) {
    ssize_t got = ::read(STDIN_FILENO, to, n);
    if (got >= 0) return static_cast<size_t>(got);
    // Any other error reads as the end of the input.
    if (errno != EINTR) return 0;
  }
}

/// Writes a whole message to standard output; false when it cannot.
bool WriteOutput(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    // A write that takes nothing counts as failed, or the loop could turn forever.
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

bool InputWaiting() {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  // The zero timeout makes this a glance that does not wait.
  return ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0;
}

}  // namespace

int RunLanguageServer(RunContext& rc) {
  const Platform& platform = rc.platform;
  // Set at the first failed write; later messages are dropped and the loop below ends.
  bool closed = false;
  LanguageServer server(
      [&closed](const std::string& body) {
        if (!closed && !WriteOutput(FrameMessage(body))) closed = true;
      },
      [&platform](const FolderRequest& request) { return BuildFolderModel(platform, request); });
  MessageReader reader(ReadInput);
  std::string body, problem;
  while (!server.Exited() && !closed) {
    // The messages at hand are taken together, so that a request cancelled
    // behind them is not run.
    constexpr int kMostAtOnce = 64;
    bool ended = false;
    for (int taken = 0; taken < kMostAtOnce; ++taken) {
      MessageReader::Status status = reader.Next(body, problem);
      if (status == MessageReader::Status::End) {
        ended = true;
        break;
      }
      if (status == MessageReader::Status::Message) {
        server.Receive(body);
      } else {
        std::string text = "a message was passed over: ";
        text += problem;
        server.Log(1, text);
      }
      // The reader's buffer is asked first, as poll sees only bytes not yet read.
      if (!reader.Buffered() && !InputWaiting()) break;
    }
    // Runs before the end is acted on, so messages received ahead of it are still processed.
    server.Process();
    if (ended) break;
  }
  // Input that ends, or output that fails, before the server has exited gives status 1.
  return server.Exited() ? server.ExitStatus() : 1;
}

}  // namespace vexo
