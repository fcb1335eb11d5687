// The fuzz targets: one per reader of outside input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "config/config.h"
#include "datafiles/datafiles.h"
#include "driver/html_run.h"
#include "formats/memo.h"
#include "fuzz_support.h"
#include "lsp/protocol.h"
#include "lsp/server.h"
#include "model/dialect_signs.h"
#include "model/link_scripts.h"
#include "model/tables.h"
#include "platform/console.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "programs/listing.h"
#include "programs/programs.h"
#include "run/run_context.h"
#include "screen/screen.h"
#include "tree/tree.h"
#include "views/callgraph.h"
#include "views/html.h"
#include "views/json.h"
#include "views/sql.h"
#include "views/symbols.h"
#include "views/tags.h"
#include "xref/xref.h"

namespace vexo {

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// Picks the target by comparing names one after another and runs it to the end. Findings are not
// returned: a broken promise stops the process through abort or a trap, and the result only tells
// whether the name was known. An oversized input returns true before the name is looked at.
bool RunFuzzTarget(std::string_view target, const uint8_t* data, size_t size) {
#define TARGET_IS(name) (target == name)
  // Bounds the work for one input: 65536 bytes are still run, 65537 are skipped.
  if (size > 65536) return true;
  // The lowest bit of the first byte gives each input a second setting, which several targets use
  // for something other than the printer. A first byte of 'A' (65) gives true and 'B' (66) gives
  // false; the byte stays part of the input.
  bool printer = size > 0 && (data[0] & 1);
  if (TARGET_IS("database")) {
    FuzzOneFile(data, size, "F.DBF", ListDatabase, printer);
  } else if (TARGET_IS("ndx")) {
    FuzzOneFile(
        data, size, "F.NDX", [](RunContext& rc) { ListIndexFile(rc, IndexKind::Dbase); }, printer);
  } else if (TARGET_IS("idx")) {
    FuzzOneFile(
        data, size, "F.IDX", [](RunContext& rc) { ListIndexFile(rc, IndexKind::FoxBase); }, printer);
  } else if (TARGET_IS("ntx")) {
    FuzzOneFile(
        data, size, "F.NTX", [](RunContext& rc) { ListIndexFile(rc, IndexKind::Clipper); }, printer);
  } else if (TARGET_IS("mdx")) {
    FuzzOneFile(data, size, "F.MDX", ListMultipleIndex, printer);
  } else if (TARGET_IS("memory")) {
    FuzzOneFile(data, size, "F.MEM", ListMemoryFile, printer);
  } else if (TARGET_IS("reportform")) {
    FuzzOneFile(
        data, size, "F.FRM",
        [](RunContext& rc) {
          // The answer is ignored on purpose of coverage: bytes that fail the test still reach the
          // lister. The test reads from the same input, so the Rewind must follow before the
          // listing starts.
          IsReportForm(rc);
          rc.input->Rewind();
          ListReportForm(rc);
        },
        printer);
  } else if (TARGET_IS("labelform")) {
    FuzzOneFile(
        data, size, "F.LBL",
        [](RunContext& rc) {
          // Works like the report form above: test, rewind, then list whatever the test said.
          IsLabelForm(rc);
          rc.input->Rewind();
          ListLabelForm(rc);
        },
        printer);
  } else if (TARGET_IS("view")) {
    FuzzOneFile(data, size, "F.VUE", ListViewFile, printer);
  } else if (TARGET_IS("program")) {
    FuzzOneFile(data, size, "F.PRG", DocumentProgram, printer);
  } else if (TARGET_IS("listing")) {
    FuzzOneFile(
        data, size, "F.PRG",
        [](RunContext& rc) {
          rc.mode = RunMode::Listing;
          ListOrReformat(rc);
        },
        printer);
  } else if (TARGET_IS("reformat")) {
    FuzzOneFile(
        data, size, "F.PRG",
        [](RunContext& rc) {
          rc.mode = RunMode::Reformat;
          ListOrReformat(rc);
          ReplaceWithReformatted(rc);
        },
        printer);
  } else if (TARGET_IS("preview")) {
    // --diff over the input, and the in-memory reformat held against the
    // text R writes for the same bytes.
    FuzzOneFile(
        data, size, "F.PRG",
        [](RunContext& rc) {
          rc.mode = RunMode::Reformat;
          rc.opt.diff = true;
          PreviewReformat(rc);
          // The open quote and the pending continuation live in the context and would carry over
          // from the preview. Without this reset, a program that ends inside a string could make
          // the next pass start inside one.
          rc.OpenQuote = 0;
          rc.ContinuationPending = false;
          // Must be read before the real reformat below replaces the file, since both ways have to
          // start from the same bytes.
          std::string before = ReadWhole(rc.entry->DiskPath());
          std::string inMemory = ReformattedText(rc, before);
          rc.OpenQuote = 0;
          rc.ContinuationPending = false;
          // The diff option is still set from the preview and has to be off for the pass that
          // writes the file.
          rc.opt.diff = false;
          ListOrReformat(rc);
          ReplaceWithReformatted(rc);
          FinishReformats(rc);
          // The disk now holds what the writing path produced. A difference from the in-memory
          // text aborts, which the fuzzer records as a crash.
          if (ReadWhole(rc.entry->DiskPath()) != inMemory) std::abort();
        },
        printer);
  } else if (TARGET_IS("tags")) {
    // A program's CLASS and METHOD lines, and the line texts of Emacs.
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<Tag> tags = ClassTags(text, "F.PRG");
    for (Tag& t : tags) t.lineText = TagLineText(text, t.line, t.name, t.offset);
    uint64_t offset = 0;
    (void)TagLineText(text, 3, "X", offset);
    (void)CtagsFile(tags, "1");
    (void)EtagsFile(tags);
  } else if (TARGET_IS("xref")) {
    FuzzOneFile(
        data, size, "F.PRG",
        [](RunContext& rc) {
          rc.mode = RunMode::CrossReference;
          XrefFile(rc);
        },
        printer);
  } else if (TARGET_IS("screen")) {
    FuzzOneFile(data, size, "F.FMT", MapScreenFormat, printer);
  } else if (TARGET_IS("search")) {
    // The phrase is fixed and the fuzzed bytes are the program searched. Capturing it by reference
    // works because FuzzOneFile calls the body before it returns.
    std::string text = "use customer";
    FuzzOneFile(
        data, size, "F.PRG",
        [&](RunContext& rc) {
          rc.mode = RunMode::Search;
          SearchFile(rc, text);
        },
        printer);
  } else if (TARGET_IS("tree")) {
    // The input holds up to four program files separated by NUL bytes:
    // MAIN.PRG first, then A.PRG, B.PRG, C.PRG, which the others may call.
    static const char* names[] = {"MAIN.PRG", "A.PRG", "B.PRG", "C.PRG"};
    std::string bytes = size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
    size_t start = 0;
    // All four files are written on each input, empty ones too, so no program from an earlier
    // input is left in the scratch directory. For the three bytes a, NUL, b, MAIN.PRG gets "a",
    // A.PRG gets "b", and the other two are empty. Text after a fourth NUL is dropped.
    for (int i = 0; i < 4; ++i) {
      size_t end = bytes.find('\0', start);
      std::string part =
          start <= bytes.size() ? bytes.substr(start, end == std::string::npos ? std::string::npos : end - start) : "";
      if (FILE* f = std::fopen((FuzzDir() + names[i]).c_str(), "wb")) {
        std::fwrite(part.data(), 1, part.size(), f);
        std::fclose(f);
      }
      // One past the size marks that nothing is left, and the test above then avoids substr, which
      // throws for such a start. A start equal to the size is valid and means the input ended with
      // a NUL.
      start = end == std::string::npos ? bytes.size() + 1 : end + 1;
    }
    // The empty X.TXT only serves to get a configured context; the tree run reads the programs by
    // path from the scratch directory.
    FuzzOneFile(
        nullptr, 0, "X.TXT",
        [](RunContext& rc) {
          rc.mode = RunMode::TreeChart;
          TreeChartRun(rc, FuzzDir() + "MAIN.PRG");
        },
        printer);
  } else if (TARGET_IS("model")) {
    // One program file into the model, in either kind of dialect, then the
    // views over it.
    std::string text = size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
    Configuration cfg;
    // Here the bit from the first byte chooses the kind of dialect, not the printer.
    cfg.CompilerDialect = printer;
    cfg.BuiltinFunctions = {"ACHOICE", "LEN"};
    Model model;
    // Set before the text is added, because the names are collected during that reading; the
    // checks and the uses view below need them.
    model.withNames = true;
    auto in = InputFile::FromBytes(text, InputFile::Mode::Text);
    AddProgramText(model, cfg, ModelFile{"F.PRG", "F.PRG"}, *in);
    // The same text read as an included file, for its #define names.
    std::vector<std::string> includes;
    auto included = InputFile::FromBytes(text, InputFile::Mode::Text);
    AddIncludedText(model, *included, includes);
    ResolveCalls(model, cfg);
    DialectSignsOfText(text);
    // Every name's place is on or after its statement's line, and ends
    // where it begins or after.
    for (const Reference& r : model.references) {
      // Column 0 means that no place was recorded, so such references are exempt from the check.
      if (r.column != 0 && (r.nameLine < r.line || r.endColumn < r.column)) std::abort();
    }
    for (size_t i = 0; i < model.names.size(); ++i) {
      if (model.names[i].column != 0 && model.names[i].EndColumn() < model.names[i].column) std::abort();
    }
    DataModel noTables;
    BindNames(model, noTables);
    SymbolsView(model, noTables);
    // Both this view and the callers view need an element to start from, so they are skipped when
    // the model has no names or no definitions.
    if (!model.names.empty()) UsesView(model, noTables, model.names.front().name);
    CallsView(model, Roots(model));
    if (!model.definitions.empty()) CallersView(model, 0);
    UnusedView(model, {}, {"F.DBF"}, [](const std::string&, const std::string&) { return false; });
    CallGraphDot(model, nullptr, nullptr);
    // The file names the program writes, read as DOS reads them.
    for (const Reference& r : model.references) {
      DosName name = ReadDosName(r.target);
      // A relative name such as X.PRG is folded as /app/X.PRG, while an absolute one is placed
      // directly under the root. The next call then asks for the path as seen from /app/sub.
      FoldPath((name.absolute ? "/" : "/app/") + name.Joined());
      RelativeTo("/app/" + name.Joined(), "/app/sub");
    }
  } else if (TARGET_IS("modelparts")) {
    // Two program files (the input cut at its first NUL) read into a model
    // one after the other, and read alone as parts put together: the two
    // models are one, which rebuilding a program from its part rests on.
    std::string text = size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
    const size_t cut = text.find('\0');
    // For "ab", NUL, "cd" the texts are "ab" and "cd"; later NULs stay in the second text. Without
    // a NUL, the first text is the whole input and the second file is read as empty.
    const std::string texts[2] = {text.substr(0, cut), cut == std::string::npos ? std::string() : text.substr(cut + 1)};
    Configuration cfg;
    cfg.CompilerDialect = printer;
    cfg.BuiltinFunctions = {"ACHOICE", "LEN"};
    Model whole, joined;
    whole.withNames = joined.withNames = true;
    for (int i = 0; i < 2; ++i) {
      const ModelFile file{i ? "B.PRG" : "A.PRG", i ? "B.PRG" : "A.PRG"};
      auto in = InputFile::FromBytes(texts[i], InputFile::Mode::Text);
      // The whole model consumes this input, so the same text is opened again for the part.
      AddProgramText(whole, cfg, file, *in);
      in = InputFile::FromBytes(texts[i], InputFile::Mode::Text);
      Model part = ReadProgramPart(cfg, file, *in, true);
      if (i == 0) {
        AddProgramPart(joined, part);
      } else {
        // A part numbers its names by its own table. The second one must have them moved into the
        // joined table first, and the uses returned here go along with it, or its numbers would
        // point at other names. The first part enters an empty model and needs no move.
        const std::vector<NameUse> uses = MoveNamesInto(part, joined.nameTable);
        AddProgramPart(joined, part, &uses);
      }
    }
    DataModel noTables;
    // Calls and names are resolved only after both files are in, and by the same steps for both
    // models, so a difference can come only from how the files were added.
    for (Model* m : {&whole, &joined}) {
      ResolveCalls(*m, cfg);
      BindNames(*m, noTables);
    }
    if (ModelText(whole, noTables) != ModelText(joined, noTables)) __builtin_trap();
  } else if (TARGET_IS("linkscript")) {
    // One script read as each kind, its executables tied to a model of two
    // programs, then the --unused view over them.
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Configuration cfg;
    Model model;
    for (const char* name : {"MAIN.PRG", "MENU.PRG"}) {
      // Both programs hold the same line, so MAIN calls MENU and MENU calls itself.
      auto in = InputFile::FromBytes("DO MENU\n", InputFile::Mode::Text);
      AddProgramText(model, cfg, ModelFile{name, name}, *in);
    }
    ResolveCalls(model, cfg);
    // The text is the same each time and only the script's name changes how it is read. The
    // executables of all four readings gather in one model.
    for (const char* script : {"APP.LNK", "APP.RMK", "APP.CLP", "APP.HBP"}) {
      AddExecutables(model, script, ReadLinkScript(script, text));
    }
    MainPrograms(model);
    UnusedView(model, {}, {}, [](const std::string&, const std::string&) { return false; });
  } else if (TARGET_IS("config")) {
    std::string text = size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
    // The sections only the model's runs read, then the whole reading.
    Configuration sections;
    // Configuration sections can name a dialect, so the dialect is set before they are read.
    sections.DialectName = "CLIPPER";
    auto modelIn = InputFile::FromBytes(text, InputFile::Mode::Text);
    ReadModelSectionsFile(sections, *modelIn);
    // FuzzOneFile has already loaded its own configuration, so the fuzzed text is read as a second
    // one on top of it, in whole or in part depending on the first byte.
    FuzzOneFile(nullptr, 0, "X.TXT", [&](RunContext& rc) {
      auto in = InputFile::FromBytes(text, InputFile::Mode::Text);
      rc.WholeConfiguration = printer;
      ReadConfigurationFile(rc, *in);
    });
  } else if (TARGET_IS("sql")) {
    // The bytes as a database and as a Clipper index (its key and FOR
    // condition), then the schema for both targets; and the bytes as a key.
    auto table = InputFile::FromBytes(std::string(reinterpret_cast<const char*>(data), size));
    DataModel dataModel;
    AddTable(dataModel, "F.DBF", "F.DBF", ReadDatabaseRecord(*table));
    AddIndex(dataModel, "F.NTX", "F.NTX", ReadIndexRecord(*table, IndexKind::Clipper));
    AddIndex(dataModel, "G.IDX", "G.IDX", ReadIndexRecord(*table, IndexKind::FoxBase));
    AddMultipleIndex(dataModel, "F.MDX", "F.MDX", ReadMdxRecord(*table));
    // Runs after the table and all indexes are in, since it matches the one with the other.
    AssignIndexTables(dataModel);
    // The result is dereferenced unchecked, which relies on both names being known code pages.
    CodePage page = *CodePage::Named(printer ? "CP850" : "CP437");
    SqlSchema(dataModel, SqlTarget::PostgreSql, page, "0");
    SqlSchema(dataModel, SqlTarget::Sqlite, page, "0");
    // Only the key is cut, to 300 bytes; the table and the indexes were read from the full input.
    std::string key(reinterpret_cast<const char*>(data), std::min<size_t>(size, 300));
    if (!dataModel.tables.front().record.fields.empty()) {
      TranslateKey(key, dataModel.tables.front(), SqlTarget::PostgreSql, page, printer);
    }
  } else if (TARGET_IS("rows")) {
    // The bytes as a table with its rows for both targets (the same bytes as
    // its memo file, a DBT or an FPT), and as a text in every place.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    auto table = InputFile::FromBytes(bytes);
    DataModel dataModel;
    AddTable(dataModel, "F.DBF", "F.DBF", ReadDatabaseRecord(*table));
    CodePage page = *CodePage::Named("CP437");
    SqlRows rows;
    rows.keepDeleted = printer;
    rows.keepBlanks = printer;
    // Each call opens a new input over the same bytes, so the second SQL target starts from the
    // beginning again.
    rows.openTable = [&bytes](const TableFile&) { return InputFile::FromBytes(bytes); };
    // The name and the memo format are handed back through the reference parameters. The name
    // stays F.FPT even when the flag asks for the other format.
    rows.openMemo = [&bytes, printer](const TableFile&, std::string& name, bool& fox) {
      name = "F.FPT";
      fox = printer;
      return InputFile::FromBytes(bytes);
    };
    for (SqlTarget target : {SqlTarget::PostgreSql, SqlTarget::Sqlite}) {
      WriteSqlScript(dataModel, target, page, "0", &rows, [](std::string_view) {});
    }
    for (SqlPlace place :
         {SqlPlace::Comment, SqlPlace::Identifier, SqlPlace::Literal, SqlPlace::SqliteLiteral, SqlPlace::CopyField}) {
      SqlSafe(place, bytes);
    }
  } else if (TARGET_IS("memo")) {
    // The bytes as a DBT and as an FPT, read at the blocks their first bytes
    // name, and at every block of the file.
    auto in = InputFile::FromBytes(std::string(reinterpret_cast<const char*>(data), size));
    for (bool fox : {false, true}) {
      MemoFile memo(*in, fox);
      // Takes at most 16 block numbers from the first 64 bytes and ignores an incomplete last
      // group: 10 bytes give two numbers. The lowest byte comes first, so 02 01 00 00 is block
      // 258. The casts keep the shift by 24 out of signed arithmetic.
      for (size_t i = 0; i + 4 <= std::min<size_t>(size, 64); i += 4) {
        uint32_t block = static_cast<uint32_t>(data[i]) | static_cast<uint32_t>(data[i + 1]) << 8 |
                         static_cast<uint32_t>(data[i + 2]) << 16 | static_cast<uint32_t>(data[i + 3]) << 24;
        memo.Read(block);
      }
      // Goes on past the last block to cover reads beyond the end. With 1000 bytes and blocks of
      // 512, it reads blocks 0, 1 and 2, and block 2 would start at 1024. The division needs a
      // block size other than zero.
      for (uint64_t block = 0; block <= size / memo.BlockSize() + 1; ++block) memo.Read(block);
    }
  } else if (TARGET_IS("json")) {
    // The bytes read as every kind of record, all in one document.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    auto in = InputFile::FromBytes(bytes);
    auto text = InputFile::FromBytes(bytes, InputFile::Mode::Text);
    CodePage page = *CodePage::Named(printer ? "CP850" : "CP437");
    Application app;
    app.codePage = page;
    app.encoding = "CP437";
    // The returned pointer is used only before the next add, because a growing list may move its
    // elements.
    auto add = [&](const std::string& path, const std::string& kind, FileRecord record) {
      ApplicationFile& f = app.files.emplace_back();
      f.facts = FileFacts{path, path, kind, "", size, ""};
      f.readable = true;
      f.record = std::move(record);
      return &f;
    };
    // Puts raw bytes into the path and the group, so the writer must cope with control characters
    // and invalid text there. This entry has no record and is not marked readable.
    ApplicationFile& odd = app.files.emplace_back();
    odd.facts = FileFacts{bytes.substr(0, 12), "F", "undocumented", bytes.substr(0, 30), size, ""};
    add("F.DBF", "database", ReadDatabaseRecord(*in));
    // An index with no table name; the second field is the reason, here taken from the input.
    add("F.NTX", "clipper_index", ReadIndexRecord(*in, IndexKind::Clipper))->tables = {
        IndexTable{"", bytes.substr(0, 5)}};
    add("F.MDX", "dbase4_index", ReadMdxRecord(*in));
    add("F.MEM", "memory", ReadMemoryRecord(*in));
    add("F.FRM", "reportform", ReadReportFormRecord(*in));
    add("F.LBL", "labelform", ReadLabelFormRecord(*in));
    add("F.VUE", "vue_file", ReadViewRecord(*in));
    add("F.FMT", "format", ReadScreenRecord(*text));
    Configuration cfg;
    auto program = InputFile::FromBytes(bytes, InputFile::Mode::Text);
    AddProgramText(app.model, cfg, ModelFile{"F.PRG", "F.PRG"}, *program);
    ResolveCalls(app.model, cfg);
    BindNames(app.model, app.data);
    // The program entry refers to the model's file 0, so it is added only when the model has a
    // file.
    if (!app.model.files.empty()) {
      ApplicationFile* prg = add("F.PRG", "program", {});
      prg->modelFile = 0;
      prg->heading = {bytes.substr(0, 40)};
    }
    size_t written = 0;
    WriteJsonDocument(app, JsonRunFacts{"0", bytes.substr(0, 20), "CFG", bytes.substr(0, 8), "CP437"},
                      [&written](std::string_view piece) { written += piece.size(); });
  } else if (TARGET_IS("lsp")) {
    // The bytes as the server's input stream, after an initialize: each
    // message answered from a model of one program (the editor's text of
    // it when one was opened).
    FuzzOneFile(nullptr, 0, "X.TXT", [&](RunContext& rc) {
      auto build = [&rc](const FolderRequest& request) {
        FolderModel built;
        Application app;
        app.encoding = "CP437";
        app.codePage = CodePage::Named(app.encoding);
        app.model.withNames = true;
        std::string path = request.folder + "/F.PRG";
        std::string text = "PROCEDURE P\nPARAMETERS x\nUSE T INDEX I\n? x + F(1)\nRETURN\nFUNCTION F(y)\nRETURN y\n";
        // Text the editor holds for this path replaces the built-in program, so fuzzed messages
        // can change what the model is built from.
        if (request.overlay) {
          if (auto held = request.overlay->find(path); held != request.overlay->end()) text = held->second;
        }
        auto in = InputFile::FromBytes(text, InputFile::Mode::Text);
        AddProgramText(app.model, rc.config, ModelFile{path, "F.PRG"}, *in);
        ResolveCalls(app.model, rc.config);
        BindNames(app.model, app.data);
        built.app = std::move(app);
        return built;
      };
      LanguageServer server([](const std::string&) {}, build);
      server.Receive(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"rootUri":"file:///fuzz"}})");
      size_t at = 0;
      MessageReader reader(
          [&](char* to, size_t n) {
            // Hands out the input piece by piece and returns 0 once it is used up. If 4096 bytes
            // are asked for each time, an input of 5000 gives 4096, then 904, then 0.
            size_t take = std::min(n, size - at);
            std::copy_n(data + at, take, reinterpret_cast<uint8_t*>(to));
            at += take;
            return take;
          },
          4096);
      std::string body, problem;
      for (;;) {
        MessageReader::Status status = reader.Next(body, problem);
        // Ends at the end of the input or once the server has exited. Any other status that is not
        // a message skips Receive, but pending work is still processed before the next read.
        if (status == MessageReader::Status::End || server.Exited()) break;
        if (status == MessageReader::Status::Message) server.Receive(body);
        server.Process();
      }
    });
  } else if (TARGET_IS("html")) {
    // The bytes as a program, a database and a screen format of one site,
    // every page made in memory.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    FuzzOneFile(nullptr, 0, "X.TXT", [&](RunContext& rc) {
      Application app;
      app.encoding = printer ? "CP850" : "CP437";
      app.codePage = CodePage::Named(app.encoding);
      app.model.withNames = true;
      auto program = InputFile::FromBytes(bytes, InputFile::Mode::Text);
      AddProgramText(app.model, rc.config, ModelFile{"F.PRG", bytes.substr(0, 12)}, *program);
      ResolveCalls(app.model, rc.config);
      auto in = InputFile::FromBytes(bytes);
      AddTable(app.data, "F.DBF", "F.DBF", ReadDatabaseRecord(*in));
      BindNames(app.model, app.data);
      ApplicationFile prg;
      prg.diskPath = "F.PRG";
      prg.facts = FileFacts{bytes.substr(0, 12), bytes.substr(0, 12), "program", "", size, ""};
      prg.readable = true;
      prg.modelFile = app.model.files.empty() ? -1 : 0;
      prg.heading = {bytes.substr(0, 40)};
      // The copy keeps the fuzzed path and heading. Its model file must be reset to -1, or the
      // database would still count as a program; the screen format copied from it inherits that.
      ApplicationFile dbf = prg;
      dbf.diskPath = "F.DBF";
      dbf.facts.kind = "database";
      dbf.facts.name = "F.DBF";
      dbf.modelFile = -1;
      dbf.record = app.data.tables.front().record;
      ApplicationFile fmt = dbf;
      fmt.facts.kind = "format";
      fmt.facts.name = "F.FMT";
      auto text = InputFile::FromBytes(bytes, InputFile::Mode::Text);
      fmt.record = ReadScreenRecord(*text);
      app.files = {prg, dbf, fmt};
      HtmlSite site(app, SiteSettingsOf(rc));
      WholePageSink pages([](const std::string&, std::string&&) {});
      // The callback ignores which file is asked for and supplies the same bytes from a new input,
      // while the sink above drops the finished pages.
      site.Write(
          pages,
          [&](const ApplicationFile&, const std::function<void(std::string_view, bool)>& each,
              std::string& reformatted) {
            ProgramText(rc, InputFile::FromBytes(bytes, InputFile::Mode::Text), each, reformatted);
          },
          nullptr);
    });
  } else {
    return false;
  }
  return true;
#undef TARGET_IS
}

}  // namespace vexo
