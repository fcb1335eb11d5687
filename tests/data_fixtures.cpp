#include "data_fixtures.h"

namespace vexo {

std::string Le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

void Put(std::string& file, size_t offset, const std::string& bytes) {
  if (file.size() < offset + bytes.size()) file.resize(offset + bytes.size(), '\0');
  file.replace(offset, bytes.size(), bytes);
}

std::string DatabaseFile(const std::vector<FieldSpec>& fields, uint32_t records, unsigned char version) {
  unsigned recordLength = 1;
  for (const FieldSpec& f : fields) recordLength += f.width;
  std::string t = std::string(1, static_cast<char>(version)) + "\x59\x03\x07" + Le32(records) +
                  Le16(32 + 32 * static_cast<unsigned>(fields.size()) + 1) + Le16(recordLength) + std::string(20, '\0');
  for (const FieldSpec& f : fields) {
    std::string d = f.name.substr(0, 11);
    d.resize(11, '\0');
    d += f.type;
    d += std::string(4, '\0');
    // A character field wider than 255 keeps its high byte in the decimals.
    d += static_cast<char>(f.width & 0xFF);
    d += static_cast<char>(f.type == 'C' ? f.width >> 8 : f.decimals);
    d += static_cast<char>(f.flags);
    d += std::string(13, '\0');
    t += d;
  }
  return t + "\r";
}

std::string TableWithRows(const std::vector<FieldSpec>& fields, const std::vector<std::string>& records,
                          unsigned char version, unsigned char driver) {
  std::string t = DatabaseFile(fields, static_cast<uint32_t>(records.size()), version);
  t[29] = static_cast<char>(driver);
  if (version >= 0x30 && version <= 0x32) {
    t += std::string(263, '\0');
    Put(t, 8, Le16(static_cast<unsigned>(t.size())));
  }
  for (const std::string& r : records) t += r;
  return t + "\x1A";
}

std::vector<uint32_t> MemoBlocks(const std::vector<std::string>& memos, unsigned blockSize, unsigned headLength,
                                 unsigned firstBlock) {
  std::vector<uint32_t> blocks;
  uint32_t at = firstBlock;
  for (const std::string& m : memos) {
    blocks.push_back(at);
    at += static_cast<uint32_t>((headLength + m.size() + blockSize - 1) / blockSize);
  }
  return blocks;
}

namespace {

std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 8) & 0xFF),
          static_cast<char>(v & 0xFF)};
}

}  // namespace

std::string Dbt3File(const std::vector<std::string>& memos) {
  std::string f(512, '\0');
  std::vector<std::string> ended;
  for (const std::string& m : memos) ended.push_back(m + "\x1A\x1A");
  std::vector<uint32_t> blocks = MemoBlocks(ended, 512, 0, 1);
  for (size_t i = 0; i < memos.size(); ++i) Put(f, blocks[i] * 512u, ended[i]);
  if (f.size() % 512 != 0) f.resize(f.size() + 512 - f.size() % 512, '\0');
  Put(f, 0, Le32(static_cast<uint32_t>(f.size() / 512)));
  return f;
}

std::string Dbt4File(const std::vector<std::string>& memos, unsigned blockSize) {
  std::string f(blockSize, '\0');
  Put(f, 20, Le16(blockSize));
  std::vector<uint32_t> blocks = MemoBlocks(memos, blockSize, 8, 1);
  for (size_t i = 0; i < memos.size(); ++i) {
    Put(f, blocks[i] * blockSize,
        std::string("\xFF\xFF\x08\x00", 4) + Le32(static_cast<uint32_t>(memos[i].size() + 8)) + memos[i]);
  }
  Put(f, 0, Le32(static_cast<uint32_t>((f.size() + blockSize - 1) / blockSize)));
  return f;
}

std::string FptFile(const std::vector<std::string>& memos, unsigned blockSize, const std::vector<uint32_t>& types) {
  std::string f(512, '\0');
  Put(f, 6, std::string{static_cast<char>(blockSize >> 8), static_cast<char>(blockSize & 0xFF)});
  std::vector<uint32_t> blocks = MemoBlocks(memos, blockSize, 8, (512 + blockSize - 1) / blockSize);
  for (size_t i = 0; i < memos.size(); ++i) {
    uint32_t type = i < types.size() ? types[i] : 1;
    Put(f, blocks[i] * blockSize, Be32(type) + Be32(static_cast<uint32_t>(memos[i].size())) + memos[i]);
  }
  Put(f, 0, Be32(static_cast<uint32_t>((f.size() + blockSize - 1) / blockSize)));
  return f;
}

std::string NdxFile(const std::string& key, bool unique) {
  std::string f(512, '\0');
  Put(f, 12, Le16(10));
  f[23] = unique ? 1 : 0;
  Put(f, 24, key);
  return f;
}

std::string NtxFile(const std::string& key, const std::string& forCondition, bool unique, bool descending) {
  std::string f(1024, '\0');
  Put(f, 0, Le16(6));
  Put(f, 14, Le16(10));
  Put(f, 22, key);
  f[278] = unique ? 1 : 0;
  f[280] = descending ? 1 : 0;
  Put(f, 282, forCondition);
  return f;
}

std::string IdxFile(const std::string& key, const std::string& forCondition, bool unique, bool descending) {
  std::string f(512, '\0');
  Put(f, 12, Le16(10));
  // The options: 1 unique, 8 a FOR condition, 32 compact.
  f[14] = static_cast<char>((unique ? 0x01 : 0) | (forCondition.empty() ? 0 : 0x08) | 0x20);
  Put(f, 16, key);
  Put(f, 236, forCondition);
  f[502] = descending ? 1 : 0;
  return f;
}

std::string MdxFile(const std::string& database, const std::vector<MdxTagSpec>& tags) {
  std::string f(1024, '\0');
  f[0] = 2;
  Put(f, 4, database);
  f[28] = static_cast<char>(tags.size());
  for (size_t i = 0; i < tags.size(); ++i) {
    const MdxTagSpec& t = tags[i];
    unsigned page = 2 + static_cast<unsigned>(i);
    std::string entry(32, '\0');
    entry.replace(0, 2, Le16(page));
    entry.replace(4, t.name.size(), t.name);
    entry[19] = 2;
    entry[20] = t.type;
    Put(f, 544 + 32 * i, entry);
    std::string header(512, '\0');
    header[8] = static_cast<char>((t.descending ? 0x08 : 0) | (t.unique ? 0x40 : 0));
    header.replace(24, t.key.size(), t.key);
    Put(f, page * 512, header);
  }
  return f;
}

}  // namespace vexo
