#include "model/names.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>
#include <unordered_map>

#include "config/config.h"
#include "model/model.h"
#include "model/statement_tokens.h"
#include "model/tables.h"
#include "platform/files.h"
#include "source/statements.h"
#include "source/text.h"

namespace vexo {

namespace {

bool IsWord(const Token& t, std::string_view word) { return t.type == Token::Name && EqualIgnoringCase(t.text, word); }

bool IsOp(const Token& t, std::string_view op) { return t.type == Token::Op && t.text == op; }

/// What the names scan does with a statement that begins with a command
/// word.
enum class CommandAction : uint8_t {
  Declare,      // PUBLIC a, b ... (and PRIVATE ALL, DECLARE f(...))
  Parameters,   // FUNCTION / PROCEDURE name(a, b)
  InitOrExit,   // INIT / EXIT PROCEDURE name
  Release,      // RELEASE a, b
  Store,        // STORE expr TO a, b
  Replace,      // REPLACE f WITH expr
  To,           // ACCEPT, INPUT, WAIT, COUNT, SUM, AVERAGE ... TO a
  Do,           // DO name WITH ..., DO WHILE, DO CASE
  SelectAlias,  // SELECT alias
  Macros,       // SELECT n, CLOSE, CLEAR, ON, RUN, RESTORE, SAVE, COPY FILE
  Set,          // SET ...
  Index,        // INDEX ON key TO file
  FileCommand,  // REPORT / LABEL FORM, COPY TO, APPEND FROM
  For,          // FOR i = 1 TO n
  Use,          // USE name ...
  Expression,   // RETURN, CASE, IF, WHILE, ELSEIF: an expression follows
  CopyFile,     // COPY FILE a TO b, else COPY TO file
  None,         // a word the scan reads as any other command
};

/// The command words the names scan reads, from the statement table.
constexpr StatementIndex kCommands([](const StatementWord& w) { return w.names && w.after == After::Nothing; });
static_assert(kCommands.Unambiguous());

/// What the names scan does with a statement of each kind it reads.
struct CommandWord {
  CommandAction action;
  Declaration declaration = Declaration::None;
};
constexpr CommandWord ActionOf(StatementKind kind) {
  using K = StatementKind;
  using A = CommandAction;
  switch (kind) {
    case K::Public: return {A::Declare, Declaration::Public};
    case K::Private:
    case K::Declare:
    case K::Dimension: return {A::Declare, Declaration::Private};
    case K::Local: return {A::Declare, Declaration::Local};
    case K::Static: return {A::Declare, Declaration::Static};
    case K::Memvar: return {A::Declare, Declaration::Memvar};
    case K::Field: return {A::Declare, Declaration::Field};
    case K::Parameters: return {A::Declare, Declaration::Parameter};
    case K::Function:
    case K::Procedure: return {A::Parameters};
    case K::Init:
    case K::Exit: return {A::InitOrExit};
    case K::Release: return {A::Release};
    case K::Store: return {A::Store};
    case K::Replace: return {A::Replace};
    case K::Menu:  // MENU TO choice
    case K::Accept:
    case K::Input:
    case K::Wait:
    case K::Count:
    case K::Sum:
    case K::Average: return {A::To};
    case K::Do: return {A::Do};
    case K::Select: return {A::SelectAlias};
    case K::Close:
    case K::Clear:
    case K::On:
    case K::Run:
    case K::Restore:
    case K::Save: return {A::Macros};
    case K::Copy: return {A::CopyFile};
    case K::Set: return {A::Set};
    case K::Index: return {A::Index};
    case K::Report:
    case K::Label:
    case K::Append: return {A::FileCommand};
    case K::For: return {A::For};
    case K::Use: return {A::Use};
    case K::Return:
    case K::Case:
    case K::If:
    case K::While:
    case K::ElseIf: return {A::Expression};
    default: return {A::None};
  }
}

/// Every command word of the scan is read by one of its actions.
constexpr bool EveryCommandActs() {
  for (const StatementWord& w : kStatementWords) {
    if (w.names && w.after == After::Nothing && ActionOf(w.kind).action == CommandAction::None) return false;
  }
  return true;
}
static_assert(EveryCommandActs(), "a word of the names column with no action would be read as any other command");

class StatementNames {
 public:
  StatementNames(std::span<const Token> tokens, std::string_view text, const StatementPlaces& places, uint32_t line,
                 int file, int from, const Configuration& cfg, Model& model)
      : t_(tokens),
        model_(model),
        text_(text),
        places_(places),
        line_(line),
        file_(file),
        from_(from),
        cfg_(cfg),
        names_(model.nameTable),
        uses_(model.names),
        opens_(model.opens) {}

  void Run() {
    if (t_.empty()) return;
    const Token& first = t_[0];
    if (first.type == Token::Op && first.text == "@") return Say(1);
    if (first.type != Token::Name) return Expression(0, t_.size(), true);
    // An assignment: NAME = ..., NAME := ..., NAME += ..., NAME++, ALIAS->NAME := ...
    if (t_.size() > 1 && (IsOp(t_[1], "=") || IsOp(t_[1], ":=") || IsAssignOp(t_[1]) || IsOp(t_[1], "->") ||
                          IsOp(t_[1], "[") || IsOp(t_[1], "++") || IsOp(t_[1], "--"))) {
      return Expression(0, t_.size(), true);
    }
    TableWrite();
    std::string_view w = first.text;
    if (const StatementWord* command = kCommands.Find(w)) {
      if (Command(command->kind, ActionOf(command->kind))) return;
    }
    // Any other command: its words after the first as an expression.
    if (names_.IsKeyword(names_.Intern(w), cfg_)) return Expression(1, t_.size(), false);
    Expression(0, t_.size(), true);
  }

