// Reading the whole application of the run's file set for the documents.
#pragma once
#include "run/run_context.h"
#include "views/application.h"

namespace vexo {

/// Reads the whole application of the run's file set, its names bound.
/// An unknown --encoding ends the run with status 2.
Application ReadApplication(RunContext& rc);

}  // namespace vexo
