// The readers of the binary files the listings and the documents show:
// each reads a whole file into its record (formats/records.h).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/records.h"

namespace vexo {

class InputFile;

DatabaseRecord ReadDatabaseRecord(InputFile& in);

IndexRecord ReadIndexRecord(InputFile& in, IndexKind kind);

MdxRecord ReadMdxRecord(InputFile& in);

ReportFormRecord ReadReportFormRecord(InputFile& in);
/// A report form is 1990 bytes long and starts with the byte 2; a label
/// form is 1034 bytes long and starts with it.
bool IsReportFormFile(InputFile& in);
bool IsLabelFormFile(InputFile& in);
/// Expression `number` of a report form as stored.
std::string FormExpressionText(InputFile& in, int number);

LabelFormRecord ReadLabelFormRecord(InputFile& in);

ViewRecord ReadViewRecord(InputFile& in);

/// Makes one empty area record of a view file; null when there is no
/// memory for it.
using AreaAllocator = std::function<std::unique_ptr<AreaRecord>()>;
/// Reads a view file's areas into `areas`, each made by `allocate`; returns
/// the number of the selected area.  A record that cannot be made throws
/// std::bad_alloc.
int16_t ReadViewAreas(InputFile& in, const AreaAllocator& allocate, std::vector<std::unique_ptr<AreaRecord>>& areas);

}  // namespace vexo