 private:
  /// The names of a statement of that command; false when the statement
  /// is not that command after all (INIT or EXIT alone).
  bool Command(StatementKind kind, const CommandWord& command) {
    const bool more = t_.size() > 1;
    switch (command.action) {
      case CommandAction::Declare:
        if (more && (IsWord(t_[1], "function") || IsWord(t_[1], "procedure"))) {
          Parameters(2);
        } else if (kind == StatementKind::Private && more && IsWord(t_[1], "all")) {
          // PRIVATE ALL LIKE ...
        } else {
          Declare(1, command.declaration);
        }
        return true;
      case CommandAction::Parameters: Parameters(1); return true;
      case CommandAction::InitOrExit:
        if (!more) return false;
        Parameters(2);
        return true;
      case CommandAction::Release: List(1, t_.size(), UseKind::Released); return true;
      case CommandAction::Store: To(1); return true;
      case CommandAction::Replace: Replace(); return true;
      case CommandAction::To: To(1); return true;
      case CommandAction::Do: Do(); return true;
      case CommandAction::SelectAlias:
        if (SelectArea()) return true;
        // SELECT of no alias: its macros.
        if (!more || t_[1].type != Token::Name) {
          Macros(1);
          return true;
        }
        SelectAlias();
        return true;
      case CommandAction::CopyFile:
        if (!(more && IsWord(t_[1], "file"))) {
          FileCommand();
          return true;
        }
        Macros(1);
        return true;
      case CommandAction::Macros:
        // RUN (expr): the command is an expression.
        if (kind == StatementKind::Run && more && IsOp(t_[1], "(")) {
          Expression(1, t_.size(), false);
          return true;
        }
        Macros(1);
        return true;
      case CommandAction::Set:
        Macros(1);
        Set();
        return true;
      case CommandAction::Index:
        // INDEX ON key TO file: the key's names.
        Expression(2, Find(1, t_.size(), "to"), false);
        return true;
      case CommandAction::FileCommand: FileCommand(); return true;
      case CommandAction::For: For(); return true;
      case CommandAction::Use: Use(); return true;
      case CommandAction::Expression: Expression(1, t_.size(), false); return true;
      case CommandAction::None: return false;
    }
    return false;
  }

  /// SELECT alias: the database that alias stands for is in use here.
  void SelectAlias() {
    TableOpen open;
    open.file = file_;
    open.line = line_;
    open.alias = UpperAscii(t_[1].text);
    open.area = CurrentArea();
    opens_.push_back(std::move(open));
  }

  /// The work areas: 'A' for the first ten (1 to 10, A to J), 0 past them.
  static char AreaOf(int number) {
    static constexpr std::string_view kAreas = "ABCDEFGHIJ";
    return number >= 1 && number <= 10 ? kAreas[static_cast<size_t>(number - 1)] : '\0';
  }

  /// The opens of this file so far, the last first (the files are read one
  /// after another, so they stand at the end).
  template <typename Visit>
  void OpensOfTheFile(Visit&& visit) const {
    for (size_t k = opens_.size(); k-- > 0 && opens_[k].file == file_;) {
      if (!visit(opens_[k])) return;
    }
  }

  /// The area of the file's last USE or SELECT: 'A' before any.
  char CurrentArea() const {
    char area = 'A';
    OpensOfTheFile([&](const TableOpen& o) {
      area = o.area;
      return false;
    });
    return area;
  }

  /// The first area none of the file's USEs has taken (SELECT 0, USE ... NEW).
  char FreeArea() const {
    bool taken[10] = {};
    OpensOfTheFile([&](const TableOpen& o) {
      if (o.area >= 'A' && o.area <= 'J' && !o.table.empty()) taken[o.area - 'A'] = true;
      return true;
    });
    for (int k = 0; k < 10; ++k) {
      if (!taken[k]) return AreaOf(k + 1);
    }
    return 0;
  }

  /// SELECT n or SELECT letter (A to J, no alias of a USE of the file): the
  /// database of that area is in use here, when the file opened one there.
  bool SelectArea() {
    if (t_.size() != 2) return false;
    char area = 0;
    const std::string_view w = t_[1].text;
    if (t_[1].type == Token::Other && !w.empty() && w.size() <= 2 &&
        std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      const int number = std::stoi(std::string(w));
      area = number == 0 ? FreeArea() : AreaOf(number);
    } else if (t_[1].type == Token::Name && w.size() == 1 && UpperChar(w[0]) >= 'A' && UpperChar(w[0]) <= 'J') {
      bool isAlias = false;
      OpensOfTheFile([&](const TableOpen& o) {
        isAlias = isAlias || EqualIgnoringCase(o.alias, w);
        return !isAlias;
      });
      if (isAlias) return false;
      area = UpperChar(w[0]);
    } else {
      return false;
    }
    TableOpen open;
    open.file = file_;
    open.line = line_;
    open.area = area;
    // The area's database, as the file's last USE there opened it.
    OpensOfTheFile([&](const TableOpen& o) {
      if (o.area != area || o.table.empty()) return true;
      open.table = o.table;
      open.alias = o.alias;
      return false;
    });
    opens_.push_back(std::move(open));
    return true;
  }

  /// REPORT FORM file [FOR cond], COPY TO file [FOR cond], APPEND FROM file:
  /// the file is the word after FORM, TO or FROM.
  void FileCommand() {
    size_t at = std::min({Find(1, t_.size(), "form"), Find(1, t_.size(), "to"), Find(1, t_.size(), "from")});
    Expression(1, at, false);
    Expression(std::min(at + 2, t_.size()), t_.size(), false);
  }

  static bool IsAssignOp(const Token& t) {
    return t.type == Token::Op && (t.text == "+=" || t.text == "-=" || t.text == "*=" || t.text == "/=");
  }

  void Add(std::string_view name, UseKind kind, std::string_view alias = {}, bool macro = false) {
    NameUse u;
    u.name = names_.Intern(name);
    if (!alias.empty()) {
      if (EqualIgnoringCase(alias, "memvar")) alias = "M";
      if (EqualIgnoringCase(alias, "_field")) alias = "FIELD";
      NameRef given = names_.Intern(alias);
      u.alias = given.id() + 1;
      u.fieldSure = given.text() == "FIELD";
      u.variableSure = given.text() == "M";
    }
    u.kind = kind;
    u.macro = macro;
    // SELF, the object a method runs for, is a word of the compiled
    // dialects as NIL is: a name only as a field.
    u.keyword = !macro && alias.empty() &&
                (names_.IsKeyword(u.name, cfg_) || (cfg_.CompilerDialect && u.name.text() == "SELF"));
    u.file = file_;
    u.line = line_;
    u.from = from_;
    PlaceUse(name, u);
    uses_.push_back(u);
  }

