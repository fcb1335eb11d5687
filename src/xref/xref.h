// The cross-reference of variables (X run): each program file's variable
// words in alphabetical order, each with the numbers of the lines on which it
// occurs.
#pragma once
#include <string>
#include "report/paged_writer.h"

namespace vexo {

struct RunContext;
class WordTable;

/// The cross-reference of one program file: reads the file again as text,
/// enters the variable words of every line, and prints the sorted table.
void XrefFile(RunContext& rc, PagedWriter& w);

/// Enters the variable words of one line at the table's CurrentLine; lowers
/// the whole line in place.  Headings of procedures and functions, DO lines,
/// keywords, function calls, quoted text and && comments enter nothing.
void XrefLine(RunContext& rc, WordTable& table, std::string& line);

/// Prints the words of the sorted table with their line numbers, twelve to
/// a line.
void PrintWordTable(RunContext& rc, PagedWriter& w, const WordTable& table);

/// Starts a new printed page when the page is full (only under P).
void XrefPageBreak(RunContext& rc, PagedWriter& w);

}  // namespace vexo
