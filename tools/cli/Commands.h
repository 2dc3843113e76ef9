// Subcommands of zorvel-cli. Each takes the arguments after its name and
// returns the process exit status: 0 for a load with result 0, 1 for a
// negative result or the invalid-argument error (output still printed),
// 2 for a usage error or a path that cannot be read.
#pragma once

int RunInfo(int argc, char** argv);
int RunDump(int argc, char** argv);
int RunGrid(int argc, char** argv);
int RunPage(int argc, char** argv);
// Takes its -H options itself: each belongs to the file after it.
int RunDiff(int argc, char** argv);
