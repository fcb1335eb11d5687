#include "views/site_search.h"

#include <algorithm>

#include "platform/owned_dir.h"

namespace vexo {

namespace {

bool WordByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

void AppendBase36(std::string& out, uint32_t value) {
  char digits[8];
  size_t n = 0;
  do {
    uint32_t d = value % 36;
    digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + (d - 10));
    value /= 36;
  } while (value > 0);
  while (n > 0) out += digits[--n];
}

/// `text` (UTF-8) as a JSON string: quotes, backslashes and control characters escaped.
void AppendJsonText(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  size_t plain = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + plain, i - plain);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
    plain = i + 1;
  }
  out.append(text.data() + plain, text.size() - plain);
  out += '"';
}

std::string JsonText(std::string_view text) {
  std::string out;
  AppendJsonText(out, text);
  return out;
}

}  // namespace

CodeSearch::CodeSearch(uint32_t partLines) : partLines_(partLines == 0 ? 1 : partLines) {}

std::string CodeSearch::ShardName(const std::string& page) {
  std::string stem = page;
  if (stem.size() > 5 && stem.compare(stem.size() - 5, 5, ".html") == 0) stem.resize(stem.size() - 5);
  return "code-" + stem + ".js";
}

std::vector<std::string> CodeSearch::WordsOf(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    if (!WordByte(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    std::string word;
    while (i < text.size() && WordByte(static_cast<unsigned char>(text[i]))) {
      char c = text[i++];
      word += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(std::move(word));
  }
  return words;
}

void CodeSearch::BeginFile(const std::string& path, const std::string& page) {
  files_.emplace_back(path, page);
  line_ = 0;
  shardFirst_ = 1;
  shard_.clear();
}

void CodeSearch::AddLine(std::string_view text) {
  if (files_.empty()) return;
  ++line_;
  AppendJsonText(shard_, text);
  shard_ += ',';
  const uint32_t file = static_cast<uint32_t>(files_.size() - 1);
  size_t i = 0;
  while (i < text.size()) {
    if (!WordByte(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    word_.clear();
    while (i < text.size() && WordByte(static_cast<unsigned char>(text[i]))) {
      char c = text[i++];
      word_ += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    auto at = words_.find(word_);
    if (at == words_.end()) at = words_.emplace(word_, Postings{}).first;
    Postings& p = at->second;
    if (p.any && p.file == file && p.line == line_) continue;  // once a line
    if (!p.any || p.file != file) {
      if (p.any) p.code += ';';
      AppendBase36(p.code, p.any ? file - p.file : file);
      p.code += ':';
      AppendBase36(p.code, line_);
    } else {
      p.code += ',';
      AppendBase36(p.code, line_ - p.line);
    }
    p.any = true;
    p.file = file;
    p.line = line_;
  }
}

std::pair<std::string, std::string> CodeSearch::TakeShard() {
  if (files_.empty() || (line_ < shardFirst_ && shardFirst_ > 1)) return {};
  uint32_t part = (shardFirst_ - 1) / partLines_ + 1;
  std::string name = OwnedDirectory::PartName(ShardName(files_.back().second), part);
  if (!shard_.empty()) shard_.pop_back();
  std::string script = "VEXO_LINES(" + JsonText(name) + "," + std::to_string(shardFirst_) + ",[" + shard_ + "]);\n";
  shard_.clear();
  shardFirst_ = line_ + 1;
  return {name, script};
}

std::string CodeSearch::WordScript() const {
  std::string out = "// The words of the programs' lines: see the site's script.\nvar VEXO_CODE = {parts: " +
                    std::to_string(partLines_) + ", files: [";
  for (size_t f = 0; f < files_.size(); ++f) {
    const auto& [path, page] = files_[f];
    out += (f ? ",[" : "[") + JsonText(path) + "," + JsonText(page) + "," + JsonText(ShardName(page)) + "]";
  }
  out += "],\nwords: \"";
  std::vector<const std::pair<const std::string, Postings>*> sorted;
  sorted.reserve(words_.size());
  for (const auto& entry : words_) sorted.push_back(&entry);
  std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  for (const auto* entry : sorted) out.append(entry->first).append(" ").append(entry->second.code).append("\\n");
  return out + "\"};\n";
}

}  // namespace vexo
