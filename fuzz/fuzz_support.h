// Drives the real report routines in-process on fuzzed bytes, with the report
// going to memory and the console to a virtual screen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "run/run_context.h"

namespace vexo {

/// Runs `body` on a fresh run context whose current file holds `data` under
/// the name `name` (written to a scratch directory too, for routines that
/// reopen the file by its path).  A configuration with the usual extensions,
/// control words and keywords is loaded first.  Ends of the run (RunEnd) are
/// expected and caught.
void FuzzOneFile(const uint8_t* data, size_t size, const std::string& name,
                 const std::function<void(RunContext&)>& body, bool printer = false);

/// The scratch directory of this process (with a final '/').
const std::string& FuzzDir();

struct Model;
struct DataModel;

/// Everything a model and its data model hold as text, names by their
/// spelling: two models that give the same text are the same.
std::string ModelText(const Model& model, const DataModel& data);

/// Runs one input through a target; false when there is no such target.
/// fuzz/targets.txt lists the targets.
bool RunFuzzTarget(std::string_view target, const uint8_t* data, size_t size);

}  // namespace vexo
