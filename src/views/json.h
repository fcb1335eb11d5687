// The whole application as one JSON document: the run, every file of the
// set with its kind, and what the readers and the model found in each.
// Texts of users' files are converted to UTF-8 from the application's code
// page; the order is the file set's, then line order.  The document is
// written as it is walked: what it holds at any time is the model's.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "app/application.h"
#include "platform/encoding.h"

namespace vexo {

/// The version of the document's layout; it changes when a field changes
/// meaning.
inline constexpr int kJsonSchemaVersion = 1;

struct JsonRunFacts {
  std::string version;        // VEXO's
  std::string dialect;        // the configuration's dialect
  std::string configuration;  // the file it was read from
  std::string directory;      // the filespec's directory
  std::string encoding;       // the code page of users' texts
};

/// The document of `app` (its code page set, BindNames done), indented,
/// ending with a line end, handed to `sink` in pieces as it is made.
void WriteJsonDocument(const Application& app, const JsonRunFacts& run,
                       const std::function<void(std::string_view)>& sink);

/// The text of a file name: as it is when it is valid UTF-8, else from the
/// code page.
std::string FileNameText(const std::string& name, const CodePage& codePage);

}  // namespace vexo
