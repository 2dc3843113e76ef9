// Telling models apart by name. Names need not be unique in a set: the k-th
// model of a name in file order is "name #k" wherever the user must tell them
// apart (the first keeps its plain name). No Qt here.
#pragma once

#include <string>
#include <vector>

class CHMMModelSet;

// Which model of its name index is, counting from 1 in file order; 0 for an
// index outside the set.
int NameOccurrence(const CHMMModelSet& set, int index);
// The name shown for model index: its name, with " #k" added for the k-th
// model of that name when k is 2 or more. Empty outside the set.
std::string ModelDisplayName(const CHMMModelSet& set, int index);
// ModelDisplayName of every model of the set, in file order, in one pass.
std::vector<std::string> ModelDisplayNames(const CHMMModelSet& set);
// Index of the occurrence-th model (from 1) called name, else of the first
// one called name, else -1.
int FindModelByName(const CHMMModelSet& set, const std::string& name, int occurrence = 1);
// Index of the first model with a state that shows pdf (a Kaldi model's pdf
// id), else -1.
int FindModelByPdf(const CHMMModelSet& set, int pdf);
