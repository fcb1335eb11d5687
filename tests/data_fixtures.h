// Builders of small binary data files for the tests: databases and the four
// kinds of index file, laid out as their readers expect them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vexo {

std::string Le16(unsigned v);
std::string Le32(uint32_t v);
/// Writes `bytes` into `file` at `offset`, growing it with NULs as needed.
void Put(std::string& file, size_t offset, const std::string& bytes);

struct FieldSpec {
  std::string name;
  char type;
  unsigned width;
  unsigned decimals = 0;
  unsigned char flags = 0;  // Visual FoxPro: 2 nullable, 4 binary
};

/// A database header: the head (version, date 89-03-07, `records`), one
/// descriptor per field and the terminator; no records.
std::string DatabaseFile(const std::vector<FieldSpec>& fields, uint32_t records = 0, unsigned char version = 0x03);

/// A table with its records (each its deletion flag and its fields' bytes)
/// and the end-of-file byte; a Visual FoxPro version (0x30) adds the
/// header's 263-byte back link.  `driver` is the language-driver byte.
std::string TableWithRows(const std::vector<FieldSpec>& fields, const std::vector<std::string>& records,
                          unsigned char version = 0x03, unsigned char driver = 0);

/// Memo files: a dBASE III .DBT whose memos start at block 1 (each ended by
/// two 0x1A), a dBASE IV .DBT and an .FPT of the given block sizes (the FPT
/// memos of type 1, text, unless `types` says otherwise).
std::string Dbt3File(const std::vector<std::string>& memos);
std::string Dbt4File(const std::vector<std::string>& memos, unsigned blockSize);
std::string FptFile(const std::vector<std::string>& memos, unsigned blockSize, const std::vector<uint32_t>& types = {});
/// The block number each memo of those builders starts at.
std::vector<uint32_t> MemoBlocks(const std::vector<std::string>& memos, unsigned blockSize, unsigned headLength,
                                 unsigned firstBlock);

/// Single-key index files of each kind with their key, FOR condition and
/// flags where the kind keeps them.
std::string NdxFile(const std::string& key, bool unique = false);
std::string NtxFile(const std::string& key, const std::string& forCondition = "", bool unique = false,
                    bool descending = false);
std::string IdxFile(const std::string& key, const std::string& forCondition = "", bool unique = false,
                    bool descending = false);

struct MdxTagSpec {
  std::string name;
  std::string key;
  char type = 'C';
  bool unique = false;
  bool descending = false;
};
/// A multiple index file of `database` with one header page per tag.
std::string MdxFile(const std::string& database, const std::vector<MdxTagSpec>& tags);

}  // namespace vexo
