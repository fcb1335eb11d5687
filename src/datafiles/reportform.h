// The report form listing's expression reader.
#pragma once
#include <cstdint>

#include "report/paged_writer.h"
#include "run/run_context.h"

namespace vexo {

/// Fills rc.LineBuffer with expression `number` of the current report form,
/// broken into lines of at most 64 characters (63 after the first), each
/// continuation after a line end and 15 spaces.  A number outside the form's
/// 55 expressions gives an empty text.
void ReadFormExpression(RunContext& rc, int16_t number);

}  // namespace vexo