  /// A statement that writes a table: REPLACE, APPEND BLANK / FROM, DELETE
  /// (not of a FILE or TAG), RECALL, ZAP, PACK, INSERT, UPDATE, with the
  /// alias it names (IN alias, REPLACE alias->field, INSERT INTO name,
  /// DELETE FROM name), else of the table selected where it stands.
  void TableWrite() {
    static constexpr struct {
      std::string_view word;
      WriteKind kind;
    } kWriters[] = {{"replace", WriteKind::Replace}, {"append", WriteKind::AppendBlank},
                    {"delete", WriteKind::Delete},   {"recall", WriteKind::Recall},
                    {"zap", WriteKind::Zap},         {"pack", WriteKind::Pack},
                    {"insert", WriteKind::Insert},   {"update", WriteKind::Update}};
    const std::string_view w = t_[0].text;
    const Token* next = t_.size() > 1 ? &t_[1] : nullptr;
    for (const auto& writer : kWriters) {
      if (!(writer.word.size() <= 4 ? EqualIgnoringCase(w, writer.word) : IsAbbreviationOf(w, writer.word))) continue;
      WriteKind kind = writer.kind;
      std::string_view alias;
      if (kind == WriteKind::AppendBlank) {
        if (!next || !(IsWord(*next, "blank") || IsWord(*next, "from"))) return;
        if (IsWord(*next, "from")) kind = WriteKind::AppendFrom;
      }
      if (kind == WriteKind::Delete && next && (IsWord(*next, "file") || IsWord(*next, "tag"))) return;
      if ((kind == WriteKind::Delete && next && IsWord(*next, "from")) ||
          (kind == WriteKind::Insert && next && IsWord(*next, "into"))) {
        if (t_.size() > 2 && t_[2].type == Token::Name) alias = t_[2].text;
      }
      if (kind == WriteKind::Replace) {
        // REPLACE alias->field WITH: the first field's alias.
        for (size_t k = 1; k + 2 < t_.size() && !IsWord(t_[k], "with"); ++k) {
          if (IsOp(t_[k + 1], "->") && t_[k].type == Token::Name) {
            alias = t_[k].text;
            break;
          }
        }
      }
      const size_t in = Find(1, t_.size(), "in");
      if (in + 1 < t_.size() && t_[in + 1].type == Token::Name) alias = t_[in + 1].text;
      if (model_.writes.size() >= kMostTableWrites) return;
      vexo::TableWrite write;
      write.file = file_;
      write.line = line_;
      write.from = from_;
      write.kind = kind;
      if (!alias.empty()) {
        if (EqualIgnoringCase(alias, "field") || EqualIgnoringCase(alias, "_field")) return;
        write.alias = names_.Intern(alias).id() + 1;
      }
      model_.writes.push_back(write);
      return;
    }
  }

  /// Where the name `name` (a token's text) stands in the file.
  void PlaceUse(std::string_view name, NameUse& u) const {
    if (name.data() < text_.data() || name.data() > text_.data() + text_.size()) return;
    const size_t at = static_cast<size_t>(name.data() - text_.data());
    const StatementPlaces::Place place = places_.At(at);
    if (place.line < line_) return;
    u.column = place.column;
    u.lineDelta = static_cast<uint16_t>(std::min<uint32_t>(place.line - line_, UINT16_MAX));
    u.length = static_cast<uint16_t>(std::min<size_t>(name.size(), UINT16_MAX));
  }

  /// The end of the item that starts at `i`: the next ',' at depth 0.
  size_t ItemEnd(size_t i, size_t end) const {
    int depth = 0;
    for (; i < end; ++i) {
      const Token& t = t_[i];
      if (t.type != Token::Op) continue;
      if (t.text == "(" || t.text == "[" || t.text == "{") ++depth;
      if (t.text == ")" || t.text == "]" || t.text == "}") --depth;
      if (depth <= 0 && t.text == ",") return i;
    }
    return end;
  }

  /// The first word `word` from `i` on at depth 0, or `end`.
  size_t Find(size_t i, size_t end, std::string_view word) const {
    int depth = 0;
    for (; i < end; ++i) {
      const Token& t = t_[i];
      if (t.type == Token::Op && (t.text == "(" || t.text == "[")) ++depth;
      if (t.type == Token::Op && (t.text == ")" || t.text == "]")) --depth;
      if (depth == 0 && IsWord(t, word)) return i;
    }
    return end;
  }

  /// PUBLIC a, b[10], c := expr
  void Declare(size_t i, Declaration declaration) {
    while (i < t_.size()) {
      size_t end = ItemEnd(i, t_.size());
      if (i < end && t_[i].type == Token::Name) {
        Add(t_[i].text, UseKind::Declared);
        NameUse& u = uses_.back();
        u.declaration = declaration;
        if (declaration == Declaration::Field) {
          u.fieldSure = true;
        } else {
          u.variableSure = true;
        }
        size_t rest = i + 1;
        if (rest < end && IsOp(t_[rest], ":=")) {
          Add(t_[i].text, UseKind::Assigned);
          uses_.back().variableSure = true;
          ++rest;
        }
        // FIELD a, b IN alias; LOCAL a AS type
        size_t in = Find(rest, end, "in");
        size_t as = Find(rest, end, "as");
        Expression(rest, std::min(in, as), false);
      }
      i = end + 1;
    }
  }

  /// FUNCTION name(a, b) / PROCEDURE name / PARAMETERS a, b
  void Parameters(size_t i) {
    if (i < t_.size() && t_[i].type == Token::Name) ++i;  // the routine's name
    if (i < t_.size() && IsOp(t_[i], "(")) ++i;
    for (; i < t_.size(); ++i) {
      if (t_[i].type == Token::Name && !IsWord(t_[i], "as")) {
        Add(t_[i].text, UseKind::Declared);
        uses_.back().declaration = Declaration::Parameter;
        uses_.back().variableSure = true;
        // Skip AS type
        if (i + 2 < t_.size() && IsWord(t_[i + 1], "as")) i += 2;
      }
    }
  }

