// The configuration reader: VEXO.CFG into the run's settings and word lists.
//
// Every line is cut into tokens the way the C library's strtok cuts a text:
// each token is taken with its own set of delimiters, leading delimiters are
// passed over, and the delimiter that ends a token is used up with it.  The
// sets differ from key to key, and the differences matter: a control word may
// hold blanks, an extension group line knows no tab, and so on.
#include "config/config.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string_view>

#include "platform/files.h"
#include "run/file_kinds.h"
#include "run/run_context.h"
#include "run/status.h"
#include "source/lines.h"
#include "source/tokens.h"

namespace vexo {

namespace {

// The delimiter sets of the lines; a line end ends a token in every set.
constexpr DelimiterSet kKeySet{"\t\\)<>=:, "};
constexpr DelimiterSet kValueSet{"\t\\)<>=:, \""};        // most values
constexpr DelimiterSet kDialectSet{"\t= \""};             // dialect, dialect_type
constexpr DelimiterSet kWordSet{"\t\\)<>=:' ,\""};        // section names, keywords
constexpr DelimiterSet kUdfSet{"\t\\)<>=:' ,\"("};        // user-defined functions
constexpr DelimiterSet kControlWordSet{"\t\\)<>=:',\""};  // no blank
constexpr DelimiterSet kFirstNumberSet{"\t\\= +/\""};     // "+" ends, "-" does not
constexpr DelimiterSet kSecondNumberSet{"\t\\=+/ "};
constexpr DelimiterSet kGroupSet{"=' \""};  // ON <ext> SAY <msg>

// Room of the word records: longer words are cut to it.
constexpr size_t kControlWordRoom = 39;
constexpr size_t kKeywordRoom = 79;
constexpr size_t kLibraryRoom = 256;
constexpr size_t kFileOpenRoom = 40;
constexpr size_t kGroupMessageRoom = 40;

/// A number as the C library's atoi reads it: white space, an optional sign,
/// then the leading digits (none gives 0); held within 16 bits.
int16_t ReadNumber(std::string_view text) {
  int64_t value = LeadingNumber(text, 32768);
  return static_cast<int16_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

int16_t NumberOrZero(const std::optional<std::string_view>& token) { return token ? ReadNumber(*token) : int16_t{0}; }

/// The line without the line end at its end.
std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

/// A quoted text: from the first ' or " at or after `from` up to the next
/// occurrence of the same character.  Without a closing quote the text runs
/// to the end of the line (its line end excluded); without an opening quote
/// it is empty.
std::string QuotedText(std::string_view line, size_t from = 0) {
  size_t open = line.find_first_of("'\"", from);
  if (open == std::string_view::npos) return {};
  std::string_view body = WithoutLineEnd(line.substr(open + 1));
  size_t close = body.find(line[open]);
  return std::string(close == std::string_view::npos ? body : body.substr(0, close));
}

constexpr std::string_view kOnSyntaxError = "Syntax error in ON <ext> SAY <msg> \n";
constexpr std::string_view kSaySyntaxError = "Syntax error: must use 'SAY' in <ext> SAY <text> \n";

/// One read of the configuration file.
class Reader {
 public:
  explicit Reader(RunContext& rc) : rc_(rc), cfg_(rc.config) {
    if (!rc.opt.dialect.empty()) {
      cfg_.DialectName = rc.opt.dialect;
      dialectDefined_ = true;
    }
  }

  /// Handles one line piece; false once the reading has stopped.
  bool Line(std::string_view line) {
    switch (state_) {
      case State::Between: BetweenSections(line); break;
      case State::ControlWords: ControlWordLine(line); break;
      case State::Keywords: KeywordLine(line, kWordSet, "keywords_end"); break;
      case State::Udf: KeywordLine(line, kUdfSet, "udf_end"); break;
      case State::Extensions: ExtensionLine(line); break;
      case State::PassingOver:
        if (IsEndWord(line, endWord_)) state_ = State::Between;
        break;
    }
    return !stopped_;
  }

  /// The end of the file: a loaded section still open ends here.
  void EndOfFile() { EndSection(); }

  /// The checks after the reading; messages to the report output, then the
  /// quiet end when any failed.
  void CheckEntries() {
    bool failed = false;
    auto fail = [&](std::string_view message) {
      // A document carries only its own bytes: the messages go to standard
      // error then.
      if (rc_.quietReportOutput) {
        ErrorPrintf(rc_, "vexo: %.*s", static_cast<int>(message.size()), message.data());
        failed = true;
        return;
      }
      if (!failed) Emit(rc_, "\n\n\n");
      failed = true;
      Emit(rc_, message);
    };
    if (!rc_.opt.dialect.empty() && !chosenSectionSeen_) {
      std::string names;
      for (const std::string& n : dialects_) names += (names.empty() ? "" : ", ") + n;
      ErrorPrintf(rc_, "vexo: --dialect=%s: the configuration has no such dialect (it has: %s)\n",
                  rc_.opt.dialect.c_str(), names.empty() ? "none" : names.c_str());
      FatalExit(rc_, FatalKind::Quiet, "", kStatusError);
    }
    if (rc_.WholeConfiguration) {
      if (!controlWordsRead_) fail("VEXO.CFG error: missing control_words\n");
      if (!keywordsRead_) fail("VEXO.CFG error: missing key_words\n");
    }
    for (size_t i = 0; i < static_cast<size_t>(ExtKey::Count); ++i) {
      if (!extensionDefined_[i]) {
        fail("VEXO.CFG error: missing definition for " + std::string(kFileKinds[i].shown) + " extensions\n");
      }
    }
    if (!dialectDefined_) fail("VEXO.CFG error: missing DIALECT definition.\n");
    if (failed) FatalExit(rc_, FatalKind::Quiet, "", kStatusError);
  }

 private:
  enum class State { Between, ControlWords, Keywords, Udf, Extensions, PassingOver };

  [[noreturn]] void Error(std::string_view message) { FatalExit(rc_, FatalKind::MessageBox, message); }

  /// True when the line's first token is the end word (any case).
  static bool IsEndWord(std::string_view line, std::string_view endWord) {
    Tokens tokens(line);
    std::optional<std::string_view> first = tokens.Next(kKeySet);
    return first && EqualIgnoringCase(*first, endWord);
  }

  /// Blank and comment lines, after leading white space.
  static bool IsBlankOrComment(std::string_view rest) { return rest.size() < 2 || rest[0] == '*'; }

  /// A line outside the sections: a key, looked up in kKeys (or one of the
  /// extension keys), and its value.
  void BetweenSections(std::string_view line);

  /// The handler of one key: the key (in lower case), the line's tokens after
  /// it and the whole line.
  using KeyHandler = void (Reader::*)(const std::string& key, Tokens& tokens, std::string_view line);
  struct KeyEntry {
    std::string_view key;
    KeyHandler handle;
  };
  /// The keys between the sections; any other key is ignored.
  static const KeyEntry kKeys[];

  void WordSectionStart(const std::string& key, Tokens& tokens, std::string_view line);
  void DialectProperties(Tokens& tokens);
  void UdfStart(const std::string&, Tokens&, std::string_view) { state_ = State::Udf; }
  void ExtensionStart(const std::string&, Tokens&, std::string_view) { state_ = State::Extensions; }
  void ExtensionKey(size_t index, Tokens& tokens);
  void DialectKey(const std::string& key, Tokens& tokens, std::string_view line);
  void DialectTypeKey(const std::string& key, Tokens& tokens, std::string_view line);
  void TablengthKey(const std::string& key, Tokens& tokens, std::string_view line);
  void LibraryKey(const std::string& key, Tokens& tokens, std::string_view line);
  void CaseStyleKey(const std::string& key, Tokens& tokens, std::string_view line);
  void LineCharKey(const std::string& key, Tokens& tokens, std::string_view line);
  void FileOpenKey(const std::string& key, Tokens& tokens, std::string_view line);

  void ControlWordLine(std::string_view line) {
    std::string_view rest = line.substr(SkipBlanks(line));
    if (IsBlankOrComment(rest)) return;
    if (IsEndWord(rest, "controlwords_end")) {
      EndSection();
      return;
    }
    Tokens tokens(rest);
    std::optional<std::string_view> word = tokens.Next(kControlWordSet);
    if (!word) return;
    int16_t before = NumberOrZero(tokens.Next(kFirstNumberSet));
    int16_t after = NumberOrZero(tokens.Next(kSecondNumberSet));
    std::string text(word->substr(0, kControlWordRoom));
    InsertWord(cfg_.ControlWordList, text, before, after);
  }

  void KeywordLine(std::string_view line, const DelimiterSet& delimiters, std::string_view endWord) {
    // No white space is passed over here: " *x" is a word, not a comment.
    if (IsBlankOrComment(line)) return;
    if (IsEndWord(line, endWord)) {
      EndSection();
      return;
    }
    Tokens tokens(line);
    std::optional<std::string_view> word = tokens.Next(delimiters);
    if (!word) return;
    // The list is put in order once the file is read: a stable sort gives
    // the order that inserting each word after its equals would give.
    cfg_.KeywordList.push_back(WordEntry{LowerAscii(word->substr(0, kKeywordRoom)), 0, 0});
    if (state_ == State::Udf && cfg_.UdfNames.size() < 65535) cfg_.UdfNames.push_back(cfg_.KeywordList.back().word);
  }

  void ExtensionLine(std::string_view line) {
    std::string_view rest = line.substr(SkipBlanks(line));
    if (IsBlankOrComment(rest)) return;
    if (IsEndWord(rest, "extension_end")) {
      EndSection();
      return;
    }
    Tokens tokens(rest);
    std::optional<std::string_view> on = tokens.Next(kGroupSet);
    if (!on || !EqualIgnoringCase(*on, "on")) Error(kOnSyntaxError);
    std::optional<std::string_view> extensions = tokens.Next(kGroupSet);
    if (!extensions) Error(kSaySyntaxError);
    size_t say = rest.find("SAY");
    if (say == std::string_view::npos) say = rest.find("say");
    if (say == std::string_view::npos) Error(kSaySyntaxError);
    std::string message = QuotedText(rest, say);
    if (message.size() > kGroupMessageRoom) {
      Error("Error in config file: extension group exceeds 40 chars.\n");
    }
    cfg_.ExtensionGroupList.push_back(ExtensionGroup{"/" + std::string(*extensions) + "/", std::move(message)});
  }

  /// Ends the section being loaded; the second of the dialect's two word
  /// sections ends the reading of the file.
  void EndSection() {
    if (state_ == State::ControlWords) controlWordsRead_ = true;
    if (state_ == State::Keywords) keywordsRead_ = true;
    if ((state_ == State::ControlWords || state_ == State::Keywords) && controlWordsRead_ && keywordsRead_) {
      stopped_ = true;
    }
    state_ = State::Between;
  }

  RunContext& rc_;
  Configuration& cfg_;
  State state_ = State::Between;
  std::string endWord_;
  bool stopped_ = false;
  bool extensionDefined_[static_cast<size_t>(ExtKey::Count)] = {};
  bool dialectDefined_ = false;
  bool chosenSectionSeen_ = false;     // a word section of the chosen dialect
  std::vector<std::string> dialects_;  // every dialect named by a word section

  void NoteDialect(std::string_view name) {
    for (const std::string& n : dialects_) {
      if (EqualIgnoringCase(n, name)) return;
    }
    if (dialects_.size() < 64) dialects_.emplace_back(name);
  }
  bool controlWordsRead_ = false;
  bool keywordsRead_ = false;
};

const Reader::KeyEntry Reader::kKeys[] = {
    {"controlwords_start", &Reader::WordSectionStart},
    {"keywords_start", &Reader::WordSectionStart},
    {"udf_start", &Reader::UdfStart},
    {"extension_start", &Reader::ExtensionStart},
    {"dialect", &Reader::DialectKey},
    {"dialect_type", &Reader::DialectTypeKey},
    {"tablength", &Reader::TablengthKey},
    {"library", &Reader::LibraryKey},
    {"variables", &Reader::CaseStyleKey},
    {"keywords", &Reader::CaseStyleKey},
    {"vertical_line", &Reader::LineCharKey},
    {"branch_line", &Reader::LineCharKey},
    {"endbranch_line", &Reader::LineCharKey},
    {"horizontal_line", &Reader::LineCharKey},
    {"file_open", &Reader::FileOpenKey},
};

void Reader::BetweenSections(std::string_view line) {
  std::string_view rest = line.substr(SkipBlanks(line));
  if (IsBlankOrComment(rest)) return;
  Tokens tokens(rest);
  std::optional<std::string_view> keyToken = tokens.Next(kKeySet);
  if (!keyToken) return;
  std::string key = LowerAscii(*keyToken);
  for (const KeyEntry& entry : kKeys) {
    if (key == entry.key) {
      (this->*entry.handle)(key, tokens, line);
      return;
    }
  }
  for (size_t i = 0; i < static_cast<size_t>(ExtKey::Count); ++i) {
    if (key == kFileKinds[i].name) {
      ExtensionKey(i, tokens);
      return;
    }
  }
}

/// The start of a word section: the chosen dialect's is loaded, another's
/// passed over.  The quick read ends before the first control word section.
void Reader::WordSectionStart(const std::string& key, Tokens& tokens, std::string_view) {
  bool control = key == "controlwords_start";
  if (control && !rc_.WholeConfiguration) {
    stopped_ = true;
    return;
  }
  std::optional<std::string_view> dialect = tokens.Next(kWordSet);
  if (dialect) NoteDialect(*dialect);
  if (dialect && EqualIgnoringCase(*dialect, cfg_.DialectName)) {
    state_ = control ? State::ControlWords : State::Keywords;
    chosenSectionSeen_ = true;
    DialectProperties(tokens);
  } else {
    state_ = State::PassingOver;  // another dialect's section
    endWord_ = control ? "controlwords_end" : "keywords_end";
  }
}

/// The words after the chosen dialect's name on its section line are its
/// properties, in any order: its kind ("compiler" or "interpreter"; a dialect
/// chosen on the command line takes it), how many characters of a name count
/// (a number), and its comment marks ("&&", "//", "/*": when any is given,
/// // and /* */ comments are known only if named).
void Reader::DialectProperties(Tokens& tokens) {
  bool marks = false;
  bool slash = false;
  for (int k = 0; k < 8; ++k) {
    std::optional<std::string_view> word = tokens.Next(kWordSet);
    if (!word) break;
    if (EqualIgnoringCase(*word, "compiler") || EqualIgnoringCase(*word, "interpreter")) {
      if (!rc_.opt.dialect.empty()) cfg_.CompilerDialect = EqualIgnoringCase(*word, "compiler");
    } else if (*word == "&&" || *word == "//" || *word == "/*") {
      marks = true;
      slash = slash || *word != "&&";
    } else if (int n = ReadNumber(*word); n >= 1 && n <= 255) {
      cfg_.SignificantLength = n;
    }
  }
  if (marks) cfg_.SlashComments = slash;
}

void Reader::ExtensionKey(size_t index, Tokens& tokens) {
  std::optional<std::string_view> value = tokens.Next(kValueSet);
  if (!value) return;
  try {
    cfg_.ExtensionLists[index] = "/" + std::string(*value) + "/";
  } catch (const std::bad_alloc&) {
    Error("out of memory\n");  // the list entries say "Out of memory\n"
  }
  extensionDefined_[index] = true;
}

void Reader::DialectKey(const std::string&, Tokens& tokens, std::string_view) {
  if (std::optional<std::string_view> value = tokens.Next(kDialectSet)) {
    // --dialect names the dialect in place of the file's key.
    cfg_.DialectName = rc_.opt.dialect.empty() ? std::string(*value) : rc_.opt.dialect;
    dialectDefined_ = true;
  }
}

void Reader::DialectTypeKey(const std::string&, Tokens& tokens, std::string_view) {
  if (std::optional<std::string_view> value = tokens.Next(kDialectSet)) {
    // Read before the word sections, so that a kind named on the chosen
    // dialect's section line comes after it and wins.
    cfg_.CompilerDialect = EqualIgnoringCase(*value, "compiler");
  }
}

void Reader::TablengthKey(const std::string&, Tokens& tokens, std::string_view) {
  if (std::optional<std::string_view> value = tokens.Next(kValueSet)) {
    // Wider steps serve no listing and would let a configuration make
    // every indented line enormous.
    cfg_.tablength = std::min<int16_t>(ReadNumber(*value), kMaxTablength);
  }
}

void Reader::LibraryKey(const std::string&, Tokens&, std::string_view line) {
  std::string text = QuotedText(line);
  if (text.size() > kLibraryRoom) Error("Error: LIBRARY > 256 characters");
  cfg_.LibraryText = std::move(text);
}

/// "variables" and "keywords": the letter case of the listing's words.
void Reader::CaseStyleKey(const std::string& key, Tokens& tokens, std::string_view) {
  if (std::optional<std::string_view> value = tokens.Next(kValueSet)) {
    ParseCaseStyle(std::string(*value), key == "variables" ? cfg_.VariableCase : cfg_.KeywordCase);
  }
}

/// The characters of the tree chart's lines.
void Reader::LineCharKey(const std::string& key, Tokens& tokens, std::string_view) {
  static constexpr struct {
    std::string_view key;
    char Configuration::*field;
  } kLineChars[] = {
      {"vertical_line", &Configuration::vertical_line},
      {"branch_line", &Configuration::branch_line},
      {"endbranch_line", &Configuration::endbranch_line},
      {"horizontal_line", &Configuration::horizontal_line},
  };
  std::optional<std::string_view> value = tokens.Next(kValueSet);
  if (!value) return;
  for (const auto& entry : kLineChars) {
    if (key == entry.key) cfg_.*entry.field = value->front();
  }
}

void Reader::FileOpenKey(const std::string&, Tokens&, std::string_view line) {
  std::string text = QuotedText(line);
  if (text.size() > kFileOpenRoom) Error("Error in config file: FILE_OPEN exceeds 40 chars.\n");
  // A text of nothing but blanks names no command; it would match every
  // program line, so it is not kept.
  if (text.find_first_not_of(" \t\r\n\v\f") != std::string::npos) {
    cfg_.FileOpenList.push_back(std::move(text));
  }
}

/// Opens the configuration: the named file, or else the current directory,
/// the program's directory, then the installed share directory, any letter
/// case of VEXO.CFG.
std::unique_ptr<InputFile> OpenConfiguration(ConfigurationSearch& search, const std::string& programDir) {
  if (!search.named.empty()) {
    search.tried.push_back(search.named);
    struct stat st {};
    if (::stat(search.named.c_str(), &st) != 0) {
      search.reason = std::strerror(errno);
      return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
      search.reason = "not a regular file";
      return nullptr;
    }
    auto file = InputFile::Open(search.named, InputFile::Mode::Text);
    if (!file) {
      search.reason = errno ? std::strerror(errno) : "cannot be read";
      return nullptr;
    }
    search.found = search.named;
    return file;
  }
  const std::string dirs[] = {"", programDir, programDir + "../share/vexo/"};
  for (const std::string& dir : dirs) {
    search.tried.push_back((dir.empty() ? "./" : dir) + "VEXO.CFG");
    std::optional<std::string> name = FindNameIgnoringCase(dir, "VEXO.CFG");
    if (!name) continue;
    std::string candidate = dir + *name;
    if (auto file = InputFile::Open(candidate, InputFile::Mode::Text)) {
      search.found = candidate;
      return file;
    }
  }
  return nullptr;
}

}  // namespace

ConfigurationSearch FindConfiguration(const std::string& named, const std::string& programDir) {
  ConfigurationSearch search;
  search.named = named;
  OpenConfiguration(search, programDir);
  return search;
}

std::string LocateConfiguration(const std::string& programDir) { return FindConfiguration("", programDir).found; }

void ReportConfigurationNotFound(RunContext& rc, const ConfigurationSearch& search) {
  if (!search.named.empty()) {
    ErrorPrintf(rc, "vexo: %s: %s\n", search.named.c_str(), search.reason.c_str());
    return;
  }
  std::string places;
  for (const std::string& p : search.tried) places += (places.empty() ? "" : ", ") + p;
  ErrorPrintf(rc, "vexo: VEXO.CFG not found; looked in: %s\n", places.c_str());
}

std::string NamedConfiguration(const RunContext& rc) {
  if (!rc.opt.configPath.empty()) return rc.opt.configPath;
  if (rc.platform.configVariable) return *rc.platform.configVariable;
  return {};
}

void ReadConfigurationFile(RunContext& rc, InputFile& in) {
  rc.config = Configuration{};
  Reader reader(rc);
  std::string line;
  bool stopped = false;
  while (!stopped && in.ReadLine(line, kLinePiece)) stopped = !reader.Line(line);
  if (!stopped) reader.EndOfFile();

  Configuration& cfg = rc.config;
  std::stable_sort(cfg.KeywordList.begin(), cfg.KeywordList.end(),
                   [](const WordEntry& a, const WordEntry& b) { return a.word < b.word; });
  if (rc.WholeConfiguration) {
    cfg.KeywordArray = std::move(cfg.KeywordList);
    cfg.keywordIndex.Build(cfg.KeywordArray);
    cfg.KeywordList.clear();
  }
  reader.CheckEntries();
}

void ReadModelSectionsFile(Configuration& cfg, InputFile& in) {
  cfg.BuiltinFunctions.clear();
  cfg.DialectDetect = false;
  cfg.KnownDialects.clear();
  // More names than any dialect has are not kept.
  constexpr size_t kMostFunctions = 65536;
  bool beforeWords = true;  // no word section seen yet
  bool inSection = false;   // within a functions section
  bool loading = false;     // ... of the chosen dialect
  std::string line;
  while (in.ReadLine(line, kLinePiece)) {
    std::string_view rest = std::string_view(line).substr(SkipBlanks(line));
    if (rest.size() < 2 || rest[0] == '*') continue;
    Tokens tokens(rest);
    std::optional<std::string_view> first = tokens.Next(kKeySet);
    if (!first) continue;
    if (inSection) {
      if (EqualIgnoringCase(*first, "functions_end")) {
        inSection = loading = false;
      } else if (loading && cfg.BuiltinFunctions.size() < kMostFunctions) {
        Tokens word(rest);
        if (std::optional<std::string_view> name = word.Next(kUdfSet)) {
          cfg.BuiltinFunctions.push_back(UpperAscii(name->substr(0, kKeywordRoom)));
        }
      }
      continue;
    }
    if (EqualIgnoringCase(*first, "functions_start")) {
      inSection = true;
      for (int k = 0; k < 64; ++k) {
        std::optional<std::string_view> dialect = tokens.Next(kWordSet);
        if (!dialect) break;
        loading = loading || EqualIgnoringCase(*dialect, cfg.DialectName);
      }
    } else if (EqualIgnoringCase(*first, "controlwords_start") || EqualIgnoringCase(*first, "keywords_start")) {
      beforeWords = false;
      std::optional<std::string_view> dialect = tokens.Next(kWordSet);
      if (dialect && cfg.KnownDialects.size() < 64 &&
          std::none_of(cfg.KnownDialects.begin(), cfg.KnownDialects.end(),
                       [&](const std::string& d) { return EqualIgnoringCase(d, *dialect); })) {
        cfg.KnownDialects.emplace_back(*dialect);
      }
    } else if (beforeWords && EqualIgnoringCase(*first, "dialect_detect")) {
      std::optional<std::string_view> value = tokens.Next(kValueSet);
      cfg.DialectDetect = value && EqualIgnoringCase(*value, "yes");
    }
  }
  std::sort(cfg.BuiltinFunctions.begin(), cfg.BuiltinFunctions.end());
  cfg.BuiltinFunctions.erase(std::unique(cfg.BuiltinFunctions.begin(), cfg.BuiltinFunctions.end()),
                             cfg.BuiltinFunctions.end());
}

void ReadModelSections(Configuration& cfg) {
  if (cfg.Path.empty()) return;
  std::unique_ptr<InputFile> file = InputFile::Open(cfg.Path, InputFile::Mode::Text);
  if (file) ReadModelSectionsFile(cfg, *file);
}

void ReadConfiguration(RunContext& rc, const std::string& programDir) {
  rc.config = Configuration{};
  ConfigurationSearch search;
  search.named = NamedConfiguration(rc);
  std::unique_ptr<InputFile> file = OpenConfiguration(search, programDir);
  if (!file) {
    // A named file is the configuration: no other is taken in its place.
    if (search.named.empty()) ShowMessage(rc, 21, 2, "VEXO.CFG file not found.         \n\n\n");
    ReportConfigurationNotFound(rc, search);
    FatalExit(rc, FatalKind::Quiet, "", kStatusError);
  }
  ReadConfigurationFile(rc, *file);
  rc.config.Path = search.found;
}

}  // namespace vexo
