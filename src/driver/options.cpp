// The long options.  The one-letter switches have no prefix character and
// every existing file named on the line is a file of the set, so each word
// is first classed here: the value of the option before it, a file, "--",
// or an option word.  Only the option words go through getopt_long, which
// splits "--name=value", takes a required value from the next word and
// tells a missing value; its own messages are off, and since it also takes
// unique abbreviations, each name it matched is compared with the word as
// given.
#include "driver/options.h"

#include <getopt.h>
#include <sys/stat.h>

#include "platform/encoding.h"
#include "platform/files.h"

namespace vexo {
namespace {

// clang-format off
const std::vector<OptionRow> kOptionTable = {
    {"help", 'h', OptionValue::None, "", "show this text and end",
     [](LongOptions& o, const std::string&) { o.help = true; }},
    {"version", 0, OptionValue::None, "", "show the version, copyright and licence, and end",
     [](LongOptions& o, const std::string&) { o.version = true; }},
    {"show-config", 0, OptionValue::None, "", "show the path of the VEXO.CFG a run would read, and end",
     [](LongOptions& o, const std::string&) { o.showConfig = true; }},
    {"config", 0, OptionValue::Required, "FILE", "read FILE as the configuration (before $VEXO_CONFIG)",
     [](LongOptions& o, const std::string& v) { o.configPath = v; }},
    {"dialect", 0, OptionValue::Required, "NAME", "use the configuration's dialect sections NAME and their kind",
     [](LongOptions& o, const std::string& v) { o.dialect = v; }},
    {"calls", 0, OptionValue::Optional, "NAME", "the call graph from NAME, or from the main programs and every routine nobody calls",
     [](LongOptions& o, const std::string& v) { o.view = ViewMode::Calls; o.viewName = v; }},
    {"callers", 0, OptionValue::Required, "NAME", "who calls NAME, up to the roots",
     [](LongOptions& o, const std::string& v) { o.view = ViewMode::Callers; o.viewName = v; }},
    {"unused", 0, OptionValue::Optional, "NAME",
     "what is not reached from NAME (or from the main programs), and files nobody names",
     [](LongOptions& o, const std::string& v) { o.view = ViewMode::Unused; o.viewName = v; }},
    {"uses", 0, OptionValue::Required, "NAME",
     "every line that uses the variable or field NAME (also ALIAS->NAME, M->NAME)",
     [](LongOptions& o, const std::string& v) { o.view = ViewMode::Uses; o.viewName = v; }},
    {"symbols", 0, OptionValue::None, "", "every variable and field: what it is, where declared, assigned and read",
     [](LongOptions& o, const std::string&) { o.view = ViewMode::Symbols; o.viewName.clear(); }},
    {"json", 0, OptionValue::None, "", "the whole application as one JSON document",
     [](LongOptions& o, const std::string&) { o.view = ViewMode::Json; }},
    {"sql", 0, OptionValue::Optional, "TARGET",
     "the databases and their indexes as an SQL schema for postgresql (the default) or sqlite",
     [](LongOptions& o, const std::string& v) { o.view = ViewMode::Sql; o.sqlTarget = v.empty() ? "postgresql" : v; }},
    {"csv", 0, OptionValue::Required, "DIR", "each table's rows as a CSV file written into DIR",
     [](LongOptions& o, const std::string& v) { o.view = ViewMode::Csv; o.csvDirectory = v; }},
    {"rows", 0, OptionValue::None, "", "--sql: each table's rows too, after its CREATE TABLE",
     [](LongOptions& o, const std::string&) { o.rows = true; }},
    {"deleted", 0, OptionValue::Required, "HOW", "--rows, --csv: skip deleted records (the default) or keep them",
     [](LongOptions& o, const std::string& v) { o.deleted = LowerAscii(v); }},
    {"keep-blanks", 0, OptionValue::None, "", "--rows, --csv: texts keep their trailing blanks",
     [](LongOptions& o, const std::string&) { o.keepBlanks = true; }},
    {"html", 0, OptionValue::Required, "DIR", "the application as a site of linked HTML pages written into DIR",
     [](LongOptions& o, const std::string& v) { o.view = ViewMode::Html; o.htmlDirectory = v; }},
    {"tags", 0, OptionValue::Optional, "FILE",
     "write a ctags file for Vim (default: tags in the filespec's directory)",
     [](LongOptions& o, const std::string& v) { o.view = ViewMode::Tags; o.tagsFile = v; }},
    {"etags", 0, OptionValue::Optional, "FILE",
     "write an Emacs TAGS file (default: TAGS in the filespec's directory)",
     [](LongOptions& o, const std::string& v) { o.view = ViewMode::Etags; o.tagsFile = v; }},
    {"lsp", 0, OptionValue::None, "", "a language server for editors on standard input and output",
     [](LongOptions& o, const std::string&) { o.view = ViewMode::Lsp; }},
    {"encoding", 0, OptionValue::Required, "NAME",
     "the code page of the application's texts in documents (default CP437)",
     [](LongOptions& o, const std::string& v) { o.encoding = v; }},
    {"format", 0, OptionValue::Required, "FORM", "the form of --calls, --callers and --unused: text or dot",
     [](LongOptions& o, const std::string& v) { o.format = v; }},
    {"builtins", 0, OptionValue::None, "", "with --format=dot, draw the calls of the dialect's built-in functions too; with --html, name them in the call graph",
     [](LongOptions& o, const std::string&) { o.builtins = true; }},
    {"recursive", 0, OptionValue::None, "", "the filespec's directory (or the directory given) with its subdirectories, for every run",
     [](LongOptions& o, const std::string&) { o.recursive = true; }},
    {"diff", 0, OptionValue::None, "", "with R: write nothing, show the reformat's changes as a unified diff",
     [](LongOptions& o, const std::string&) { o.diff = true; }},
    {"check", 0, OptionValue::None, "", "with R: write nothing, list the programs it would change (status 1)",
     [](LongOptions& o, const std::string&) { o.check = true; }},
    {"utf8", 0, OptionValue::None, "",
     "the text reports and views in UTF-8 (users' text from --encoding, VEXO's own characters from CP437)",
     [](LongOptions& o, const std::string&) { o.utf8 = true; }},
    {"quiet", 0, OptionValue::None, "", "no \"Files processed\" line, progress or note of the dialect found (errors are still told)",
     [](LongOptions& o, const std::string&) { o.quiet = true; }},
    {"include", 0, OptionValue::Required, "DIR",
     "names the programs write are looked up in DIR too (each --include adds one, in order)",
     [](LongOptions& o, const std::string& v) { o.includeDirs.push_back(v); }},
    {"brief", 0, OptionValue::None, "", "tree chart: chart the calls of each program only once",
     [](LongOptions& o, const std::string&) { o.brief = true; }},
};
// clang-format on

constexpr int kFirstLongCode = 256;

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

/// "--name" of "--name=value".
std::string OptionName(const std::string& word) { return word.substr(0, word.find('=')); }

const OptionRow* FindRow(const std::string& word) {
  if (word.size() == 2 && word[0] == '-' && word[1] != '-') {
    for (const OptionRow& row : kOptionTable) {
      if (row.shortName == word[1]) return &row;
    }
    return nullptr;
  }
  if (word.rfind("--", 0) != 0) return nullptr;
  std::string name = OptionName(word).substr(2);
  for (const OptionRow& row : kOptionTable) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

std::string Unknown(const std::string& word) { return "unknown option '" + OptionName(word) + "'"; }

/// Parses the option words with getopt_long.
std::optional<std::string> ParseOptionWords(const std::vector<std::string>& optionWords, LongOptions& opt,
                                            bool& formatGiven) {
  std::vector<option> longopts;
  for (size_t i = 0; i < kOptionTable.size(); ++i) {
    const OptionRow& row = kOptionTable[i];
    int hasArg = row.value == OptionValue::None       ? no_argument
                 : row.value == OptionValue::Required ? required_argument
                                                      : optional_argument;
    longopts.push_back(option{row.name, hasArg, nullptr, kFirstLongCode + static_cast<int>(i)});
  }
  longopts.push_back(option{nullptr, 0, nullptr, 0});
  std::string shortOpts = "+:";  // stop at a non-option; ':' tells a missing value
  for (const OptionRow& row : kOptionTable) {
    if (row.shortName) shortOpts += row.shortName;
  }

  std::vector<std::string> storage{"vexo"};
  storage.insert(storage.end(), optionWords.begin(), optionWords.end());
  std::vector<char*> argv;
  argv.reserve(storage.size() + 1);
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(storage.size());

  opterr = 0;
  optind = 0;  // a fresh scan (a process may hold several runs)
  for (;;) {
    int at = optind == 0 ? 1 : optind;
    int index = -1;
    int c = getopt_long(argc, argv.data(), shortOpts.c_str(), longopts.data(), &index);
    if (c == -1) {
      if (optind < argc) return Unknown(storage[static_cast<size_t>(optind)]);
      break;
    }
    const std::string& word = storage[static_cast<size_t>(at)];
    const OptionRow* row = FindRow(word);
    if (c == '?') {
      if (row && row->value == OptionValue::None && word.find('=') != std::string::npos) {
        return "option '" + OptionName(word) + "' takes no value";
      }
      return Unknown(word);
    }
    if (c == ':') {
      if (!row) return Unknown(word);
      return "option '--" + std::string(row->name) + "' needs a value";
    }
    // getopt_long takes "--ver" for "--version": only exact names are
    // options here.
    if (!row || (c >= kFirstLongCode && row != &kOptionTable[static_cast<size_t>(c - kFirstLongCode)])) {
      return Unknown(word);
    }
    std::string value = optarg ? optarg : "";
    if (row->value == OptionValue::Required && value.empty()) {
      return "option '--" + std::string(row->name) + "' needs a value";
    }
    // A value that names one of a fixed set of choices is taken in any
    // letter case.
    const std::string given = value;
    if (std::string(row->name) == "format" || std::string(row->name) == "sql") value = LowerAscii(value);
    if (std::string(row->name) == "format" && value != "text" && value != "dot") {
      return "bad value '" + given + "' for option '--format' (text or dot)";
    }
    if (std::string(row->name) == "deleted") value = LowerAscii(value);
    if (std::string(row->name) == "deleted" && value != "keep" && value != "skip") {
      return "bad value '" + given + "' for option '--deleted' (keep or skip)";
    }
    if (std::string(row->name) == "sql" && !value.empty() && value != "sqlite" && value != "postgresql") {
      return "bad value '" + given + "' for option '--sql' (sqlite or postgresql)";
    }
    std::string why;
    if (std::string(row->name) == "encoding" && !CodePage::Named(value, &why)) {
      std::string message = "bad value '" + value + "' for option '--encoding': ";
      message += why;
      message += " (a one-byte code page iconv knows, such as CP437 or CP850, or UTF-8)";
      return message;
    }
    if (std::string(row->name) == "format") formatGiven = true;
    row->apply(opt, value);
  }
  return std::nullopt;
}

}  // namespace

const std::vector<OptionRow>& OptionTable() { return kOptionTable; }

std::optional<std::string> TakeLongOptions(const std::vector<std::string>& args, LongOptions& opt,
                                           std::vector<std::string>& words) {
  std::vector<std::string> optionWords;
  bool optionsEnded = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && word == "-" && !Exists(word)) {
      return Unknown(word);  // a lone "-" is no option, and no file either
    } else if (optionsEnded || word.size() < 2 || word[0] != '-' || Exists(word)) {
      words.push_back(word);  // after "--", a filespec, a file of the set or a switch
    } else {
      const OptionRow* row = FindRow(word);
      if (!row && word[1] != '-') return Unknown(word);  // "-x", "-hx": no such short option
      optionWords.push_back(word);
      // A required value may be the next word, whatever it looks like.
      if (row && row->value == OptionValue::Required && word.find('=') == std::string::npos && word[1] == '-' &&
          i + 1 < args.size()) {
        optionWords.push_back(args[++i]);
      }
    }
  }
  bool formatGiven = false;
  if (auto problem = ParseOptionWords(optionWords, opt, formatGiven)) return problem;
  // A modifier without its mode (the mode that was given last).
  const bool callView = opt.view == ViewMode::Calls || opt.view == ViewMode::Callers || opt.view == ViewMode::Unused;
  if (formatGiven && !callView)
    return std::string("option '--format' is taken with --calls, --callers and --unused only");
  if (opt.builtins && opt.format != "dot" && opt.view != ViewMode::Html)
    return std::string("option '--builtins' is taken with --format=dot and --html only");
  // The modifiers of the rows, without theirs.
  if (opt.rows && opt.view != ViewMode::Sql) return "option '--rows' is taken with --sql only";
  if (!opt.rows && opt.view != ViewMode::Csv && (!opt.deleted.empty() || opt.keepBlanks)) {
    return std::string("option '") + (opt.keepBlanks ? "--keep-blanks" : "--deleted") +
           "' is taken with --sql --rows and --csv only";
  }
  return std::nullopt;
}