  /// Names of a list, each with `kind` (RELEASE a, b).
  void List(size_t i, size_t end, UseKind kind) {
    for (; i < end; ++i) {
      if (t_[i].type == Token::Name && !IsWord(t_[i], "all") && !IsWord(t_[i], "like") && !IsWord(t_[i], "except")) {
        Add(t_[i].text, kind);
        if (kind != UseKind::Read) uses_.back().variableSure = true;
      } else if (t_[i].type == Token::Macro) {
        Add(t_[i].text, UseKind::Read, {}, true);
      }
    }
  }

  /// ... TO a, b: the names after TO are assigned, the rest read.
  void To(size_t i) {
    size_t to = Find(i, t_.size(), "to");
    Expression(i, to, false);
    for (size_t k = to + 1; k < t_.size(); ++k) {
      if (t_[k].type != Token::Name) continue;
      // TO M->name: the alias is no name of its own.
      if (k + 2 < t_.size() && IsOp(t_[k + 1], "->") && t_[k + 2].type == Token::Name) {
        Add(t_[k + 2].text, UseKind::Assigned, t_[k].text);
        k += 2;
        continue;
      }
      Add(t_[k].text, UseKind::Assigned);
      uses_.back().variableSure = true;
    }
  }

  /// REPLACE [scope] f WITH expr [, g WITH expr] [FOR cond]
  void Replace() {
    size_t i = 1;
    while (i < t_.size()) {
      size_t end = ItemEnd(i, t_.size());
      size_t with = Find(i, end, "with");
      if (with < end) {
        // The field: the last name before WITH (scope words are keywords).
        for (size_t k = with; k-- > i;) {
          // REPLACE &f WITH: the macro's variable is read.
          if (t_[k].type == Token::Macro) {
            Add(t_[k].text, UseKind::Read, {}, true);
            break;
          }
          if (t_[k].type != Token::Name) continue;
          std::string_view alias;
          if (k >= 2 && IsOp(t_[k - 1], "->") && t_[k - 2].type == Token::Name) alias = t_[k - 2].text;
          Add(t_[k].text, UseKind::Assigned, alias);
          uses_.back().fieldSure = true;
          uses_.back().keyword = false;
          break;
        }
        Expression(with + 1, end, false);
      } else {
        Expression(i, end, false);
      }
      i = end + 1;
    }
  }

  /// DO name WITH a, @b, expr / DO WHILE cond / DO CASE
  void Do() {
    if (t_.size() > 1 && (IsWord(t_[1], "while") || IsWord(t_[1], "case"))) return Expression(2, t_.size(), false);
    size_t with = Find(1, t_.size(), "with");
    for (size_t i = with + 1; i < t_.size();) {
      size_t end = ItemEnd(i, t_.size());
      Arguments(i, end);
      i = end + 1;
    }
  }

  /// One argument: a lone name (or @name) is passed, anything else read.
  void Arguments(size_t i, size_t end) {
    if (end == i + 1 && t_[i].type == Token::Name) {
      Add(t_[i].text, UseKind::Passed);
    } else if (end == i + 2 && IsOp(t_[i], "@") && t_[i + 1].type == Token::Name) {
      Add(t_[i + 1].text, UseKind::Passed);
    } else {
      Expression(i, end, false);
    }
  }

  /// FOR i = 1 TO n [STEP s], FOR i := 1 ...
  void For() {
    if (t_.size() > 2 && t_[1].type == Token::Name && (IsOp(t_[2], "=") || IsOp(t_[2], ":="))) {
      Add(t_[1].text, UseKind::Assigned);
      uses_.back().variableSure = true;
      return Expression(3, t_.size(), false);
    }
    Expression(1, t_.size(), false);
  }

  /// The variables that macros of the statement read.
  void Macros(size_t i) {
    for (; i < t_.size(); ++i) {
      if (t_[i].type == Token::Macro) Add(t_[i].text, UseKind::Read, {}, true);
    }
  }

  /// SET FILTER TO cond and SET RELATION TO expr INTO alias name
  /// expressions; the other settings name files and values.
  void Set() {
    if (t_.size() < 2) return;
    if (IsAbbreviationOf(t_[1].text, "filter")) return Expressions(3);
    if (IsAbbreviationOf(t_[1].text, "relation")) {
      for (size_t i = 2; i < t_.size();) {
        size_t end = ItemEnd(i, t_.size());
        size_t into = Find(i, end, "into");
        Expressions(i + (IsWord(t_[i], "to") ? 1 : 0), into);
        i = end + 1;
      }
    }
  }

  /// An expression without its macros (Macros has them).
  void Expressions(size_t i, size_t end = SIZE_MAX) {
    end = std::min(end, t_.size());
    for (size_t k = i; k < end; ++k) {
      if (t_[k].type == Token::Macro) continue;
      size_t stop = k;
      while (stop < end && t_[stop].type != Token::Macro) ++stop;
      Expression(k, stop, false);
      k = stop;
    }
  }

  /// USE name [INDEX ...] [ALIAS a]
  void Use() {
    // A path may begin with its marks (..\data\cust, \cust), a name
    // with a digit (1999).
    size_t k = 1;
    while (k < t_.size() && t_[k].type == Token::Op &&
           t_[k].text.find_first_not_of(".\\/:") == std::string_view::npos) {
      ++k;
    }
    if (k >= t_.size() || IsWord(t_[k], "in")) return;
    const bool digits =
        t_[k].type == Token::Other && !t_[k].text.empty() && t_[k].text[0] >= '0' && t_[k].text[0] <= '9';
    if (t_[k].type != Token::Name && !digits) return;
    // The base name: the last name before an extension (data\cust.dbf).
    std::string_view base = t_[k].text;
    while (k + 2 < t_.size() && t_[k + 1].type == Token::Op &&
           (t_[k + 1].text == "\\" || t_[k + 1].text == "/" || t_[k + 1].text == ":") &&
           t_[k + 2].type == Token::Name) {
      k += 2;
      base = t_[k].text;
    }
    TableOpen open;
    open.file = file_;
    open.line = line_;
    open.table = UpperAscii(base);
    open.alias = open.table;
    size_t alias = Find(k + 1, t_.size(), "alias");
    if (alias + 1 < t_.size() && t_[alias + 1].type == Token::Name) open.alias = UpperAscii(t_[alias + 1].text);
    open.area = Find(k + 1, t_.size(), "new") < t_.size() ? FreeArea() : CurrentArea();
    opens_.push_back(std::move(open));
  }

