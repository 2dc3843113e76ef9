#include "app/Preload.h"

#include "analysis/HMMLook.h"
#include "app/ZorvelApp.h"
#include "model/KaldiReader.h"

#include <QFile>
#include <QFileInfo>

#include <exception>
#include <memory>
#include <system_error>
#include <thread>

namespace {

struct CPreload {
    QString path;                  // absolute, as the document names it
    CHMMLook look;                 // as constructed, then read into
    std::exception_ptr error;      // what the reading threw
    std::thread thread;

    ~CPreload()
    {
        if (thread.joinable())
            thread.join();
    }
};

// Used from the window's thread only; the reading thread touches only its
// own preload's look and error until it is joined.
std::unique_ptr<CPreload>& Slot()
{
    static std::unique_ptr<CPreload> slot;
    return slot;
}

} // namespace

void StartDefinitionPreload(const CCommandLineInfo& command)
{
    if (command.m_kind != CCommandLineInfo::loadDefinitions || command.m_files.isEmpty() || Slot() != nullptr)
        return;
    const QFileInfo file(command.m_files.front());
    if (!file.isFile())
        return; // the document says what is wrong with it
    const QByteArray local = QFile::encodeName(file.absoluteFilePath());
    // A Kaldi model's reading looks at the phones file the command line
    // names, which the window's thread sets while it starts.
    if (IsKaldiModelFile(local.constData()))
        return;
    auto preload = std::make_unique<CPreload>();
    preload->path = file.absoluteFilePath();
    CPreload* raw = preload.get();
    try {
        preload->thread = std::thread([raw, local] {
            try {
                raw->look.LoadDefinitions(local.constData());
            } catch (...) {
                raw->error = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        return; // no thread: the document reads the file as it opens
    }
    Slot() = std::move(preload);
}

bool TakeDefinitionPreload(const QString& path, CHMMLook& look)
{
    std::unique_ptr<CPreload>& slot = Slot();
    if (slot == nullptr || slot->path != path)
        return false;
    // The reader adds to what a set holds: only an empty one can take a set
    // read on its own.
    const CHMMModelSet& set = look.m_modelSet;
    if (!set.m_models.IsEmpty() || !set.m_sharedStates.IsEmpty() || set.m_vecSize != 0 || set.m_macros != nullptr)
        return false;
    const std::unique_ptr<CPreload> preload = std::move(slot);
    preload->thread.join();
    look.m_modelSet.Swap(preload->look.m_modelSet);
    look.m_lastLoad = std::move(preload->look.m_lastLoad);
    look.m_curModel = preload->look.m_curModel;
    if (preload->error)
        std::rethrow_exception(preload->error);
    return true;
}

void DiscardDefinitionPreload()
{
    Slot().reset();
}

bool DefinitionPreloadPending()
{
    return Slot() != nullptr;
}
