#include "lsp/server.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "lsp/blocks.h"
#include "lsp/protocol.h"
#include "model/key_expression.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/output.h"
#include "programs/listing.h"
#include "run/run_context.h"
#include "source/text.h"
#include "views/callgraph.h"

namespace vexo {

using Json = nlohmann::json;

namespace {

/// A request that cannot be answered: its error response.
struct RequestError {
  int code;
  std::string message;
};

[[noreturn]] void Fail(int code, const std::string& message) { throw RequestError{code, message}; }

const Json& Member(const Json& object, const char* name) {
  if (!object.is_object()) Fail(rpc::kInvalidParams, std::string("no object holds ") + name);
  auto found = object.find(name);
  if (found == object.end()) Fail(rpc::kInvalidParams, std::string("the params have no ") + name);
  return *found;
}

std::string StringMember(const Json& object, const char* name) {
  const Json& v = Member(object, name);
  if (!v.is_string()) Fail(rpc::kInvalidParams, std::string(name) + " is no string");
  return v.get<std::string>();
}

size_t NumberMember(const Json& object, const char* name) {
  const Json& v = Member(object, name);
  if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<int64_t>() >= 0)) {
    Fail(rpc::kInvalidParams, std::string(name) + " is no unsigned integer");
  }
  uint64_t n = v.get<uint64_t>();
  return n > (uint64_t{1} << 31) ? size_t{1} << 31 : static_cast<size_t>(n);
}

std::string OptionalString(const Json& object, const char* name) {
  if (!object.is_object()) return {};
  auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

/// The bytes of the line before its comment ("&&" or "//" outside a
/// string), with the strings' insides blanked: where names may stand.
std::string CodeOf(std::string_view line) {
  std::string code(line);
  char quote = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (quote) {
      if (c == quote) {
        quote = 0;
      } else {
        code[i] = ' ';
      }
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if ((c == '&' || c == '/') && i + 1 < code.size() && code[i + 1] == c) {
      code.resize(i);
      break;
    }
  }
  // A whole-line comment.
  size_t first = code.find_first_not_of(" \t");
  if (first != std::string::npos && (code[first] == '*' || StartsWithIgnoringCase(code.substr(first), "NOTE "))) {
    code.clear();
  }
  return code;
}

/// The place of the `nth` whole-word `word` in the code of a line (letter
/// case ignored), or npos.
size_t FindWord(std::string_view line, std::string_view word, size_t nth = 0) {
  if (word.empty()) return std::string::npos;
  std::string code = CodeOf(line);
  for (size_t at = 0; at + word.size() <= code.size(); ++at) {
    if (at > 0 && IsWordChar(code[at - 1])) continue;
    if (!EqualIgnoringCase(std::string_view(code).substr(at, word.size()), word)) continue;
    size_t end = at + word.size();
    if (end < code.size() && IsWordChar(code[end])) continue;
    if (nth == 0) return at;
    --nth;
  }
  return std::string::npos;
}

/// NAME of DIR\NAME.EXT, in capitals.
std::string BaseName(std::string target) {
  std::replace(target.begin(), target.end(), '\\', '/');
  size_t slash = target.rfind('/');
  if (slash != std::string::npos) target.erase(0, slash + 1);
  size_t dot = target.rfind('.');
  if (dot != std::string::npos && dot > 0) target.resize(dot);
  return UpperAscii(target);
}

std::string Relative(const std::string& path, const std::string& base) {
  return path.compare(0, base.size(), base) == 0 ? path.substr(base.size()) : path;
}

/// "Numeric 6,0", "Character 30".
std::string FieldTypeText(const FieldRecord& f, unsigned char version) {
  std::string text = FieldTypeName(f.type, version);
  text += ' ' + std::to_string(f.width);
  if (f.type == 'N' || f.type == 'F') text += ',' + std::to_string(f.decimals);
  return text;
}

bool IsFileReference(ReferenceKind kind) {
  switch (kind) {
    case ReferenceKind::SetProcedure:
    case ReferenceKind::Format:
    case ReferenceKind::ReportForm:
    case ReferenceKind::LabelForm:
    case ReferenceKind::Use:
    case ReferenceKind::Index:
    case ReferenceKind::RestoreFrom:
    case ReferenceKind::AppendFrom:
    case ReferenceKind::SetView:
    case ReferenceKind::Include: return true;
    default: return false;
  }
}

bool IsRoutineCall(const Reference& r) {
  return !r.macro && (r.kind == ReferenceKind::Do || r.kind == ReferenceKind::Call || r.kind == ReferenceKind::SetKey ||
                      r.kind == ReferenceKind::OnEvent);
}

// The legend's token types and modifiers, in the order of their numbers.
const char* const kTokenTypes[] = {"function", "property", "variable", "unresolved"};
const char* const kTokenModifiers[] = {"defaultLibrary", "local", "declaration"};
enum TokenType : int { kRoutineToken, kFieldToken, kVariableToken, kUnresolvedToken };
enum TokenModifier : int { kBuiltInBit = 1, kLocalBit = 2, kDeclarationBit = 4 };

std::string HexDigit(unsigned v) { return std::string(1, "0123456789ABCDEF"[v & 15]); }

}  // namespace

namespace {

/// The disk's bytes of a text without its CRs and a final Ctrl-Z.
std::string Plain(std::string bytes) {
  bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
  if (!bytes.empty() && bytes.back() == '\x1a') bytes.pop_back();
  return bytes;
}

std::string DiskBytes(const std::string& path) {
  std::string bytes;
  if (auto in = InputFile::Open(path, InputFile::Mode::Binary)) {
    char block[65536];
    for (size_t n; (n = in->Read(block, sizeof block)) > 0;) bytes.append(block, n);
  }
  return bytes;
}

}  // namespace

std::optional<std::string> PathOfUri(const std::string& uri) {
  if (!StartsWithIgnoringCase(uri, "file://")) return std::nullopt;
  std::string rest = uri.substr(7);
  if (StartsWithIgnoringCase(rest, "localhost/")) rest.erase(0, 9);
  if (rest.empty() || rest[0] != '/') return std::nullopt;
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '?' || c == '#') break;
    if (c == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
      path += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
      i += 2;
      continue;
    }
    path += c;
  }
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

std::string UriOfPath(const std::string& path) {
  std::string uri = "file://";
  for (char ch : path) {
    auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += ch;
    } else {
      uri += '%' + HexDigit(c >> 4) + HexDigit(c);
    }
  }
  return uri;
}

struct LanguageServer::Folder {
  std::string path;  // no '/' at its end
  FolderModel model;
  std::unique_ptr<CodePageMap> map;
  std::map<std::string, int> fileOf;        // disk path -> Model::files
  std::vector<std::vector<size_t>> usesOf;  // by model file: its names' uses
};

struct LanguageServer::Place {
  Folder* folder = nullptr;
  int file = -1;
  std::string path;
  const SourceText* text = nullptr;
  uint32_t line = 0;       // from 1, as the model counts
  uint32_t statement = 0;  // the statement's first line
  size_t byte = 0;         // in the line
  std::string word;        // the name under the position, as written
  size_t wordStart = 0;
};

LanguageServer::LanguageServer(Send send, FolderBuilder build) : send_(std::move(send)), build_(std::move(build)) {}
LanguageServer::~LanguageServer() = default;

void LanguageServer::Receive(const std::string& body) {
  Json message = Json::parse(body, nullptr, false);
  if (message.is_discarded()) {
    RespondError(nullptr, rpc::kParseError, "the message is no JSON");
    return;
  }
  queue_.push_back(std::move(message));
}

void LanguageServer::Process() {
  while (!queue_.empty() && !exited_) {
    Json message = std::move(queue_.front());
    queue_.pop_front();
    // A request cancelled while it waited is not run.
    if (message.is_object() && message.contains("id") && message.contains("method")) {
      bool cancelled = false;
      for (const Json& later : queue_) {
        if (later.is_object() && later.value("method", Json()) == "$/cancelRequest" && later.contains("params") &&
            later["params"].is_object() && later["params"].value("id", Json()) == message["id"]) {
          cancelled = true;
        }
      }
      if (cancelled) {
        RespondError(message["id"], rpc::kRequestCancelled, "the request was cancelled");
        continue;
      }
    }
    Handle(message);
  }
}

void LanguageServer::Handle(const Json& message) {
  if (!message.is_object() || message.value("jsonrpc", Json()) != "2.0" || !message.contains("method") ||
      !message["method"].is_string()) {
    Json id = message.is_object() && message.contains("id") ? message["id"] : Json();
    if (!id.is_null() && !id.is_string() && !id.is_number_integer()) id = nullptr;
    // A response of the client (to a request of ours) is taken quietly.
    if (message.is_object() && !message.contains("method") &&
        (message.contains("result") || message.contains("error"))) {
      return;
    }
    RespondError(id, rpc::kInvalidRequest, "the message is no JSON-RPC 2.0 request or notification");
    return;
  }
  const std::string method = message["method"].get<std::string>();
  const Json params = message.contains("params") ? message["params"] : Json::object();
  if (!message.contains("id")) {
    try {
      Notification(method, params);
    } catch (const RequestError& e) {
      Log(2, method + ": " + e.message);
    } catch (const Json::exception& e) {
      Log(2, method + ": " + e.what());
    }
    return;
  }
  const Json& id = message["id"];
  if (!id.is_string() && !id.is_number_integer()) {
    RespondError(nullptr, rpc::kInvalidRequest, "the request's id is neither a number nor a string");
    return;
  }
  if (!initialized_ && method != "initialize") {
    RespondError(id, rpc::kServerNotInitialized, "the server is not initialized");
    return;
  }
  if (shutdown_) {
    RespondError(id, rpc::kInvalidRequest, "the server is shut down");
    return;
  }
  try {
    Respond(id, Request(method, params));
  } catch (const RequestError& e) {
    RespondError(id, e.code, e.message);
  } catch (const Json::exception& e) {
    RespondError(id, rpc::kInvalidParams, e.what());
  } catch (const std::bad_alloc&) {
    RespondError(id, rpc::kInternalError, "out of memory");
  }
}

