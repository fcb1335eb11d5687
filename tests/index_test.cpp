/*
 * Checks the printed reports for single and multiple index files against exact text, with input
 * files built byte by byte in memory. KeyFile and Mdx put each field at the offset where the
 * listers look for it; ListIndex and ListMdx hand the bytes to a TestRun, call the lister and
 * return the report. The line count in run.w drives the page breaks, so many tests set or check it
 * next to the text. One test writes real files and goes through RunInDir instead, to cover the
 * order of the entries.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>

#include "datafiles/datafiles.h"
#include "report/page.h"
#include "test_support.h"

namespace vexo {
namespace {

const std::string kRule(80, '-');

/// Writes `bytes` into `file` at `offset`, growing it with NULs as needed.
void Put(std::string& file, size_t offset, const std::string& bytes) {
  // Growing comes first because std::string::replace throws when the offset lies past the end.
  if (file.size() < offset + bytes.size()) file.resize(offset + bytes.size(), '\0');
  // As many bytes are replaced as are put in, so whatever follows keeps its offset.
  file.replace(offset, bytes.size(), bytes);
}

/// A file of `size` bytes with a NUL-terminated key at `offset`.
std::string KeyFile(size_t offset, const std::string& key, size_t size = 512) {
  std::string f(size, '\0');
  // With the default size a key of 299 characters at 24 ends at 323, well inside the 512 bytes, so
  // it is the NUL that stops it and not the file end.
  Put(f, offset, key + std::string(1, '\0'));
  return f;
}

// The 7 letters of INDEXES and 54 spaces put "Last Modified" at column 61, counted from 0, where
// the date of each entry begins.
std::string IndexesTitle() {
  return "\n" + std::string(kTitleText) + "\n" + kRule + "\nINDEXES" + std::string(54, ' ') + "Last Modified\n" +
         kRule + "\n\n";
}

// Returns all that the run has reported so far, not just the new entry. A second call on the same
// run has to cut off the earlier text before comparing.
std::string ListIndex(TestRun& run, const std::string& name, IndexKind kind, const std::string& bytes) {
  run.SetInput(name, bytes);
  ListIndexFile(run.rc, run.w, kind);
  return run.Report();
}

TEST(ListIndexFile, EntryOfEachKind) {
  struct Case {
    IndexKind kind;
    const char* name;
    size_t offset;
    const char* want;
  } cases[] = {
      {IndexKind::Dbase, "CUSTNAME.NDX", 24,
       "dBASE INDEX: CUSTNAME.NDX                                    03-07-89 09:05a\n"
       "Index key..: UPPER(CUSTNAME)\n\n"},
      {IndexKind::FoxBase, "ITEMS.IDX", 16,
       "FOXBASE INDEX: ITEMS.IDX                                     03-07-89 09:05a\n"
       "Index key....: UPPER(CUSTNAME)\n\n"},
      {IndexKind::Clipper, "CUSTNO.NTX", 22,
       "CLIPPER INDEX: CUSTNO.NTX                                    03-07-89 09:05a\n"
       "Index key....: UPPER(CUSTNAME)\n\n"},
  };
  for (const Case& c : cases) {
    TestRun run;
    // An entry takes three lines, two of text and a blank one, so a count of 8 must end at 11.
    run.w.SetLines(8);
    // The key stands at the kind's own offset; the other offsets hold other bytes.
    std::string bytes(512, 'x');
    // The terminator is needed here: the filler is 'x', so without it the key would run on into
    // the filler.
    Put(bytes, c.offset, std::string("UPPER(CUSTNAME)") + '\0');
    EXPECT_EQ(ListIndex(run, c.name, c.kind, bytes), c.want) << c.name;
    EXPECT_EQ(run.w.Lines(), 11);
    EXPECT_EQ(std::string(c.want).find("03-07-89"), 61u);
  }
}

// An empty key still gives a full entry. A name whose first byte is 0x80 or above gives none at
// all.
TEST(ListIndexFile, EmptyKeyAndHighFirstByte) {
  TestRun run;
  EXPECT_EQ(ListIndex(run, "EMPTY.NDX", IndexKind::Dbase, KeyFile(24, "")),
            "dBASE INDEX: EMPTY.NDX                                       03-07-89 09:05a\n"
            "Index key..: \n\n");

  TestRun high;
  high.w.SetLines(8);
  // The literal is split after \x80 because a hex escape swallows every hex digit behind it, and B
  // and C are hex digits.
  EXPECT_EQ(ListIndex(high,
                      "\x80"
                      "BC.NDX",
                      IndexKind::Dbase, KeyFile(24, "NAME")),
            "");
  // A skipped file must not use up lines either, or later page breaks would shift.
  EXPECT_EQ(high.w.Lines(), 8);
  EXPECT_EQ(ListIndex(high, "\xE9T\xC9.NTX", IndexKind::Clipper, KeyFile(22, "NAME")), "");
  // A high byte after the first one does not matter.
  EXPECT_NE(ListIndex(high, "A\xE9.IDX", IndexKind::FoxBase, KeyFile(16, "NAME")), "");
}

// The key ends at the first of three things: a NUL, the end of the file, or 299 characters. The
// 400 K's are cut to 299, while 299 Q's pass whole.
TEST(ListIndexFile, KeyStopsAtTheFileEndAndTheBuffer) {
  struct Case {
    std::string bytes;
    std::string key;
  } cases[] = {
      {"", ""},                                                                // empty file
      {std::string(20, '\0'), ""},                                             // ends before the key
      {std::string(24, '\0') + "CUSTNO", "CUSTNO"},                            // no NUL before the end
      {std::string(24, '\0') + std::string(400, 'K'), std::string(299, 'K')},  // 300 with the NUL
      {KeyFile(24, std::string(299, 'Q')), std::string(299, 'Q')},
  };
  for (const Case& c : cases) {
    TestRun run;
    std::string report = ListIndex(run, "CUT.NDX", IndexKind::Dbase, c.bytes);
    size_t at = report.find("Index key..: ");
    // This has to be fatal: substr with npos would throw.
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(report.substr(at), "Index key..: " + c.key + "\n\n") << c.bytes.size();
  }
}

TEST(ListIndexFile, FullPageRepeatsTheTitle) {
  TestRun run;
  run.rc.settings.ToPrinter = true;
  run.w.page.PageLength = 14;
  PrintIndexesTitle(run.rc, run.w);  // 8 lines; two entries fill the page
  std::string entry1 = ListIndex(run, "A.NDX", IndexKind::Dbase, KeyFile(24, "A"));
  EXPECT_EQ(run.w.Lines(), 11);
  // The first entry takes the count from 8 to 11, which is short of 14. The second brings it to
  // 14, and the form feed and new title follow at once, without waiting for a third entry.
  std::string all = ListIndex(run, "B.NDX", IndexKind::Dbase, KeyFile(24, "B"));
  EXPECT_EQ(all.substr(entry1.size()),
            "dBASE INDEX: B.NDX                                           03-07-89 09:05a\n"
            "Index key..: B\n\n\f\n" +
                IndexesTitle());
  // The count starts again from the title's 8 lines instead of going on from 14.
  EXPECT_EQ(run.w.Lines(), 8);
}

void SetModified(const std::string& path) { SetTestDate(path); }

TEST(IndexRun, ThreeIndexFilesUnderOneTitle) {
  TempDir dir;
  dir.Write("CUSTNAME.NDX", KeyFile(24, "UPPER(CUSTNAME)"));
  dir.Write("CUSTNO.NTX", KeyFile(22, "CUSTNO"));
  dir.Write("items.idx", KeyFile(16, "ITEMNO"));
  for (const char* name : {"CUSTNAME.NDX", "CUSTNO.NTX", "items.idx"}) SetModified(dir / name);
  TempDir programDir;
  // The configuration sits in a directory of its own, so *.* matches the three index files and
  // nothing else.
  programDir.Write("VEXO.CFG", kMinimalConfig);
  RunResult r = RunInDir(dir.path(), {"*.*"}, programDir.path());
  EXPECT_EQ(r.status, 0);
  // The entries follow the extensions, IDX, NDX, NTX, and not the order in which the files were
  // written. The name items.idx is printed in capitals.
  EXPECT_EQ(r.report, IndexesTitle() +
                          "FOXBASE INDEX: ITEMS.IDX                                     03-07-89 09:05a\n"
                          "Index key....: ITEMNO\n\n"
                          "dBASE INDEX: CUSTNAME.NDX                                    03-07-89 09:05a\n"
                          "Index key..: UPPER(CUSTNAME)\n\n"
                          "CLIPPER INDEX: CUSTNO.NTX                                    03-07-89 09:05a\n"
                          "Index key....: CUSTNO\n\n"
                          "\n\n\n\n");
}

// ---- multiple index files ---------------------------------------------------

struct Tag {
  std::string name;
  // Counted in units of 512 bytes. It is stored in two bytes, so it must not exceed 0xFFFF.
  unsigned page;
  // 2 is printed as "Tag" and 1 as "Index"; the tests expect blanks for 0 and 3.
  unsigned char source;
  // C, D and N are printed as Char, Date and Num. The match is by exact case: 'c' gives blanks, as
  // 'F' does.
  char type;
  std::string key;
};

/// A multiple index file: the head with the database name and tag count, the
/// tag table at 544 and each tag's key at its header page + 24.
std::string Mdx(const std::string& database, unsigned count, const std::vector<Tag>& tags) {
  std::string f(544, '\0');
  Put(f, 0, "\x02");
  Put(f, 4, database);
  // The count is independent of tags.size(), so a test can claim more tags than the file holds.
  f[28] = static_cast<char>(count);
  for (size_t i = 0; i < tags.size(); ++i) {
    const Tag& t = tags[i];
    std::string entry(32, '\0');
    // Low byte first: page 0x8000 is stored as 00 80.
    entry[0] = static_cast<char>(t.page & 0xFF);
    entry[1] = static_cast<char>(t.page >> 8);
    // The entry stays 32 bytes long. A name may have up to 15 characters; a longer one would reach
    // byte 19, which the source overwrites next.
    entry.replace(4, t.name.size(), t.name);
    entry[19] = static_cast<char>(t.source);
    entry[20] = t.type;
    Put(f, 544 + 32 * i, entry);
  }
  for (const Tag& t : tags) {
    // Keys are written after the table, so a tag with a key needs a page beyond it: page 2 puts
    // the key at 1048. An empty key writes nothing and may leave the file ending before that tag's
    // page.
    if (!t.key.empty()) Put(f, t.page * 512 + 24, t.key + std::string(1, '\0'));
  }
  return f;
}

std::string MdxTitle(const std::string& name) {
  std::string label = "MDX: " + name;
  // Padding to a fixed 29 columns keeps the date in place whatever the length of the name.
  label.resize(29, ' ');
  return "\n" + std::string(kTitleText) + "\n" + kRule + "\n" + label + std::string(16, ' ') +
         "   Last modified: 03-07-89 09:05a\n" + kRule + "\n\n";
}

std::string ListMdx(TestRun& run, const std::string& bytes) {
  run.SetInput("INVOICE.MDX", bytes);
  ListMultipleIndex(run.rc, run.w);
  return run.Report();
}

TEST(ListMultipleIndex, NoTags) {
  TestRun run;
  EXPECT_EQ(ListMdx(run, Mdx("INVOICE", 0, {})), MdxTitle("INVOICE.MDX") + "Database Name: INVOICE\n\n");
  // Seven lines of title, the name line and a blank one.
  EXPECT_EQ(run.w.Lines(), 9);
}

TEST(ListMultipleIndex, TagsOfEveryTypeAndSource) {
  TestRun run;
  // LOWER has no key, and its page 14 would put one at 7192. The file ends soon after the key of
  // page 12 at 6168, so the key is read from past the end and comes out empty.
  std::string bytes = Mdx("INVOICE", 6,
                          {{"INVNO", 4, 2, 'C', "INVNO"},
                           {"INVDATE", 6, 2, 'D', "INVDATE"},
                           {"AMOUNT", 8, 1, 'N', "AMOUNT"},
                           {"CUSTDATE", 10, 0, 'C', "STR(CUSTNO,6)+DTOS(INVDATE)"},
                           {"ODD", 12, 3, 'F', "RATE"},
                           {"LOWER", 14, 2, 'c', ""}});
  std::string want = MdxTitle("INVOICE.MDX") + "Database Name: INVOICE\n\n" +
                     " 1. Tag name : INVNO                  Index type: Char    Index source: Tag\n"
                     "    Index key: INVNO\n\n"
                     " 2. Tag name : INVDATE                Index type: Date    Index source: Tag\n"
                     "    Index key: INVDATE\n\n"
                     " 3. Tag name : AMOUNT                 Index type: Num     Index source: Index\n"
                     "    Index key: AMOUNT\n\n"
                     " 4. Tag name : CUSTDATE               Index type: Char    Index source:   \n"
                     "    Index key: STR(CUSTNO,6)+DTOS(INVDATE)\n\n"
                     " 5. Tag name : ODD                    Index type:         Index source:   \n"
                     "    Index key: RATE\n\n"
                     " 6. Tag name : LOWER                  Index type:         Index source: Tag\n"
                     "    Index key: \n\n";
  EXPECT_EQ(ListMdx(run, bytes), want);
  // 9 lines before the tags and 3 for each of the six: 9 + 18 = 27.
  EXPECT_EQ(run.w.Lines(), 27);
}

TEST(ListMultipleIndex, NamesAndKeysStopAtTheirBuffers) {
  TestRun run;
  // Both names are cut to 13 characters and the key to 79. The database name loses N, O and P; the
  // tag name keeps the X patched in below as its 13th character and drops the Y.
  std::string bytes = Mdx("ABCDEFGHIJKLMNOP", 1, {{"TAGNAMEELEVE", 2, 2, 'C', std::string(100, 'K')}});
  bytes[544 + 4 + 12] = 'X';  // no NUL in the name before the buffer ends
  bytes[544 + 4 + 13] = 'Y';
  std::string want = MdxTitle("INVOICE.MDX") + "Database Name: ABCDEFGHIJKLM\n\n" +
                     " 1. Tag name : TAGNAMEELEVEX          Index type: Char    Index source: Tag\n"
                     "    Index key: " +
                     std::string(79, 'K') + "\n\n";
  EXPECT_EQ(ListMdx(run, bytes), want);
}

TEST(ListMultipleIndex, TruncatedFiles) {
  struct Case {
    std::string bytes;
    std::string body;  // after the title
  } cases[] = {
      {"", "Database Name: \n\n"},
      {std::string("\x02\x59\x03\x07"
                   "INV",
                   7),
       "Database Name: INV\n\n"},
      // A count of 2 with the tag table cut off: no tags.
      {Mdx("INV", 2, {}).substr(0, 550), "Database Name: INV\n\n"},
  };
  for (const Case& c : cases) {
    TestRun run;
    EXPECT_EQ(ListMdx(run, c.bytes), MdxTitle("INVOICE.MDX") + c.body) << c.bytes.size();
  }

  // A count of 255 is trusted as far as the file holds whole tag entries:
  // two here, the third cut short.  The second tag's header page lies
  // beyond the end of the file: its key is empty.
  TestRun run;
  std::string bytes = Mdx("INV", 255, {{"FIRST", 0, 2, 'C', ""}, {"SECOND", 0x8000, 1, 'N', ""}});
  // HD fills bytes 24 and 25. Byte 26 is still NUL, so the key ends before the count at 28.
  Put(bytes, 24, std::string("HD"));  // page 0 is the file head: its bytes at 24
  // The two whole entries end at 608. These 20 bytes are less than the 32 of a third entry, so the
  // listing stops at two despite the count.
  bytes += std::string(20, '\0');
  std::string want = MdxTitle("INVOICE.MDX") + "Database Name: INV\n\n" +
                     " 1. Tag name : FIRST                  Index type: Char    Index source: Tag\n"
                     "    Index key: HD\n\n"
                     " 2. Tag name : SECOND                 Index type: Num     Index source: Index\n"
                     "    Index key: \n\n";
  EXPECT_EQ(ListMdx(run, bytes), want);
}

TEST(ListMultipleIndex, FullPageRepeatsTheTitleWithoutTheName) {
  // 7 title lines and the name line: the first tag fills a page of 12.
  TestRun run;
  run.rc.settings.ToPrinter = true;
  run.w.page.PageLength = 12;
  // The repeated title leaves the count at 7, not 9, because the name line is not printed again.
  // Tag B then makes 10 and tag C 13, which passes 12, so the second page holds two tags where the
  // first held one.
  std::string bytes = Mdx("INV", 3, {{"A", 4, 2, 'C', "A"}, {"B", 6, 2, 'C', "B"}, {"C", 8, 2, 'C', "C"}});
  std::string tagA =
      " 1. Tag name : A                      Index type: Char    Index source: Tag\n    Index key: A\n\n";
  std::string tagB =
      " 2. Tag name : B                      Index type: Char    Index source: Tag\n    Index key: B\n\n";
  std::string tagC =
      " 3. Tag name : C                      Index type: Char    Index source: Tag\n    Index key: C\n\n";
  std::string title = MdxTitle("INVOICE.MDX");
  // The last tag fills its page too, so the report ends with a title that has no tag under it.
  EXPECT_EQ(ListMdx(run, bytes),
            title + "Database Name: INV\n\n" + tagA + "\f\n" + title + tagB + tagC + "\f\n" + title);
}

}  // namespace
}  // namespace vexo
