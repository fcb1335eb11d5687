// Reading the whole application of the run's file set for the documents.
#pragma once
#include <string>
#include <vector>

#include "platform/dos_names.h"
#include "run/run_context.h"
#include "views/application.h"

namespace vexo {

/// The programs' model with its names bound to the data model, and the
/// code page; the files' records (which only the documents show) are not
/// read.  `disk` and `otherFiles` learn what the model's reading found.
/// An unknown --encoding ends the run with status 2.
Application ReadModelOfTheSet(RunContext& rc, DirectoryNames& disk, std::vector<std::string>& otherFiles);
Application ReadModelOfTheSet(RunContext& rc);

/// Reads the whole application of the run's file set, its names bound.
/// An unknown --encoding ends the run with status 2.
Application ReadApplication(RunContext& rc);

}  // namespace vexo