  /// @ row, col SAY expr [PICTURE p] GET v [VALID cond]...
  void Say(size_t i) {
    size_t get = Find(i, t_.size(), "get");
    Expression(i, get, false);
    if (get + 1 < t_.size()) {
      size_t v = get + 1;
      std::string_view alias;
      if (v + 2 < t_.size() && t_[v].type == Token::Name && IsOp(t_[v + 1], "->")) {
        alias = t_[v].text;
        v += 2;
      }
      if (v < t_.size() && t_[v].type == Token::Name) {
        Add(t_[v].text, UseKind::Assigned, alias);
        uses_.back().keyword = false;
        Expression(v + 1, t_.size(), false);
      }
    }
  }

  /// The names of an expression (or of a whole statement, `statement`),
  /// read unless an operator assigns them.
  void Expression(size_t i, size_t end, bool statement) {
    end = std::min(end, t_.size());
    for (; i < end; ++i) {
      const Token& t = t_[i];
      if (t.type == Token::Macro) {
        Add(t.text, UseKind::Read, {}, true);
        continue;
      }
      // {|a, b| ...}: the code block's parameters, given by its caller.
      if (IsOp(t, "{") && i + 1 < end && IsOp(t_[i + 1], "|")) {
        size_t k = i + 2;
        for (; k < end && !IsOp(t_[k], "|"); ++k) {
          if (t_[k].type != Token::Name) continue;
          Add(t_[k].text, UseKind::Declared);
          uses_.back().declaration = Declaration::Parameter;
          uses_.back().variableSure = true;
        }
        i = k;
        continue;
      }
      if (t.type != Token::Name) continue;
      const Token* next = i + 1 < end ? &t_[i + 1] : nullptr;
      const Token* before = i > 0 ? &t_[i - 1] : nullptr;
      // IN alias, INTO alias: a work area, no name.
      if (before && (IsWord(*before, "in") || IsWord(*before, "into") || IsWord(*before, "alias"))) continue;
      // obj:method and a method's name after ':' are no names.
      if (before && IsOp(*before, ":")) continue;
      if (next && IsOp(*next, "(")) {
        Call(i, end);
        continue;
      }
      std::string_view alias;
      size_t at = i;
      if (next && IsOp(*next, "->") && i + 2 < end &&
          (t_[i + 2].type == Token::Name || t_[i + 2].type == Token::Macro)) {
        alias = t.text;
        at = i + 2;
        if (t_[at].type == Token::Macro) {
          Add(t_[at].text, UseKind::Read, {}, true);
          i = at;
          continue;
        }
        if (at + 1 < end && IsOp(t_[at + 1], "(")) {  // alias->(expr) / alias->func()
          i = at;
          continue;
        }
      } else if (next && IsOp(*next, "->")) {
        continue;  // alias->(expression)
      }
      const Token* after = at + 1 < end ? &t_[at + 1] : nullptr;
      const Token* prior = i > 0 ? &t_[i - 1] : nullptr;
      bool startsStatement = statement && i == 0;
      bool assigned = after && (IsOp(*after, ":=") || (startsStatement && IsOp(*after, "=")));
      bool both = (after && (IsAssignOp(*after) || IsOp(*after, "++") || IsOp(*after, "--"))) ||
                  (prior && (IsOp(*prior, "++") || IsOp(*prior, "--")));
      bool subscriptAssigned = startsStatement && after && IsOp(*after, "[") && AssignedAfterSubscript(at + 1, end);
      if (both) {
        Add(t_[at].text, UseKind::Read, alias);
        Add(t_[at].text, UseKind::Assigned, alias);
        if (alias.empty()) uses_.back().variableSure = true;
      } else if (assigned || subscriptAssigned) {
        Add(t_[at].text, UseKind::Assigned, alias);
        // An assignment with = or := makes a variable unless an alias
        // names a work area.
        if (alias.empty()) uses_.back().variableSure = true;
        uses_.back().keyword = false;
      } else {
        Add(t_[at].text, UseKind::Read, alias);
      }
      i = at;
    }
  }

  /// a[1] := x at the start of a statement: the element is assigned.
  bool AssignedAfterSubscript(size_t open, size_t end) const {
    int depth = 0;
    for (size_t k = open; k < end; ++k) {
      if (IsOp(t_[k], "[")) ++depth;
      if (IsOp(t_[k], "]") && --depth == 0) {
        return k + 1 < end && (IsOp(t_[k + 1], "=") || IsOp(t_[k + 1], ":="));
      }
    }
    return false;
  }

  /// name(args): a call; each lone name among its arguments is passed.
  void Call(size_t& i, size_t end) {
    size_t open = i + 1;
    int depth = 0;
    size_t close = open;
    for (; close < end; ++close) {
      if (IsOp(t_[close], "(")) ++depth;
      if (IsOp(t_[close], ")") && --depth == 0) break;
    }
    for (size_t a = open + 1; a < close;) {
      size_t itemEnd = std::min(ItemEnd(a, close), close);
      Arguments(a, itemEnd);
      a = itemEnd + 1;
    }
    i = close;
  }

