#include "views/site_search.h"

#include <algorithm>
#include <nlohmann/json.hpp>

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

std::string JsonText(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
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
  shard_ += JsonText(text);
  shard_ += ',';
  const uint32_t file = static_cast<uint32_t>(files_.size() - 1);
  for (const std::string& word : WordsOf(text)) {
    auto at = words_.find(word);
    if (at == words_.end()) at = words_.emplace(word, Postings{}).first;
    Postings& p = at->second;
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
  for (const auto& [word, p] : words_) out.append(word).append(" ").append(p.code).append("\\n");
  return out + "\"};\n";
}

}  // namespace vexo
