// A JSON document written as it is walked: every value goes straight into
// one output buffer, handed to a sink in pieces, so that no document is
// ever held whole.  The layout is nlohmann-json's dump with an indent of
// two: one member or element a line, "[]" and "{}" when empty.  Texts are
// escaped as that dump escapes them (bytes that are no UTF-8 replaced by
// U+FFFD); users' texts go through the application's code page first.
#pragma once
#include <charconv>
#include <cstdint>
#include <functional>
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
  JsonWriter& Field(std::string_view key, const T& value) {
    Key(key);
    Value(value);
    return *this;
  }
  /// A member that is an object; `members` writes its members.
  template <class F>
  JsonWriter& Object(std::string_view key, F&& members) {
    Key(key);
    Object(members);
    return *this;
  }
  /// A member that is an array; `items` writes its elements.
  template <class F>
  JsonWriter& Array(std::string_view key, F&& items) {
    Key(key);
    Array(items);
    return *this;
  }
  /// A member that is an array of `list`'s values, each as Field takes it.
  template <class Values>
  JsonWriter& List(std::string_view key, const Values& list) {
    Key(key);
    Array([&] {
      for (const auto& v : list) Value(v);
    });
    return *this;
  }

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
      Append(v ? std::string_view("true") : std::string_view("false"));
    } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
      Append("null");
    } else if constexpr (std::is_integral_v<T>) {
      char digits[24];
      auto [end, error] = std::to_chars(digits, digits + sizeof digits, v);
      (void)error;  // 24 digits hold every integer
      out_.append(digits, end);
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
        Append("null");
      }
    } else {
      static_assert(std::is_convertible_v<const T&, std::string_view>, "no JSON value of this type");
      Quoted(std::string_view(v), HighBytes::Utf8);
    }
  }

  /// The parts of a member or element, for a value whose end is known
  /// only later: Key, then Open, its members or elements, and Close.
  void Key(std::string_view key);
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

  /// The line break and indentation before the next member or element.
  void Item();
  void Quoted(std::string_view text, HighBytes high);
  void Double(double value);
  void Append(std::string_view text) { out_.append(text); }

  const CodePage& page_;
  Sink sink_;
  std::string out_;
  /// ",\n" and the blanks of the deepest indentation yet.
  std::string lineBreak_;
  /// Each open container's members or elements so far.
  std::vector<uint32_t> counts_;
  bool afterKey_ = false;
};

}  // namespace vexo
