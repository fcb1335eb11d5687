// A JSON document written as it is walked: every value goes straight into
// one output buffer, handed to a sink in pieces, so that no document is
// ever held whole.  The layout is nlohmann-json's dump with an indent of
// two: one member or element a line, "[]" and "{}" when empty.  Texts are
// escaped as that dump escapes them (bytes that are no UTF-8 replaced by
// U+FFFD); users' texts go through the application's code page first.
#pragma once
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/encoding.h"

namespace vexo {

/// Users' text, in the application's code page.
struct UserText {
  std::string_view bytes;
};

/// A file name: as it is when it is valid UTF-8, else from the code page.
struct FileNameOf {
  std::string_view bytes;
};

/// The name of a member: a text of the code, found when compiled to need
/// no escaping, written as it is.
class JsonKey {
 public:
  template <size_t N>
  consteval JsonKey(const char (&name)[N])  // NOLINT(google-explicit-constructor): a literal reads as its key
      : text_(name, N - 1) {
    for (size_t i = 0; i + 1 < N; ++i) {
      const char c = name[i];
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80 || c == '"' || c == '\\') {
        throw "a member's name is plain ASCII with nothing to escape";
      }
    }
  }
  std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

class JsonWriter {
 public:
  using Sink = std::function<void(std::string_view)>;

  JsonWriter(const CodePage& page, Sink sink);
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  /// A member of the open object.  A value is a bool, a number, a text
  /// (std::string, std::string_view, a literal), UserText, FileNameOf,
  /// nullptr, or a std::optional of one of them (null when empty).
  template <class T>
  JsonWriter& Field(JsonKey key, const T& value) {
    Key(key);
    Value(value);
    return *this;
  }
  /// A member that is an object; `members` writes its members.
  template <class F>
  JsonWriter& Object(JsonKey key, F&& members) {
    Key(key);
    Object(members);
    return *this;
  }
  /// A member that is an array; `items` writes its elements.
  template <class F>
  JsonWriter& Array(JsonKey key, F&& items) {
    Key(key);
    Array(items);
    return *this;
  }
  /// A member that is an array of `list`'s values, each as Field takes it.
  template <class Values>
  JsonWriter& List(JsonKey key, const Values& list) {
    Key(key);
    Array([&] {
      for (const auto& v : list) Value(v);
    });
    return *this;
  }

  /// A member that is a short array of numbers, written on the member's
  /// own line: "key": [1, 2, 3].
  JsonWriter& Numbers(JsonKey key, std::initializer_list<uint32_t> values);

  /// An element of the open array (or the document itself).
  template <class F>
  void Object(F&& members) {
    Open('{');
    members();
    Close('}');
  }
  template <class F>
  void Array(F&& items) {
    Open('[');
    items();
    Close(']');
  }
  template <class T>
  void Value(const T& v) {
    Item();
    if constexpr (std::is_same_v<T, bool>) {
      Put(v ? std::string_view("true") : std::string_view("false"));
    } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
      Put("null");
    } else if constexpr (std::is_integral_v<T>) {
      char* at = Room(kDigits);
      auto [end, error] = std::to_chars(at, at + kDigits, v);
      (void)error;  // every integer has room
      cur_ = end;
    } else if constexpr (std::is_floating_point_v<T>) {
      Double(static_cast<double>(v));
    } else if constexpr (std::is_same_v<T, UserText>) {
      Quoted(v.bytes, HighBytes::CodePage);
    } else if constexpr (std::is_same_v<T, FileNameOf>) {
      Quoted(v.bytes, HighBytes::FileName);
    } else if constexpr (IsOptional<T>::value) {
      if (v) {
        afterKey_ = true;  // the separator is written
        Value(*v);
      } else {
        Put("null");
      }
    } else {
      static_assert(std::is_convertible_v<const T&, std::string_view>, "no JSON value of this type");
      Quoted(std::string_view(v), HighBytes::Utf8);
    }
  }

  /// The parts of a member or element, for a value whose end is known
  /// only later: Key, then Open, its members or elements, and Close.
  void Key(JsonKey key);
  void Open(char bracket);
  void Close(char bracket);

  /// Hands the rest of the document to the sink.
  void Finish();

 private:
  template <class T>
  struct IsOptional : std::false_type {};
  template <class T>
  struct IsOptional<std::optional<T>> : std::true_type {};

  /// What a byte past ASCII in a text means.
  enum class HighBytes {
    Utf8,      // UTF-8 (a byte of no valid sequence is replaced)
    CodePage,  // a character of the code page
    FileName,  // UTF-8 when the whole text is, else the code page's
  };

  static constexpr size_t kDigits = 24;

  /// The line break and indentation before the next member or element.
  void Item() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (!counts_.empty()) LineBreak();  // none before the document itself
  }
  void LineBreak() {
    // The first member follows its bracket: no comma.  The indentation
    // goes in one piece of fixed size, most of it the blanks of a deeper
    // line, overwritten by what follows.
    const size_t first = counts_.back()++ == 0 ? 1 : 0;
    const size_t n = 2 - first + 2 * counts_.size();
    if (n > kLineBreak) return Put(std::string_view(lineBreak_.data() + first, n));
    char* at = Room(kLineBreak);
    std::memcpy(at, lineBreak_.data() + first, kLineBreak);
    cur_ = at + n;
  }
  void Quoted(std::string_view text, HighBytes high);
  /// Writes `text` quoted and escaped when it fits the buffer whole and
  /// holds no byte past ASCII (unless `high`); false, and nothing
  /// written, when not.
  bool EscapedInPlace(std::string_view text, bool high);
  /// `text`, valid UTF-8, quoted and escaped, in slices.
  void Escaped(std::string_view text);
  void Double(double value);

  /// Room for `n` more bytes at cur_ (n at most kBuffer).
  char* Room(size_t n) {
    if (static_cast<size_t>(limit_ - cur_) < n) Flush();
    return cur_;
  }
  void Put(std::string_view text) {
    if (text.size() > kPiece) return PutLarge(text);
    char* at = Room(text.size());
    std::memcpy(at, text.data(), text.size());
    cur_ = at + text.size();
  }
  void PutLarge(std::string_view text);
  /// Hands the buffer to the sink.
  void Flush();

  /// Texts longer than this go to the sink past the buffer; every piece the
  /// sink gets is at most kBuffer bytes but those.
  static constexpr size_t kPiece = 4096;
  static constexpr size_t kBuffer = size_t{1} << 16;
  static constexpr size_t kLineBreak = 32;

  const CodePage& page_;
  Sink sink_;
  std::unique_ptr<char[]> buffer_;
  char* cur_;
  char* limit_;
  /// ",\n" and the blanks of the deepest indentation yet (at least
  /// kLineBreak + 1 bytes).
  std::string lineBreak_;
  /// Each open container's members or elements so far.
  std::vector<uint32_t> counts_;
  bool afterKey_ = false;
};

}  // namespace vexo
