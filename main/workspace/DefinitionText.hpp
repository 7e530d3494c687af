#pragma once
// DefinitionText: the glossary behind the hover explanations: 352 interface terms, many sharing
// one text, and a lookup that falls back on a few keywords for terms the table lacks. Built once
// on first use; a listed term costs one hash lookup. Main thread only (first use builds the map).
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tq::DefinitionText {

// The explanation of a term: the exact term, then "crossover", "frequency" and the fallback
// keywords contained in its lower-case form; empty when nothing matches.
std::string lookup(std::string_view term);

// The table's rows in order (term, explanation), for the tests.
const std::vector<std::pair<std::string_view, std::string_view>>& rows();
// Further terms the program's views pass that the table lacks, with their texts.
const std::vector<std::pair<std::string_view, std::string_view>>& viewRows();

} // namespace tq::DefinitionText
