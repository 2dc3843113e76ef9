// Reading the definition file named first after --load starts as soon as
// the command line is known, on a thread of its own, while the libraries,
// fonts and windows of the viewer come up; the document that opens that
// file takes what was read instead of reading it again. For a large set the
// reading is most of the wait, so the first page comes sooner.
#pragma once

#include <QString>

class CHMMLook;
struct CCommandLineInfo;

// Starts reading the first file of a --load command line (an HTK file; a
// Kaldi model is read as before, when its document opens). Does nothing for
// any other command line.
void StartDefinitionPreload(const CCommandLineInfo& command);

// When the file started is path (absolute), waits for its reading and gives
// look what CHMMLook::LoadDefinitions(path) gives a look as constructed (the
// set, the report and the current model), then throws what that call throws.
// False, and look untouched, for any other path or when nothing was started.
// The reading is taken once.
bool TakeDefinitionPreload(const QString& path, CHMMLook& look);

// Waits for a reading nobody took and lets its memory go.
void DiscardDefinitionPreload();

// True while a reading started is neither taken nor let go.
bool DefinitionPreloadPending();
