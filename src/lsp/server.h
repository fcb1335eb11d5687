// The language server: JSON-RPC 2.0 requests and notifications of the
// Language Server Protocol answered from the application model of each
// workspace folder, with the editor's unsaved texts laid over the disk's.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/application.h"
#include "lsp/blocks.h"
#include "lsp/text.h"
#include "run/configuration.h"

namespace vexo {

/// What the server asks of the run to build a folder's model.
struct FolderRequest {
  std::string folder;    // the directory, as a path
  std::string dialect;   // initializationOptions: empty when not given
  std::string encoding;  // likewise
  std::string config;    // likewise
  /// The texts held by the editor, by disk path, in the code page's bytes:
  /// read in place of the files'.
  const std::map<std::string, std::string>* overlay = nullptr;
};

/// A folder's model as the run built it.
struct FolderModel {
  std::optional<Application> app;       // nothing when it could not be built
  std::vector<std::string> notices;     // what the run said, line by line
  std::string dialect;                  // the configuration's dialect
  std::optional<Configuration> config;  // the run's, for the reformatting
};

using FolderBuilder = std::function<FolderModel(const FolderRequest&)>;

class LanguageServer {
 public:
  using Send = std::function<void(const std::string& body)>;
  LanguageServer(Send send, FolderBuilder build);
  ~LanguageServer();
  LanguageServer(const LanguageServer&) = delete;
  LanguageServer& operator=(const LanguageServer&) = delete;

  /// Takes one message body into the queue.
  void Receive(const std::string& body);
  /// Answers every message of the queue in order; a request the client
  /// cancelled while it waited gets RequestCancelled.
  void Process();
  /// A window/logMessage notification (1 error, 2 warning, 3 info, 4 log).
  void Log(int type, const std::string& text);
  /// Whether `exit` came, and the status the process ends with.
  bool Exited() const { return exited_; }
  int ExitStatus() const { return shutdown_ ? 0 : 1; }

 private:
  struct Folder;
  struct Place;
  void Handle(const nlohmann::json& message);
  nlohmann::json Request(const std::string& method, const nlohmann::json& params);
  void Notification(const std::string& method, const nlohmann::json& params);
  void Respond(const nlohmann::json& id, nlohmann::json result);
  void RespondError(const nlohmann::json& id, int code, const std::string& message);
  void Notify(const std::string& method, nlohmann::json params);

  nlohmann::json Initialize(const nlohmann::json& params);
  void BuildFolder(Folder& folder);
  /// The folder's lookups of its model's files and names.
  void IndexFolder(Folder& folder);
  void PublishDiagnostics();
  /// A problem the model shows at a line, at the word it names there.
  struct Problem {
    uint32_t line;
    const std::string& word;
    int severity;
    const std::string& message;
    bool unnecessary;
  };
  /// The diagnostic of a problem of a file.
  const nlohmann::json& Diagnostic(const CodePageMap& map, const std::string& path, const Problem& problem);
  /// The structures left open or closing nothing of every program, into
  /// the diagnostics by URI.
  void StructureDiagnostics(const Model& model, std::map<std::string, nlohmann::json>& all);
  nlohmann::json GoToDefinition(const nlohmann::json& params);
  nlohmann::json References(const nlohmann::json& params);
  nlohmann::json Hover(const nlohmann::json& params);
  nlohmann::json DocumentSymbols(const nlohmann::json& params);
  nlohmann::json WorkspaceSymbols(const nlohmann::json& params);
  nlohmann::json Formatting(const nlohmann::json& params, bool range);
  nlohmann::json PrepareCallHierarchy(const nlohmann::json& params);
  nlohmann::json DocumentLinks(const nlohmann::json& params);
  nlohmann::json Calls(const nlohmann::json& params, bool incoming);
  nlohmann::json Completion(const nlohmann::json& params);
  nlohmann::json SignatureHelp(const nlohmann::json& params);
  nlohmann::json FoldingRanges(const nlohmann::json& params);
  nlohmann::json Rename(const nlohmann::json& params, bool prepare);
  nlohmann::json SemanticTokens(const nlohmann::json& params);
  /// The edits a rename of what stands at `p` makes, by URI, with the
  /// range of the name at `p`; a rename that cannot be made throws its
  /// reason.
  nlohmann::json RenameEdits(const Place& p, const std::string& newName, nlohmann::json& here);
  /// Asks the client to send the changes of the files the model reads,
  /// when it can be asked.
  void WatchFiles();
  /// A call hierarchy item of a definition of a folder.
  nlohmann::json CallItem(size_t folder, int definition);
  /// Where the name of a call stands (its statement's first line when it
  /// cannot be found).
  nlohmann::json CallLocation(const Application& app, const Reference& r);
  void DidOpen(const nlohmann::json& params);
  void DidChange(const nlohmann::json& params);
  void DidClose(const nlohmann::json& params);
  /// The program at `path` read again (from the editor's text when it
  /// holds one), then the diagnostics published when `publish`.
  void Rebuild(const std::string& path, bool publish = true);
  /// didChangeWatchedFiles of programs of the model changed on disk: each
  /// read again alone; false, and nothing done, for any other change.
  bool ProgramsChanged(const nlohmann::json& params);
  /// The editor's text of `path` into the model's bytes; the model rebuilt
  /// when they changed.
  void UpdateOverlay(const std::string& path);

  /// The folder and model file of a document's URI (a URI outside every
  /// folder, or of no program of the model, throws a request error).
  Place PlaceOf(const nlohmann::json& params);
  /// The text of a file: the editor's when it holds it, else the disk's.
  const SourceText& TextOf(const std::string& path);
  nlohmann::json Range(const std::string& path, uint32_t line, size_t from, size_t to);
  nlohmann::json LocationOf(const Folder& folder, int definition);
  nlohmann::json FileLocation(const std::string& path);
  nlohmann::json UseLocation(const Application& app, size_t use);

  Send send_;
  FolderBuilder build_;
  std::deque<nlohmann::json> queue_;
  bool initialized_ = false;
  bool shutdown_ = false;
  bool exited_ = false;
  bool watchDynamic_ = false;  // the client registers file watchers when asked
  PositionEncoding encoding_ = PositionEncoding::Utf16;
  std::string dialect_, codePage_, config_;
  std::vector<std::unique_ptr<Folder>> folders_;
  /// The editor's texts by disk path, as it sent them (UTF-8) and in the
  /// code page's bytes.
  std::map<std::string, std::string> open_;
  std::map<std::string, std::string> overlay_;
  std::map<std::string, SourceText> texts_;
  /// Columns over the editor's own (UTF-8) texts.
  std::unique_ptr<CodePageMap> utf8_;
  /// The structures' problems of each program read, as diagnostics, by
  /// disk path.
  std::map<std::string, nlohmann::json> blockProblems_;
  /// The diagnostics made of the model's problems, by disk path and by
  /// what they tell: kept while the file's text stays.
  std::map<std::string, std::unordered_map<std::string, nlohmann::json>> diagnosticsMade_;
  /// The diagnostics last published, by URI.
  std::map<std::string, nlohmann::json> published_;
};

/// The path of a file: URI ("file:///a%20b/C.PRG" gives "/a b/C.PRG");
/// nothing for another scheme or a host other than localhost.
std::optional<std::string> PathOfUri(const std::string& uri);
/// The file: URI of an absolute path.
std::string UriOfPath(const std::string& path);

}  // namespace vexo
