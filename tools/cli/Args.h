// Argument helpers shared by the zorvel-cli subcommands.
#pragma once

class CHMMModelSet;

// The whole of text as an int (no sign-only or trailing text), or false.
bool ParseInt(const char* text, int* value);

// The value of option name at argv[*i], given as "name VALUE" or
// "name=VALUE"; nullptr when argv[*i] is another argument. Advances *i past a
// separate value; a missing value gives "".
const char* OptionValue(int argc, char** argv, int* i, const char* name);

// Index of the model that text names: an index first, else the first model
// of that name, else for "pdf N" the first model with a state showing pdf N;
// -1 when there is none.
int FindModel(const CHMMModelSet& set, const char* text);