  std::span<const Token> t_;
  Model& model_;
  std::string_view text_;
  const StatementPlaces& places_;
  uint32_t line_;
  int file_;
  int from_;
  const Configuration& cfg_;
  NameTable& names_;
  NameUses& uses_;
  std::vector<TableOpen>& opens_;
};

}  // namespace

std::string_view DeclarationName(Declaration declaration) {
  switch (declaration) {
    case Declaration::None: return {};
    case Declaration::Public: return "public";
    case Declaration::Private: return "private";
    case Declaration::Local: return "local";
    case Declaration::Static: return "static";
    case Declaration::Memvar: return "memvar";
    case Declaration::Field: return "field";
    case Declaration::Parameter: return "parameter";
  }
  return {};
}

const std::string& NameRef::text() const {
  static const std::string kEmpty;
  return name_ ? name_->text : kEmpty;
}

namespace {

/// Eight bytes with their small letters (ASCII) made capitals; bytes above
/// 127 are left alone.
inline uint64_t Capitals(uint64_t x) {
  const uint64_t low = x & 0x7f7f7f7f7f7f7f7full;
  const uint64_t fromA = low + 0x1f1f1f1f1f1f1f1full;  // bit 7 set from 'a' on
  const uint64_t pastZ = low + 0x0505050505050505ull;  // bit 7 set past 'z'
  const uint64_t small = fromA & ~pastZ & ~x & 0x8080808080808080ull;
  return x ^ (small >> 2);
}

inline uint64_t Load8(const char* p) {
  uint64_t w = 0;
  std::memcpy(&w, p, 8);
  return w;
}

inline uint64_t Load4(const char* p) {
  uint32_t w = 0;
  std::memcpy(&w, p, 4);
  return w;
}

/// The last bytes of a text of `n` bytes as one number, after the first
/// `done` (a multiple of eight): eight bytes overlapping those before when
/// the text has them, else four from each end, else one by one.
inline uint64_t Tail(const char* p, size_t n, size_t done) {
  if (n >= 8) return Load8(p + n - 8);
  if (n >= 4) return Load4(p) | (Load4(p + n - 4) << 32);
  uint64_t w = 0;
  for (size_t i = done; i < n; ++i) w |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return w;
}

}  // namespace

uint32_t NameTable::Hash(std::string_view word) {
  // Eight bytes at a time in capitals, each mixed by a multiply and a
  // shift, the length first.
  const size_t n = word.size();
  const char* p = word.data();
  uint64_t h = (n + 1) * 0x9E3779B97F4A7C15ull;
  size_t i = 0;
  for (; i + 8 < n; i += 8) {
    h = (h ^ Capitals(Load8(p + i))) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  // The last bytes, and every bit spread over the low ones the index
  // takes (names that differ only in their last letters, as P0001 and
  // P0002, would else share them).
  h = (h ^ Capitals(Tail(p, n, i))) * 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return static_cast<uint32_t>(h);
}

namespace {

/// The first eight letters of a word in capitals, all of a shorter one as
/// Tail reads them.
inline uint64_t HeadOf(const char* p, size_t n) { return Capitals(n <= 8 ? Tail(p, n, 0) : Load8(p)); }

}  // namespace

size_t NameTable::SlotOf(uint32_t hash, std::string_view word) const {
  const size_t mask = index_.size() - 1;
  const size_t n = word.size();
  const char* p = word.data();
  const uint64_t head = HeadOf(p, n);
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const Slot& held = index_[slot];
    if (held.id == 0) return slot;
    if (held.hash != hash || held.size != n || held.head != head) continue;
    if (n <= 8) return slot;
    // The rest: the entry is in capitals, the word as written.
    const char* text = spellings_.data() + held.at;
    size_t i = 8;
    while (i + 8 < n && Load8(text + i) == Capitals(Load8(p + i))) i += 8;
    if (i + 8 < n) continue;
    if (Load8(text + n - 8) == Capitals(Load8(p + n - 8))) return slot;
  }
}

NameRef NameTable::Intern(std::string_view word) {
  if (word.empty()) return {};
  const uint32_t hash = Hash(word);
  if (index_.empty()) index_.resize(1024);
  size_t slot = SlotOf(hash, word);
  if (index_[slot].id != 0) return NameRef(byId_[index_[slot].id - 1]);
  InternedName& name = names_.emplace_back();
  name.text.resize(word.size());
  for (size_t i = 0; i < word.size(); ++i) name.text[i] = UpperChar(word[i]);
  name.id = static_cast<uint32_t>(names_.size() - 1);
  byId_.push_back(&name);
  const auto at = static_cast<uint32_t>(spellings_.size());
  spellings_ += name.text;
  index_[slot] = Slot{hash, static_cast<uint32_t>(word.size()), name.id + 1, at, HeadOf(word.data(), word.size())};
  if (names_.size() * 2 > index_.size()) {
    // Half full: twice the room, every name placed again.
    std::vector<Slot> larger(index_.size() * 2);
    const size_t mask = larger.size() - 1;
    for (const Slot& held : index_) {
      if (held.id == 0) continue;
      size_t to = held.hash & mask;
      while (larger[to].id != 0) to = (to + 1) & mask;
      larger[to] = held;
    }
    index_ = std::move(larger);
  }
  return NameRef(&name);
}

NameRef NameTable::Find(std::string_view word) {
  if (word.empty() || index_.empty()) return {};
  size_t slot = SlotOf(Hash(word), word);
  return index_[slot].id == 0 ? NameRef() : NameRef(byId_[index_[slot].id - 1]);
}

bool NameTable::AskKeyword(NameRef name, const Configuration& cfg) {
  if (keywordsOf_ != &cfg) {
    // Another dialect: every answer is asked again.
    for (const InternedName& n : names_) n.keyword = -1;
    keywordsOf_ = &cfg;
  }
  const InternedName& n = *name.entry();
  if (n.keyword < 0) n.keyword = cfg.IsKeyword(LoweredWord(n.text).View()) ? 1 : 0;
  return n.keyword == 1;
}

size_t TableLists::Hash::operator()(const std::vector<int>& v) const {
  size_t h = v.size();
  for (int t : v) h = h * 1000003u ^ static_cast<size_t>(t);
  return h;
}

uint32_t TableLists::Intern(const std::vector<int>& tables) {
  if (tables.empty()) return 0;
  auto found = index_.find(tables);
  if (found != index_.end()) return found->second;
  uint32_t id = static_cast<uint32_t>(lists_.size());
  lists_.push_back(tables);
  index_.emplace(tables, id);
  return id;
}

const char* UseKindName(UseKind kind) {
  switch (kind) {
    case UseKind::Declared: return "declared";
    case UseKind::Assigned: return "assigned";
    case UseKind::Read: return "read";
    case UseKind::Passed: return "passed";
    case UseKind::Released: return "released";
  }
  return "read";
}

const char* WriteKindName(WriteKind kind) {
  switch (kind) {
    case WriteKind::Replace: return "replace";
    case WriteKind::AppendBlank: return "append blank";
    case WriteKind::AppendFrom: return "append from";
    case WriteKind::Delete: return "delete";
    case WriteKind::Recall: return "recall";
    case WriteKind::Zap: return "zap";
    case WriteKind::Pack: return "pack";
    case WriteKind::Insert: return "insert";
    case WriteKind::Update: return "update";
  }
  return "replace";
}

std::vector<const TableWrite*> Model::WritesOf(int table) const {
  std::vector<const TableWrite*> found;
  for (const TableWrite& w : writes) {
    const std::vector<int>& of = tableLists[w.tables];
    if (std::find(of.begin(), of.end(), table) != of.end()) found.push_back(&w);
  }
  return found;
}

std::string NameKeyOf(std::string_view name, int significantLength) {
  size_t n = static_cast<size_t>(std::max(1, significantLength));
  return UpperAscii(name.substr(0, std::min(name.size(), n)));
}

void ScanStatementNames(StatementTokens& tokens, const StatementPlaces& places, uint32_t line, int file, int from,
                        const Configuration& cfg, Model& model) {
  const size_t n = tokens.All();
  StatementNames(std::span<const Token>(tokens.data(), n), tokens.Text(), places, line, file, from, cfg, model).Run();
}

namespace {

/// Ties the uses of a model to fields and variables (BindNames says how):
/// the databases by base name and by field, the database of each alias,
/// and each file's opens, made once.
class NameBinder {
 public:
  NameBinder(Model& model, const DataModel& data) : model_(model), names_(model.nameTable) {
    for (size_t t = 0; t < data.tables.size(); ++t) {
      byBase_[data.tables[t].base].push_back(static_cast<int>(t));
      for (const FieldRecord& f : data.tables[t].record.fields) {
        std::vector<int>& list = byField_[UpperAscii(f.name)];
        if (list.empty() || list.back() != static_cast<int>(t)) list.push_back(static_cast<int>(t));
      }
    }
    GiveAliases();
    // Each file's opens, in line order (they were read in that order), with
    // the alias as a name of the table and the databases of the table's name.
    // A USE whose database was found on disk opens that one database.
    std::unordered_map<std::string, int> tableAt;
    for (size_t t = 0; t < data.tables.size(); ++t) tableAt.emplace(data.tables[t].path, static_cast<int>(t));
    for (const TableOpen& o : model.opens) {
      const std::vector<int>* tables = &TablesOf(o.table);
      auto used = data.usedAt.find({o.file, o.line});
      auto found = used == data.usedAt.end() ? tableAt.end() : tableAt.find(used->second);
      if (found != tableAt.end()) tables = &foundTables_.emplace_back(1, found->second);
      opensOf_[o.file].push_back(Open{o.line, names_.Find(o.alias), &o.table, tables, o.area});
    }
    fieldsOf_.assign(names_.size(), nullptr);
    fieldListOf_.assign(names_.size(), UINT32_MAX);
    aliasOf_.assign(names_.size(), nullptr);
  }