std::string HelpText() {
  std::string text =
      "Usage: vexo FILESPEC [SWITCH...] [OPTION...]\n"
      "Documents and analyses xBase (dBASE, FoxBASE, Clipper) applications.\n"
      "\n"
      "FILESPEC is a file name or a DOS wildcard (* and ?); quote it, as in\n"
      "  vexo \"*.PRG\" X\n"
      "\n"
      "Switches (one letter, either case, no prefix):\n"
      "  (none)    standard documentation of every file matching FILESPEC\n"
      "  T         tree chart of the calls of one main program\n"
      "  L         listing of program files with line numbers, indents and recasing\n"
      "  R         reformat program files in place (old text kept as NAME.BAK)\n"
      "  X         cross-reference of variables with line numbers\n"
      "  S=text    search every file of the set, binary ones too, for text (~ stands\n"
      "            for a blank); only program lines are searched: '*' comments,\n"
      "            NOTE and '@' lines, the inside of TEXT blocks and the text\n"
      "            after && are passed over\n"
      "  P[N][width[/length]]  printed page layout, report to the print spooler\n"
      "  F=file    append the report to file\n"
      "\n"
      "Options (anywhere on the line; \"--\" ends them):\n";
  for (const OptionRow& row : kOptionTable) {
    std::string left = "  ";
    left += row.shortName ? std::string("-") + row.shortName + ", " : std::string("    ");
    left += std::string("--") + row.name;
    if (row.value == OptionValue::Required) left += std::string("=") + row.valueName;
    if (row.value == OptionValue::Optional) left += std::string("[=") + row.valueName + "]";
    if (left.size() < 26) {
      left.resize(26, ' ');
    } else {
      left += "\n" + std::string(26, ' ');
    }
    text += left + row.help + "\n";
  }
  text +=
      "\n"
      "VEXO.CFG is the file of --config, else of $VEXO_CONFIG, else the first found\n"
      "in the current directory, beside the program, or in ../share/vexo/ beside it.\n"
      "Exit status: 0 done, 1 out of memory, 2 error, 130 interrupted, 141 (SIGPIPE)\n"
      "the reader of the report went away.  See vexo(1).\n";
  return text;
}

std::string VersionText() {
  return "vexo " VEXO_VERSION
         "\n"
         "Copyright (C) 2027 The VEXO developers\n"
         "License MIT: <https://opensource.org/licenses/MIT>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace vexo