void LanguageServer::Respond(const Json& id, Json result) {
  Json m = {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
  send_(m.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void LanguageServer::RespondError(const Json& id, int code, const std::string& message) {
  Json m = {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
  send_(m.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void LanguageServer::Notify(const std::string& method, Json params) {
  Json m = {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
  send_(m.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void LanguageServer::Log(int type, const std::string& text) {
  Notify("window/logMessage", {{"type", type}, {"message", text}});
}

Json LanguageServer::Request(const std::string& method, const Json& params) {
  if (method == "initialize") {
    if (initialized_) Fail(rpc::kInvalidRequest, "initialize came twice");
    return Initialize(params);
  }
  if (method == "shutdown") {
    shutdown_ = true;
    return nullptr;
  }
  if (method == "textDocument/definition" || method == "textDocument/declaration") return GoToDefinition(params);
  if (method == "textDocument/references") return References(params);
  if (method == "textDocument/hover") return Hover(params);
  if (method == "textDocument/documentSymbol") return DocumentSymbols(params);
  if (method == "workspace/symbol") return WorkspaceSymbols(params);
  if (method == "textDocument/formatting") return Formatting(params, false);
  if (method == "textDocument/rangeFormatting") return Formatting(params, true);
  if (method == "textDocument/prepareCallHierarchy") return PrepareCallHierarchy(params);
  if (method == "textDocument/documentLink") return DocumentLinks(params);
  if (method == "callHierarchy/incomingCalls") return Calls(params, true);
  if (method == "callHierarchy/outgoingCalls") return Calls(params, false);
  if (method == "textDocument/completion") return Completion(params);
  if (method == "textDocument/signatureHelp") return SignatureHelp(params);
  if (method == "textDocument/foldingRange") return FoldingRanges(params);
  if (method == "textDocument/prepareRename") return Rename(params, true);
  if (method == "textDocument/rename") return Rename(params, false);
  if (method == "textDocument/semanticTokens/full") return SemanticTokens(params);
  Fail(rpc::kMethodNotFound, "no method " + method);
}

void LanguageServer::Notification(const std::string& method, const Json& params) {
  if (method == "exit") {
    exited_ = true;
    return;
  }
  if (!initialized_ || shutdown_) return;
  if (method == "initialized") {
    WatchFiles();
    PublishDiagnostics();
  } else if (method == "textDocument/didOpen") {
    DidOpen(params);
  } else if (method == "textDocument/didChange") {
    DidChange(params);
  } else if (method == "textDocument/didClose") {
    DidClose(params);
  } else if (method == "textDocument/didSave") {
    const Json& doc = Member(params, "textDocument");
    if (auto path = PathOfUri(StringMember(doc, "uri")); path && !open_.count(*path)) Rebuild(*path);
  } else if (method == "workspace/didChangeWatchedFiles" || method == "workspace/didChangeConfiguration") {
    // Settings the client sends ({"vexo": {"dialect": ...}} or the same
    // names at the top) replace initializationOptions' for the next builds.
    if (method == "workspace/didChangeConfiguration" && params.is_object() && params.contains("settings")) {
      Json settings = params["settings"];
      if (settings.is_object() && settings.contains("vexo")) settings = settings["vexo"];
      if (settings.is_object()) {
        if (settings.contains("dialect")) dialect_ = OptionalString(settings, "dialect");
        if (settings.contains("encoding")) codePage_ = OptionalString(settings, "encoding");
        if (settings.contains("config")) config_ = OptionalString(settings, "config");
      }
    }
    // Programs of the model changed on disk: each read again alone.
    if (method == "workspace/didChangeWatchedFiles" && ProgramsChanged(params)) return;
    // The disk changed: every folder read again (the editor's texts kept).
    for (auto it = texts_.begin(); it != texts_.end();)
      it = overlay_.count(it->first) ? std::next(it) : texts_.erase(it);
    blockProblems_.clear();
    diagnosticsMade_.clear();
    for (auto& folder : folders_) BuildFolder(*folder);
    PublishDiagnostics();
  }
  // Other notifications ($/cancelRequest of a request answered already,
  // $/setTrace...) need nothing.
}

// ---- the folders' models ----------------------------------------------------

void LanguageServer::WatchFiles() {
  if (!watchDynamic_) return;
  // Patterns of the files a model reads, in either letter case.
  Json watchers = Json::array();
  for (const char* ext : {"PRG", "CH",  "DBF", "DBT", "FPT", "NTX", "NDX", "MDX", "IDX", "CDX", "MEM",
                          "FRM", "LBL", "FMT", "VUE", "LNK", "RMK", "CLP", "HBP", "HBM", "CFG"}) {
    std::string glob = "**/*.";
    for (const char* c = ext; *c; ++c) glob += std::string("[") + *c + LowerChar(*c) + "]";
    watchers.push_back({{"globPattern", glob}});
  }
  Json m = {{"jsonrpc", "2.0"},
            {"id", "vexo-watch"},
            {"method", "client/registerCapability"},
            {"params",
             {{"registrations",
               {{{"id", "vexo-watched-files"},
                 {"method", "workspace/didChangeWatchedFiles"},
                 {"registerOptions", {{"watchers", watchers}}}}}}}}};
  send_(m.dump());
}

Json LanguageServer::Initialize(const Json& params) {
  if (!params.is_object()) Fail(rpc::kInvalidParams, "the params are no object");
  const Json options = params.value("initializationOptions", Json::object());
  dialect_ = OptionalString(options, "dialect");
  codePage_ = OptionalString(options, "encoding");
  config_ = OptionalString(options, "config");
  // UTF-8 columns when the client offers them.
  if (params.contains("capabilities") && params["capabilities"].is_object()) {
    const Json& caps = params["capabilities"];
    if (caps.contains("general") && caps["general"].is_object() && caps["general"].contains("positionEncodings") &&
        caps["general"]["positionEncodings"].is_array()) {
      for (const Json& e : caps["general"]["positionEncodings"]) {
        if (e == "utf-8") encoding_ = PositionEncoding::Utf8;
      }
    }
  }
  const Json client = params.value("capabilities", Json::object());
  if (client.is_object() && client.contains("workspace") && client["workspace"].is_object()) {
    const Json& w = client["workspace"];
    watchDynamic_ = w.contains("didChangeWatchedFiles") && w["didChangeWatchedFiles"].is_object() &&
                    w["didChangeWatchedFiles"].value("dynamicRegistration", Json(false)) == Json(true);
  }
  std::vector<std::string> paths;
  if (params.contains("workspaceFolders") && params["workspaceFolders"].is_array()) {
    for (const Json& f : params["workspaceFolders"]) {
      if (auto path = PathOfUri(StringMember(f, "uri"))) {
        paths.push_back(*path);
      } else {
        Log(2, "the workspace folder " + StringMember(f, "uri") + " is no file: URI");
      }
    }
  } else if (params.contains("rootUri") && params["rootUri"].is_string()) {
    if (auto path = PathOfUri(params["rootUri"].get<std::string>())) paths.push_back(*path);
  } else if (params.contains("rootPath") && params["rootPath"].is_string()) {
    paths.push_back(params["rootPath"].get<std::string>());
  }
  initialized_ = true;
  for (std::string& path : paths) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    auto folder = std::make_unique<Folder>();
    folder->path = path;
    BuildFolder(*folder);
    folders_.push_back(std::move(folder));
  }
  if (folders_.empty()) Log(2, "no workspace folder: nothing to answer from");
  Json caps = {
      {"positionEncoding", encoding_ == PositionEncoding::Utf8 ? "utf-8" : "utf-16"},
      {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
      {"definitionProvider", true},
      {"declarationProvider", true},
      {"referencesProvider", true},
      {"hoverProvider", true},
      {"documentSymbolProvider", true},
      {"workspaceSymbolProvider", true},
      {"documentFormattingProvider", true},
      {"documentRangeFormattingProvider", true},
      {"callHierarchyProvider", true},
      {"documentLinkProvider", {{"resolveProvider", false}}},
      {"completionProvider", {{"triggerCharacters", {">"}}, {"resolveProvider", false}}},
      {"signatureHelpProvider", {{"triggerCharacters", {"(", ","}}}},
      {"foldingRangeProvider", true},
      {"renameProvider", {{"prepareProvider", true}}},
      {"semanticTokensProvider",
       {{"legend", {{"tokenTypes", kTokenTypes}, {"tokenModifiers", kTokenModifiers}}}, {"full", true}}},
  };
  return {{"capabilities", caps}, {"serverInfo", {{"name", "vexo"}, {"version", VEXO_VERSION}}}};
}

void LanguageServer::BuildFolder(Folder& folder) {
  FolderRequest request{folder.path, dialect_, codePage_, config_, &overlay_};
  // The old model goes before the new one is built: one at a time in memory.
  folder.model = FolderModel{};
  folder.usesOf.clear();
  folder.model = build_(request);
  for (const std::string& notice : folder.model.notices) Log(2, notice);
  folder.map.reset();
  IndexFolder(folder);
  if (folder.model.app) folder.map = std::make_unique<CodePageMap>(*folder.model.app->codePage);
}

void LanguageServer::IndexFolder(Folder& folder) {
  folder.fileOf.clear();
  folder.usesOf.clear();
  if (!folder.model.app) return;
  const Application& app = *folder.model.app;
  for (size_t i = 0; i < app.model.files.size(); ++i)
    folder.fileOf.emplace(app.model.files[i].path, static_cast<int>(i));
  folder.usesOf.assign(app.model.files.size(), {});
  for (size_t i = 0; i < app.model.names.size(); ++i) {
    int file = app.model.names[i].file;
    if (file >= 0 && static_cast<size_t>(file) < folder.usesOf.size())
      folder.usesOf[static_cast<size_t>(file)].push_back(i);
  }
}

bool LanguageServer::ProgramsChanged(const Json& params) {
  const Json& changes = Member(params, "changes");
  if (!changes.is_array() || changes.empty()) return false;
  std::vector<std::string> paths;
  for (const Json& change : changes) {
    auto path = PathOfUri(StringMember(change, "uri"));
    if (!path || !change.contains("type") || change["type"] != 2) return false;
    bool known = false;
    for (auto& folder : folders_) known = known || folder->fileOf.count(*path) > 0;
    if (!known || !IsRegularFile(*path)) return false;
    // A text the editor holds stands for the file until it is closed.
    if (!overlay_.count(*path)) paths.push_back(*path);
  }
  for (const std::string& path : paths) Rebuild(path, false);
  PublishDiagnostics();
  return true;
}

void LanguageServer::Rebuild(const std::string& path, bool publish) {
  texts_.erase(path);
  blockProblems_.erase(path);
  diagnosticsMade_.erase(path);
  for (auto& folder : folders_) {
    if (path.compare(0, folder->path.size() + 1, folder->path + "/") != 0) continue;
    // The program's part of the model read again from its text; the whole
    // folder when the model cannot rebuild one part (a program new to it).
    auto held = overlay_.find(path);
    std::string text = held != overlay_.end() ? held->second : DiskBytes(path);
    if (folder->model.app && RebuildProgram(*folder->model.app, path, std::move(text))) {
      IndexFolder(*folder);
    } else {
      BuildFolder(*folder);
    }
  }
  if (publish) PublishDiagnostics();
}

const SourceText& LanguageServer::TextOf(const std::string& path) {
  auto found = texts_.find(path);
  if (found != texts_.end()) return found->second;
  std::string bytes;
  if (auto held = overlay_.find(path); held != overlay_.end()) {
    bytes = held->second;
  } else if (auto in = InputFile::Open(path, InputFile::Mode::Binary)) {
    char block[65536];
    for (size_t n; (n = in->Read(block, sizeof block)) > 0;) bytes.append(block, n);
  }
  return texts_.emplace(path, SourceText(std::move(bytes))).first->second;
}

// ---- places -----------------------------------------------------------------

Json LanguageServer::Range(const std::string& path, uint32_t line, size_t from, size_t to) {
  const SourceText& text = TextOf(path);
  size_t n = line > 0 ? line - 1 : 0;
  std::string_view bytes = text.Line(n);
  from = std::min(from, bytes.size());
  to = std::min(std::max(to, from), bytes.size());
  const CodePageMap* map = nullptr;
  for (auto& f : folders_) {
    if (f->map && path.compare(0, f->path.size() + 1, f->path + "/") == 0) map = f->map.get();
  }
  size_t a = map ? map->Units(bytes.substr(0, from), encoding_) : from;
  size_t b = map ? a + map->Units(bytes.substr(from, to - from), encoding_) : to;
  return {{"start", {{"line", n}, {"character", a}}}, {"end", {{"line", n}, {"character", b}}}};
}

Json LanguageServer::FileLocation(const std::string& path) {
  return {{"uri", UriOfPath(path)},
          {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}}};
}

Json LanguageServer::LocationOf(const Folder& folder, int definition) {
  const Model& model = folder.model.app->model;
  const Definition& d = model.definitions[static_cast<size_t>(definition)];
  const std::string& path = model.files[static_cast<size_t>(d.file)].path;
  if (d.line == 0) return FileLocation(path);
  std::string_view line = TextOf(path).Line(d.line - 1);
  size_t at = FindWord(line, d.name);
  if (at == std::string::npos) return {{"uri", UriOfPath(path)}, {"range", Range(path, d.line, 0, 0)}};
  return {{"uri", UriOfPath(path)}, {"range", Range(path, d.line, at, at + d.name.size())}};
}

LanguageServer::Place LanguageServer::PlaceOf(const Json& params) {
  Place place;
  const Json& doc = Member(params, "textDocument");
  std::string uri = StringMember(doc, "uri");
  auto path = PathOfUri(uri);
  if (!path) Fail(rpc::kInvalidParams, uri + " is no file: URI");
  place.path = *path;
  for (auto& f : folders_) {
    if (!f->model.app) continue;
    auto found = f->fileOf.find(*path);
    if (found != f->fileOf.end()) {
      place.folder = f.get();
      place.file = found->second;
    }
  }
  if (!place.folder) Fail(rpc::kRequestFailed, uri + " is no program of the workspace's model");
  place.text = &TextOf(*path);
  if (params.contains("position")) {
    const Json& position = params["position"];
    size_t line = NumberMember(position, "line");
    size_t column = NumberMember(position, "character");
    line = std::min(line, place.text->LineCount() - 1);
    std::string_view bytes = place.text->Line(line);
    place.line = static_cast<uint32_t>(line + 1);
    place.byte = place.folder->map->BytesOf(bytes, column, encoding_);
    // The name the position stands on (or just after).
    size_t start = place.byte, end = place.byte;
    while (start > 0 && IsWordChar(bytes[start - 1])) --start;
    while (end < bytes.size() && IsWordChar(bytes[end])) ++end;
    place.word = std::string(bytes.substr(start, end - start));
    place.wordStart = start;
    // The first line of the statement: the lines before end with ';'.
    place.statement = place.line;
    while (place.statement > 1) {
      std::string code = CodeOf(place.text->Line(place.statement - 2));
      size_t last = code.find_last_not_of(" \t");
      if (last == std::string::npos || code[last] != ';') break;
      --place.statement;
    }
  }
  return place;
}

// ---- what stands at a place -------------------------------------------------

namespace {

enum class TargetKind { None, Routine, File, Variable, Field, BuiltIn };

struct Target {
  TargetKind kind = TargetKind::None;
  int definition = -1;
  std::string path;       // a file
  size_t use = SIZE_MAX;  // a variable's or field's use
  int table = -1;         // a field's database
  const Reference* reference = nullptr;
};

/// The file a program's reference names, found as the model found it: a
/// program or procedure file of the model, a database or index of the
/// data model, else a file of that name beside the program.
std::string FileOfReference(const Application& app, const Reference& r) {
  std::string base = BaseName(r.target);
  if (r.kind == ReferenceKind::SetProcedure || r.kind == ReferenceKind::Do) {
    for (const ModelFile& f : app.model.files) {
      if (BaseName(f.path) == base) return f.path;
    }
  }
  if (r.kind == ReferenceKind::Use) {
    for (const TableFile& t : app.data.tables) {
      if (t.base == base) return t.path;
    }
    return {};
  }
  if (r.kind == ReferenceKind::Index) {
    for (const IndexOfTable& i : app.data.indexes) {
      if (i.base == base) return i.path;
    }
  }
  // Beside the program: NAME.EXT as written, else any NAME.*.
  std::string dir = app.model.files[static_cast<size_t>(r.file)].path;
  dir.resize(dir.rfind('/') + 1);
  std::string wanted = r.target;
  std::replace(wanted.begin(), wanted.end(), '\\', '/');
  if (wanted.find('/') != std::string::npos) return {};
  std::string any;
  for (const std::string& name : SearchDirectory(dir.empty() ? "." : dir, "*.*")) {
    if (EqualIgnoringCase(name, wanted)) return dir + name;
    if (any.empty() && BaseName(name) == base) any = dir + name;
  }
  return any;
}

bool Lexical(Declaration d) { return d == Declaration::Local || d == Declaration::Static; }

}  // namespace

namespace {

/// What the name `word` at a statement of a file stands for.
Target TargetAt(const Application& app, const std::vector<size_t>& uses, int file, uint32_t statement, uint32_t line,
                const std::string& word) {
  Target t;
  if (word.empty()) return t;
  const Model& model = app.model;
  for (size_t d = 0; d < model.definitions.size(); ++d) {
    const Definition& def = model.definitions[d];
    if (def.file == file && def.line == line && def.line > 0 && EqualIgnoringCase(def.name, word)) {
      t.kind = TargetKind::Routine;
      t.definition = static_cast<int>(d);
      return t;
    }
  }
  for (const Reference& r : model.references) {
    if (r.file != file || r.line != statement || r.macro) continue;
    if (IsRoutineCall(r) && r.to >= 0 &&
        (EqualIgnoringCase(r.target, word) || SameRoutineName(r.target, word, model.significantLength))) {
      t.kind = TargetKind::Routine;
      t.definition = r.to;
      t.reference = &r;
      return t;
    }
    if (IsRoutineCall(r) && r.builtin && EqualIgnoringCase(r.target, word)) {
      t.kind = TargetKind::BuiltIn;
      t.reference = &r;
      return t;
    }
    if (IsFileReference(r.kind) && BaseName(r.target) == UpperAscii(word)) {
      t.kind = TargetKind::File;
      t.path = FileOfReference(app, r);
      t.reference = &r;
      return t;
    }
  }
  for (size_t i : uses) {
    const NameUse& u = model.names[i];
    if (u.line != statement || !EqualIgnoringCase(u.name.text(), word)) continue;
    t.use = i;
    const std::vector<int>& tables = model.TablesOf(u);
    if ((u.what == NameClass::Field || u.what == NameClass::FieldOrVariable) && !tables.empty()) {
      t.kind = TargetKind::Field;
      t.table = tables.front();
    } else {
      t.kind = TargetKind::Variable;
    }
    return t;
  }
  return t;
}

/// The use that declares the variable of use `at`: its routine's
/// declaration, else a PUBLIC one anywhere; SIZE_MAX when none.
/// `among`, when given, holds the declarations of the name in the model's
/// order (the others are not looked at).
size_t DeclarationOf(const Model& model, size_t at, const std::vector<size_t>* among = nullptr) {
  const NameUse& u = model.names[at];
  size_t pub = SIZE_MAX;
  auto look = [&](size_t i) {
    const NameUse& d = model.names[i];
    if (d.kind != UseKind::Declared || d.name != u.name || d.declaration == Declaration::Field) return false;
    if (d.file == u.file && d.from == u.from) return true;
    if (d.declaration == Declaration::Public && pub == SIZE_MAX) pub = i;
    return false;
  };
  if (among) {
    for (size_t i : *among)
      if (look(i)) return i;
    return pub;
  }
  for (size_t i = 0; i < model.names.size(); ++i)
    if (look(i)) return i;
  return pub;
}

/// The uses of the variable or field of use `at`, by binding: a LOCAL or
/// STATIC in its routine; another variable wherever no LOCAL or STATIC of
/// that name hides it; a field wherever a use is bound to its database.
std::vector<size_t> UsesLike(const Model& model, size_t at, int table) {
  const NameUse& u = model.names[at];
  std::vector<size_t> out;
  if (table >= 0) {
    for (size_t i = 0; i < model.names.size(); ++i) {
      const NameUse& v = model.names[i];
      if (v.name != u.name || v.what == NameClass::Variable) continue;
      const std::vector<int>& tables = model.TablesOf(v);
      if (std::find(tables.begin(), tables.end(), table) != tables.end()) out.push_back(i);
    }
    return out;
  }
  size_t decl = DeclarationOf(model, at);
  bool lexical = decl != SIZE_MAX && Lexical(model.names[decl].declaration);
  // The routines where a LOCAL or STATIC of the name stands.
  std::set<std::pair<int, int>> hidden;
  for (size_t i = 0; i < model.names.size(); ++i) {
    const NameUse& v = model.names[i];
    if (v.name == u.name && v.kind == UseKind::Declared && Lexical(v.declaration)) hidden.insert({v.file, v.from});
  }
  for (size_t i = 0; i < model.names.size(); ++i) {
    const NameUse& v = model.names[i];
    if (v.name != u.name || v.what == NameClass::Field) continue;
    bool same = v.file == u.file && v.from == u.from;
    if (lexical ? same : hidden.count({v.file, v.from}) == 0) out.push_back(i);
  }
  return out;
}

const char* KindWord(const Definition& d) {
  switch (d.kind) {
    case DefinitionKind::Program: return "program";
    case DefinitionKind::Procedure: return d.isStatic ? "static procedure" : "procedure";
    case DefinitionKind::Function: return d.isStatic ? "static function" : "function";
    case DefinitionKind::Method: return "method";
  }
  return "";
}

}  // namespace

// ---- requests ---------------------------------------------------------------

Json LanguageServer::GoToDefinition(const Json& params) {
  Place p = PlaceOf(params);
  const Application& app = *p.folder->model.app;
  Target t = TargetAt(app, p.folder->usesOf[static_cast<size_t>(p.file)], p.file, p.statement, p.line, p.word);
  switch (t.kind) {
    case TargetKind::Routine: return LocationOf(*p.folder, t.definition);
    case TargetKind::File: return t.path.empty() ? Json(nullptr) : FileLocation(t.path);
    case TargetKind::Field: return FileLocation(app.data.tables[static_cast<size_t>(t.table)].path);
    case TargetKind::Variable: {
      size_t decl = DeclarationOf(app.model, t.use);
      if (decl == SIZE_MAX) return nullptr;
      return UseLocation(app, decl);
    }
    case TargetKind::BuiltIn:
    case TargetKind::None: break;
  }
  return nullptr;
}

Json LanguageServer::UseLocation(const Application& app, size_t at) {
  const NameUse& u = app.model.names[at];
  const std::string& path = app.model.files[static_cast<size_t>(u.file)].path;
  const SourceText& text = TextOf(path);
  // Which of the name's uses on its statement this is.
  size_t nth = 0;
  for (size_t i = at; i > 0; --i) {
    const NameUse& v = app.model.names[i - 1];
    if (v.file != u.file || v.line != u.line) break;
    if (v.name == u.name) ++nth;
  }
  for (uint32_t line = u.line; line > 0 && line <= text.LineCount(); ++line) {
    std::string_view bytes = text.Line(line - 1);
    std::string code = CodeOf(bytes);
    // The occurrences on this line.
    size_t count = 0;
    for (size_t k = 0;; ++k) {
      size_t where = FindWord(bytes, u.name.text(), k);
      if (where == std::string::npos) break;
      if (k == nth)
        return {{"uri", UriOfPath(path)}, {"range", Range(path, line, where, where + u.name.text().size())}};
      ++count;
    }
    nth -= std::min(nth, count);
    size_t last = code.find_last_not_of(" \t");
    if (last == std::string::npos || code[last] != ';') break;
  }
  // Two uses of one place (LOCAL x := 1 declares and assigns): its first
  // occurrence.
  size_t first = FindWord(text.Line(u.line - 1), u.name.text());
  if (first != std::string::npos) {
    return {{"uri", UriOfPath(path)}, {"range", Range(path, u.line, first, first + u.name.text().size())}};
  }
  return {{"uri", UriOfPath(path)}, {"range", Range(path, u.line, 0, 0)}};
}

Json LanguageServer::CallLocation(const Application& app, const Reference& r) {
  const std::string& path = app.model.files[static_cast<size_t>(r.file)].path;
  const SourceText& text = TextOf(path);
  const std::string& name = r.to >= 0 ? app.model.definitions[static_cast<size_t>(r.to)].name : r.target;
  // The name on the statement's lines.
  for (uint32_t line = r.line; line > 0 && line <= text.LineCount() && line < r.line + 64; ++line) {
    size_t at = FindWord(text.Line(line - 1), r.target);
    if (at == std::string::npos) at = FindWord(text.Line(line - 1), name);
    if (at != std::string::npos) {
      return {{"uri", UriOfPath(path)}, {"range", Range(path, line, at, at + r.target.size())}};
    }
    std::string code = CodeOf(text.Line(line - 1));
    size_t last = code.find_last_not_of(" \t");
    if (last == std::string::npos || code[last] != ';') break;
  }
  return {{"uri", UriOfPath(path)}, {"range", Range(path, r.line, 0, 0)}};
}

Json LanguageServer::References(const Json& params) {
  Place p = PlaceOf(params);
  const Application& app = *p.folder->model.app;
  bool withDeclaration = false;
  if (params.contains("context") && params["context"].is_object()) {
    withDeclaration = params["context"].value("includeDeclaration", false);
  }
  Target t = TargetAt(app, p.folder->usesOf[static_cast<size_t>(p.file)], p.file, p.statement, p.line, p.word);
  Json out = Json::array();
  if (t.kind == TargetKind::Routine) {
    if (withDeclaration) out.push_back(LocationOf(*p.folder, t.definition));
    const Definition& d = app.model.definitions[static_cast<size_t>(t.definition)];
    for (const Reference& r : app.model.references) {
      if (r.to != t.definition || !IsCallKind(r.kind)) continue;
      (void)d;
      Json location = CallLocation(app, r);
      out.push_back(location);
    }
  } else if (t.kind == TargetKind::Variable || t.kind == TargetKind::Field) {
    for (size_t i : UsesLike(app.model, t.use, t.table)) {
      if (!withDeclaration && app.model.names[i].kind == UseKind::Declared) continue;
      out.push_back(UseLocation(app, i));
    }
  }
  return out;
}

namespace {

std::string Where(const Application& app, int file, uint32_t line) {
  return Relative(app.model.files[static_cast<size_t>(file)].path, app.base) + ":" + std::to_string(line);
}

/// A field's hover: its database, type and width, and the indexes whose
/// key uses it; empty when the database has no such field.
std::string FieldHover(const Application& app, const CodePageMap& map, int t, const std::string& name) {
  const TableFile& table = app.data.tables[static_cast<size_t>(t)];
  int f = table.FieldNamed(name);
  if (f < 0) return {};
  const FieldRecord& field = table.record.fields[static_cast<size_t>(f)];
  std::string text = map.ToUtf8(field.name) + " \u2014 field of " + map.ToUtf8(Relative(table.path, app.base)) + ": " +
                     FieldTypeText(field, table.record.version);
  for (const IndexOfTable& index : app.data.indexes) {
    if (index.table != t) continue;
    KeyParse key = ParseKeyExpression(index.key);
    if (!key.ok) continue;
    std::vector<std::string> used = KeyFieldNames(key.root);
    if (std::none_of(used.begin(), used.end(),
                     [&](const std::string& u) { return EqualIgnoringCase(u, field.name); })) {
      continue;
    }
    text += "\nindex " + map.ToUtf8(Relative(index.path, app.base)) +
            (index.tag.empty() ? "" : " tag " + map.ToUtf8(index.tag)) + ": " + map.ToUtf8(index.key);
  }
  return text;
}

/// The text of a comment line without its mark ("*", "&&", "//", NOTE)
/// and the rule characters around it; nothing for a line of no comment.
std::optional<std::string> CommentText(std::string_view line) {
  size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(first);
  if (rest.starts_with("&&") || rest.starts_with("//")) {
    rest.remove_prefix(2);
  } else if (rest.starts_with('*')) {
    rest.remove_prefix(1);
  } else if (rest.size() >= 4 && EqualIgnoringCase(rest.substr(0, 4), "NOTE") &&
             (rest.size() == 4 || rest[4] == ' ' || rest[4] == '\t')) {
    rest.remove_prefix(4);
  } else {
    return std::nullopt;
  }
  size_t a = rest.find_first_not_of(" \t*=-#/");
  size_t b = rest.find_last_not_of(" \t*=-#/\r");
  return a == std::string_view::npos ? std::string() : std::string(rest.substr(a, b - a + 1));
}

/// A routine's heading comment: the comment lines right above its line,
/// else right below it, rule lines left out (ten lines at most).
std::vector<std::string> RoutineComment(const SourceText& text, uint32_t line) {
  std::vector<std::string> out;
  constexpr size_t kMostLines = 10;
  uint32_t top = line - 1;
  while (top > 0 && CommentText(text.Line(top - 1))) --top;
  uint32_t from = top, to = line - 1;
  if (from == to) {
    from = line;
    to = line;
    while (to < text.LineCount() && CommentText(text.Line(to))) ++to;
  }
  for (uint32_t n = from; n < to && out.size() < kMostLines; ++n) {
    std::string c = *CommentText(text.Line(n));
    if (!c.empty()) out.push_back(std::move(c));
  }
  return out;
}

/// A variable's hover: how and where it is declared, where assigned.
std::string VariableHover(const Application& app, const CodePageMap& map, size_t use) {
  const Model& model = app.model;
  const NameUse& u = model.names[use];
  size_t decl = DeclarationOf(model, use);
  std::string text = map.ToUtf8(u.name.text()) + " \u2014 ";
  if (decl == SIZE_MAX) {
    text += "variable, declared nowhere";
  } else {
    const NameUse& d = model.names[decl];
    text += std::string(DeclarationName(d.declaration)) + " variable, declared " + Where(app, d.file, d.line);
  }
  std::string assigned;
  size_t count = 0;
  for (size_t i : UsesLike(model, use, -1)) {
    const NameUse& v = model.names[i];
    if (v.kind != UseKind::Assigned) continue;
    if (++count <= 10) assigned += (assigned.empty() ? "" : ", ") + Where(app, v.file, v.line);
  }
  if (count > 10) assigned += ", ...";
  text += "\nassigned: " + (assigned.empty() ? std::string("nowhere") : assigned);
  return text;
}

}  // namespace

Json LanguageServer::Hover(const Json& params) {
  Place p = PlaceOf(params);
  const Application& app = *p.folder->model.app;
  const Model& model = app.model;
  const CodePageMap& map = *p.folder->map;
  Target t = TargetAt(app, p.folder->usesOf[static_cast<size_t>(p.file)], p.file, p.statement, p.line, p.word);
  std::string text;
  switch (t.kind) {
    case TargetKind::None: return nullptr;
    case TargetKind::Field:
      text = FieldHover(app, map, t.table, model.names[t.use].name.text());
      if (text.empty()) return nullptr;
      break;
    case TargetKind::Routine: {
      const Definition& d = model.definitions[static_cast<size_t>(t.definition)];
      text = std::string(KindWord(d)) + " " + map.ToUtf8(d.name) + " \u2014 " + Where(app, d.file, d.line);
      if (d.line > 0) {
        for (const std::string& c : RoutineComment(TextOf(model.files[static_cast<size_t>(d.file)].path), d.line))
          text += "\n" + map.ToUtf8(c);
      }
      std::string parameters;
      for (size_t i = 0; i < model.names.size(); ++i) {
        const NameUse& u = model.names[i];
        if (u.from == t.definition && u.kind == UseKind::Declared && u.declaration == Declaration::Parameter) {
          parameters += (parameters.empty() ? "" : ", ") + map.ToUtf8(u.name.text());
        }
      }
      if (!parameters.empty()) text += "\nparameters: " + parameters;
      size_t callers = 0;
      for (const Reference& r : model.references)
        if (r.to == t.definition && IsCallKind(r.kind)) ++callers;
      text += "\ncalled from " + std::to_string(callers) + (callers == 1 ? " place" : " places");
      break;
    }
    case TargetKind::Variable: text = VariableHover(app, map, t.use); break;
    case TargetKind::BuiltIn:
      text = map.ToUtf8(t.reference->target) + " \u2014 a built-in function of the dialect";
      if (!p.folder->model.dialect.empty()) text += " " + p.folder->model.dialect;
      break;
    case TargetKind::File: {
      if (t.path.empty()) return nullptr;
      text = map.ToUtf8(Relative(t.path, app.base));
      for (const TableFile& table : app.data.tables) {
        if (table.path != t.path) continue;
        text += " \u2014 database of " + std::to_string(table.record.fields.size()) + " fields";
        for (const FieldRecord& f : table.record.fields) {
          text += '\n';
          text += map.ToUtf8(f.name);
          text += ' ';
          text += FieldTypeText(f, table.record.version);
        }
      }
      break;
    }
  }
  std::string_view line = p.text->Line(p.line - 1);
  Json range = Range(p.path, p.line, p.wordStart, p.wordStart + p.word.size());
  (void)line;
  return {{"contents", {{"kind", "plaintext"}, {"value", text}}}, {"range", range}};
}

Json LanguageServer::DocumentSymbols(const Json& params) {
  Place p = PlaceOf(params);
  const Model& model = p.folder->model.app->model;
  const CodePageMap& map = *p.folder->map;
  std::vector<int> mine;
  for (size_t d = 0; d < model.definitions.size(); ++d) {
    const Definition& def = model.definitions[d];
    if (def.file == p.file && def.line > 0) mine.push_back(static_cast<int>(d));
  }
  Json out = Json::array();
  const size_t lines = p.text->LineCount();
  for (size_t k = 0; k < mine.size(); ++k) {
    const Definition& d = model.definitions[static_cast<size_t>(mine[k])];
    // A routine runs to the line before the next one, or to the end.
    uint32_t last = k + 1 < mine.size() ? model.definitions[static_cast<size_t>(mine[k + 1])].line - 1
                                        : static_cast<uint32_t>(lines);
    while (last > d.line && p.text->Line(last - 1).find_first_not_of(" \t\r") == std::string_view::npos) --last;
    Json selection = LocationOf(*p.folder, mine[k])["range"];
    Json range = {{"start", {{"line", d.line - 1}, {"character", 0}}},
                  {"end", Range(p.path, last, SIZE_MAX, SIZE_MAX)["end"]}};
    Json children = Json::array();
    for (size_t i : p.folder->usesOf[static_cast<size_t>(p.file)]) {
      const NameUse& u = model.names[i];
      if (u.from != mine[k] || u.kind != UseKind::Declared) continue;
      if (u.declaration != Declaration::Parameter && !Lexical(u.declaration)) continue;
      Json at = UseLocation(*p.folder->model.app, i)["range"];
      children.push_back({{"name", map.ToUtf8(u.name.text())},
                          {"detail", std::string(DeclarationName(u.declaration))},
                          {"kind", 13},
                          {"range", at},
                          {"selectionRange", at}});
    }
    out.push_back({{"name", map.ToUtf8(d.name)},
                   {"detail", KindWord(d)},
                   {"kind", 12},
                   {"range", range},
                   {"selectionRange", selection},
                   {"children", children}});
  }
  return out;
}

Json LanguageServer::WorkspaceSymbols(const Json& params) {
  std::string query = UpperAscii(StringMember(params, "query"));
  constexpr size_t kMostSymbols = 200;
  Json out = Json::array();
  auto matches = [&](const std::string& name) { return UpperAscii(name).find(query) != std::string::npos; };
  for (auto& folder : folders_) {
    if (!folder->model.app) continue;
    const Application& app = *folder->model.app;
    const CodePageMap& map = *folder->map;
    auto add = [&](const std::string& name, int kind, Json location, const std::string& container) {
      if (out.size() < kMostSymbols) {
        out.push_back({{"name", map.ToUtf8(name)},
                       {"kind", kind},
                       {"location", std::move(location)},
                       {"containerName", map.ToUtf8(container)}});
      }
    };
    for (size_t d = 0; d < app.model.definitions.size(); ++d) {
      const Definition& def = app.model.definitions[d];
      if (!matches(def.name)) continue;
      add(def.name, def.line == 0 ? 2 : 12, LocationOf(*folder, static_cast<int>(d)),
          app.model.files[static_cast<size_t>(def.file)].name);
    }
    for (size_t i = 0; i < app.model.names.size(); ++i) {
      const NameUse& u = app.model.names[i];
      if (u.kind == UseKind::Declared && u.declaration == Declaration::Public && matches(u.name.text())) {
        add(u.name.text(), 13, UseLocation(app, i), app.model.files[static_cast<size_t>(u.file)].name);
      }
    }
    for (const TableFile& t : app.data.tables) {
      if (matches(t.name)) add(t.name, 1, FileLocation(t.path), "database");
    }
    for (const IndexOfTable& i : app.data.indexes) {
      if (matches(i.name) && i.tag.empty()) add(i.name, 1, FileLocation(i.path), "index");
    }
  }
  return out;
}

// ---- formatting and the call hierarchy -------------------------------------------

namespace {

/// The lines of a program text as the R run writes them: indented by its
/// nesting (a blank and tablength - 1 more a level) and recased; a line
/// longer than the listing keeps is nothing (it is left as it is).
std::vector<std::optional<std::string>> ReformattedLines(const Configuration& cfg, const std::string& bytes) {
  MemoryPlatform held;
  RunContext rc(held.platform);
  rc.config = cfg;
  std::vector<std::optional<std::string>> lines;
  std::string step(1, ' ');
  if (cfg.tablength > 1) step.append(static_cast<size_t>(cfg.tablength - 1), ' ');
  auto in = InputFile::FromBytes(bytes, InputFile::Mode::Text);
  ListProgramLines(rc, *in, [&](const ListedLine& l) {
    if (l.cut) {
      lines.emplace_back();
      return;
    }
    std::string line;
    for (int k = 0; k < l.depth; ++k) line += step;
    line += l.text;
    lines.emplace_back(std::move(line));
  });
  return lines;
}

bool Continues(std::string_view line) {
  std::string code = CodeOf(line);
  size_t last = code.find_last_not_of(" \t");
  return last != std::string::npos && code[last] == ';';
}

}  // namespace

Json LanguageServer::Formatting(const Json& params, bool range) {
  Place p = PlaceOf(params);
  if (!p.folder->model.config) Fail(rpc::kRequestFailed, "the folder has no configuration to format by");
  const SourceText& text = *p.text;
  std::vector<std::optional<std::string>> lines = ReformattedLines(*p.folder->model.config, text.Bytes());
  // The lines of the text the listing read (a last empty line after the
  // last line end is none of them).
  if (lines.size() > text.LineCount()) Fail(rpc::kRequestFailed, "the text could not be formatted");
  size_t first = 0, last = lines.empty() ? 0 : lines.size() - 1;
  if (range) {
    const Json& r = Member(params, "range");
    first = std::min(NumberMember(Member(r, "start"), "line"), last);
    last = std::min(NumberMember(Member(r, "end"), "line"), last);
    if (last < first) std::swap(first, last);
    // Whole statements: the lines a continued one spans.
    while (first > 0 && Continues(text.Line(first - 1))) --first;
    while (last + 1 < lines.size() && Continues(text.Line(last))) ++last;
  }
  Json edits = Json::array();
  for (size_t i = first; i < lines.size() && i <= last; ++i) {
    std::string_view old = text.Line(i);
    if (!lines[i] || *lines[i] == old) continue;
    Json at = Range(p.path, static_cast<uint32_t>(i + 1), 0, old.size());
    edits.push_back({{"range", at}, {"newText", p.folder->map->ToUtf8(*lines[i])}});
  }
  return edits;
}

Json LanguageServer::DocumentLinks(const Json& params) {
  Place p = PlaceOf(params);
  const Application& app = *p.folder->model.app;
  Json out = Json::array();
  for (const Reference& r : app.model.references) {
    if (r.file != p.file || r.macro || !IsFileReference(r.kind)) continue;
    std::string path = FileOfReference(app, r);
    if (path.empty()) continue;
    // The name on the statement's lines.
    std::string base = BaseName(r.target);
    for (uint32_t line = r.line; line > 0 && line <= p.text->LineCount() && line < r.line + 64; ++line) {
      size_t at = FindWord(p.text->Line(line - 1), base);
      if (at != std::string::npos) {
        out.push_back({{"range", Range(p.path, line, at, at + base.size())}, {"target", UriOfPath(path)}});
        break;
      }
      if (!Continues(p.text->Line(line - 1))) break;
    }
  }
  return out;
}

Json LanguageServer::CallItem(size_t folder, int definition) {
  const Folder& f = *folders_[folder];
  const Model& model = f.model.app->model;
  const Definition& d = model.definitions[static_cast<size_t>(definition)];
  Json location = LocationOf(f, definition);
  return {{"name", f.map->ToUtf8(d.name)},
          {"kind", d.line == 0 ? 2 : 12},
          {"detail", std::string(KindWord(d)) + " of " + f.map->ToUtf8(model.files[static_cast<size_t>(d.file)].name)},
          {"uri", location["uri"]},
          {"range", location["range"]},
          {"selectionRange", location["range"]},
          {"data", {{"folder", folder}, {"definition", definition}}}};
}

Json LanguageServer::PrepareCallHierarchy(const Json& params) {
  Place p = PlaceOf(params);
  const Application& app = *p.folder->model.app;
  Target t = TargetAt(app, p.folder->usesOf[static_cast<size_t>(p.file)], p.file, p.statement, p.line, p.word);
  if (t.kind != TargetKind::Routine) return nullptr;
  size_t folder = 0;
  while (folders_[folder].get() != p.folder) ++folder;
  return Json::array({CallItem(folder, t.definition)});
}

Json LanguageServer::Calls(const Json& params, bool incoming) {
  const Json& data = Member(Member(params, "item"), "data");
  size_t folder = NumberMember(data, "folder");
  size_t definition = NumberMember(data, "definition");
  if (folder >= folders_.size() || !folders_[folder]->model.app ||
      definition >= folders_[folder]->model.app->model.definitions.size()) {
    Fail(rpc::kRequestFailed, "the item is of no routine of the model (the model was rebuilt)");
  }
  const Application& app = *folders_[folder]->model.app;
  const int d = static_cast<int>(definition);
  // The calls grouped by the other routine, in the order met.
  std::vector<int> order;
  std::map<int, Json> ranges;
  for (const Reference& r : app.model.references) {
    if (!IsCallKind(r.kind) || r.to < 0 || r.from < 0) continue;
    if (incoming ? r.to != d : r.from != d) continue;
    int other = incoming ? r.from : r.to;
    if (!ranges.count(other)) {
      order.push_back(other);
      ranges[other] = Json::array();
    }
    ranges[other].push_back(CallLocation(app, r)["range"]);
  }
  Json out = Json::array();
  for (int other : order) {
    out.push_back({{incoming ? "from" : "to", CallItem(folder, other)}, {"fromRanges", ranges[other]}});
  }
  return out;
}

// ---- completion and signatures ----------------------------------------------

namespace {

/// The routine a line of a file stands in: the last one defined at or
/// before it, else the file's program; -1 when the file has none.
int RoutineAt(const Model& model, int file, uint32_t line) {
  int best = -1;
  uint32_t bestLine = 0;
  for (size_t d = 0; d < model.definitions.size(); ++d) {
    const Definition& def = model.definitions[d];
    if (def.file != file || def.line > line) continue;
    if (best < 0 || def.line >= bestLine) {
      best = static_cast<int>(d);
      bestLine = def.line;
    }
  }
  return best;
}

/// The database an alias stands for (the alias of a USE, or a database's
/// own name), or -1.
int TableOfAlias(const Application& app, const std::string& alias) {
  std::string base = alias;
  if (auto it = app.model.aliasTables.find(alias); it != app.model.aliasTables.end()) base = it->second;
  for (size_t t = 0; t < app.data.tables.size(); ++t) {
    if (app.data.tables[t].base == base) return static_cast<int>(t);
  }
  return -1;
}

/// The statement's code from its first line up to the position, its
/// continuation marks left out.
std::string StatementBefore(const SourceText& text, uint32_t statement, uint32_t line, size_t byte) {
  std::string code;
  for (uint32_t n = statement; n < line; ++n) {
    std::string piece = CodeOf(text.Line(n - 1));
    size_t last = piece.find_last_not_of(" \t");
    if (last != std::string::npos && piece[last] == ';') piece.resize(last);
    code += piece + ' ';
  }
  std::string_view here = text.Line(line - 1);
  code += CodeOf(here.substr(0, std::min(byte, here.size())));
  return code;
}

/// The words of a text, in order.
std::vector<std::string> WordsOf(std::string_view code) {
  std::vector<std::string> words;
  for (size_t i = 0; i < code.size();) {
    if (!IsWordChar(code[i])) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < code.size() && IsWordChar(code[i])) ++i;
    words.emplace_back(code.substr(start, i - start));
  }
  return words;
}

struct CompletionItems {
  Json items = Json::array();
  std::set<std::string> labels;
  std::string prefix;
  bool incomplete = false;
  void Add(const std::string& label, int kind, const std::string& detail) {
    constexpr size_t kMostItems = 1000;
    if (!StartsWithIgnoringCase(label, prefix) || labels.count(label)) return;
    if (items.size() >= kMostItems) {
      incomplete = true;
      return;
    }
    labels.insert(label);
    items.push_back({{"label", label}, {"kind", kind}, {"detail", detail}});
  }
};

void AddFields(CompletionItems& out, const Application& app, const CodePageMap& map, int t) {
  const TableFile& table = app.data.tables[static_cast<size_t>(t)];
  for (const FieldRecord& f : table.record.fields) {
    out.Add(map.ToUtf8(f.name), 5, FieldTypeText(f, table.record.version) + " \u2014 " + map.ToUtf8(table.name));
  }
}

/// The variables a routine sees: its own declared and assigned ones, the
/// file's STATIC ones and every PUBLIC one.
void AddVariables(CompletionItems& out, const Model& model, const CodePageMap& map, int file, int routine) {
  for (size_t i = 0; i < model.names.size(); ++i) {
    const NameUse& u = model.names[i];
    if (u.what == NameClass::Field || u.macro || u.declaration == Declaration::Field) continue;
    bool declared = u.kind == UseKind::Declared;
    bool mine = u.file == file && u.from == routine && (declared || u.kind == UseKind::Assigned);
    bool fileWide = u.file == file && declared && u.declaration == Declaration::Static && u.from >= 0 &&
                    model.definitions[static_cast<size_t>(u.from)].line == 0;
    bool everywhere = declared && u.declaration == Declaration::Public;
    if (!mine && !fileWide && !everywhere) continue;
    std::string how = declared ? std::string(DeclarationName(u.declaration)) : "private";
    out.Add(map.ToUtf8(u.name.text()), 6, how + " variable");
  }
}

}  // namespace

Json LanguageServer::Completion(const Json& params) {
  Place p = PlaceOf(params);
  if (!params.contains("position")) Fail(rpc::kInvalidParams, "the params have no position");
  const Application& app = *p.folder->model.app;
  const Model& model = app.model;
  const CodePageMap& map = *p.folder->map;
  std::string_view line = p.text->Line(p.line - 1);
  CompletionItems out;
  out.prefix = std::string(line.substr(p.wordStart, p.byte - p.wordStart));
  std::string before = StatementBefore(*p.text, p.statement, p.line, p.wordStart);
  // ALIAS->: the fields of the alias's database (M-> and MEMVAR->: the
  // variables).
  size_t end = before.find_last_not_of(" \t");
  if (end != std::string::npos && end >= 1 && before.compare(end - 1, 2, "->") == 0) {
    size_t stop = end - 1;
    while (stop > 0 && (before[stop - 1] == ' ' || before[stop - 1] == '\t')) --stop;
    size_t start = stop;
    while (start > 0 && IsWordChar(before[start - 1])) --start;
    std::string alias = UpperAscii(before.substr(start, stop - start));
    int routine = RoutineAt(model, p.file, p.line);
    if (alias == "M" || alias == "MEMVAR") {
      if (routine >= 0) AddVariables(out, model, map, p.file, routine);
    } else if (alias == "FIELD") {
      for (const TableOpen& o : model.opens) {
        if (o.file == p.file && o.line <= p.line) {
          if (int t = TableOfAlias(app, o.alias); t >= 0) AddFields(out, app, map, t);
        }
      }
    } else if (int t = TableOfAlias(app, alias); t >= 0) {
      AddFields(out, app, map, t);
    }
    return {{"isIncomplete", out.incomplete}, {"items", out.items}};
  }
  std::vector<std::string> words = WordsOf(before);
  if (words.size() == 1 && IsAbbreviationOf(words[0], "USE") && before.find('(') == std::string::npos) {
    for (const TableFile& t : app.data.tables) out.Add(map.ToUtf8(t.base), 17, map.ToUtf8(Relative(t.path, app.base)));
    return {{"isIncomplete", out.incomplete}, {"items", out.items}};
  }
  int routine = RoutineAt(model, p.file, p.line);
  if (routine >= 0) AddVariables(out, model, map, p.file, routine);
  for (const TableOpen& o : model.opens) {
    if (o.file != p.file || o.line > p.line) continue;
    if (int t = TableOfAlias(app, o.table.empty() ? o.alias : o.table); t >= 0) AddFields(out, app, map, t);
  }
  for (const Definition& d : model.definitions) {
    if (d.line == 0 || d.kind == DefinitionKind::Method || (d.isStatic && d.file != p.file)) continue;
    out.Add(map.ToUtf8(d.name), 3,
            std::string(KindWord(d)) + " of " + map.ToUtf8(model.files[static_cast<size_t>(d.file)].name));
  }
  return {{"isIncomplete", out.incomplete}, {"items", out.items}};
}

namespace {

/// The call the code before a position stands in: the routine's name and
/// which of its arguments the position is at; `dowith` for DO X WITH.
bool CallAround(const std::string& code, std::string& name, size_t& argument, bool& dowith) {
  argument = 0;
  int depth = 0;
  for (size_t i = code.size(); i > 0; --i) {
    char c = code[i - 1];
    if (c == ')' || c == ']' || c == '}') {
      ++depth;
    } else if (c == ',' && depth == 0) {
      ++argument;
    } else if (c == '(' || c == '[' || c == '{') {
      if (depth > 0) {
        --depth;
        continue;
      }
      if (c != '(') {
        argument = 0;  // inside an array or a block: its commas are its own
        continue;
      }
      size_t stop = i - 1;
      while (stop > 0 && (code[stop - 1] == ' ' || code[stop - 1] == '\t')) --stop;
      size_t start = stop;
      while (start > 0 && IsWordChar(code[start - 1])) --start;
      if (start == stop) {
        argument = 0;  // a parenthesis of an expression
        continue;
      }
      name = UpperAscii(code.substr(start, stop - start));
      dowith = false;
      return true;
    }
  }
  // DO NAME WITH a, b: the commas after WITH outside parentheses.
  std::vector<std::string> words = WordsOf(code);
  if (words.size() >= 3 && EqualIgnoringCase(words[0], "DO") && EqualIgnoringCase(words[2], "WITH")) {
    size_t with = FindWord(code, "WITH");
    argument = 0;
    depth = 0;
    for (size_t i = with + 4; i < code.size(); ++i) {
      char c = code[i];
      if (c == '(' || c == '[' || c == '{') ++depth;
      if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
      if (c == ',' && depth == 0) ++argument;
    }
    name = UpperAscii(words[1]);
    dowith = true;
    return true;
  }
  return false;
}

}  // namespace

Json LanguageServer::SignatureHelp(const Json& params) {
  Place p = PlaceOf(params);
  if (!params.contains("position")) Fail(rpc::kInvalidParams, "the params have no position");
  const Application& app = *p.folder->model.app;
  const Model& model = app.model;
  const CodePageMap& map = *p.folder->map;
  std::string name;
  size_t argument = 0;
  bool dowith = false;
  if (!CallAround(StatementBefore(*p.text, p.statement, p.line, p.byte), name, argument, dowith)) return nullptr;
  // The routine the call reaches, as the model resolved it; else the one
  // the name reaches from this file, its own STATIC one first.
  int found = -1;
  for (const Reference& r : model.references) {
    if (r.file == p.file && r.line == p.statement && IsRoutineCall(r) && r.to >= 0 &&
        SameRoutineName(r.target, name, model.significantLength)) {
      found = r.to;
    }
  }
  for (int d : found >= 0 ? std::vector<int>() : model.FindByName(name)) {
    const Definition& def = model.definitions[static_cast<size_t>(d)];
    if (def.isStatic && def.file != p.file) continue;
    if (found < 0 || (def.isStatic && def.file == p.file)) found = d;
  }
  if (found < 0) return nullptr;
  const Definition& def = model.definitions[static_cast<size_t>(found)];
  Json parameters = Json::array();
  std::string list;
  for (size_t i = 0; i < model.names.size(); ++i) {
    const NameUse& u = model.names[i];
    if (u.from != found || u.kind != UseKind::Declared || u.declaration != Declaration::Parameter) continue;
    std::string text = map.ToUtf8(u.name.text());
    list += (list.empty() ? "" : ", ") + text;
    parameters.push_back({{"label", text}});
  }
  std::string label = dowith ? "DO " + map.ToUtf8(def.name) + (list.empty() ? "" : " WITH " + list)
                             : map.ToUtf8(def.name) + "(" + list + ")";
  std::string where = std::string(KindWord(def)) + " of " + map.ToUtf8(Where(app, def.file, def.line));
  return {{"signatures", {{{"label", label}, {"documentation", where}, {"parameters", parameters}}}},
          {"activeSignature", 0},
          {"activeParameter", argument}};
}

// ---- folding, renaming, semantic tokens -------------------------------------------

Json LanguageServer::FoldingRanges(const Json& params) {
  Place p = PlaceOf(params);
  const Model& model = p.folder->model.app->model;
  Json out = Json::array();
  // Routines: from their line to the last line before the next one that
  // is not blank.
  std::vector<uint32_t> starts;
  for (const Definition& d : model.definitions) {
    if (d.file == p.file && d.line > 0) starts.push_back(d.line);
  }
  std::sort(starts.begin(), starts.end());
  const auto lines = static_cast<uint32_t>(p.text->LineCount());
  for (size_t k = 0; k < starts.size(); ++k) {
    uint32_t last = k + 1 < starts.size() ? starts[k + 1] - 1 : lines;
    while (last > starts[k] && p.text->Line(last - 1).find_first_not_of(" \t\r\x1a") == std::string_view::npos) --last;
    if (last > starts[k]) out.push_back({{"startLine", starts[k] - 1}, {"endLine", last - 1}});
  }
  Blocks found = FindBlocks(*p.text);
  std::sort(found.blocks.begin(), found.blocks.end(),
            [](const Block& a, const Block& b) { return std::tie(a.first, a.last) < std::tie(b.first, b.last); });
  for (const Block& b : found.blocks) {
    if (b.kind == BlockKind::Comment) {
      out.push_back({{"startLine", b.first}, {"endLine", b.last}, {"kind", "comment"}});
    } else if (b.last > b.first + 1) {
      // The closing line stays in sight.
      out.push_back({{"startLine", b.first}, {"endLine", b.last - 1}});
    }
  }
  return out;
}

namespace {

bool ValidName(const std::string& name) {
  if (name.empty() || name.size() > 63) return false;
  if (!((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z') || name[0] == '_')) return false;
  return std::all_of(name.begin(), name.end(), IsWordChar);
}

}  // namespace

namespace {

/// Why a routine cannot be renamed (to `newName`, when given); empty when
/// it can.
std::string RoutineRenameRefusal(const Application& app, int definition, const std::string& newName) {
  const Model& model = app.model;
  const Definition& d = model.definitions[static_cast<size_t>(definition)];
  if (d.line == 0) return d.name + " is a program: its name is its file's";
  if (d.kind == DefinitionKind::Method) return d.name + " is a method";
  for (const std::vector<int>& same : model.duplicates) {
    if (std::find(same.begin(), same.end(), definition) != same.end()) return d.name + " is defined more than once";
  }
  for (const Reference& r : model.references) {
    if (r.macro && IsCallKind(r.kind))
      return "a macro call at " + Where(app, r.file, r.line) + " could reach " + d.name + " by its name";
  }
  for (int other : newName.empty() ? std::vector<int>() : model.FindByName(newName)) {
    const Definition& o = model.definitions[static_cast<size_t>(other)];
    if (other != definition) {
      return UpperAscii(newName) + " is the name of " + KindWord(o) + " " + o.name + " (" + Where(app, o.file, o.line) +
             ")";
    }
  }
  return {};
}

}  // namespace

Json LanguageServer::RenameEdits(const Place& p, const std::string& newName, Json& here) {
  const Application& app = *p.folder->model.app;
  const Model& model = app.model;
  Target t = TargetAt(app, p.folder->usesOf[static_cast<size_t>(p.file)], p.file, p.statement, p.line, p.word);
  const std::string word = UpperAscii(p.word);
  std::vector<Json> places;  // locations
  std::string name;          // the name as the model holds it
  switch (t.kind) {
    case TargetKind::None: Fail(rpc::kRequestFailed, "nothing to rename here");
    case TargetKind::BuiltIn: Fail(rpc::kRequestFailed, word + " is a built-in function of the dialect");
    case TargetKind::File: Fail(rpc::kRequestFailed, word + " is the name of a file");
    case TargetKind::Field:
      Fail(rpc::kRequestFailed,
           word + " is a field of " + Relative(app.data.tables[static_cast<size_t>(t.table)].path, app.base));
    case TargetKind::Routine: {
      name = model.definitions[static_cast<size_t>(t.definition)].name;
      if (std::string why = RoutineRenameRefusal(app, t.definition, newName); !why.empty())
        Fail(rpc::kRequestFailed, why);
      places.push_back(LocationOf(*p.folder, t.definition));
      for (const Reference& r : model.references) {
        if (r.to == t.definition && IsCallKind(r.kind)) places.push_back(CallLocation(app, r));
      }
      break;
    }
    case TargetKind::Variable: {
      const NameUse& u = model.names[t.use];
      name = u.name.text();
      size_t decl = DeclarationOf(model, t.use);
      if (decl == SIZE_MAX || !Lexical(model.names[decl].declaration)) {
        Fail(rpc::kRequestFailed, name + " is no LOCAL or STATIC variable: a macro could reach it by its name");
      }
      std::vector<size_t> uses = UsesLike(model, t.use, -1);
      for (size_t i : uses) {
        const NameUse& v = model.names[i];
        if (v.what != NameClass::Variable) Fail(rpc::kRequestFailed, name + " is the name of a field too");
        places.push_back(UseLocation(app, i));
      }
      if (!newName.empty()) {
        std::string upper = UpperAscii(newName);
        for (size_t i : p.folder->usesOf[static_cast<size_t>(u.file)]) {
          const NameUse& v = model.names[i];
          if (v.from == u.from && v.name.text() == upper && v.name != u.name)
            Fail(rpc::kRequestFailed, upper + " is a name the routine uses already");
        }
      }
      break;
    }
  }
  // Every place must hold the name itself, or the rename is not made.
  Json changes = Json::object();
  std::set<std::string> seen;
  for (const Json& at : places) {
    auto path = PathOfUri(at["uri"].get<std::string>());
    const Json& range = at["range"];
    size_t line = range["start"]["line"].get<size_t>();
    const SourceText& text = TextOf(*path);
    std::string_view bytes = text.Line(line);
    size_t from = p.folder->map->BytesOf(bytes, range["start"]["character"].get<size_t>(), encoding_);
    size_t to = p.folder->map->BytesOf(bytes, range["end"]["character"].get<size_t>(), encoding_);
    std::string written(bytes.substr(from, to - from));
    if (!SameRoutineName(written, name, t.kind == TargetKind::Routine ? model.significantLength : 64) ||
        written.empty()) {
      Fail(rpc::kRequestFailed, "the name at " + Relative(*path, app.base) + ":" + std::to_string(line + 1) +
                                    " could not be found in its text");
    }
    if (!seen.insert(at.dump()).second) continue;
    if (*path == p.path && line + 1 == p.line && from <= p.byte && p.byte <= to) here = range;
    changes[at["uri"].get<std::string>()].push_back({{"range", range}, {"newText", newName}});
  }
  if (here.is_null()) here = Range(p.path, p.line, p.wordStart, p.wordStart + p.word.size());
  return changes;
}

Json LanguageServer::Rename(const Json& params, bool prepare) {
  Place p = PlaceOf(params);
  if (!params.contains("position")) Fail(rpc::kInvalidParams, "the params have no position");
  Json here;
  if (prepare &&
      TargetAt(*p.folder->model.app, p.folder->usesOf[static_cast<size_t>(p.file)], p.file, p.statement, p.line, p.word)
              .kind == TargetKind::None) {
    return nullptr;
  }
  if (prepare) {
    RenameEdits(p, "", here);
    return {{"range", here}, {"placeholder", p.folder->map->ToUtf8(p.word)}};
  }
  std::string newName = StringMember(params, "newName");
  if (!ValidName(newName)) {
    Fail(rpc::kInvalidParams, "\"" + newName + "\" is no name (a letter or _, then letters, digits and _)");
  }
  return {{"changes", RenameEdits(p, newName, here)}};
}

Json LanguageServer::SemanticTokens(const Json& params) {
  Place p = PlaceOf(params);
  const Application& app = *p.folder->model.app;
  const Model& model = app.model;
  // (line, column) -> (length, type, modifiers), one token a place.
  std::map<std::pair<size_t, size_t>, std::tuple<size_t, int, int>> tokens;
  auto add = [&](const Json& location, int type, int modifiers) {
    if (location["uri"] != UriOfPath(p.path)) return;
    const Json& r = location["range"];
    size_t line = r["start"]["line"].get<size_t>();
    size_t from = r["start"]["character"].get<size_t>();
    size_t to = r["end"]["character"].get<size_t>();
    if (to <= from || r["end"]["line"].get<size_t>() != line) return;
    tokens.try_emplace({line, from}, to - from, type, modifiers);
  };
  for (size_t d = 0; d < model.definitions.size(); ++d) {
    const Definition& def = model.definitions[d];
    if (def.file == p.file && def.line > 0)
      add(LocationOf(*p.folder, static_cast<int>(d)), kRoutineToken, kDeclarationBit);
  }
  for (const Reference& r : model.references) {
    if (r.file != p.file || !IsRoutineCall(r)) continue;
    if (r.to >= 0) {
      add(CallLocation(app, r), kRoutineToken, 0);
    } else if (r.builtin) {
      add(CallLocation(app, r), kRoutineToken, kBuiltInBit);
    } else {
      add(CallLocation(app, r), kUnresolvedToken, 0);
    }
  }
  // The declarations of the names the file uses, each name's in order.
  std::unordered_map<uint32_t, std::vector<size_t>> declared;
  for (size_t i : p.folder->usesOf[static_cast<size_t>(p.file)]) declared.try_emplace(model.names[i].name.id());
  for (size_t i = 0; i < model.names.size(); ++i) {
    const NameUse& d = model.names[i];
    if (d.kind != UseKind::Declared) continue;
    if (auto it = declared.find(d.name.id()); it != declared.end()) it->second.push_back(i);
  }
  for (size_t i : p.folder->usesOf[static_cast<size_t>(p.file)]) {
    const NameUse& u = model.names[i];
    if (u.macro) continue;
    int modifiers = u.kind == UseKind::Declared ? kDeclarationBit : 0;
    if (u.what == NameClass::Field || (u.what == NameClass::FieldOrVariable && !model.TablesOf(u).empty())) {
      add(UseLocation(app, i), kFieldToken, modifiers);
      continue;
    }
    size_t decl = DeclarationOf(model, i, &declared[u.name.id()]);
    if (decl != SIZE_MAX && Lexical(model.names[decl].declaration)) modifiers |= kLocalBit;
    add(UseLocation(app, i), kVariableToken, modifiers);
  }
  Json data = Json::array();
  size_t lastLine = 0, lastColumn = 0, lastEnd = 0;
  bool first = true;
  for (const auto& [at, token] : tokens) {
    const auto& [length, type, modifiers] = token;
    // Tokens never overlap: one that starts inside the last is left out.
    if (!first && at.first == lastLine && at.second < lastEnd) continue;
    size_t deltaLine = first ? at.first : at.first - lastLine;
    size_t deltaColumn = first || deltaLine > 0 ? at.second : at.second - lastColumn;
    data.insert(data.end(), {deltaLine, deltaColumn, length, type, modifiers});
    lastLine = at.first;
    lastColumn = at.second;
    lastEnd = at.second + length;
    first = false;
  }
  return {{"data", data}};
}

// ---- the editor's texts -----------------------------------------------------

void LanguageServer::DidOpen(const Json& params) {
  const Json& doc = Member(params, "textDocument");
  std::string uri = StringMember(doc, "uri");
  std::string text = StringMember(doc, "text");
  auto path = PathOfUri(uri);
  if (!path) {
    Log(2, uri + " is no file: URI; it is not read");
    return;
  }
  open_[*path] = text;
  UpdateOverlay(*path);
}

void LanguageServer::UpdateOverlay(const std::string& path) {
  const CodePageMap* map = nullptr;
  for (auto& f : folders_) {
    if (f->map && path.compare(0, f->path.size() + 1, f->path + "/") == 0) map = f->map.get();
  }
  if (!map) return;  // outside every folder: nothing of the model
  bool exact = true;
  std::string bytes = map->FromUtf8(open_[path], exact);
  if (!exact) Log(2, path + ": characters the code page does not hold became '?' in the model");
  // Line ends are the editor's business: CR LF and LF are one text.
  std::string plain = Plain(bytes);
  auto held = overlay_.find(path);
  bool was = held != overlay_.end() ? Plain(held->second) == plain : Plain(DiskBytes(path)) == plain;
  if (held == overlay_.end() && !was) Log(3, path + ": the editor's text is not the file's text in its code page");
  overlay_[path] = bytes;
  if (!was) Rebuild(path);
}

void LanguageServer::DidChange(const Json& params) {
  const Json& doc = Member(params, "textDocument");
  auto path = PathOfUri(StringMember(doc, "uri"));
  if (!path || !open_.count(*path)) {
    Log(2, StringMember(doc, "uri") + " changed but was not opened");
    return;
  }
  if (!utf8_) utf8_ = std::make_unique<CodePageMap>(*CodePage::Named("UTF-8"));
  const Json& changes = Member(params, "contentChanges");
  if (!changes.is_array()) Fail(rpc::kInvalidParams, "contentChanges is no array");
  std::string text = open_[*path];
  for (const Json& change : changes) {
    std::string piece = StringMember(change, "text");
    if (!change.contains("range")) {
      text = piece;
      continue;
    }
    const Json& range = change["range"];
    SourceText current(text);
    const Json& start = Member(range, "start");
    const Json& end = Member(range, "end");
    size_t from = current.Offset(NumberMember(start, "line"), NumberMember(start, "character"), *utf8_, encoding_);
    size_t to = current.Offset(NumberMember(end, "line"), NumberMember(end, "character"), *utf8_, encoding_);
    if (to < from) std::swap(from, to);
    text.replace(from, to - from, piece);
  }
  open_[*path] = text;
  UpdateOverlay(*path);
}

void LanguageServer::DidClose(const Json& params) {
  const Json& doc = Member(params, "textDocument");
  auto path = PathOfUri(StringMember(doc, "uri"));
  if (!path) return;
  open_.erase(*path);
  auto held = overlay_.find(*path);
  if (held == overlay_.end()) return;
  bool same = Plain(held->second) == Plain(DiskBytes(*path));
  overlay_.erase(held);
  if (!same) Rebuild(*path);
}

// ---- diagnostics ------------------------------------------------------------

namespace {

/// Variables assigned and never read, read and never assigned, by name (a
/// macro may read or assign any, so none is told when one is used): the
/// use to show each at, its severity and message.
std::vector<std::tuple<size_t, int, std::string>> VariableProblems(const Model& model) {
  std::vector<std::tuple<size_t, int, std::string>> out;
  // By name id: the first assignment, the first read.
  std::vector<std::pair<size_t, size_t>> firsts(model.nameTable.size(), {SIZE_MAX, SIZE_MAX});
  for (size_t i = 0; i < model.names.size(); ++i) {
    const NameUse& u = model.names[i];
    if (u.macro) return out;
    if (u.what != NameClass::Variable || u.name.id() >= firsts.size()) continue;
    auto& [assigned, read] = firsts[u.name.id()];
    bool gives =
        u.kind == UseKind::Assigned || (u.kind == UseKind::Declared && u.declaration == Declaration::Parameter);
    bool takes = u.kind == UseKind::Read || u.kind == UseKind::Passed;
    if (gives && assigned == SIZE_MAX) assigned = i;
    if (takes && read == SIZE_MAX) read = i;
  }
  for (const auto& [assigned, read] : firsts) {
    if (assigned != SIZE_MAX && read == SIZE_MAX) {
      out.emplace_back(assigned, 3, model.names[assigned].name.text() + " is assigned but never read");
    } else if (read != SIZE_MAX && assigned == SIZE_MAX) {
      out.emplace_back(read, 2, model.names[read].name.text() + " is read but never assigned");
    }
  }
  return out;
}

/// The index files the programs open whose keys name a field their
/// database lacks: the opening line (file, line), the index's name and the
/// message.
std::vector<std::tuple<int, uint32_t, std::string, std::string>> IndexKeyProblems(const Application& app) {
  std::vector<std::tuple<int, uint32_t, std::string, std::string>> out;
  const DataModel& data = app.data;
  // Each single-key index file's problems, by its base name (the first of
  // that name, as the references are found).
  std::unordered_map<std::string, int> tableByPath;
  for (size_t t = 0; t < data.tables.size(); ++t) tableByPath.emplace(data.tables[t].path, static_cast<int>(t));
  std::unordered_map<std::string, std::set<int>> openedWith;
  for (const auto& [indexPath, tablePath] : data.openedWith) {
    if (auto t = tableByPath.find(tablePath); t != tableByPath.end()) openedWith[indexPath].insert(t->second);
  }
  std::unordered_map<std::string, std::vector<std::string>> problemsOf;
  for (const IndexOfTable& index : data.indexes) {
    if (!index.tag.empty() || problemsOf.count(index.base)) continue;
    std::vector<std::string>& problems = problemsOf[index.base];
    // Its database: the ones it is opened with, else the one found for it.
    std::set<int> tables = openedWith[index.path];
    if (tables.empty() && index.table >= 0) tables.insert(index.table);
    KeyParse key = ParseKeyExpression(index.key);
    if (!key.ok) continue;
    std::string alias = KeyAlias(key.root);
    for (int t : tables) {
      const TableFile& table = data.tables[static_cast<size_t>(t)];
      if (!alias.empty() && alias != table.base) continue;
      for (const std::string& field : KeyFieldNames(key.root)) {
        if (table.FieldNamed(field) < 0) {
          problems.push_back(index.name + ": its key " + index.key + " names " + UpperAscii(field) + ", no field of " +
                             table.name);
        }
      }
    }
  }
  for (const Reference& r : app.model.references) {
    if (r.kind != ReferenceKind::Index || r.macro || r.target.empty()) continue;
    std::string base = BaseName(r.target);
    auto found = problemsOf.find(base);
    if (found == problemsOf.end()) continue;
    for (const std::string& message : found->second) out.emplace_back(r.file, r.line, base, message);
  }
  return out;
}

}  // namespace

void LanguageServer::StructureDiagnostics(const Model& model, std::map<std::string, Json>& all) {
  for (const ModelFile& f : model.files) {
    auto known = blockProblems_.find(f.path);
    if (known == blockProblems_.end()) {
      Json made = Json::array();
      for (const BlockProblem& b : FindBlocks(TextOf(f.path)).problems) {
        made.push_back({{"range", Range(f.path, b.line + 1, b.column, b.column + b.length)},
                        {"severity", 1},
                        {"source", "vexo"},
                        {"message", b.message}});
      }
      known = blockProblems_.emplace(f.path, std::move(made)).first;
    }
    for (const Json& d : known->second) all[UriOfPath(f.path)].push_back(d);
  }
}

const Json& LanguageServer::Diagnostic(const CodePageMap& map, const std::string& path, const Problem& problem) {
  // A diagnostic made once is kept until its file's text changes: the
  // texts are not read again for the ones that stay.
  std::string key = std::to_string(problem.line);
  key += '\x1f';
  key += problem.word;
  key += '\x1f';
  key += problem.message;
  key += static_cast<char>('0' + problem.severity);
  if (problem.unnecessary) key += 'u';
  auto& known = diagnosticsMade_[path];
  auto found = known.find(key);
  if (found != known.end()) return found->second;
  const uint32_t line = problem.line;
  size_t at = line > 0 ? FindWord(TextOf(path).Line(line - 1), problem.word) : std::string::npos;
  Json d = {
      {"range", at == std::string::npos ? Range(path, line, 0, 0) : Range(path, line, at, at + problem.word.size())},
      {"severity", problem.severity},
      {"source", "vexo"},
      {"message", map.ToUtf8(problem.message)}};
  if (problem.unnecessary) d["tags"] = {1};
  return known.emplace(std::move(key), std::move(d)).first->second;
}

void LanguageServer::PublishDiagnostics() {
  std::map<std::string, Json> all;
  for (auto& folder : folders_) {
    if (!folder->model.app) continue;
    const Application& app = *folder->model.app;
    const Model& model = app.model;
    const CodePageMap& map = *folder->map;
    for (const ModelFile& f : model.files) all[UriOfPath(f.path)] = Json::array();
    auto add = [&](int file, uint32_t line, const std::string& word, int severity, const std::string& message,
                   bool unnecessary) {
      const std::string& path = model.files[static_cast<size_t>(file)].path;
      all[UriOfPath(path)].push_back(Diagnostic(map, path, {line, word, severity, message, unnecessary}));
    };
    std::unordered_set<std::string> bases;
    for (const TableFile& t : app.data.tables) bases.insert(t.base);
    for (const Reference& r : model.references) {
      if (IsRoutineCall(r) && r.to < 0 && !r.builtin) {
        add(r.file, r.line, r.target, 2, r.target + ": no routine or program of that name in the application", false);
      } else if (r.kind == ReferenceKind::Use && !r.macro && !r.target.empty()) {
        std::string base = BaseName(r.target);
        if (!bases.count(base)) add(r.file, r.line, base, 2, r.target + ": no such database on disk", false);
      }
    }
    for (const std::vector<int>& same : model.duplicates) {
      for (int d : same) {
        const Definition& def = model.definitions[static_cast<size_t>(d)];
        std::string others;
        for (int o : same) {
          if (o == d) continue;
          const Definition& other = model.definitions[static_cast<size_t>(o)];
          others += (others.empty() ? "" : ", ") +
                    Relative(model.files[static_cast<size_t>(other.file)].path, app.base) + ":" +
                    std::to_string(other.line);
        }
        add(def.file, def.line, def.name, 2, def.name + " is defined more than once (also " + others + ")", false);
      }
    }
    std::vector<int> mains = MainPrograms(model);
    if (!mains.empty()) {
      std::vector<bool> reached = Reached(model, mains);
      for (size_t d = 0; d < model.definitions.size(); ++d) {
        const Definition& def = model.definitions[d];
        if (reached[d] || def.line == 0) continue;
        add(def.file, def.line, def.name, 4, def.name + " is never reached from the main programs", true);
      }
    }
    for (const auto& [use, severity, message] : VariableProblems(model)) {
      const NameUse& u = model.names[use];
      add(u.file, u.line, u.name.text(), severity, message, false);
    }
    for (const auto& [file, line, word, message] : IndexKeyProblems(app)) add(file, line, word, 2, message, false);
    StructureDiagnostics(model, all);
  }
  for (auto& [uri, list] : published_) {
    if (!all.count(uri)) all[uri] = Json::array();
  }
  for (auto& [uri, list] : all) {
    auto known = published_.find(uri);
    if (known == published_.end() ? list.empty() : known->second == list) continue;
    published_[uri] = list;
    Notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", list}});
  }
  // The disk's texts read for the places are read again when asked: the
  // server keeps only the editor's.
  for (auto it = texts_.begin(); it != texts_.end();) it = overlay_.count(it->first) ? std::next(it) : texts_.erase(it);
}

}  // namespace vexo