  /// Binds every use; the uses kept move to the front, in place.
  void Run() {
    constexpr size_t kMostDefineUses = size_t{1} << 20;
    model_.defineUses.clear();
    // A #define's name is neither a variable nor a field.
    std::vector<bool> defined(names_.size(), false);
    for (const std::string& d : model_.defines) {
      NameRef name = names_.Find(d);
      if (!name.empty()) defined[name.id()] = true;
    }
    size_t kept = 0;
    for (size_t i = 0; i < model_.names.size(); ++i) {
      NameUse& u = model_.names[i];
      if (!model_.defines.empty() && !u.name.empty() && defined[u.name.id()]) {
        if (model_.defineUses.size() < kMostDefineUses) model_.defineUses.push_back(u);
        continue;
      }
      const std::vector<int>& candidates = CandidatesOf(u.name);
      if (u.keyword && candidates.empty()) continue;  // a word of the dialect, no field
      OpensBefore(u);
      Bind(u, candidates);
      model_.names[kept++] = u;
    }
    model_.names.resize(kept);
    // The database of each write: the one its alias stands for, else the
    // one the program selected last before its line.
    anyFile_ = false;
    for (TableWrite& w : model_.writes) {
      NameUse at;
      at.file = w.file;
      at.line = w.line;
      OpensBefore(at);
      const std::vector<int>* of = nullptr;
      if (w.alias)
        of = AliasTables(NameRef(&names_[w.alias - 1]));
      else if (before_ > 0)
        of = (*opens_)[before_ - 1].tables;
      w.tables = of ? model_.tableLists.Intern(*of) : 0;
    }
  }

 private:
  struct Open {
    uint32_t line;
    NameRef alias;
    const std::string* table;
    const std::vector<int>* tables;
    char area;
  };

  /// The database each alias stands for: as the first USE that gives it.
  /// A SELECT of an alias opens the database a USE of any program gave
  /// that alias; else the database of that name.
  void GiveAliases() {
    std::unordered_map<std::string, std::string>& aliasTable = model_.aliasTables;
    aliasTable.clear();
    for (const TableOpen& o : model_.opens) {
      if (!o.table.empty()) aliasTable.emplace(o.alias, o.table);
    }
    for (TableOpen& o : model_.opens) {
      if (!o.table.empty() || o.alias.empty()) continue;  // a work area of no known database: none
      auto it = aliasTable.find(o.alias);
      o.table = it != aliasTable.end() ? it->second : o.alias;
    }
  }

