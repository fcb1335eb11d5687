// The dBASE view file: its work areas, relations, filters and field list.
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "formats/readers.h"
#include "platform/files.h"
#include "source/tokens.h"

namespace vexo {

namespace {

constexpr uint64_t kHeader = 4;
constexpr uint64_t kEntries = 24;
constexpr size_t kTextLimit = 255;

/// Reads the view file's entries one after the other and knows where the
/// file ends.
class EntryReader {
 public:
  explicit EntryReader(InputFile& in) : in_(in), size_(in.Size()) {}

  /// Places the reader at `offset`; false (and every later read fails) when
  /// the file ends before it.
  bool Start(uint64_t offset) {
    ended_ = offset >= size_ || !in_.Seek(offset);
    return !ended_;
  }
  /// The next signed 16-bit number; false when the file has no two bytes
  /// left for it.
  bool Number(int16_t& value) {
    if (ended_ || in_.Tell() + 2 > size_) {
      ended_ = true;
      return false;
    }
    unsigned char b[2];
    in_.Read(b, 2);
    value = static_cast<int16_t>(b[0] | (b[1] << 8));
    return true;
  }
  /// The next NUL-terminated text, read through its NUL (or the end of the
  /// file) and kept to its first 255 bytes.
  std::string Text() {
    std::string text;
    if (ended_) return text;
    for (int c; (c = in_.GetByte()) > 0;) {
      if (text.size() < kTextLimit) text += static_cast<char>(c);
    }
    return text;
  }

 private:
  InputFile& in_;
  uint64_t size_;
  bool ended_ = false;
};

/// The delimiters of a view text's words: commas and blanks.  The texts are
/// NUL-ended strings of the file, not lines: a CR or LF is a byte of a word.
constexpr DelimiterSet kWordDelims{", ", LineEnds::InToken};

/// The words of a text.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  Tokens tokens(text);
  while (std::optional<std::string_view> word = tokens.Next(kWordDelims)) words.emplace_back(*word);
  return words;
}

std::string FirstWord(std::string_view text) {
  Tokens tokens(text);
  return std::string(tokens.Next(kWordDelims).value_or(std::string_view()));
}

bool IsWord(const std::string& word, std::string_view keyword) { return EqualIgnoringCase(word, keyword); }

/// The file name without drive, directory or extension.
std::string BaseName(const std::string& path) {
  size_t start = path.find_last_of("\\/:");
  std::string name = start == std::string::npos ? path : path.substr(start + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

/// Fills a record from its area text: the database, ALIAS and its alias,
/// INDEX and the index files.
void ParseAreaText(AreaRecord& area, std::string_view text) {
  std::vector<std::string> words = Words(text);
  size_t next = 0;
  if (next < words.size()) area.database = words[next++];
  if (next < words.size() && IsWord(words[next], "ALIAS")) {
    ++next;
    if (next < words.size()) area.alias = words[next++];
  }
  if (area.alias.empty()) area.alias = BaseName(area.database);
  if (next < words.size() && IsWord(words[next], "INDEX")) {
    area.indexFiles.assign(words.begin() + static_cast<long>(next) + 1, words.end());
  }
}

/// Reads the whole file into `areas`; returns the number of the selected
/// area.  A record that cannot be made throws std::bad_alloc.
int16_t ReadAreas(InputFile& in, const AreaAllocator& allocate, std::vector<std::unique_ptr<AreaRecord>>& areas,
                  std::string* fieldList) {
  EntryReader reader(in);
  int16_t header[6] = {};
  if (reader.Start(kHeader)) {
    for (int16_t& value : header) {
      if (!reader.Number(value)) break;
    }
  }
  const int16_t areaCount = header[0];
  const int16_t formatCount = header[1];
  const int16_t relationCount = header[2];
  const int16_t passedOver = header[3];
  const int16_t filterCount = header[4];

  reader.Start(kEntries);
  // The records are held as the file announces them, as far as the file
  // holds entries for them.
  std::unordered_map<int16_t, AreaRecord*> byNumber;
  for (int i = 0; i < areaCount; ++i) {
    int16_t number;
    if (!reader.Number(number)) break;
    std::unique_ptr<AreaRecord> area = allocate();
    if (!area) throw std::bad_alloc();
    area->number = number;
    ParseAreaText(*area, reader.Text());
    byNumber.try_emplace(number, area.get());
    areas.push_back(std::move(area));
  }
  auto find = [&](int16_t number) -> AreaRecord* {
    auto it = byNumber.find(number);
    return it == byNumber.end() ? nullptr : it->second;
  };
  for (int i = 0; i < formatCount; ++i) {
    int16_t number;
    if (!reader.Number(number)) break;
    std::string word = FirstWord(reader.Text());
    if (AreaRecord* area = find(number)) area->formatFile = word;
  }
  for (int i = 0; i < relationCount; ++i) {
    int16_t from;
    int16_t into;
    if (!reader.Number(from) || !reader.Number(into)) break;
    std::string text = reader.Text();
    AreaRecord* area = find(from);
    AreaRecord* target = find(into);
    if (area && target) {
      area->related = true;
      area->relatedInto = target->alias;
      area->relation = FirstWord(text);
      area->relationText = text;
    }
  }
  // The field list (SET FIELDS TO), which the listing does not show.
  if (passedOver != 0) {
    std::string fields = reader.Text();
    if (fieldList) *fieldList = std::move(fields);
  }
  for (int i = 0; i < filterCount; ++i) {
    int16_t number;
    if (!reader.Number(number)) break;
    std::string text = reader.Text();
    if (AreaRecord* area = find(number)) {
      area->filter = FirstWord(text);
      area->filterText = text;
    }
  }
  return header[5];
}

}  // namespace

int16_t ReadViewAreas(InputFile& in, const AreaAllocator& allocate, std::vector<std::unique_ptr<AreaRecord>>& areas) {
  return ReadAreas(in, allocate, areas, nullptr);
}

ViewRecord ReadViewRecord(InputFile& in) {
  std::vector<std::unique_ptr<AreaRecord>> areas;
  ViewRecord r;
  std::string fieldList;
  r.selected = ReadAreas(
      in, [] { return std::make_unique<AreaRecord>(); }, areas, &fieldList);
  r.fields = Words(fieldList);
  for (auto& area : areas) r.areas.push_back(std::move(*area));
  return r;
}

}  // namespace vexo