  /// The databases of a base name.
  const std::vector<int>& TablesOf(const std::string& base) const {
    auto it = byBase_.find(base);
    return it == byBase_.end() ? none_ : it->second;
  }

  /// The databases that have a field of that name, in table order.
  const std::vector<int>& CandidatesOf(NameRef name) {
    if (name.empty()) return none_;
    const std::vector<int>*& list = fieldsOf_[name.id()];
    if (!list) {
      auto it = byField_.find(name.text());
      list = it == byField_.end() ? &none_ : &it->second;
    }
    return *list;
  }

  /// Moves the cursor over the opens of the use's program to those before
  /// its line (the uses come file by file, in line order).
  void OpensBefore(const NameUse& u) {
    if (!anyFile_ || u.file != openFile_ || u.line < openLine_) {
      auto file = opensOf_.find(u.file);
      opens_ = file == opensOf_.end() ? nullptr : &file->second;
      openFile_ = u.file;
      anyFile_ = true;
      before_ = 0;
    }
    openLine_ = u.line;
    if (opens_) {
      while (before_ < opens_->size() && (*opens_)[before_].line <= u.line) ++before_;
    }
  }

  void Bind(NameUse& u, const std::vector<int>& candidates) {
    u.tables = 0;
    const NameRef aliasName = model_.AliasOf(u);
    const std::string& alias = aliasName.text();
    if (alias == "M" || (u.variableSure && alias.empty() && !u.fieldSure)) {
      u.what = NameClass::Variable;
    } else if (!alias.empty() && alias != "FIELD") {
      BindAliased(u, aliasName, candidates);
    } else {
      BindByOpens(u, candidates);
    }
  }

  /// ALIAS->NAME: the database the program gave that alias before the
  /// line; else as any program gives it; else a database of that name.
  /// An aliased name is a field even where no database of the set has it.
  void BindAliased(NameUse& u, NameRef aliasName, const std::vector<int>& candidates) {
    const std::vector<int>* of = AliasTables(aliasName);
    tables_.clear();
    if (!candidates.empty()) AddWithField(*of, candidates);
    u.tables = model_.tableLists.Intern(tables_);
    u.what = NameClass::Field;
  }

  /// The databases an alias stands for at the use the cursor stands at.
  const std::vector<int>* AliasTables(NameRef aliasName) {
    const std::vector<int>* of = nullptr;
    for (size_t k = 0; k < before_; ++k) {
      const Open& o = (*opens_)[k];
      if (o.alias == aliasName && !o.table->empty()) of = o.tables;
    }
    // A->NAME to J->NAME: the database the program opened last in that
    // work area, when no USE gave that alias.
    const std::string& alias = aliasName.text();
    if (!of && alias.size() == 1 && alias[0] >= 'A' && alias[0] <= 'J' &&
        model_.aliasTables.find(alias) == model_.aliasTables.end()) {
      for (size_t k = 0; k < before_; ++k) {
        const Open& o = (*opens_)[k];
        if (o.area == alias[0] && !o.table->empty()) of = o.tables;
      }
    }
    if (!of) {
      const std::vector<int>*& given = aliasOf_[aliasName.id()];
      if (!given) {
        auto it = model_.aliasTables.find(aliasName.text());
        given = &TablesOf(it != model_.aliasTables.end() ? it->second : aliasName.text());
      }
      of = given;
    }
    return of;
  }

  /// A name without an alias: the database the program opened or selected
  /// last before this line, when it has the field; else the others it
  /// opened that have it; else, a field of some database of the set, the
  /// field or variable of those.
  void BindByOpens(NameUse& u, const std::vector<int>& candidates) {
    tables_.clear();
    if (!candidates.empty() && before_ > 0) {
      AddWithField(*(*opens_)[before_ - 1].tables, candidates);
      for (size_t k = 0; k < before_ && tables_.empty(); ++k) AddWithField(*(*opens_)[k].tables, candidates);
    }
    if (!tables_.empty()) {
      u.what = NameClass::Field;
      u.tables = model_.tableLists.Intern(tables_);
    } else if (!candidates.empty()) {
      u.what = u.fieldSure ? NameClass::Field : NameClass::FieldOrVariable;
      uint32_t& list = fieldListOf_[u.name.id()];
      if (list == UINT32_MAX) list = model_.tableLists.Intern(candidates);
      u.tables = list;
    } else {
      u.what = u.fieldSure ? NameClass::Field : NameClass::Variable;
    }
  }

  /// Adds to tables_ those of `of` that have the field (are among the
  /// name's candidates), each once.
  void AddWithField(const std::vector<int>& of, const std::vector<int>& candidates) {
    for (int t : of) {
      if (std::binary_search(candidates.begin(), candidates.end(), t) &&
          std::find(tables_.begin(), tables_.end(), t) == tables_.end()) {
        tables_.push_back(t);
      }
    }
  }

  Model& model_;
  NameTable& names_;
  const std::vector<int> none_;
  std::unordered_map<std::string, std::vector<int>> byBase_;
  std::deque<std::vector<int>> foundTables_;  // the one database of each USE found on disk
  std::unordered_map<std::string, std::vector<int>> byField_;
  std::unordered_map<int, std::vector<Open>> opensOf_;
  /// For each name: the databases that have a field of that name (and the
  /// same as a list of the model); for each alias: the databases it stands
  /// for when no open of the program gives it.
  std::vector<const std::vector<int>*> fieldsOf_;
  std::vector<uint32_t> fieldListOf_;
  std::vector<const std::vector<int>*> aliasOf_;
  std::vector<int> tables_;  // the databases of the use being bound
  // The opens of the program of the last use, and those before its line.
  const std::vector<Open>* opens_ = nullptr;
  int openFile_ = -1;
  bool anyFile_ = false;
  uint32_t openLine_ = 0;
  size_t before_ = 0;
};

}  // namespace

void BindNames(Model& model, const DataModel& data) { NameBinder(model, data).Run(); }

}  // namespace vexo
